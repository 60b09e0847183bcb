#pragma once
// Another process beside the test: a forked child runs `work(holdHere)` (say, saves a journal
// and so holds its lock) and, at holdHere() (or once `work` returns), tells the parent and
// waits until it is killed, with everything `work` made before holdHere() still alive. The
// parent goes on once the child holds; kill() or the end of the object ends the child.

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ForkedProcess {
public:
    template <class Work>
    explicit ForkedProcess(Work work) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const auto holdHere = [&] {
                char c = 1;
                (void)!::write(ready[1], &c, 1);
                for (;;) ::pause();
            };
            work(holdHere);
            holdHere();
        }
        ::close(ready[1]);
        char c = 0;
        started_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;
    ~ForkedProcess() { kill(); }

    // Whether the child ran its work and is waiting.
    bool started() const { return started_; }
    // Ends the child (as a kill would end a program) and reaps it.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace testsupport
