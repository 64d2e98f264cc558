#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small LV2 host for one plug-in instance, driving it as Ardour does:
// through lilv, with the features the plug-in requires (URID map, options
// with the block lengths, bounded block length), the audio inputs and outputs
// connected to separate buffers that are connected afresh for every run, and
// one atom sequence in and out. Events for the next run are queued: the
// host's transport position as a time:Position object (the keys Ardour
// writes), parameter changes as patch:Set messages, and MIDI. The output
// sequence is reset to its full capacity before every run, and the
// patch:Set messages the plug-in writes into it are collected.
//
// Not thread-safe; one thread drives an instance (the plug-in may map URIDs
// from its own threads, which the map allows).
class Lv2Plugin
{
public:
    // What Ardour sends in a time:Position object: the sample position of the
    // block's first sample, speed (0 stopped, 1 playing), bar (from 0), beat
    // within the bar (from 0), the meter, and the tempo.
    struct Position
    {
        std::int64_t frame = 0;
        float speed = 1.0f;
        std::int64_t bar = 0;
        float barBeat = 0.0f;
        std::int32_t beatUnit = 4;
        float beatsPerBar = 4.0f;
        float beatsPerMinute = 120.0f;
    };

    // Ardour's position at a sample of a timeline of constant tempo and meter.
    static Position positionAt (std::int64_t frame, double sampleRate, double bpm, bool playing,
                                int beatsPerBar = 4, int beatUnit = 4);

    struct PropertyChange
    {
        std::string property;   // the parameter's URI
        float value = 0.0f;
    };

    // An opaque saved state (the plug-in's state:interface), for a new
    // instance. Release it before the instance that saved it.
    struct SavedState;

    // Loads the bundle (a folder) and instantiates the plug-in of that URI.
    // ok() tells whether it worked; error() says why not.
    Lv2Plugin (const std::string& bundleFolder, const std::string& pluginUri, double sampleRate,
               int maxBlockLength);
    ~Lv2Plugin();

    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    bool ok() const noexcept;
    const std::string& error() const noexcept;

    // What a host hands the plug-in's window: the instance's handle (for
    // instance-access) and the module's file, which holds the UI descriptor.
    void* handle() const noexcept;
    std::string modulePath() const;

    int numAudioInputs() const noexcept;
    int numAudioOutputs() const noexcept;
    int numControlPorts() const noexcept;               // lv2:ControlPort ports of the description
    std::vector<std::string> writableProperties() const; // patch:writable of the description

    // Which atom input a position goes to: the event port (MIDI and
    // positions), the position-only port, or both.
    enum class PositionPort { events, time, both };

    // Control input ports by symbol (the fifteen parameters and the
    // designated ones); nothing for an unknown symbol.
    bool hasControl (const std::string& symbol) const;
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;
    std::vector<std::string> controlSymbols() const;

    // Leaves the position-only port unconnected (before the first run).
    void disconnectTimePort();

    void activate();
    void deactivate();

    // Events of the next run, at the given sample of it.
    void queuePosition (const Position& position, std::uint32_t atSample = 0, PositionPort port = PositionPort::time);
    // A time:Position that also carries time:beat (as jalv sends it).
    void queueBeatPosition (double beat, float bpm, float speed, std::uint32_t atSample = 0,
                            PositionPort port = PositionPort::events);
    // Raw bytes as one event of the given type on the event port (for
    // malformed input).
    void queueRawEvent (std::uint32_t atSample, const std::string& typeUri, const void* bytes, std::uint32_t size,
                        PositionPort port = PositionPort::events);
    void queueProperty (const std::string& propertyUri, float value, std::uint32_t atSample = 0);
    void queueMidi (std::uint32_t atSample, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    // The Free Wheeling port (Ardour sets it while exporting).
    void setFreeWheeling (bool on) noexcept;

    // One run of n samples. inputs and outputs are numAudioInputs() and
    // numAudioOutputs() separate buffers of at least n samples each.
    void run (const float* const* inputs, float* const* outputs, std::uint32_t n);

    // The patch:Set messages the plug-in wrote since the last call.
    std::vector<PropertyChange> takeOutputProperties();

    std::shared_ptr<SavedState> saveState();
    bool restoreState (const SavedState& state);
    // A state in its Turtle text (as a host saves it in a session file).
    bool restoreStateFromText (const std::string& turtle);
    std::string stateText (const SavedState& state);
    // A preset of the bundle (pset:Preset), its port values and its state,
    // as a host's preset menu applies it.
    bool restorePreset (const std::string& presetUri);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
