// The audio trigger on a synthetic drum loop with known onsets: which hits
// restart the envelopes at which threshold, where the restarts land with and
// without the look-ahead, and how the detector copes with sustained sounds,
// DC, silence and damaged input. An independent model of the documented rule
// checks the detector sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <vector>

#include "AudioTrigger.h"
#include "DrumLoop.h"
#include "LookAheadDelay.h"
#include "TransientDetector.h"

namespace
{
constexpr double rate = 48000.0;
constexpr std::int64_t oneMs = 48;

// The hold-off stays at its default here, which the spacing and damage tests below take to be 50
// ms (2400 samples at 48 kHz); a test that needs another sets holdOffMs on the result.
TriggerSettings audioTrigger (float thresholdDb = TriggerSettings::defaultThresholdDb, bool lookAhead = false)
{
    TriggerSettings s;
    s.source = TriggerSettings::Source::audio;
    s.thresholdDb = thresholdDb;
    s.lookAhead = lookAhead;
    return s;
}

// Every restart the trigger asks for over the whole signal, on the output's
// timeline, fed in blocks of `blockSize`.
std::vector<std::int64_t> restartsOf (const std::vector<float>& left, const std::vector<float>& right,
                                      const TriggerSettings& settings, int blockSize = 512,
                                      int* latency = nullptr)
{
    // Per block the order is configure, process, takeRestart until its index is negative, then
    // finishBlock. Restarts that would fall beyond the end of the signal are not reported, because
    // the loop stops with the last input sample.
    AudioTrigger trigger;
    trigger.prepare (rate);
    trigger.configure (settings);

    if (latency != nullptr)
        *latency = trigger.getLatency();

    // The trigger gets writable channel pointers, so it works on copies and the caller's signal
    // can serve again for another run or for the model.
    std::vector<float> l (left), r (right);
    std::vector<std::int64_t> restarts;

    for (size_t start = 0; start < l.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min<size_t> ((size_t) blockSize, l.size() - start);
        float* channels[] = { l.data() + start, r.data() + start };
        // Configuring again with unchanged settings must not disturb the detector: with blocks of
        // one sample this happens before each sample, and the restarts still have to match the
        // onsets.
        trigger.configure (settings);
        trigger.process (channels, 2, n);

        // The index counts from the start of the block, so adding `start` puts it on the timeline
        // of the whole signal: index 50 in the block that begins at 512 becomes 562.
        for (auto next = trigger.takeRestart(); next.index >= 0; next = trigger.takeRestart())
            restarts.push_back ((std::int64_t) start + next.index);

        trigger.finishBlock();
    }

    return restarts;
}

std::vector<std::int64_t> restartsOf (const DrumLoop::Loop& loop, const TriggerSettings& settings, int blockSize = 512,
                                      int* latency = nullptr)
{
    return restartsOf (loop.left, loop.right, settings, blockSize, latency);
}

// For each expected onset, the restart that belongs to it (the first one at
// or after onset - 1 ms); fails unless there is exactly one per onset and no other.
std::vector<std::int64_t> delaysAfter (const std::vector<std::int64_t>& onsets, const std::vector<std::int64_t>& restarts,
                                       std::int64_t latency)
{
    // The two lists are paired by position, so both must be in ascending order, and one missing or
    // extra restart shifts the pairs after it. The count check does not stop the test, hence the
    // loop up to the shorter list. With a latency of 240, an onset at 24000 and a restart at 24250
    // give a delay of 10.
    EXPECT_EQ (restarts.size(), onsets.size());
    std::vector<std::int64_t> delays;

    for (size_t k = 0; k < std::min (onsets.size(), restarts.size()); ++k)
        delays.push_back (restarts[k] - (onsets[k] + latency));

    return delays;
}

// Merges two onset lists into the ascending order that delaysAfter relies on.
std::vector<std::int64_t> sorted (std::vector<std::int64_t> a, const std::vector<std::int64_t>& b = {})
{
    a.insert (a.end(), b.begin(), b.end());
    std::sort (a.begin(), a.end());
    return a;
}
} // namespace

