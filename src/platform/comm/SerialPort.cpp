/*
 * Turns a mode text into checked line settings and a port name into a device path, and drives a
 * QSerialPort with them through blocking calls that need no event loop. open() resolves the name
 * through devicePath() and replaces any port held before. The settings are not applied on opening:
 * a caller parses them with buildLineSettings() and passes them to setState() once the port is
 * open. The calls that transfer data or touch settings check isOpen() first and report a closed
 * port through their return value.
 */
#include "SerialPort.h"
#include "vb/Blanks.h"

#include <QSerialPort>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace comm {

namespace {

// Accepts plain digits only, so a sign, a blank or an empty text gives nothing. The limit of nine
// digits keeps the largest value, 999999999, within an int, so atoi cannot overflow.
std::optional<int> number(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    for (unsigned char c : text)
        if (!std::isdigit(c))
            return std::nullopt;
    return std::atoi(text.c_str());
}

}  // namespace

std::optional<LineSettings> buildLineSettings(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        parts.push_back(vb::trimmed(part, " \t"));
        // The part is stored before this test, so the text after the last comma counts too:
        // "9600,N,8,1" gives four parts, and "9600,N,8,1," five with an empty last one, which is
        // refused below.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() < 4 || parts.size() > 5)
        return std::nullopt;
    LineSettings s;
    const auto baud = number(parts[0]);
    const auto data = number(parts[2]);
    const auto stop = number(parts[3]);
    if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || !stop || (*stop != 1 && *stop != 2))
        return std::nullopt;
    if (parts[1].size() != 1)
        return std::nullopt;
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (std::string("NEOMS").find(parity) == std::string::npos)
        return std::nullopt;
    s.baud = *baud;
    s.parity = parity;
    s.dataBits = *data;
    s.stopBits = *stop;
    if (parts.size() == 5) {
        if (parts[4] == "x" || parts[4] == "X")
            s.xonXoff = true;
        else if (parts[4] != "p" && parts[4] != "P")
            return std::nullopt;
    }
    return s;
}

std::string devicePath(const std::string& portName) {
    if (portName.size() > 3 && portName.compare(0, 3, "COM") == 0) {
        const auto n = number(portName.substr(3));
        if (n && *n >= 1) {
            // The parsed number builds the variable's name, so "COM03" also looks up RAVO_COM3. A
            // variable set to an empty text counts as not set.
            if (const char* mapped = std::getenv(("RAVO_COM" + std::to_string(*n)).c_str()); mapped && *mapped)
                return mapped;
#ifdef _WIN32
            return portName;
#else
            // Device numbers start at 0 here: COM1 becomes /dev/ttyS0.
            return "/dev/ttyS" + std::to_string(*n - 1);
#endif
        }
    }
    return portName;
}

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& portName) {
    close();
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(QString::fromStdString(devicePath(portName)));
    // After a failure the port object stays, so that errorText() can still give the reason;
    // isOpen() is false all the same.
    if (!port_->open(QIODevice::ReadWrite))
        return false;
    return true;
}

bool SerialPort::isOpen() const { return port_ && port_->isOpen(); }

std::optional<LineSettings> SerialPort::state() const {
    if (!isOpen())
        return std::nullopt;
    LineSettings s;
    s.baud = port_->baudRate();
    switch (port_->parity()) {
    case QSerialPort::NoParity: s.parity = 'N'; break;
    case QSerialPort::EvenParity: s.parity = 'E'; break;
    case QSerialPort::OddParity: s.parity = 'O'; break;
    case QSerialPort::MarkParity: s.parity = 'M'; break;
    case QSerialPort::SpaceParity: s.parity = 'S'; break;
    default: return std::nullopt;
    }
    s.dataBits = static_cast<int>(port_->dataBits());
    s.stopBits = port_->stopBits() == QSerialPort::TwoStop ? 2 : 1;
    s.xonXoff = port_->flowControl() == QSerialPort::SoftwareControl;
    return s;
}

bool SerialPort::setState(const LineSettings& s) {
    if (!isOpen())
        return false;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'E': parity = QSerialPort::EvenParity; break;
    case 'O': parity = QSerialPort::OddParity; break;
    case 'M': parity = QSerialPort::MarkParity; break;
    case 'S': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    bool ok = port_->setBaudRate(s.baud);
    // The setter stands before "&& ok" so that it runs even when an earlier one failed; the other
    // order would skip the remaining settings.
    ok = port_->setParity(parity) && ok;
    ok = port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) && ok;
    ok = port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    ok = port_->setFlowControl(s.xonXoff ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl) && ok;
    return ok;
}

bool SerialPort::setQueueSizes(int input, int /*output*/) {
    // Zero is refused because QSerialPort takes a read buffer size of 0 as unlimited.
    if (!isOpen() || input <= 0)
        return false;
    port_->setReadBufferSize(input);
    return true;
}

int SerialPort::read(char* buffer, int count) {
    if (!isOpen() || count <= 0)
        return isOpen() ? 0 : -1;
    // Without an event loop the port takes in what has arrived only when asked to.
    if (port_->bytesAvailable() < count)
        port_->waitForReadyRead(0);
    const qint64 n = port_->read(buffer, count);
    return n < 0 ? -1 : static_cast<int>(n);
}

int SerialPort::write(const char* bytes, int length, int waitMs) {
    if (!isOpen())
        return -1;
    if (length <= 0)
        return 0;
    const qint64 queued = port_->write(bytes, length);
    if (queued < 0)
        return -1;
    while (port_->bytesToWrite() > 0)
        if (!port_->waitForBytesWritten(waitMs))
            break;
    // Bytes still queued inside the port did not go out.
    const qint64 left = port_->bytesToWrite();
    if (left > 0) {
        // Drops the unsent rest, so that it cannot go out ahead of a later block. With 100 bytes
        // queued and 30 left, the result is 70.
        port_->clear(QSerialPort::Output);
        return static_cast<int>(queued - std::min(queued, left));
    }
    return static_cast<int>(queued);
}

void SerialPort::clearError() {
    if (port_)
        port_->clearError();
}

void SerialPort::close() {
    if (port_ && port_->isOpen())
        port_->close();
    // The error text goes with the object, so errorText() is empty after a close.
    port_.reset();
}

std::string SerialPort::errorText() const {
    return port_ ? port_->errorString().toStdString() : std::string();
}

}  // namespace comm
