#pragma once

#include <array>
#include <memory>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2EventInput.h"
#include "Lv2MessageLoop.h"
#include "Lv2ParameterPorts.h"
#include "Lv2PlayHead.h"
#include "Lv2PortLayout.h"
#include "Lv2Uris.h"

class SorvelAudioProcessor;

// One instance of the LV2 plug-in: the processor, the ports the host
// connects, the persistent play head and the bridge of the control ports.
//
// run() splits the host's cycle where a position arrives inside it and into
// pieces of at most the block length the processor was prepared for (hosts
// may run longer blocks than they announced), copies the input into the
// processor's buffer (the host may hand the same buffer as input and output),
// and feeds the processor the play head's position of each piece. It never
// allocates, locks or waits.
class Lv2Instance final
{
public:
    Lv2Instance (double sampleRate, const LV2_URID_Map& map, int maxBlockLength);
    ~Lv2Instance();

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void deactivate() {}
    void run (std::uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    SorvelAudioProcessor& getProcessor() noexcept { return *processor; }
    Lv2ParameterPorts& getParameterPorts() noexcept { return *parameterPorts; }

    // The plug-in's descriptor (its entry point hands it to hosts).
    static const LV2_Descriptor& descriptor();

    // Blocks of this many samples when the host announces none.
    static constexpr int defaultBlockLength = 4096;

private:
    void prepare();
    void processPiece (std::uint32_t start, std::uint32_t length, int channels, bool bypassed, int& nextMidi) noexcept;

    juce::ScopedJuceInitialiser_GUI framework;
    Lv2MessageThread messageThread;

    const double sampleRate;
    const int blockLength;
    const Lv2Urids urids;
    std::unique_ptr<SorvelAudioProcessor> processor;
    std::unique_ptr<Lv2ParameterPorts> parameterPorts;
    Lv2PlayHead playHead;
    Lv2EventInput events;

    std::array<void*, Lv2PortLayout::numPorts> ports {};
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    // The message thread's periodic taking of the host's values. A member
    // (not a base), so that it goes before the framework it runs on.
    juce::TimedCallback applyTimer { [this] { parameterPorts->applyHostValues(); } };
};
