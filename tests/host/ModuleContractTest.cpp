// The built Sorvel.vst3 as a VST3 host sees it: the factory record, both
// class records, the event buses, and the audio bus layouts it accepts.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ModuleLoader.h"

using namespace Steinberg;

namespace
{
// The inline-UID rule for four 32-bit words on a non-COM platform: each word
// big-endian, in order.
std::array<unsigned char, 16> composeClassId (uint32 a, uint32 b, uint32 c, uint32 d)
{
    // The bytes are composed by hand instead of through the SDK's own UID macros, so the test pins
    // the exact bytes a host reads.
    std::array<unsigned char, 16> id {};
    const uint32 words[] = { a, b, c, d };

    // The shifts run 24, 16, 8, 0, which puts each word's top byte first: 0xABCDEF01 in word 0
    // becomes AB CD EF 01 in bytes 0 to 3.
    for (int w = 0; w < 4; ++w)
        for (int byte = 0; byte < 4; ++byte)
            id[(size_t) (w * 4 + byte)] = (unsigned char) (words[w] >> (24 - 8 * byte));

    return id;
}

// Packs four characters with the first in the top byte, so that composeClassId writes them out in
// reading order: "Ostk" is 0x4F73746B. The code must hold at least four characters.
uint32 fourCC (const char* code)
{
    // The cast to uint8 comes before the widening, or a char above 0x7F could be sign-extended
    // over the other bytes.
    return (uint32 (uint8 (code[0])) << 24) | (uint32 (uint8 (code[1])) << 16)
         | (uint32 (uint8 (code[2])) << 8) | uint32 (uint8 (code[3]));
}

// Keeps the low byte of each UTF-16 unit, which is exact for the ASCII names compared here and for
// nothing wider. The text must end in a zero unit.
std::string utf16ToString (const char16* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += (char) *text;
    return out;
}

// GoogleTest builds a new fixture for each test, so each one loads the module and gets a factory
// of its own.
class ModuleContract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE (module.load (sorvel::test::vst3Bundle())) << module.error();
        factory = module.factory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        // Still null if loading failed. The release belongs here because the module member
        // outlives TearDown and is destroyed with the fixture.
        if (factory != nullptr)
            factory->release();
    }

    Vst3Module module;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (ModuleContract, FactoryRecordNamesTheVendorWithEmptyUrlAndEmail)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Ostrakel");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    // The same value as a plain number: this is what a host reads, whatever the header calls it.
    EXPECT_EQ (info.flags, 16);
}

TEST_F (ModuleContract, ClassRecordsComeInHostContractOrder)
{
    // After the component and the controller the framework appends its own
    // plug-in compatibility class; the first two are ours.
    ASSERT_GE (factory->countClasses(), 2);

    // Each successful queryInterface adds a reference, which the releases at the end of the test
    // give back.
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, (void**) &factory2), kResultOk);
    IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, (void**) &factory3), kResultOk);

    struct Expected
    {
        uint32 secondWord;
        const char* category;
    };
    // A row's position is the class index in the factory: component first, controller second.
    // Their IDs differ only in the second word.
    const Expected expected[] = { { 0x9182FAEB, "Audio Module Class" },
                                  { 0x1234ABCD, "Component Controller Class" } };

    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        const auto& e = expected[index];

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);

        // For index 0 this gives AB CD EF 01 91 82 FA EB, followed by the ASCII letters OstkSrvl.
        const auto id = composeClassId (0xABCDEF01, e.secondWord, fourCC ("Ostk"), fourCC ("Srvl"));
        EXPECT_EQ (0, std::memcmp (info.cid, id.data(), 16));
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (info.category, e.category);
        EXPECT_STREQ (info.name, "Sorvel");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx|Dynamics|Filter");
        EXPECT_STREQ (info.vendor, "Ostrakel");
        EXPECT_STREQ (info.version, sorvel::test::projectVersion());
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.12");

        // Hosts may read any of the three record forms, so the older and the wide one must agree
        // with PClassInfo2.
        PClassInfo plain {};
        ASSERT_EQ (factory->getClassInfo (index, &plain), kResultOk);
        EXPECT_EQ (0, std::memcmp (plain.cid, id.data(), 16));
        EXPECT_STREQ (plain.name, "Sorvel");
        EXPECT_STREQ (plain.category, e.category);

        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), kResultOk);
        EXPECT_EQ (utf16ToString (wide.name), "Sorvel");
        EXPECT_EQ (utf16ToString (wide.vendor), "Ostrakel");
        EXPECT_EQ (utf16ToString (wide.version), sorvel::test::projectVersion());
        // This field stays 8-bit even in the wide record, so it needs no conversion.
        EXPECT_STREQ (wide.subCategories, "Fx|Dynamics|Filter");
    }

    factory3->release();
    factory2->release();
}

TEST_F (ModuleContract, ComponentHasOneMidiInputBusAndNoEventOutput)
{
    // Index 0 is the component, the order that the class record test pins.
    PClassInfo info {};
    ASSERT_EQ (factory->getClassInfo (0, &info), kResultOk);

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component), kResultOk);
    ASSERT_NE (component, nullptr);
    // Buses are queried only after initialize, as a host does it.
    ASSERT_EQ (component->initialize (module.hostContext()), kResultOk);

    ASSERT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    Vst::BusInfo bus {};
    ASSERT_EQ (component->getBusInfo (Vst::kEvent, Vst::kInput, 0, bus), kResultOk);
    EXPECT_EQ (utf16ToString (bus.name), "MIDI Input");
    // For an event bus the count is of MIDI channels, not audio channels.
    EXPECT_EQ (bus.channelCount, 16);
    EXPECT_EQ (bus.busType, Vst::kMain);
    EXPECT_EQ (bus.flags & Vst::BusInfo::kDefaultActive, (uint32) Vst::BusInfo::kDefaultActive);

    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    Vst::BusInfo input {}, output {};
    ASSERT_EQ (component->getBusInfo (Vst::kAudio, Vst::kInput, 0, input), kResultOk);
    ASSERT_EQ (component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (utf16ToString (input.name), "Input");
    EXPECT_EQ (utf16ToString (output.name), "Output");
    EXPECT_EQ (input.channelCount, 2);
    EXPECT_EQ (output.channelCount, 2);

    // A second interface of the same component, with its own reference to release.
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    struct Case
    {
        Vst::SpeakerArrangement in, out;
        bool accepted;
    };
    // Equal layouts alone are not enough: mono and stereo pass, 5.1 on both sides does not, and
    // neither does a change of width.
    const Case cases[] = {
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true },
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, true },
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, false },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false },
        { Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, false },
    };

    for (const auto& c : cases)
    {
        // The call takes pointers to non-const arrangements, so the table's values are copied
        // first.
        auto in = c.in;
        auto out = c.out;
        EXPECT_EQ (processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue, c.accepted)
            << std::hex << c.in << " -> " << c.out;
    }

    // The interface goes first, then terminate balances initialize, and the component's own
    // reference goes last.
    processor->release();
    component->terminate();
    component->release();
}