TEST (AudioTrigger, EachKickRestartsOnceOnItsOnsetWithTheLookAhead)
{
    const auto loop = DrumLoop::make (rate);

    for (const int blockSize : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        int latency = 0;
        const auto restarts = restartsOf (loop, audioTrigger (-24.0f, true), blockSize, &latency);
        EXPECT_EQ (latency, 240); // 5 ms at 48 kHz

        std::int64_t furthest = 0;

        for (const auto delay : delaysAfter (loop.kicks, restarts, latency))
        {
            // The look-ahead allows a restart to land slightly before the onset, so the bound has
            // two sides, 48 samples each way.
            EXPECT_GE (delay, -oneMs);
            EXPECT_LE (delay, oneMs);
            furthest = std::max (furthest, std::abs (delay));
        }

        if (blockSize == 512)
            std::cout << "[ figure   ] restart against the kick's onset with look-ahead: at most " << furthest
                      << " samples at 48 kHz\n";
    }
}

TEST (AudioTrigger, WithoutLookAheadEachKickRestartsWhereItIsDetected)
{
    const auto loop = DrumLoop::make (rate);
    const auto restarts = restartsOf (loop, audioTrigger());
    std::int64_t longest = 0;

    for (const auto delay : delaysAfter (loop.kicks, restarts, 0))
    {
        // Without the look-ahead a restart cannot come before the sound that causes it, so a
        // negative delay would mean a hit on something other than the kick.
        EXPECT_GE (delay, 0);
        EXPECT_LE (delay, 2 * oneMs);
        longest = std::max (longest, delay);
    }

    std::cout << "[ figure   ] detection delay without look-ahead: at most " << longest << " samples ("
              << (double) longest * 1000.0 / rate << " ms) at 48 kHz\n";
}

TEST (AudioTrigger, ALowerThresholdAddsTheSnaresAndAQuieterLoopTheSameHitsAtALowerOne)
{
    const auto loop = DrumLoop::make (rate);
    // A factor of 0.1 is -20 dB, which is why the thresholds below go from -24 to -44 and from -34
    // to -54 for the same hits.
    const auto quiet = DrumLoop::make (rate, 0.1f);
    const auto kicksAndSnares = sorted (loop.kicks, loop.snares);

    struct Case
    {
        // A reference, so both loops have to outlive the table of cases.
        const DrumLoop::Loop& loop;
        float thresholdDb;
        std::vector<std::int64_t> onsets;
    };

    const Case cases[] = {
        { loop, -24.0f, loop.kicks },
        { loop, -34.0f, kicksAndSnares },
        { quiet, -44.0f, loop.kicks },
        { quiet, -54.0f, kicksAndSnares },
    };

    std::vector<std::vector<std::int64_t>> found;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.thresholdDb);
        const auto restarts = restartsOf (c.loop, audioTrigger (c.thresholdDb, true));

        for (const auto delay : delaysAfter (c.onsets, restarts, 240))
            EXPECT_LE (std::abs (delay), oneMs);

        found.push_back (restarts);
    }

    // The restarts must agree to the sample, not just within 1 ms: the detector compares levels
    // with each other and with the threshold, so scaling signal and threshold together changes no
    // decision.
    EXPECT_EQ (found[0], found[2]);
    EXPECT_EQ (found[1], found[3]);
}

TEST (AudioTrigger, SustainedSoundsDcAndSilenceDoNotRetrigger)
{
    const auto n = (size_t) (2.0 * rate);
    constexpr double pi = 3.141592653589793;

    struct Case
    {
        const char* what;
        std::function<float (double)> signal; // of time in seconds
        size_t hits;
    };

    const Case cases[] = {
        { "silence", [] (double) { return 0.0f; }, 0 },
        { "a pad at -12 dBFS faded in over a second",
          [=] (double t) { return (float) (std::min (1.0, t) * 0.125 * (std::sin (2 * pi * 110 * t) + std::sin (2 * pi * 164.8 * t))); },
          0 },
        { "a pad at -6 dBFS that starts at once", [=] (double t) { return (float) (0.5 * std::sin (2 * pi * 55 * t)); }, 1 },
        { "full-scale noise that starts at once",
          [noise = DrumLoop::Noise()] (double) mutable { return noise.next(); }, 1 },
        { "a DC offset of -10 dBFS", [] (double) { return 0.316f; }, 1 },
        { "a DC offset of -70 dBFS", [] (double) { return 0.000316f; }, 0 },
        { "a decaying 40 Hz sine", [=] (double t) { return (float) (std::exp (-t / 0.5) * std::sin (2 * pi * 40 * t)); }, 1 },
    };

    // In modelHits' terms, a constant level that starts at once fires on its first sample, where
    // the slow envelope is still 0. The slow one passes half the fast one after about 21 ms (30 ms
    // x ln 2), which ends the run, and a steady level cannot begin another. The pad that fades in
    // is expected to rise too slowly to get ahead of its own average.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The signal is on the left channel only, so a hit on one side has to be enough.
        std::vector<float> left (n), right (n, 0.0f);

        for (size_t i = 0; i < n; ++i)
            left[i] = c.signal ((double) i / rate);

        const auto restarts = restartsOf (left, right, audioTrigger());
        EXPECT_EQ (restarts.size(), c.hits);

        if (c.hits == 1 && ! restarts.empty())
        {
            EXPECT_LT (restarts[0], 2 * oneMs); // at the start, not later
        }
    }
}

