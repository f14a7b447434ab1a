// A piece of a test run in a forked copy of the test process and killed with SIGKILL at a chosen
// moment: how the save and payment tests see what a game killed mid-write leaves on disk. The
// child never outlives a parent that died (a 30 s alarm) and never returns into the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

struct Killedchild {
    bool gotbyte = false;         // the child reached the end of `prepare`
    char byte = 0;                // what `prepare` answered
    bool killedbysignal = false;  // it was still running when the kill came
};

// The child runs `prepare`, sends its answer to the parent, then runs `work` (and idles if that
// returns) until the kill. The parent waits for the answer, then `after`, then kills and reaps.
inline Killedchild forkandkill(const std::function<char()>& prepare, const std::function<void()>& work,
                               std::chrono::microseconds after = {}) {
    Killedchild result;
    int ready[2];
    if (::pipe(ready) != 0) return result;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return result;
    }
    if (child == 0) {
        ::alarm(30);
        ::close(ready[0]);
        char byte = prepare();
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        work();
        for (;;) ::pause();
    }
    ::close(ready[1]);
    result.gotbyte = ::read(ready[0], &result.byte, 1) == 1;
    ::close(ready[0]);
    if (after.count() > 0) std::this_thread::sleep_for(after);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.killedbysignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return result;
}
