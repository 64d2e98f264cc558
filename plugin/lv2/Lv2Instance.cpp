/*
 * Runs the processor as an LV2 plug-in. The callbacks in descriptor() create the instance and pass
 * the host's later calls on to it. connect() just stores port addresses; run() reads through them
 * each cycle, hands the control values to the parameter ports, gathers the events and cuts the
 * cycle into pieces for processPiece(), moving the play head on after each one. Saving, restoring
 * and destruction hold the message thread, because its timer works on the same parameters.
 */
#include "Lv2Instance.h"

#include <cmath>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2_util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>

#include "Lv2StateBridge.h"
#include "SorvelAudioProcessor.h"

namespace
{
std::unique_ptr<SorvelAudioProcessor> createProcessor()
{
    auto created = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    auto* sorvel = dynamic_cast<SorvelAudioProcessor*> (created.get());
    jassert (sorvel != nullptr);
    // Gives up the first owner's claim, so that the object is not deleted here and again by the
    // pointer returned.
    created.release();
    return std::unique_ptr<SorvelAudioProcessor> (sorvel);
}

// How often the message thread takes the host's parameter changes.
constexpr int applyIntervalMs = 20;
} // namespace

Lv2Instance::Lv2Instance (double rate, const LV2_URID_Map& map, int maxBlockLength)
    : sampleRate (rate),
      blockLength (maxBlockLength > 0 ? juce::jmin (maxBlockLength, 1 << 16) : defaultBlockLength),
      urids (map),
      processor (createProcessor()),
      parameterPorts (std::make_unique<Lv2ParameterPorts> (*processor))
{
    processor->setPlayHead (&playHead);
    buffer.setSize (2, blockLength);
    // 16 bytes for each of 1024 events is 16384, above the 9 bytes each that short messages take.
    midi.ensureSize ((size_t) Lv2EventInput::maxMidi * 16);
    prepare();
    // Started last, since the callback uses parameterPorts and may run on the message thread at
    // once.
    applyTimer.startTimer (applyIntervalMs);
}

Lv2Instance::~Lv2Instance()
{
    // The message thread runs this instance's timer and the processor's own
    // (its parameters' tree, the library's watchers). A timer stopped from
    // another thread may still be inside its callback, so they stop, and the
    // processor goes, while the message thread holds still.
    const Lv2MessageThreadHold messageThreadHeld;
    applyTimer.stopTimer();
    // Goes before the processor, because its destructor removes itself from the processor's
    // listeners.
    parameterPorts.reset();
    processor->setPlayHead (nullptr);
    processor.reset();
}

void Lv2Instance::prepare()
{
    processor->setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor->prepareToPlay (sampleRate, blockLength);
    // Forgets the old timeline: the processor gets no position until the host's next report.
    playHead.reset (sampleRate);
}

void Lv2Instance::activate()
{
    prepare();
}

void Lv2Instance::connect (std::uint32_t port, void* data) noexcept
{
    if (port < Lv2PortLayout::numPorts)
        ports[port] = data;
}

void Lv2Instance::run (std::uint32_t numSamples) noexcept
{
    using namespace Lv2PortLayout;
    juce::ScopedNoDenormals noDenormals;

    // What the processor reports: 0, or the audio trigger's look-ahead.
    if (auto* latencyPort = static_cast<float*> (ports[latency]))
        *latencyPort = (float) processor->getLatencySamples();

    std::array<const float*, numParameters> parameterValues {};
    // Unconnected ports stay null here, and takeHostValues() skips them.
    for (std::uint32_t i = 0; i < numParameters; ++i)
        parameterValues[i] = static_cast<const float*> (ports[firstParameter + i]);
    parameterPorts->takeHostValues (parameterValues);

    if (const auto* fw = static_cast<const float*> (ports[freeWheeling]))
        processor->setNonRealtime (*fw >= 0.5f);

    const auto* enabledPort = static_cast<const float*> (ports[enabled]);
    // An unconnected port means enabled. The negated comparison also makes a NaN count as
    // bypassed.
    const bool bypassed = enabledPort != nullptr && ! (*enabledPort >= 0.5f);

    // read() appends, so last cycle's events must go before the two ports are read.
    events.clear();
    events.read (static_cast<const LV2_Atom_Sequence*> (ports[Lv2PortLayout::events]), urids, numSamples, true);
    events.read (static_cast<const LV2_Atom_Sequence*> (ports[transport]), urids, numSamples, false);

    if (ports[audioInLeft] == nullptr || ports[audioOutLeft] == nullptr || numSamples == 0)
    {
        // Nothing to play through; the timeline still moves.
        for (int i = 0; i < events.positions(); ++i)
            playHead.report (events.position (i).report);
        playHead.advance (numSamples);
        return;
    }

    // Stereo needs both right-hand ports; with either one missing, just the left channel is
    // processed.
    const int channels = ports[audioInRight] != nullptr && ports[audioOutRight] != nullptr ? 2 : 1;
    int nextPosition = 0, nextMidi = 0;
    std::uint32_t start = 0;

    // With a block length of 512, a run of 1000 samples and a position at 600, the pieces are 0 to
    // 512, 512 to 600 and 600 to 1000.
    while (start < numSamples)
    {
        while (nextPosition < events.positions() && events.position (nextPosition).offset <= start)
            playHead.report (events.position (nextPosition++).report);

        std::uint32_t end = juce::jmin (numSamples, start + (std::uint32_t) blockLength);

        // Reports at or before start were consumed above, so this offset lies past start and the
        // piece is never empty.
        if (nextPosition < events.positions())
            end = juce::jmin (end, events.position (nextPosition).offset);

        processPiece (start, end - start, channels, bypassed, nextMidi);
        // Moves on only after the piece, so that the processor sees the position of the piece's
        // first sample.
        playHead.advance (end - start);
        start = end;
    }
}

