/*
 * Gives the receiver one read and write interface over three kinds of source: a serial port, a
 * bridge process behind a local pipe, and a compressed file unpacked into memory. OpenPort turns
 * the mode into a source name, OpenSource opens it and sets kind_, and from then on kind_ alone
 * decides where reads, writes and closing go. Mode and dataFilePath must therefore be set before
 * OpenPort. Opening closes the previous source first, and a failed open leaves kind_ at None,
 * where reads give 0 and writes give -1.
 */
#include "DataSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <zlib.h>

#include "win/WaitLimit.h"

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

namespace ravorecv {

namespace {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void say(std::ostream& out, const char* format, ...) {
    // Longer messages are cut to 511 characters, since vsnprintf never writes past the size given
    // and keeps one byte for the terminator.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out << line << std::flush;
}

QString executableName(const QString& name) {
#ifdef Q_OS_WIN
    if (!name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return name + QLatin1String(".exe");
#endif
    return name;
}

}  // namespace

// An absolute path is only checked, never searched for elsewhere. A bare name is tried in each
// folder in turn, so a copy beside the receiver wins over one in the current folder or on the
// PATH.
std::string findProgram(const std::string& name) {
    const QString program = QString::fromStdString(name);
    if (QFileInfo(program).isAbsolute())
        return QFileInfo(program).isExecutable() ? name : std::string();
    QStringList folders;
    // Qt knows the program's folder only while an application object exists; without one the
    // search starts at the current folder.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QDir::currentPath();
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(executableName(program)));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath().toStdString();
    }
    return QStandardPaths::findExecutable(program).toStdString();
}

bool readDataFile(const std::string& path, std::uint32_t maxDataSize, std::vector<char>& data,
                  std::ostream& diag) {
    // Cleared first and filled only at the very end, so a failure at any step leaves the caller
    // with an empty buffer.
    data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        say(diag, "Could not open raw file %d\n", errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 when the stream has failed, so this test must come before the size is used
    // for an allocation.
    if (fileSize < 0) {
        say(diag, "Raw File Read Error %d\n", errno);
        return false;
    }
    if (fileSize < 4) {
        say(diag, "Raw File Too Short %lld\n", static_cast<long long>(fileSize));
        return false;
    }
    // Compressed data of at most maxDataSize bytes cannot be longer than this.
    const std::streamoff fileLimit = 4 + static_cast<std::streamoff>(compressBound(maxDataSize));
    if (fileSize > fileLimit) {
        say(diag, "Raw File Too Large %lld\n", static_cast<long long>(fileSize));
        return false;
    }

    std::vector<unsigned char> raw(static_cast<std::size_t>(fileSize) + 1, 0);
    if (!in.read(reinterpret_cast<char*>(raw.data()), fileSize) || in.gcount() != fileSize) {
        say(diag, "Raw File Read Error %d\n", errno);
        return false;
    }
    in.close();

    // Put together byte by byte, so the result does not depend on the byte order of the machine:
    // 10 27 00 00 (hex) gives 0x2710, which is 10000.
    const std::uint32_t declared = std::uint32_t(raw[0]) | std::uint32_t(raw[1]) << 8 |
                                   std::uint32_t(raw[2]) << 16 | std::uint32_t(raw[3]) << 24;
    // The length field decides the allocation: refuse an absurd one before allocating.
    if (declared > maxDataSize) {
        say(diag, "Data Size Too Large %lu\n", static_cast<unsigned long>(declared));
        return false;
    }
    // The extra byte keeps the buffer from being empty when the declared size is 0; the resize
    // below takes it off again.
    std::vector<char> out(std::size_t(declared) + 1, 0);
    // Goes in as the room available and comes back as the number of bytes unpacked. A stream that
    // holds more than the declared size makes uncompress fail instead of writing past the buffer.
    // A file of just 4 bytes passes the length test above but fails here, as there is no input.
    uLongf outLength = declared;
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength, raw.data() + 4,
                              static_cast<uLong>(fileSize - 4));
    if (rc != Z_OK) {
        say(diag, "Could not data convert %d\n", rc);
        return false;
    }
    out.resize(outLength);
    data = std::move(out);
    return true;
}