TEST (AudioTrigger, TheHoldOffIsTheShortestTimeBetweenTwoHits)
{
    // Clicks (1 ms of full-scale DC) at the given spacing, hold-off 50 ms.
    for (const auto& [spacingMs, hits] : { std::pair { 30.0, 4 }, std::pair { 49.0, 4 }, std::pair { 51.0, 8 } })
    {
        // At 49 ms a click comes 2352 samples after the last hit, short of the 2400 of the
        // hold-off, so every other one is lost and 4 of 8 remain. At 51 ms the distance is 2448
        // and all 8 count.
        SCOPED_TRACE (spacingMs);
        std::vector<float> left ((size_t) rate, 0.0f), right (left.size(), 0.0f);

        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 48; ++i)
                left[(size_t) (k * spacingMs * 48.0) + (size_t) i] = 0.9f;

        // 30 ms: hits at 0, 60, 120, 180 ms (every other click; the one between falls in the hold-off).
        EXPECT_EQ ((int) restartsOf (left, right, audioTrigger()).size(), hits);
    }
}

TEST (AudioTrigger, DamagedInputIsForgottenAfterTheHoldOff)
{
    const auto loop = DrumLoop::make (rate);
    const auto expected = restartsOf (loop, audioTrigger());
    // The last two values are finite but beyond the level of 16 above which the model discards a
    // sample; 17 lies just over that limit.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, 17.0f };

    for (const auto value : bad)
    {
        SCOPED_TRACE (value);
        // Half a second of bad samples on one side, ending 50 ms before the
        // kick at beat 2.
        auto damaged = loop;
        // The last bad sample is 2401 samples before the kick. Since the hold-off counts from that
        // sample, the kick is just late enough to be found; a smaller gap would lose it.
        const auto end = (size_t) loop.kicks[1] - (size_t) (0.05 * rate);

        for (size_t i = end - (size_t) (0.5 * rate); i < end; ++i)
            damaged.right[i] = value;

        // The damage holds no kick: every one is still found, and nothing else.
        EXPECT_EQ (restartsOf (damaged, audioTrigger()), expected);
    }
}

// The rule as documented in TransientDetector.h, written out anew.
std::vector<std::int64_t> modelHits (const std::vector<float>& left, const std::vector<float>& right, double fs,
                                     float thresholdDb, float holdOffMs)
{
    // The fast envelope falls with a time constant of 15 ms and the slow one follows it with 30
    // ms. A threshold of -24 dB gives t = 0.063.
    const float rf = (float) std::exp (-1.0 / (0.015 * fs));
    const float as = (float) (1.0 - std::exp (-1.0 / (0.030 * fs)));
    const float t = (float) std::pow (10.0, thresholdDb / 20.0);
    const auto holdOff = std::max<std::int64_t> (1, std::llround (holdOffMs * fs / 1000.0));
    float f = 0.0f, s = 0.0f;
    bool inRun = false, runMayFire = false;
    // Far enough back for the first run to fire, yet halved so that n - lastHit cannot overflow.
    std::int64_t lastHit = std::numeric_limits<std::int64_t>::min() / 2;
    std::vector<std::int64_t> hits;

    for (std::int64_t n = 0; n < (std::int64_t) left.size(); ++n)
    {
        const float x = std::max (std::abs (left[(size_t) n]), std::abs (right[(size_t) n]));

        // Both channels are tested by themselves because std::max can drop a NaN: max (0.5, NaN)
        // returns 0.5.
        if (! std::isfinite (left[(size_t) n]) || ! std::isfinite (right[(size_t) n]) || x > 16.0f)
        {
            f = s = 0.0f;
            inRun = false;
            // A bad sample restarts the hold-off as a hit would, but is not recorded as one.
            // Skipping the rest keeps the bad value out of both envelopes.
            lastHit = n;
            continue;
        }

        f = std::max (x, f * rf);
        // Compared before the slow envelope takes in this sample, so an onset after silence is
        // measured against 0. The floor of an eighth of the threshold (about -18 dB below it)
        // keeps faint noise from starting a run.
        const bool rises = f > 2.0f * s && f >= t * 0.125f;
        s += (f - s) * as;

        if (! rises)
        {
            inRun = false;
            continue;
        }

        if (! inRun)
        {
            inRun = true;
            // Decided once, when the run starts: a rise that begins within the hold-off stays
            // barred even if it lasts beyond it.
            runMayFire = n - lastHit >= holdOff;
        }

        // The threshold may be reached later than the start of the run; clearing the flag then
        // limits a run to one hit.
        if (runMayFire && f >= t)
        {
            hits.push_back (n);
            lastHit = n;
            runMayFire = false;
        }
    }

    return hits;
}

