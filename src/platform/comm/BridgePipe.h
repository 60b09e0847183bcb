#pragma once
// The local pipe of the USB bridge program and its exchange.
//
// The pipe is a local socket: its name ("kestpipe") is a socket file in the system's
// temporary folder on Linux ($TMPDIR, else /tmp) and a named pipe "\\.\pipe\<name>" on
// Windows; an absolute path names the socket file itself. Every exchange starts with
// one command byte:
//   "r"  read request; the bridge answers a 4-byte little-endian length and that many bytes
//   "w"  write; followed by a 4-byte little-endian length and the bytes
//   "q"  quit; the bridge ends

#include <cstdint>
#include <memory>
#include <string>

class QLocalSocket;

namespace comm {

class BridgePipe {
public:
    enum class Connect { Ok, NotFound, Failed };

    // Longest read answer taken; a longer one counts as a broken bridge.
    static constexpr std::uint32_t MaxAnswer = 16u * 1024u * 1024u;

    BridgePipe();
    ~BridgePipe();
    BridgePipe(const BridgePipe&) = delete;
    BridgePipe& operator=(const BridgePipe&) = delete;

    // Waits up to `waitMs` for the pipe to appear and connects. On Failed,
    // `errorCode` gets the socket error number.
    Connect connect(const std::string& name, int waitMs, int* errorCode = nullptr);
    bool isOpen() const;

    // "r": the bridge's answer in `data`. False when the pipe is closed, the answer does
    // not come within `waitMs`, or its length is above MaxAnswer; the pipe is then
    // closed, since the exchange can no longer be followed.
    bool readRequest(std::string& data, int waitMs);
    // "w": sends the block. False when it could not be sent within `waitMs`.
    bool writeBlock(const char* bytes, std::uint32_t length, int waitMs);
    // "q": asks the bridge to end.
    bool quit(int waitMs);
    void close();

private:
    bool send(const char* bytes, long long length, int waitMs);
    bool receive(char* bytes, long long length, int waitMs);
#ifdef _WIN32
    std::unique_ptr<QLocalSocket> socket_;
#else
    int fd_ = -1;  // the connected Unix-domain socket, not blocking
#endif
};

}  // namespace comm
