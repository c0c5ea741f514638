#pragma once
// The client under soak: the real runner started as a child process, its standard output and
// error read line by line on a thread of their own, its memory read from /proc.

#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace soak {

class ClientProcess {
public:
    // Starts `argv` (argv[0] is the program's path) with the current environment; each line it
    // writes to standard output or error goes to `onLine`, on the reader thread. Throws
    // std::runtime_error when the program cannot be started.
    ClientProcess(const std::vector<std::string>& argv,
                  std::function<void(const std::string&)> onLine);
    // Kills the child if it still runs, and waits for it.
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The resident set size in KiB (VmRSS), or -1 once the process is gone.
    long RssKiB() const;
    // Whether the process has not exited yet (without reaping it).
    bool Running() const;
    // Asks the runner to stop (SIGINT) and waits for its exit, up to `seconds`; then kills it.
    // Returns its exit status (128 + signal when a signal ended it).
    int Stop(int seconds);

private:
    pid_t m_pid = -1;
    int m_status = -1;
    std::thread m_reader;
};

}  // namespace soak