TEST (AudioTrigger, TheDetectorFollowsItsDocumentedRule)
{
    auto loop = DrumLoop::make (rate);

    // Some damage, so that the rule's every branch is taken.
    loop.left[50000] = std::numeric_limits<float>::quiet_NaN();
    loop.right[90000] = 40.0f;

    for (const auto& [db, ms] : { std::pair { -24.0f, 50.0f }, std::pair { -34.0f, 10.0f }, std::pair { -50.0f, 200.0f } })
    {
        SCOPED_TRACE (db);
        auto settings = audioTrigger (db);
        settings.holdOffMs = ms;
        // Without the look-ahead the restarts are the detector's own hits, so the lists must be
        // equal. Blocks of 333 samples put the block edges at uneven places.
        EXPECT_EQ (restartsOf (loop, settings, 333), modelHits (loop.left, loop.right, rate, db, ms));
    }
}

TEST (AudioTrigger, OtherTriggersKeepTheirPlaceAgainstTheDelayedAudio)
{
    AudioTrigger trigger;
    trigger.prepare (rate);
    trigger.configure (audioTrigger (-24.0f, true));
    std::vector<float> l (100, 0.0f), r (100, 0.0f);
    float* channels[] = { l.data(), r.data() };
    std::vector<int> seen;

    for (int block = 0; block < 5; ++block)
    {
        // The input is silent, so the restarts seen below can come only from addRestart. They are
        // added after process, in the block they belong to.
        trigger.process (channels, 2, 100);

        if (block == 0)
        {
            trigger.addRestart (10);
            trigger.addRestart (10); // one
            trigger.addRestart (99);
        }

        for (auto next = trigger.takeRestart(); next.index >= 0; next = trigger.takeRestart())
        {
            EXPECT_FALSE (next.fromAudio);
            seen.push_back (block * 100 + next.index);
        }

        trigger.finishBlock();
    }

    // 10 + 240 = 250 comes out in block 2 at index 50, and 99 + 240 = 339 in block 3 at index 39;
    // the doubled request at 10 yields one restart.
    EXPECT_EQ (seen, (std::vector<int> { 250, 339 }));
}

TEST (LookAheadDelay, DelaysEveryChannelBySoManySamplesWhateverTheBlocks)
{
    LookAheadDelay delay;
    delay.prepare (240);
    delay.setDelay (240);
    std::vector<float> l (5000), r (5000);

    for (size_t i = 0; i < l.size(); ++i)
    {
        // The ramp starts at 1 so that the first input differs from the zeros the delay puts out
        // at first, and the opposite sign on the right shows up mixed channels.
        l[i] = (float) i + 1.0f;
        r[i] = -(float) i - 1.0f;
    }

    const auto inL = l, inR = r;
    size_t start = 0;

    // Sizes just below, at and above the delay of 240, and far beyond it. The first six add up to
    // 1724 samples, so the last block is cut to the remaining 3276.
    for (const int n : { 1, 3, 239, 240, 241, 1000, 4096 })
    {
        const auto len = std::min<size_t> ((size_t) n, l.size() - start);
        float* channels[] = { l.data() + start, r.data() + start };
        delay.process (channels, 2, (int) len);
        start += len;
    }

    for (size_t i = 0; i < start; ++i)
    {
        ASSERT_EQ (l[i], i < 240 ? 0.0f : inL[i - 240]) << i;
        ASSERT_EQ (r[i], i < 240 ? 0.0f : inR[i - 240]) << i;
    }

    delay.setDelay (1000); // beyond the room: limited to it
    EXPECT_EQ (delay.getDelay(), 240);
}
