#pragma once
// A raw pseudo-terminal standing in for the collector's end of a serial cable: its
// other end is mapped to the port "COMn" through the variable RAVO_COMn for as long
// as the object lives. Link the system's util library (openpty).

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ravo::test {

class ComPty {
public:
    explicit ComPty(int comNumber) : variable_("RAVO_COM" + std::to_string(comNumber)) {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            master = slave = -1;
            return;
        }
        termios t;
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        setenv(variable_.c_str(), name, 1);
    }
    ~ComPty() {
        unsetenv(variable_.c_str());
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    ComPty(const ComPty&) = delete;
    ComPty& operator=(const ComPty&) = delete;

    bool ok() const { return master >= 0; }

    int master = -1;  // the collector's end
    int slave = -1;   // kept open so the line stays up between opens of the port

private:
    std::string variable_;
};

}  // namespace ravo::test
