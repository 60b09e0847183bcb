#include "BridgePipe.h"

#include <QDeadlineTimer>
#include <QThread>

#ifdef _WIN32
#include <QLocalSocket>
#else
// The pipe is a Unix-domain socket, spoken to directly: Qt's local socket comes with its
// network library, whose load (with the libraries it needs) is a good part of the receiver's
// start, before its first window.
#include <QDir>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32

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

void BridgePipe::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

#else

namespace {

// The socket file of a pipe name, as Qt's local socket finds it: an absolute path names the
// file itself, any other name a file in the system's temporary folder.
std::string socketPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return QDir::tempPath().toStdString() + "/" + name;
}

// Waits until the socket can be read (POLLIN) or written (POLLOUT), or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

BridgePipe::Connect BridgePipe::connect(const std::string& name, int waitMs, int* errorCode) {
    close();
    QDeadlineTimer deadline(waitMs);
    const std::string path = socketPath(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        if (errorCode) *errorCode = ENAMETOOLONG;
        return Connect::Failed;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (;;) {
        // Not blocking: a bridge whose queue of connections is full answers "try again"
        // instead of holding the receiver past its wait.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            if (errorCode) *errorCode = errno;
            return Connect::Failed;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            fd_ = fd;
            return Connect::Ok;
        }
        const int error = errno;
        ::close(fd);
        if (error == EINTR) continue;
        // A pipe that is not there yet may still appear; anything else is final.
        if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN) {
            if (errorCode) *errorCode = error;
            return Connect::Failed;
        }
        if (deadline.hasExpired()) return Connect::NotFound;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, deadline.remainingTime())));
    }
}

bool BridgePipe::isOpen() const { return fd_ >= 0; }

namespace {

// Moves all `length` bytes through `step` (one send or recv of what is left), waiting for the
// socket to be ready for `events` when it would block, until the deadline. False when the
// deadline passes or the bridge has gone (closed the pipe, or it broke).
template <class Step>
bool transfer(int fd, long long length, int waitMs, short events, Step step) {
    QDeadlineTimer deadline(waitMs);
    long long done = 0;
    while (done < length) {
        const ssize_t n = step(done, static_cast<std::size_t>(length - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, events, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BridgePipe::send(const char* bytes, long long length, int waitMs) {
    if (!isOpen()) return false;
    return transfer(fd_, length, waitMs, POLLOUT,
                    [&](long long at, std::size_t n) { return ::send(fd_, bytes + at, n, MSG_NOSIGNAL); });
}

bool BridgePipe::receive(char* bytes, long long length, int waitMs) {
    if (!isOpen()) return false;
    return transfer(fd_, length, waitMs, POLLIN, [&](long long at, std::size_t n) { return ::recv(fd_, bytes + at, n, 0); });
}

void BridgePipe::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

#endif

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

}  // namespace comm
