// libFuzzer target for restoring a saved state: any bytes a host hands back
// must leave the processor consistent (valid shapes, tables that match them,
// parameters in range) and must never crash, not even on the small stack
// some hosts restore on: each input is restored on a thread with a 256 KiB
// stack, so that code recursing as deep as its input shows up as a crash
// within inputs of a few kilobytes. The seeds include lanes' kinds texts,
// good and damaged.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SorvelAudioProcessor.h"

namespace
{
constexpr std::size_t stackBytes = 256 * 1024;

void check (bool condition)
{
    if (! condition)
        std::abort();
}

struct Input
{
    SorvelAudioProcessor* processor;
    const std::uint8_t* data;
    std::size_t size;
};

void* restoreAndCheck (void* given)
{
    const auto& input = *static_cast<const Input*> (given);
    auto& processor = *input.processor;

    processor.setStateInformation (input.data, (int) input.size);

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        const auto shape = processor.getShape (lane);
        check (shape.getNumPoints() >= 2);
        check (shape.getPoint (0).x == 0.0f);
        check (shape.getPoint (shape.getNumPoints() - 1).x == 1.0f);
        for (int i = 0; i < shape.getNumPoints(); ++i)
            check (isSegmentKindNumber (segmentKindNumber (shape.getPoint (i).kind)));
        for (int j = 0; j < ShapeTable::size; j += 256)
            check (processor.engine.tables[(size_t) lane].get (j) == shape.evaluate (float (j) * 0.000244140625f));
    }

    for (auto* parameter : processor.getParameters())
        check (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);

    // Whatever was restored saves and restores again, kinds and all.
    std::vector<EnvelopeShape> restored;
    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        restored.push_back (processor.getShape (lane));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        check (processor.getShape (lane) == restored[(size_t) lane]);
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Made once and never destroyed: the framework's own objects are torn
    // down by its shutdown, which must not run again from static destructors.
    struct Instance
    {
        juce::ScopedJuceInitialiser_GUI runtime;
        SorvelAudioProcessor processor;
    };
    static auto* instance = new Instance();

    Input input { &instance->processor, data, size };
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);
    pthread_t thread;
    check (pthread_create (&thread, &attributes, restoreAndCheck, &input) == 0);
    pthread_attr_destroy (&attributes);
    pthread_join (thread, nullptr);
    return 0;
}
