/*
 * Runs Ardour's Lua host and sorvel-render as child processes and compares the float WAV files
 * they produce. A Host prepares a scratch home, run plays a list of steps in it through
 * session.lua, and exportStart then reads a position out of the log that run kept. sourceFile and
 * marks are two ends of one path: silent samples put into a source are found again in an export.
 * compare reduces two files to a Difference, which describe puts into words.
 */
#include "ArdourSession.h"

#include "ChildProcess.h"
#include "TestPaths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace ardour_test
{
namespace
{
// Given to each child process separately, so one run, with its scanner and its session, can take
// twice this.
const std::chrono::seconds hangLimit { 300 };

std::string ardourLua() { return SORVEL_ARDOUR_LUA; }
std::string vst3Scanner() { return SORVEL_ARDOUR_VST3_SCANNER; }
std::string scripts() { return std::string (sorvel::test::sourceFolder()) + "/tests/ardour"; }

bool copyFile (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // The error code overload reports a failed copy through the result instead of throwing.
    fs::copy_file (from, to, fs::copy_options::overwrite_existing, error);
    return ! error;
}
} // namespace

FloatWav sourceFile (std::int64_t length, const std::vector<std::int64_t>& notes)
{
    // Both channels hold a steady level, so changes in an output come from the gain applied to it.
    // The zeros at the notes are the marks that marks looks for; notes outside the file are
    // skipped.
    FloatWav file;
    file.sampleRate = rate;
    file.channels.assign (2, std::vector<float> ((std::size_t) length, level));
    for (const auto at : notes)
        if (at >= 0 && at < length)
            file.channels[0][(std::size_t) at] = file.channels[1][(std::size_t) at] = 0.0f;
    return file;
}

std::vector<std::int64_t> marks (const FloatWav& exported)
{
    std::vector<std::int64_t> found;
    if (exported.channels.empty())
        return found;
    const auto& left = exported.channels[0];
    // A mark is a single zero between two non-zero samples, so a stretch of silence gives none.
    // The first and last samples lack a neighbour and are not examined; writing i + 1 < size also
    // keeps an empty channel from wrapping below zero.
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        if (left[i] == 0.0f && left[i - 1] != 0.0f && left[i + 1] != 0.0f)
            found.push_back ((std::int64_t) i);
    return found;
}

Host::Host (const std::string& name)
{
    root = std::string (sorvel::test::outputFolder()) + "/ardour/" + name;
    home = root + "/home";
    std::error_code error;
    // Starts from an empty folder, so that no session, export or log of an earlier run can be
    // taken for this one's. The error code keeps a failed removal from throwing.
    fs::remove_all (root, error);
    const auto config = fs::path (home) / ".config/ardour7";
    fs::create_directories (config / "scripts");
    fs::create_directories (config / "export");
    fs::create_directories (fs::path (home) / ".cache");
    copyFile (scripts() + "/sorvel_test_source.lua", config / "scripts/sorvel_test_source.lua");
    copyFile (scripts() + "/export/sorvel-test.format", config / "export/sorvel-test.format");
    copyFile (scripts() + "/export/sorvel-test.preset", config / "export/sorvel-test.preset");

    // Ardour looks for VST3 bundles in ~/.vst3, the system's folders and the
    // VST3 folder setting; the scratch home has no ~/.vst3.
    std::ofstream (config / "config") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                                         "    <Option name=\"plugin-path-vst3\" value=\""
                                      << fs::path (sorvel::test::vst3Bundle()).parent_path().string()
                                      << "\"/>\n"
                                         // No connections to the backend's ports, whose latencies the
                                         // export would have to compensate (see session.lua).
                                         "    <Option name=\"auto-connect-standard-busses\" value=\"0\"/>\n"
                                         "  </Config>\n</Ardour>\n";
}

bool Host::run (const std::vector<std::string>& steps)
{
    // Home and the XDG folders all point into the scratch folder, which keeps the user's own
    // settings out of the run. LV2_PATH names the folder that holds the bundle, not the bundle
    // itself.
    const ChildProcess::Environment env {
        { "HOME", home },
        { "XDG_CONFIG_HOME", home + "/.config" },
        { "XDG_CACHE_HOME", home + "/.cache" },
        { "XDG_DATA_HOME", home + "/.local/share" },
        { "LV2_PATH", fs::path (sorvel::test::lv2Bundle()).parent_path().string() },
        { "DISPLAY", "" },
    };

    std::string scan;
    auto scannerEnv = env;
    scannerEnv["LD_LIBRARY_PATH"] = fs::path (vst3Scanner()).parent_path().string();
    // The scan comes before the session and uses the same home. Its failure does not fail the run
    // by itself; it is only added to the log below, to help explain a step that failed.
    const int scanned = ChildProcess::run ({ vst3Scanner(), "-q", sorvel::test::vst3Bundle() }, scannerEnv, scan, hangLimit);

    std::vector<std::string> command { ardourLua(), scripts() + "/session.lua" };
    command.insert (command.end(), steps.begin(), steps.end());
    const int status = ChildProcess::run (command, env, lastLog, hangLimit);
    // Appended, so the file gathers the output of each run of this Host, while lastLog is what
    // exportStart searches.
    std::ofstream (root + "/ardour.log", std::ios::app) << lastLog;

    if (scanned != 0)
        lastLog += "\n[the VST3 scanner ended with " + std::to_string (scanned) + "]\n" + scan;
    // An exit status of 0 is not enough: the script must also have printed its closing words,
    // which shows that it got through the steps.
    if (status != 0 || lastLog.find ("session-steps-done") == std::string::npos)
    {
        lastLog += "\n[ardour7-lua ended with " + std::to_string (status) + " before the steps were done]";
        return false;
    }
    return true;
}

std::int64_t Host::exportStart (const std::string& file) const
{
    const std::string key = "exported " + file + " from ";
    // The last match counts, so a file exported twice gives its latest start. The name must be
    // spelled as in the log: "exported x.wav from 960000" gives 960000 for "x.wav", and -1 means
    // that no such line was found.
    const auto at = lastLog.rfind (key);
    if (at == std::string::npos)
        return -1;
    return std::stoll (lastLog.substr (at + key.size()));
}

bool render (const std::string& folder, const FloatWav& source, double bpm, const std::vector<std::string>& options,
             FloatWav& result, std::string& message)
{
    const std::string input = folder + "/render-input.wav", output = folder + "/render.wav";
    if (! source.write (input))
    {
        message = "cannot write " + input;
        return false;
    }
    char tempo[64];
    // 17 significant digits carry a double over without loss, so the tool works at exactly the
    // tempo asked for.
    std::snprintf (tempo, sizeof (tempo), "%.17g", bpm);
    std::vector<std::string> command { sorvel::test::renderTool(), "-q", "--bpm", tempo, "--start", "0" };
    command.insert (command.end(), options.begin(), options.end());
    command.push_back (input);
    command.push_back (output);
    const int status = ChildProcess::run (command, {}, message, hangLimit);
    if (status != 0)
    {
        // Until here message holds the tool's own output, which is kept behind the status.
        message = "sorvel-render ended with " + std::to_string (status) + ": " + message;
        return false;
    }
    return result.read (output);
}

Difference compare (const FloatWav& a, const FloatWav& b, std::int64_t from, int maxOffset)
{
    Difference d;
    // Only the first channels' lengths are compared; the channels within a file are taken to be
    // equally long.
    d.sameShape = a.channels.size() == b.channels.size() && ! a.channels.empty()
                  && a.channels[0].size() == b.channels[0].size();
    if (! d.sameShape)
        return d;
    const auto frames = (std::int64_t) a.channels[0].size();

    for (std::size_t c = 0; c < a.channels.size(); ++c)
        for (std::int64_t i = from; i < frames; ++i)
        {
            const float diff = std::abs (a.channels[c][(std::size_t) i] - b.channels[c][(std::size_t) i]);
            if (! (diff <= d.largest))
            {
                d.largest = diff;
                d.at = i;
            }
        }

    double best = -1.0;
    // Leaves maxOffset samples free at both ends, so that i + offset stays inside b. With 1000
    // frames, from 100 and maxOffset 10, the window is at most 880: i runs from 110 to 989 and i +
    // offset from 100 to 999. Files too short for a window skip the search.
    const std::int64_t window = std::min<std::int64_t> ((std::int64_t) rate, frames - from - 2 * maxOffset);
    for (int offset = -maxOffset; window > 0 && offset <= maxOffset; ++offset)
    {
        double sum = 0.0;
        for (std::int64_t i = from + maxOffset; i < from + maxOffset + window; ++i)
        {
            // A positive offset means that b has the same sound later: a click at 200 in a and at
            // 203 in b gives 3.
            const double e = (double) a.channels[0][(std::size_t) i] - (double) b.channels[0][(std::size_t) (i + offset)];
            sum += e * e;
        }
        // A negative best means that nothing has been tried yet. Ties keep the lowest offset, so
        // the signal has to vary within the window for the result to say anything.
        if (best < 0.0 || sum < best)
        {
            best = sum;
            d.offset = offset;
        }
    }
    return d;
}

std::string describe (const Difference& d)
{
    std::ostringstream s;
    s << "largest difference " << d.largest << " at sample " << d.at << ", best offset " << d.offset;
    return s.str();
}
} // namespace ardour_test
