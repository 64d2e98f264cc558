/*
 * Runs small shell commands through runProgram and checks the result fields for each kind of
 * ending, then for output too big for one pipe buffer.
 */
#include <gtest/gtest.h>

#include "ToolProcess.h"

// The tool tests judge sorvel-render by how it ended: a crash or a hang
// must never read as a clean exit.
TEST (ToolProcess, TellsExitsSignalsAndHangsApart)
{
    using sorvel::test::runProgram;

    const auto clean = runProgram ({ "sh", "-c", "echo out; echo err >&2" });
    EXPECT_TRUE (clean.finished);
    EXPECT_EQ (clean.exitCode, 0);
    EXPECT_EQ (clean.signal, 0);
    EXPECT_EQ (clean.output, "out\nerr\n");

    const auto failed = runProgram ({ "sh", "-c", "exit 3" });
    EXPECT_EQ (failed.exitCode, 3);

    // The shell expands $$ to its own process id, so the direct child dies by the signal.
    const auto crashed = runProgram ({ "sh", "-c", "kill -SEGV $$" });
    EXPECT_TRUE (crashed.finished);
    EXPECT_EQ (crashed.signal, SIGSEGV);
    EXPECT_EQ (crashed.exitCode, 128 + SIGSEGV) << crashed.describe();

    // The bound of 10 s lies far below the 30 s sleep, so passing it shows the limit cut the run
    // short.
    const auto hung = runProgram ({ "sleep", "30" }, 0.3);
    EXPECT_FALSE (hung.finished);
    EXPECT_NE (hung.exitCode, 0);
    EXPECT_LT (hung.seconds, 10.0);

    const auto missing = runProgram ({ "/nonexistent/sorvel-render" });
    EXPECT_FALSE (missing.finished);
    EXPECT_EQ (missing.exitCode, -1);
}

TEST (ToolProcess, ReadsOutputLargerThanAPipeHolds)
{
    // A Linux pipe holds 64 KiB by default, so this finishes only if output is read while the
    // program runs.
    const auto big = sorvel::test::runProgram ({ "sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x" });
    EXPECT_EQ (big.exitCode, 0);
    EXPECT_EQ (big.output.length(), 300000);
}
