// Sorvel's LV2 build in a second LV2 host: Debian's console jalv, on a JACK
// server of the test's own (the dummy driver, a private server name).
#include "ChildProcess.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <thread>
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

// The client's audio ports, from `jack_lsp -p -t`: inputs, then outputs.
std::pair<std::vector<std::string>, std::vector<std::string>> audioPorts (const std::string& listing)
{
    std::pair<std::vector<std::string>, std::vector<std::string>> ports;
    const std::regex entry (R"(([^\n\t]+)\n\tproperties: ([^\n]*)\n\t[^\n]*audio)");
    for (std::sregex_iterator i (listing.begin(), listing.end(), entry), none; i != none; ++i)
        ((*i)[2].str().find ("input") != std::string::npos ? ports.first : ports.second).push_back ((*i)[1].str());
    return ports;
}

// The largest magnitude of a 16-bit PCM WAV file as jack_rec writes it; -1 if unreadable.
double peakOf (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string s ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare (0, 4, "RIFF") != 0)
        return -1.0;
    for (std::size_t at = 12; at + 8 <= s.size();)
    {
        std::uint32_t size = 0;
        std::memcpy (&size, s.data() + at + 4, 4);
        if (s.compare (at, 4, "data") == 0)
        {
            double peak = 0.0;
            for (std::size_t i = at + 8; i + 2 <= std::min<std::size_t> (s.size(), at + 8 + size); i += 2)
            {
                std::int16_t v = 0;
                std::memcpy (&v, s.data() + i, 2);
                peak = std::max (peak, std::abs ((double) v) / 32768.0);
            }
            return peak;
        }
        at += 8 + size + (size & 1);
    }
    return -1.0;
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
    // jalv prints the controls' first values once it runs; its answer to
    // `help` comes after them.
    jalv.send ("help");
    ASSERT_TRUE (jalv.waitForOutput ("Commands:", hangLimit)) << jalv.output();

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

    // The plug-in plays while JACK's transport rolls: a transport-aware
    // metronome (441 Hz clicks on the beats) into it, its output recorded.
    std::string listing;
    ASSERT_EQ (ChildProcess::run ({ "jack_lsp", "-s", server, "-p", "-t", client }, env, listing, hangLimit), 0) << listing;
    const auto [ins, outs] = audioPorts (listing);
    ASSERT_EQ (ins.size(), 2u) << listing;
    ASSERT_EQ (outs.size(), 2u) << listing;

    const std::string metro = "metro-" + std::to_string (::getpid());
    ChildProcess metronome ({ "jack_metro", "-n", metro, "-b", "120", "-f", "441", "-A", "0.5", "-D", "300", "-t" }, env);
    for (const auto& in : ins)
    {
        // Until the metronome's port is there.
        std::string said;
        const auto end = std::chrono::steady_clock::now() + hangLimit;
        while (ChildProcess::run ({ "jack_connect", "-s", server, metro + ":120_bpm", in }, env, said, hangLimit) != 0
               && std::chrono::steady_clock::now() < end && metronome.waitForExit (seconds (0)) == -1)
            std::this_thread::yield();
        std::string connections;
        ChildProcess::run ({ "jack_lsp", "-s", server, "-c", in }, env, connections, hangLimit);
        ASSERT_NE (connections.find (metro + ":120_bpm"), std::string::npos) << said << connections << metronome.output();
    }

    ChildProcess transport ({ "stdbuf", "-oL", "jack_transport" }, env);
    transport.send ("locate 0");
    transport.send ("play");
    ChildProcess clock ({ "stdbuf", "-oL", "jack_showtime" }, env);
    const std::regex rolling (R"(frame = +([0-9]+).*state: Rolling)");
    const auto rolledPast = [&] (std::int64_t frames)
    {
        return [&, frames] (const std::string& text)
        {
            const auto last = text.rfind ("frame =");
            std::smatch m;
            const std::string tail = last == std::string::npos ? "" : text.substr (last, text.find ('\n', last) - last);
            return std::regex_search (tail, m, rolling) && std::stoll (m[1].str()) >= frames;
        };
    };
    ASSERT_TRUE (clock.waitUntil (rolledPast (0), hangLimit)) << clock.output().substr (0, 2000);

    const std::string recording = std::string (sorvel::test::outputFolder()) + "/jalv-" + std::to_string (::getpid()) + ".wav";
    std::filesystem::create_directories (sorvel::test::outputFolder());
    std::vector<std::string> rec { "jack_rec", "-f", recording, "-d", "2", "-b", "16" };
    rec.insert (rec.end(), outs.begin(), outs.end());
    std::string recorded;
    EXPECT_EQ (ChildProcess::run (rec, env, recorded, hangLimit), 0) << recorded;
    EXPECT_TRUE (clock.waitUntil (rolledPast (96000), hangLimit)) << clock.output().substr (0, 2000);
    transport.send ("stop");
    transport.send ("quit");
    EXPECT_EQ (transport.waitForExit (hangLimit), 0) << transport.output();
    clock.terminate();
    metronome.terminate();

    // Two seconds at 120 bpm hold four clicks of level 0.5: the default
    // envelope lets them through, shaped, never louder than they came in.
    const double peak = peakOf (recording);
    std::cout << "[figures] jalv under JACK transport: output peak " << peak << std::endl;
    EXPECT_GT (peak, 0.05) << "jalv's output, recorded in " << recording;
    EXPECT_LE (peak, 0.51) << recording;
    std::filesystem::remove (recording);

    // Still there and answering, and it leaves cleanly when its input ends.
    EXPECT_EQ (listControls (jalv).size(), controls.size());
    jalv.closeInput();
    EXPECT_EQ (jalv.waitForExit (hangLimit), 0) << jalv.output();
}
