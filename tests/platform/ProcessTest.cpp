/*
 * Runs small system programs through RunProcess and checks how arguments, output, exit status,
 * environment and limits are handled.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Process.h"

namespace {

TEST(Process, RunsWithArgumentVectorAndCollectsOutput)
{
    // The argument reaches the program as one word: no shell splits or expands it.
    const SProcessResult r = RunProcess("/bin/echo", {"a b", "*", "$HOME"});
    EXPECT_TRUE(r.bStarted);
    EXPECT_EQ(r.nExitStatus, 0);
    EXPECT_EQ(r.strOutput, "a b * $HOME\n");
}

TEST(Process, StandardErrorStdinAndEnvironment)
{
    ::setenv("ZOKT_PROCESS_TEST", "visible", 1);
    SProcessOptions options;
    options.vecRemoveEnv = {"ZOKT_PROCESS_TEST"};
    // Both output streams land in one string. cat must find its input at the end, or it would
    // wait; the empty brackets show that the variable was removed.
    const SProcessResult r = RunProcess(
        "/bin/sh", {"-c", "echo err >&2; cat; echo \"[$ZOKT_PROCESS_TEST]\"; exit 3"}, options);
    EXPECT_EQ(r.nExitStatus, 3);
    EXPECT_EQ(r.strOutput, "err\n[]\n");
    ::unsetenv("ZOKT_PROCESS_TEST");
}

TEST(Process, TimeOutKillsAndLimitCapsOutput)
{
    SProcessOptions options;
    options.nTimeoutMs = 200;
    const SProcessResult r = RunProcess("/bin/sleep", {"30"}, options);
    EXPECT_TRUE(r.bTimedOut);
    EXPECT_TRUE(r.bSignalled);

    SProcessOptions capped;
    capped.nMaxOutput = 10;
    const SProcessResult big = RunProcess("/bin/sh", {"-c", "yes | head -c 100000"}, capped);
    // The text is cut to 10 bytes, yet the status is 0: head could still write all its bytes
    // without a broken pipe.
    EXPECT_EQ(big.strOutput.size(), 10u);
    EXPECT_EQ(big.nExitStatus, 0);
}

TEST(Process, MissingProgram)
{
    const SProcessResult r = RunProcess("/nonexistent/tool", {});
    EXPECT_FALSE(r.bStarted);
}

} // namespace