DataSource::DataSource(SourceOptions options) : DataSource(std::move(options), std::cout) {}

// Only a reference to the stream is kept, so it must outlive this object.
DataSource::DataSource(SourceOptions options, std::ostream& diag)
    : options_(std::move(options)), diag_(diag) {}

DataSource::~DataSource() { CloseSource(); }

bool DataSource::OpenPort(int port, int baud, int dataBits, int parity, int stopBits) {
    std::string name;
    switch (mode) {
    case ModeBridge: name = "USB"; break;
    case ModeDataFile: name = "USB2"; break;
    default: name = "COM" + std::to_string(port); break;
    }
    // The port number matters only for a serial source, and the line settings are skipped for the
    // other two.
    if (!OpenSource(name, dataFilePath))
        return false;
    applyLineSettings(baud, dataBits, parity, stopBits);
    return true;
}

// Errors here are reported but do not fail OpenPort: the port stays open with whatever settings it
// has.
void DataSource::applyLineSettings(int baud, int dataBits, int parity, int stopBits) {
    if (kind_ != Kind::Serial)
        return;
    if (!serial_.state())
        say(diag_, "GetCommState Error\n");
    // For 9600 baud, 8 data bits, parity 0 and 1 stop bit the text is "9600,N,8,1,x".
    char mode[64];
    std::snprintf(mode, sizeof mode, "%d,%c,%d,%d,x", baud, parity == 0 ? 'N' : parity == 1 ? 'E' : 'O',
                  dataBits, stopBits);
    const auto settings = comm::buildLineSettings(mode);
    if (!settings)
        say(diag_, "BuildCommDCB Error\n");
    else if (!serial_.setState(*settings))
        say(diag_, "SetCommState Error\n");
    if (!serial_.setQueueSizes(1024, 1024))
        say(diag_, "SetupComm Error\n");
    // Reads return at once with what is there: the serial port never blocks a read.
}

int DataSource::ReadPort(char* buffer, int count) {
    if (kind_ == Kind::Serial)
        serial_.clearError();
    return ReadSource(buffer, count);
}

