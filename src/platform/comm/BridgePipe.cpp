#include "BridgePipe.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace comm {

namespace {

void putLength(char* out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::uint32_t getLength(const char* in) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return n;
}

}  // namespace

BridgePipe::BridgePipe() = default;
BridgePipe::~BridgePipe() { close(); }

BridgePipe::Connect BridgePipe::connect(const std::string& name, int waitMs, int* errorCode) {
    close();
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        socket_ = std::make_unique<QLocalSocket>();
        socket_->connectToServer(QString::fromStdString(name), QIODevice::ReadWrite);
        if (socket_->waitForConnected(static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))))
            return Connect::Ok;
        const auto error = socket_->error();
        socket_.reset();
        // A pipe that is not there yet may still appear; anything else is final.
        if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) {
            if (errorCode)
                *errorCode = static_cast<int>(error);
            return Connect::Failed;
        }
        if (deadline.hasExpired())
            return Connect::NotFound;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, deadline.remainingTime())));
    }
}

bool BridgePipe::isOpen() const {
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

bool BridgePipe::send(const char* bytes, long long length, int waitMs) {
    if (!isOpen())
        return false;
    if (socket_->write(bytes, length) != length)
        return false;
    QDeadlineTimer deadline(waitMs);
    while (socket_->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return socket_->bytesToWrite() == 0;
    }
    return true;
}

bool BridgePipe::receive(char* bytes, long long length, int waitMs) {
    if (!socket_)
        return false;
    QDeadlineTimer deadline(waitMs);
    qint64 got = 0;
    while (got < length) {
        if (!isOpen() && socket_->bytesAvailable() == 0)
            return false;
        if (socket_->bytesAvailable() == 0 &&
            (deadline.hasExpired() || !socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))))
            return false;
        const qint64 n = socket_->read(bytes + got, length - got);
        if (n < 0)
            return false;
        got += n;
    }
    return true;
}

bool BridgePipe::readRequest(std::string& data, int waitMs) {
    data.clear();
    char head[4];
    if (!send("r", 1, waitMs) || !receive(head, 4, waitMs)) {
        close();
        return false;
    }
    const std::uint32_t length = getLength(head);
    if (length > MaxAnswer) {
        close();
        return false;
    }
    data.resize(length);
    if (length > 0 && !receive(data.data(), length, waitMs)) {
        data.clear();
        close();
        return false;
    }
    return true;
}

bool BridgePipe::writeBlock(const char* bytes, std::uint32_t length, int waitMs) {
    char head[5] = {'w'};
    putLength(head + 1, length);
    return send(head, 5, waitMs) && (length == 0 || send(bytes, length, waitMs));
}

bool BridgePipe::quit(int waitMs) { return send("q", 1, waitMs); }

void BridgePipe::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

}  // namespace comm
