/*
 * Starts a program with its stdout and stderr joined in one pipe, drains that pipe to its end,
 * then collects the exit status. A single clock, started on entry, limits both the reading and the
 * waiting, so the two phases share the limit. The result starts as "not finished" and is marked
 * finished only once the child's status has been collected, so the early returns leave exit code
 * -1 and signal 0.
 */
#include "ToolProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sorvel::test
{
juce::String ToolResult::describe() const
{
    if (! finished && exitCode == -1 && signal == 0)
        return "did not finish (not started, or killed at the time limit)";

    if (signal != 0)
        return "killed by signal " + juce::String (signal) + " (" + juce::String (strsignal (signal)) + ")";

    return "exit code " + juce::String (exitCode);
}

ToolResult runProgram (const juce::StringArray& command, double limitSeconds)
{
    ToolResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto elapsed = [started] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };

    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());

    // These pointers lead into the strings in words, so that vector must be complete first:
    // growing it could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    int pipeEnds[2];
    // The closing null counts too, so an empty command gives size 1 and nothing is started.
    if (argv.size() < 2 || pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t child = 0;
    const auto spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // While this copy of the write end stayed open, read would never report the end of the output.
    close (pipeEnds[1]);

    if (spawned != 0)
    {
        close (pipeEnds[0]);
        result.output = "could not start " + command[0] + ": " + juce::String (std::strerror (spawned));
        return result;
    }

    // Read until the program closes its end or the time is up, so that a
    // full pipe never stalls it.
    std::string printed;
    bool timedOut = false;

    for (;;)
    {
        const auto left = limitSeconds - elapsed();
        if (left <= 0.0)
        {
            timedOut = true;
            break;
        }

        pollfd watch { pipeEnds[0], POLLIN, 0 };
        // Waits at most a second per turn; the extra millisecond keeps a tiny remainder from
        // rounding to a zero timeout and spinning. With 0.3 s left it waits about 301 ms.
        const auto ready = poll (&watch, 1, (int) std::min (left * 1000.0 + 1.0, 1000.0));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;

        char chunk[4096];
        const auto got = read (pipeEnds[0], chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        printed.append (chunk, (size_t) got);
    }

    close (pipeEnds[0]);
    result.output = juce::String::fromUTF8 (printed.data(), (int) printed.size());

    // Its output is closed; wait for it to end, within the same limit.
    int status = 0;
    auto waitFor = [&] (int options)
    {
        for (;;)
        {
            const auto waited = waitpid (child, &status, options);
            if (waited < 0 && errno == EINTR)
                continue;
            return waited;
        }
    };

    pid_t waited = 0;
    // WNOHANG gives 0 while the child still runs, which keeps the limit in force for a program
    // that closed its output but lives on.
    while (! timedOut && (waited = waitFor (WNOHANG)) == 0)
    {
        if (elapsed() >= limitSeconds)
            timedOut = true;
        else
            juce::Thread::sleep (5);
    }

    if (timedOut)
    {
        kill (child, SIGKILL);
        // Reaps the killed child so that no zombie remains; its status is not reported.
        waitFor (0);
        result.seconds = elapsed();
        return result; // killed at the limit: not finished
    }

    if (waited != child)
        return result; // lost track of it: not finished

    result.seconds = elapsed();
    result.finished = true;

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
    {
        result.signal = WTERMSIG (status);
        // Same convention as the shell: SIGSEGV, 11 on Linux, gives 139.
        result.exitCode = 128 + result.signal;
    }

    return result;
}
} // namespace sorvel::test