void Lv2Instance::processPiece (std::uint32_t start, std::uint32_t length, int channels, bool bypassed,
                                int& nextMidi) noexcept
{
    using namespace Lv2PortLayout;
    const std::array<const float*, 2> inputs { static_cast<const float*> (ports[audioInLeft]),
                                               static_cast<const float*> (ports[audioInRight]) };
    const std::array<float*, 2> outputs { static_cast<float*> (ports[audioOutLeft]),
                                          static_cast<float*> (ports[audioOutRight]) };

    for (int c = 0; c < channels; ++c)
        std::memcpy (buffer.getWritePointer (c), inputs[(size_t) c] + start, sizeof (float) * length);

    midi.clear();

    // nextMidi carries over between pieces, so each event is delivered once. Offsets become
    // relative to the piece: an event at 530 in a piece starting at 512 is placed at 18.
    while (nextMidi < events.midiEvents() && events.midi (nextMidi).offset < start + length)
    {
        const auto& m = events.midi (nextMidi++);

        // Room is reserved for every event the input keeps (at most 9
        // bytes each), so the buffer never grows here.
        midi.addEvent (m.bytes, m.size, (int) (m.offset - start));
    }

    // The piece refers to the buffer's memory without copying it, so the processor works in place
    // and sees just length samples.
    float* pointers[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    juce::AudioBuffer<float> piece (pointers, channels, (int) length);

    if (bypassed)
        processor->processBlockBypassed (piece, midi);
    else
        processor->processBlock (piece, midi);

    for (int c = 0; c < channels; ++c)
        std::memcpy (outputs[(size_t) c] + start, buffer.getReadPointer (c), sizeof (float) * length);
}

LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // Hosts save and restore on a thread of their own; the parameters and
    // their tree are the message thread's, which holds still meanwhile.
    const Lv2MessageThreadHold messageThreadHeld;
    // Takes in port changes the timer has not reached yet, so that the saved state has them.
    parameterPorts->applyHostValues();
    return Lv2StateBridge::store (*processor, urids, store, handle);
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    const Lv2MessageThreadHold messageThreadHeld;
    // Waiting port changes are older than the state; applied now, they cannot overwrite it at the
    // next timer tick.
    parameterPorts->applyHostValues();
    return Lv2StateBridge::retrieve (*processor, urids, retrieve, handle);
}

//==============================================================================
namespace
{
// The longest block the host announces in its options, or 0.
int announcedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (lv2_features_data (features, LV2_OPTIONS__options));

    if (options == nullptr)
        return 0;

    const auto maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    int maxLength = 0, nominal = 0;

    // An option with key 0 ends the array. Options of another type or size are passed over, so
    // value is read only as a 32-bit integer.
    for (auto* o = options; o->key != 0; ++o)
    {
        if (o->type != intType || o->size != sizeof (std::int32_t) || o->value == nullptr)
            continue;

        std::int32_t value;
        std::memcpy (&value, o->value, sizeof (value));

        if (o->key == maxKey)
            maxLength = value;
        else if (o->key == nominalKey)
            nominal = value;
    }

    // The maximum wins over the nominal length. If neither is positive the result is 0, and the
    // constructor uses defaultBlockLength.
    return maxLength > 0 ? maxLength : juce::jmax (0, nominal);
}

Lv2Instance* self (LV2_Handle handle) noexcept { return static_cast<Lv2Instance*> (handle); }
} // namespace

const LV2_Descriptor& Lv2Instance::descriptor()
{
    // The descriptor keeps a pointer into this string, so it is static too and built first.
    static const juce::String uri = Lv2Uris::plugin();

    static const LV2_Descriptor d {
        uri.toRawUTF8(),
        [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        {
            const auto* map = static_cast<const LV2_URID_Map*> (lv2_features_data (features, LV2_URID__map));

            // The negated comparison refuses NaN as well as zero and negative rates. A null handle
            // tells the host that instantiation failed.
            if (map == nullptr || ! (rate > 0.0) || ! std::isfinite (rate))
                return nullptr;

            // The host holds the instance through this handle until its cleanup call deletes it.
            return new Lv2Instance (rate, *map, announcedBlockLength (features, *map));
        },
        [] (LV2_Handle h, std::uint32_t port, void* data) { self (h)->connect (port, data); },
        [] (LV2_Handle h) { self (h)->activate(); },
        [] (LV2_Handle h, std::uint32_t n) { self (h)->run (n); },
        [] (LV2_Handle h) { self (h)->deactivate(); },
        [] (LV2_Handle h) { delete self (h); },
        [] (const char* extension) -> const void*
        {
            // Static, because the host keeps using the returned address after this call.
            static const LV2_State_Interface state {
                [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                    const LV2_Feature* const*) { return self (h)->save (store, handle); },
                [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t,
                    const LV2_Feature* const*) { return self (h)->restore (retrieve, handle); }
            };

            if (std::strcmp (extension, LV2_STATE__interface) == 0)
                return &state;

            return nullptr;
        }
    };

    return d;
}
