// Sorvel's LV2 build in a second LV2 host: Debian's console jalv, on a JACK
// server of the test's own (the dummy driver, a private server name).
#include "ChildProcess.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

namespace
{
using std::chrono::seconds;
const seconds hangLimit { 60 };

// The fifteen parameters in the processor's order: the control inputs' symbols.
const char* const parameterIds[] = { "retrigger", "loop",    "smooth", "division", "modifier",
                                     "mix",       "volOn",   "lpOn",   "lpFreq",   "lpRes",
                                     "lpSlope",   "hpOn",    "hpFreq", "hpRes",    "hpSlope" };

// `SYMBOL = VALUE` lines that jalv's `controls` printed after `from`.
std::vector<std::pair<std::string, double>> controlsIn (const std::string& text, std::size_t from)
{
    std::vector<std::pair<std::string, double>> found;
    const std::regex line (R"((?:^|\n)(?:> )*([A-Za-z_][A-Za-z0-9_]*) = (-?[0-9.eE+-]+))");
    const auto end = text.find ("Commands:", from);
    for (std::sregex_iterator i (text.begin() + (std::ptrdiff_t) from,
                                 end == std::string::npos ? text.end() : text.begin() + (std::ptrdiff_t) end, line),
         none;
         i != none; ++i)
        found.emplace_back ((*i)[1].str(), std::stod ((*i)[2].str()));
    return found;
}

class Console : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = "sorvel-test-" + std::to_string (::getpid());
        env = { { "JACK_DEFAULT_SERVER", server },
                { "JACK_NO_AUDIO_RESERVATION", "1" },
                { "LV2_PATH", std::filesystem::path (sorvel::test::lv2Bundle()).parent_path().string() },
                { "DISPLAY", "" } };
        jack = std::make_unique<ChildProcess> (
            std::vector<std::string> { "jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "1024" }, env);
        ASSERT_TRUE (jack->started());
        std::string waited;
        ASSERT_EQ (ChildProcess::run ({ "jack_wait", "-s", server, "-w", "-t", "60" }, env, waited, hangLimit), 0)
            << waited << jack->output();
    }

    void TearDown() override
    {
        if (jack != nullptr)
            jack->terminate();
    }

    // Sends `controls`, then `help`, whose text marks the end of the list.
    std::vector<std::pair<std::string, double>> listControls (ChildProcess& jalv)
    {
        const auto from = jalv.output().size();
        jalv.send ("controls");
        jalv.send ("help");
        EXPECT_TRUE (jalv.waitForOutput ("Commands:", hangLimit, from)) << jalv.output();
        return controlsIn (jalv.output(), from);
    }

    std::string server;
    ChildProcess::Environment env;
    std::unique_ptr<ChildProcess> jack;
};
} // namespace

TEST_F (Console, LoadsTheBundleListsTheFifteenControlsSetsOneAndPlaysUnderJackTransport)
{
    const std::string client = "sorvel-" + std::to_string (::getpid());
    // Line-buffered, so that what jalv prints arrives as it prints it.
    ChildProcess jalv ({ "stdbuf", "-oL", "-eL", "jalv", "-x", "-n", client, "urn:ostrakel:sorvel" }, env);
    ASSERT_TRUE (jalv.started());
    ASSERT_TRUE (jalv.waitForOutput ("Block length:", hangLimit)) << jalv.output();
    EXPECT_NE (jalv.output().find ("Plugin:       urn:ostrakel:sorvel"), std::string::npos) << jalv.output();

    const auto controls = listControls (jalv);
    std::vector<std::string> symbols;
    for (const auto& [symbol, value] : controls)
        symbols.push_back (symbol);
    EXPECT_EQ (symbols, std::vector<std::string> (std::begin (parameterIds), std::end (parameterIds)))
        << "jalv lists:\n" << jalv.output();

    // Length to 1/8: the third of its eight choices.
    jalv.send ("set division 2");
    bool set = false;
    for (const auto& [symbol, value] : listControls (jalv))
        set = set || (symbol == "division" && value == 2.0);
    EXPECT_TRUE (set) << jalv.output();

    // The plug-in plays while JACK's transport rolls for two seconds.
    std::string ports;
    ASSERT_EQ (ChildProcess::run ({ "jack_lsp", "-s", server, client }, env, ports, hangLimit), 0) << ports;
    EXPECT_GE (std::count (ports.begin(), ports.end(), '\n'), 4) << ports; // stereo in and out at least

    ChildProcess transport ({ "stdbuf", "-oL", "jack_transport" }, env);
    transport.send ("locate 0");
    transport.send ("play");
    ChildProcess clock ({ "stdbuf", "-oL", "jack_showtime" }, env);
    const std::regex rolling (R"(frame = +([0-9]+).*state: Rolling)");
    EXPECT_TRUE (clock.waitUntil (
        [&] (const std::string& text)
        {
            const auto last = text.rfind ("frame =");
            std::smatch m;
            const std::string tail = last == std::string::npos ? "" : text.substr (last, text.find ('\n', last) - last);
            return std::regex_search (tail, m, rolling) && std::stoll (m[1].str()) >= 96000;
        },
        hangLimit))
        << clock.output().substr (clock.output().size() > 2000 ? clock.output().size() - 2000 : 0);
    transport.send ("stop");
    transport.send ("quit");
    EXPECT_EQ (transport.waitForExit (hangLimit), 0) << transport.output();
    clock.terminate();

    // Still there and answering, and it leaves cleanly when its input ends.
    EXPECT_EQ (listControls (jalv).size(), controls.size());
    jalv.closeInput();
    EXPECT_EQ (jalv.waitForExit (hangLimit), 0) << jalv.output();
}
