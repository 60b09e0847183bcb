#pragma once
// Serial ports by their system names ("COM1" …) and the line settings given as a
// mode text ("9600,N,8,1,x").
//
// A port name "COMn" is opened at the device path that the environment variable
// RAVO_COMn names; without it at the system's own device for that port
// (/dev/ttyS<n-1> on Linux, the name itself on Windows). Any other name is taken as a
// device path.

#include <memory>
#include <optional>
#include <string>

class QSerialPort;

namespace comm {

struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // N, E, O, M or S
    int dataBits = 8;   // 5 to 8
    int stopBits = 1;   // 1 or 2
    bool xonXoff = false;
};

// Parses a mode text "baud,parity,data,stop[,x|p]": "x" asks for XON/XOFF flow control,
// "p" for hardware flow control (taken as none here). Nothing for a text that is not one.
std::optional<LineSettings> buildLineSettings(const std::string& text);

// The device path that the port name stands for.
std::string devicePath(const std::string& portName);

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port for reading and writing, exclusively; the device must exist.
    bool open(const std::string& portName);
    bool isOpen() const;
    // The settings the port has now (nothing when it cannot tell).
    std::optional<LineSettings> state() const;
    bool setState(const LineSettings& settings);
    // Size of the input buffer kept for the port.
    bool setQueueSizes(int input, int output);
    // Reads at most `count` bytes that have arrived, without waiting. Returns the number
    // read, 0 when none, -1 on an error.
    int read(char* buffer, int count);
    // Writes the block, waiting at most `waitMs` for it to go out. Returns the number of
    // bytes that went out, -1 on an error.
    int write(const char* bytes, int length, int waitMs = 1000);
    void clearError();
    void close();
    // Last system error text (for diagnostics).
    std::string errorText() const;

private:
    std::unique_ptr<QSerialPort> port_;
};

}  // namespace comm
