/*
 * Starts a program with fork and exec, connected by one pipe for its input and one for its output
 * and errors. Reading goes through readSome(), which appends to the gathered text and sets the
 * pipe to -1 once it closes; the waiting methods call it in a loop until their condition, the
 * closing or the deadline. reap() alone collects the exit status and marks the program as exited,
 * which the destructor and terminate() check before sending signals. An instance whose start
 * failed keeps a pid of -1, and its methods then do nothing or report failure.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Capped at 200 ms so that the waiting loops look at the clock regularly, and never negative,
// since poll() takes a negative timeout as endless. With 5 s left it gives 200, and past the end
// 0.
int msLeft (Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();
    return left < 0 ? 0 : (int) std::min<long long> (left, 200);
}
} // namespace

// A failed pipe or fork leaves started() false. A program that cannot be executed does count as
// started: it shows as status 127, with a message in the output.
ChildProcess::ChildProcess (const std::vector<std::string>& command, const Environment& changes)
{
    if (command.empty())
        return;

    // A map keeps one entry per name, so a changed variable replaces the inherited one instead of
    // standing beside it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // Splits at the first equals sign, as the value may contain more: A=b=c gives the name A
        // and the value b=c.
        const auto eq = entry.find ('=');
        if (eq != std::string::npos)
            env[entry.substr (0, eq)] = entry.substr (eq + 1);
    }
    for (const auto& [name, value] : changes)
        env[name] = value;

    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> envText;
    for (const auto& [name, value] : env)
        envText.push_back (name + "=" + value);
    // These point into the strings of envText and args, so neither vector may change between here
    // and the exec.
    std::vector<char*> envp, argv;
    for (auto& e : envText)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::vector<std::string> args (command);
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // With O_CLOEXEC the original descriptors close at the exec, while the dup2 copies stay open.
    // Otherwise the program would hold the write end of its own input and never see it end.
    int in[2], out[2];
    if (::pipe2 (in, O_CLOEXEC) != 0)
        return;
    if (::pipe2 (out, O_CLOEXEC) != 0)
    {
        ::close (in[0]);
        ::close (in[1]);
        return;
    }

    pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (in[0], 0);
        ::dup2 (out[1], 1);
        ::dup2 (out[1], 2);
        ::setpgid (0, 0); // its own group, so that terminate() reaches what it starts
        ::execvpe (argv[0], argv.data(), envp.data());
        // Reached only if the exec failed. Descriptor 2 is already the pipe, so the message lands
        // in the gathered output, and _exit() skips the exit handlers copied from the parent.
        const char message[] = "cannot run the program\n";
        [[maybe_unused]] auto written = ::write (2, message, sizeof (message) - 1);
        ::_exit (127);
    }

    ::close (in[0]);
    ::close (out[1]);
    if (pid < 0)
    {
        ::close (in[1]);
        ::close (out[0]);
        return;
    }
    // The parent has closed its copy of the output's write end above; while it stayed open,
    // reading would never reach the end.
    input = in[1];
    outputPipe = out[0];
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && ! exited)
        terminate();
    if (input >= 0)
        ::close (input);
    if (outputPipe >= 0)
        ::close (outputPipe);
}

void ChildProcess::send (const std::string& line)
{
    if (input < 0)
        return;
    const std::string s = line + "\n";
    std::size_t done = 0;
    ::signal (SIGPIPE, SIG_IGN);
    // A write may take only part of the line, so it goes on from what was accepted. With SIGPIPE
    // ignored, writing to a program that has gone returns an error here instead of ending this
    // process.
    while (done < s.size())
    {
        const auto n = ::write (input, s.data() + done, s.size() - done);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += (std::size_t) n;
    }
}

void ChildProcess::closeInput()
{
    if (input >= 0)
        ::close (input);
    // Marks the pipe as closed, so that a second call or the destructor does not close a
    // descriptor number that may be in use again.
    input = -1;
}

bool ChildProcess::readSome (int timeoutMs)
{
    if (outputPipe < 0)
        return false;
    pollfd p { outputPipe, POLLIN, 0 };
    const int ready = ::poll (&p, 1, timeoutMs);
    // A timeout or an interrupted poll() also returns true: the result says that the output is
    // still open, not that something arrived.
    if (ready <= 0)
        return true;
    char buffer[4096];
    const auto n = ::read (outputPipe, buffer, sizeof (buffer));
    if (n > 0)
    {
        text.append (buffer, (std::size_t) n);
        return true;
    }
    if (n < 0 && errno == EINTR)
        return true;
    ::close (outputPipe);
    outputPipe = -1;
    return false;
}

bool ChildProcess::reap (bool block)
{
    // Once reaped, the pid may belong to another process, so it must not be waited for again.
    if (pid <= 0 || exited)
        return exited;
    int s = 0;
    const pid_t r = ::waitpid (pid, &s, block ? 0 : WNOHANG);
    if (r == pid)
    {
        exited = true;
        status = WIFEXITED (s) ? WEXITSTATUS (s) : -1;
    }
    return exited;
}

bool ChildProcess::waitForOutput (const std::string& what, std::chrono::seconds deadline, std::size_t from)
{
    // Searches the gathered text anew after each read, so a match split over two reads is found.
    return waitUntil ([&] (const std::string& t) { return t.find (what, std::min (from, t.size())) != std::string::npos; },
                      deadline);
}

bool ChildProcess::waitUntil (const std::function<bool (const std::string&)>& done, std::chrono::seconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (true)
    {
        if (done (text))
            return true;
        if (Clock::now() >= end || ! readSome (msLeft (end)))
            return done (text);
    }
}

int ChildProcess::waitForExit (std::chrono::seconds deadline)
{
    const auto end = Clock::now() + deadline;
    // Reads until the output closes before asking for the status, because a program that fills the
    // pipe would block and never exit.
    while (readSome (msLeft (end)))
        if (Clock::now() >= end)
            return -1;
    // The output closes when the program and everything that inherited it end.
    while (! reap (false))
    {
        if (Clock::now() >= end)
            return -1;
        ::poll (nullptr, 0, 10);
    }
    return status;
}

void ChildProcess::terminate (std::chrono::seconds deadline)
{
    if (pid <= 0 || reap (false))
        return;
    ::kill (-pid, SIGTERM);
    const auto end = Clock::now() + deadline;
    while (! reap (false))
    {
        if (Clock::now() >= end)
        {
            ::kill (-pid, SIGKILL);
            // Blocking is acceptable here, as SIGKILL cannot be caught or ignored.
            reap (true);
            break;
        }
        // Keeps emptying the pipe, so that a program writing its last output can finish.
        readSome (10);
    }
    // What it wrote before it ended.
    for (pollfd p { outputPipe, POLLIN, 0 }; outputPipe >= 0 && ::poll (&p, 1, 0) > 0; p.fd = outputPipe)
        if (! readSome (0))
            break;
}

int ChildProcess::run (const std::vector<std::string>& command, const Environment& changes, std::string& output,
                       std::chrono::seconds deadline)
{
    ChildProcess child (command, changes);
    if (! child.started())
        return -1;
    // A command that reads its input to the end would otherwise wait until the deadline.
    child.closeInput();
    const int result = child.waitForExit (deadline);
    // Set after a timeout too, with what was read so far, but left unchanged if the start failed.
    // A program still running is ended by the destructor on return.
    output = child.output();
    return result;
}
