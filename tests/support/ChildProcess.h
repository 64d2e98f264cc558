#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A program the real-host tests run (ardour7-lua, jalv, jackd): its standard
// input a pipe, its standard output and error gathered into one text, its
// environment this process's with some variables replaced. Waits are for a
// condition on that text or for the exit, each with a deadline that only
// stops a hung program; the destructor ends a program still running.
class ChildProcess
{
public:
    using Environment = std::map<std::string, std::string>;

    ChildProcess (const std::vector<std::string>& command, const Environment& changes = {});
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    const std::string& output() const { return text; }

    void send (const std::string& line); // writes line and a newline to its input
    void closeInput();

    // Reads until the output holds `what` (after `from`); false at the deadline or the exit.
    bool waitForOutput (const std::string& what, std::chrono::seconds deadline, std::size_t from = 0);
    // Reads until `done` holds for the output; false at the deadline or the exit.
    bool waitUntil (const std::function<bool (const std::string&)>& done, std::chrono::seconds deadline);

    // Waits for the exit and returns its status (-1 at the deadline or on a
    // signal); the output is complete afterwards.
    int waitForExit (std::chrono::seconds deadline);

    // SIGTERM, then SIGKILL if it has not gone by the deadline.
    void terminate (std::chrono::seconds deadline = std::chrono::seconds (10));

    // Runs a command to its end; the status, or -1.
    static int run (const std::vector<std::string>& command, const Environment& changes, std::string& output,
                    std::chrono::seconds deadline);

private:
    bool readSome (int timeoutMs); // false once the output is closed
    bool reap (bool block);

    pid_t pid = -1;
    int input = -1;
    int outputPipe = -1;
    int status = -1;
    bool exited = false;
    std::string text;
};