// Repeats partial writes until the block is out. The stall time runs from the last progress, not
// from the start, so a slow but moving write may take longer than writeStallMs. If 2 of 6 bytes go
// out, the remaining 4 get a fresh period; a negative result fails at once.
bool DataSource::WritePort(const char* bytes, int length) {
    using clock = std::chrono::steady_clock;
    auto lastProgress = clock::now();
    while (length > 0) {
        const int n = WriteSource(bytes, length);
        if (n > 0) {
            bytes += n;
            length -= n;
            lastProgress = clock::now();
            continue;
        }
        if (n < 0 || clock::now() - lastProgress >= std::chrono::milliseconds(options_.writeStallMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void DataSource::ClosePort() { CloseSource(); }

bool DataSource::OpenSource(const std::string& name, const std::string& path) {
    // Frees the old source before anything can fail, so no return below leaves kind_ pointing at
    // it.
    CloseSource();
    if (name == "USB2") {
        if (!readDataFile(path, options_.maxDataSize, data_, diag_))
            return false;
        pos_ = 0;
        left_ = data_.size();
        kind_ = Kind::Memory;
        return true;
    }
    if (name == "USB") {
        const std::string program = findProgram(options_.bridgeProgram);
        bridge_ = std::make_unique<QProcess>();
        bridge_->setProcessChannelMode(QProcess::ForwardedChannels);
        // When the search finds nothing, the bare name is still handed to the system, which may
        // fail to start it; that case is handled below.
        bridge_->setProgram(QString::fromStdString(program.empty() ? options_.bridgeProgram : program));
        bridge_->start();
        if (bridge_->waitForStarted())
            bridge_->closeWriteChannel();
        else
            bridge_.reset();  // a bridge that is already running may still serve the pipe
        // The pause is made even when no process was started here.
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.bridgeStartDelayMs));
        int error = 0;
        switch (pipe_.connect(options_.pipeName, options_.pipeWaitMs, &error)) {
        case comm::BridgePipe::Connect::Ok:
            kind_ = Kind::Pipe;
            return true;
        case comm::BridgePipe::Connect::NotFound:
            say(diag_, "WaitNamedPipe error \n");
            break;
        case comm::BridgePipe::Connect::Failed:
            say(diag_, "Could not connect Pipe %d\n", error);
            break;
        }
        // Nothing will talk to the bridge: let it go rather than leave it running.
        if (bridge_) {
            bridge_->kill();
            bridge_->waitForFinished();
            bridge_.reset();
        }
        return false;
    }
    if (!serial_.open(name)) {
        say(diag_, "Could not open %s: %s\n", name.c_str(), serial_.errorText().c_str());
        return false;
    }
    kind_ = Kind::Serial;
    return true;
}

int DataSource::ReadSource(char* buffer, int count) {
    if (count <= 0)
        return 0;
    switch (kind_) {
    case Kind::Serial:
        // A read error becomes 0, so callers see it as silence and end by their own time-out.
        return std::max(0, serial_.read(buffer, count));
    case Kind::Pipe: {
        std::string answer;
        if (!pipe_.readRequest(answer, options_.pipeAnswerMs))
            return 0;
        // Whatever exceeds count is lost, because answer is local: of 300 bytes with a count of
        // 256, the last 44 are gone. Callers must ask for enough room.
        const int n = static_cast<int>(std::min<std::size_t>(answer.size(), std::size_t(count)));
        std::memcpy(buffer, answer.data(), std::size_t(n));
        return n;
    }
    case Kind::Memory: {
        const std::size_t n = std::min(left_, std::size_t(count));
        // At the end of the data each read gives 0, just like a quiet line.
        if (n == 0)
            return 0;
        // One frame per read: up to and including the first "," CR LF in reach.
        const char* start = data_.data() + pos_;
        // Without an end mark in reach, all n bytes are taken. With "ab,\r\nA" the mark starts at
        // i = 2, so 5 bytes go out and "A" waits for the next read. ReceiveFrame needs this split,
        // since it drops what follows a frame in the same read.
        std::size_t take = n;
        for (std::size_t i = 0; i + 3 <= n; ++i) {
            if (start[i] == ',' && start[i + 1] == '\r' && start[i + 2] == '\n') {
                take = i + 3;
                break;
            }
        }
        std::memcpy(buffer, start, take);
        pos_ += take;
        left_ -= take;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return static_cast<int>(take);
    }
    case Kind::None:
        break;
    }
    return 0;
}

int DataSource::WriteSource(const char* bytes, int length) {
    switch (kind_) {
    case Kind::Serial:
        return serial_.write(bytes, length);
    case Kind::Pipe:
        // A block counts as written whole or not at all, so WritePort has no partial pipe write to
        // continue.
        return pipe_.writeBlock(bytes, static_cast<std::uint32_t>(length), options_.pipeAnswerMs) ? length : -1;
    case Kind::Memory:
        return length;  // nothing to answer to: all bytes count as written
    case Kind::None:
        break;
    }
    return -1;
}

void DataSource::CloseSource() {
    switch (kind_) {
    case Kind::Serial:
        serial_.close();
        break;
    case Kind::Pipe:
        // The order matters: ask the bridge to quit while the pipe is still open, wait for the
        // process to end, then close the pipe. bridge_ is null when no process was started here,
        // and then there is nothing to wait for.
        pipe_.quit(options_.pipeAnswerMs);
        if (bridge_) {
            const auto limit = win::waitLimit();
            // Without a wait limit the -1 waits until the process ends. waitForFinished also gives
            // false for a process that has already ended, so the state is checked before it is
            // reported and killed.
            if (!bridge_->waitForFinished(limit ? static_cast<int>(limit->count()) : -1) &&
                bridge_->state() != QProcess::NotRunning) {
                win::reportWaitLimitReached("the bridge program did not end");
                bridge_->kill();
                bridge_->waitForFinished(5000);
            }
        }
        pipe_.close();
        break;
    case Kind::Memory:
        data_.clear();
        data_.shrink_to_fit();
        pos_ = left_ = 0;
        break;
    case Kind::None:
        break;
    }
    bridge_.reset();
    // From here a second call finds nothing left to close, which lets OpenSource, ClosePort and
    // the destructor all call this.
    kind_ = Kind::None;
}

}  // namespace ravorecv
