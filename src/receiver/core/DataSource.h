#pragma once
// The byte sources of the receiver: a serial port, the USB bridge program over its
// local pipe, and a compressed collector data file read from disk.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "comm/BridgePipe.h"
#include "comm/SerialPort.h"

class QProcess;

namespace ravorecv {

// What the receive run does with its source.
class Port {
public:
    virtual ~Port() = default;
    // Opens the source of the current mode; false when it could not be opened.
    virtual bool OpenPort(int port, int baud, int dataBits, int parity, int stopBits) = 0;
    // Reads at most `count` bytes that are there; 0 when none.
    virtual int ReadPort(char* buffer, int count) = 0;
    // Writes the whole block; false when it could not.
    virtual bool WritePort(const char* bytes, int length) = 0;
    virtual void ClosePort() = 0;
};

enum SourceMode : int { ModeSerial = 1, ModeBridge = 2, ModeDataFile = 3 };

// Largest uncompressed data file taken (a collector's whole memory is far smaller).
constexpr std::uint32_t MaxDataSize = 32u * 1024u * 1024u;

struct SourceOptions {
    std::string bridgeProgram = "Tubelink";  // looked up beside the receiver, in the
                                             // current folder, then on the PATH
    std::string pipeName = "kestpipe";
    int bridgeStartDelayMs = 1000;  // pause after starting the bridge
    int pipeWaitMs = 3000;          // how long the pipe may take to appear
    int pipeAnswerMs = 10000;       // longest wait for one answer of the bridge
    int writeStallMs = 5000;        // a write that makes no progress this long fails
    std::uint32_t maxDataSize = MaxDataSize;
};

// Reads a collector data file (a 4-byte little-endian uncompressed size, then zlib
// data) into `data`. On failure writes a diagnostic line to `diag` and returns false.
bool readDataFile(const std::string& path, std::uint32_t maxDataSize, std::vector<char>& data,
                  std::ostream& diag);

class DataSource : public Port {
public:
    enum class Kind { None, Serial, Pipe, Memory };

    // Diagnostic lines go to `diag` (the standard output in the program).
    explicit DataSource(SourceOptions options = {});
    DataSource(SourceOptions options, std::ostream& diag);
    ~DataSource() override;

    int mode = ModeSerial;      // set by the mode dialog
    std::string dataFilePath;   // the chosen data file (mode 3)

    bool OpenPort(int port, int baud, int dataBits, int parity, int stopBits) override;
    int ReadPort(char* buffer, int count) override;
    bool WritePort(const char* bytes, int length) override;
    void ClosePort() override;

    // "USB2" opens the data file `path`, "USB" the bridge, any other name a serial port.
    bool OpenSource(const std::string& name, const std::string& path);
    int ReadSource(char* buffer, int count);
    int WriteSource(const char* bytes, int length);
    void CloseSource();

    Kind kind() const { return kind_; }

private:
    void applyLineSettings(int baud, int dataBits, int parity, int stopBits);

    SourceOptions options_;
    std::ostream& diag_;
    Kind kind_ = Kind::None;
    comm::SerialPort serial_;
    comm::BridgePipe pipe_;
    std::unique_ptr<QProcess> bridge_;
    std::vector<char> data_;
    std::size_t pos_ = 0;
    std::size_t left_ = 0;
};

// Finds a program by its bare name as the system would start it: beside the running
// program, in the current folder, then on the PATH. Empty when not found.
std::string findProgram(const std::string& name);

}  // namespace ravorecv
