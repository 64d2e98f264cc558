#pragma once

#include <cmath>
#include <optional>
#include <string>

// How the envelopes are retriggered: by MIDI note-ons (as always), by the
// hits the TransientDetector finds in the input audio, or by both; the
// detector's threshold and hold-off; and whether the audio is delayed by the
// look-ahead so that a restart lands on its hit's first sample.
//
// A new instance holds the defaults (MIDI, -24 dBFS, 50 ms, no look-ahead):
// exactly the behaviour from before there was an audio trigger.
struct TriggerSettings
{
    enum class Source
    {
        midi,
        audio,
        both
    };

    static constexpr float defaultThresholdDb = -24.0f;
    static constexpr float lowestThresholdDb = -60.0f;
    static constexpr float highestThresholdDb = 0.0f;
    static constexpr float defaultHoldOffMs = 50.0f;
    static constexpr float shortestHoldOffMs = 10.0f;
    static constexpr float longestHoldOffMs = 1000.0f;
    // The look-ahead's length when it is on, and so the latency reported.
    static constexpr double lookAheadSeconds = 0.005;

    Source source = Source::midi;
    float thresholdDb = defaultThresholdDb;
    float holdOffMs = defaultHoldOffMs;
    bool lookAhead = false;

    // The detector runs, and the look-ahead (when on) delays the audio, only
    // while the audio triggers.
    bool usesAudio() const noexcept { return source != Source::midi; }
    bool usesMidi() const noexcept { return source != Source::audio; }
    bool delaysAudio() const noexcept { return lookAhead && usesAudio(); }

    // The same settings with the threshold and hold-off limited to their
    // ranges (a non-finite value becomes the default).
    TriggerSettings limited() const noexcept
    {
        auto s = *this;
        s.thresholdDb = limit (thresholdDb, lowestThresholdDb, highestThresholdDb, defaultThresholdDb);
        s.holdOffMs = limit (holdOffMs, shortestHoldOffMs, longestHoldOffMs, defaultHoldOffMs);
        if (s.source != Source::midi && s.source != Source::audio && s.source != Source::both)
            s.source = Source::midi;
        return s;
    }

    // Look-ahead in samples at a rate: round (0.005 x rate) when the audio is
    // delayed, else 0.
    int lookAheadSamples (double sampleRate) const noexcept
    {
        return delaysAudio() ? maxLookAheadSamples (sampleRate) : 0;
    }

    static int maxLookAheadSamples (double sampleRate) noexcept
    {
        return sampleRate > 0.0 && std::isfinite (sampleRate) ? (int) std::lround (sampleRate * lookAheadSeconds) : 0;
    }

    // The source's name in saved states and on the command line: "midi",
    // "audio", "both".
    static const char* sourceName (Source s) noexcept
    {
        switch (s)
        {
            case Source::audio: return "audio";
            case Source::both: return "both";
            case Source::midi: break;
        }
        return "midi";
    }

    static std::optional<Source> sourceFromName (const std::string& name) noexcept
    {
        if (name == "midi") return Source::midi;
        if (name == "audio") return Source::audio;
        if (name == "both") return Source::both;
        return std::nullopt;
    }

    friend bool operator== (const TriggerSettings& a, const TriggerSettings& b) noexcept
    {
        return a.source == b.source && a.thresholdDb == b.thresholdDb && a.holdOffMs == b.holdOffMs
            && a.lookAhead == b.lookAhead;
    }
    friend bool operator!= (const TriggerSettings& a, const TriggerSettings& b) noexcept { return ! (a == b); }

private:
    static float limit (float v, float lo, float hi, float fallback) noexcept
    {
        if (! std::isfinite (v))
            return fallback;
        return v < lo ? lo : (v > hi ? hi : v);
    }
};
