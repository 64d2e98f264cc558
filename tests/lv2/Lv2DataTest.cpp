// What an LV2 host reads about the plug-in from the bundle's data, through
// lilv as hosts read it: the version agrees with the project's, the maker has
// a name but no address that would resolve to the bundle's own file, the
// controls start at the parameters' own defaults, and the factory presets lie
// in banks.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <memory>
#include <set>
#include <utility>
#include <string>

#include "TestPaths.h"

namespace
{
constexpr const char* pluginUri = "urn:ostrakel:sorvel";

struct WorldDeleter
{
    void operator() (LilvWorld* w) const { lilv_world_free (w); }
};

struct NodeDeleter
{
    void operator() (LilvNode* n) const { lilv_node_free (n); }
};

using Node = std::unique_ptr<LilvNode, NodeDeleter>;

class Lv2Data : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.reset (lilv_world_new());
        std::string bundleUri = "file://" + std::string (sorvel::test::lv2Bundle());
        if (bundleUri.back() != '/')
            bundleUri += '/';
        Node bundle (lilv_new_uri (world.get(), bundleUri.c_str()));
        lilv_world_load_bundle (world.get(), bundle.get());
        Node uri (lilv_new_uri (world.get(), pluginUri));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
        ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " in " << sorvel::test::lv2Bundle();
    }

    Node uri (const char* text) const { return Node (lilv_new_uri (world.get(), text)); }

    // The single value of a property of the plug-in, as text ("" if absent).
    // The plug-in's accessors load its data files, as hosts read them.
    std::string value (const char* property) const
    {
        const auto predicate = uri (property);
        LilvNodes* values = lilv_plugin_get_value (plugin, predicate.get());
        std::string text;
        if (values != nullptr && lilv_nodes_size (values) == 1)
            text = lilv_node_as_string (lilv_nodes_get_first (values));
        lilv_nodes_free (values);
        return text;
    }

    std::unique_ptr<LilvWorld, WorldDeleter> world;
    const LilvPlugin* plugin = nullptr;
};

std::string text (LilvNode* node)
{
    Node owned (node);
    return owned != nullptr ? lilv_node_as_string (owned.get()) : "<none>";
}
} // namespace

TEST_F (Lv2Data, TheVersionIsTheProjectVersion)
{
    const std::string version = sorvel::test::projectVersion();
    const auto firstDot = version.find ('.');
    const auto secondDot = version.find ('.', firstDot + 1);
    ASSERT_NE (secondDot, std::string::npos) << version;

    // LV2 keeps the minor and micro numbers; doap:release keeps the whole text.
    EXPECT_EQ (value ("http://lv2plug.in/ns/lv2core#minorVersion"), version.substr (firstDot + 1, secondDot - firstDot - 1));
    EXPECT_EQ (value ("http://lv2plug.in/ns/lv2core#microVersion"), version.substr (secondDot + 1));

    // The release is a node of its own: its revision is read once the
    // plug-in's data is loaded (by the accessors above).
    const auto release = uri ("http://usefulinc.com/ns/doap#release");
    const auto revision = uri ("http://usefulinc.com/ns/doap#revision");
    Node releaseNode (lilv_world_get (world.get(), lilv_plugin_get_uri (plugin), release.get(), nullptr));
    ASSERT_NE (releaseNode, nullptr);
    EXPECT_EQ (text (lilv_world_get (world.get(), releaseNode.get(), revision.get(), nullptr)), version);
}

TEST_F (Lv2Data, TheMakerHasANameAndNoAddressThatPointsAtTheBundle)
{
    EXPECT_EQ (text (lilv_plugin_get_author_name (plugin)), "Ostrakel");
    // Absent rather than an empty IRI, which lilv resolves to the data file.
    EXPECT_EQ (text (lilv_plugin_get_author_email (plugin)), "<none>");
    EXPECT_EQ (text (lilv_plugin_get_author_homepage (plugin)), "<none>");
}

// A host shows a control's default as the data give it: the parameter's own
// default, not the number its range reads back (120.00003 Hz for 120).
TEST_F (Lv2Data, TheControlsDefaultsAreTheParametersOwn)
{
    const std::pair<const char*, float> defaults[] = {
        { "retrigger", 0.0f }, { "loop", 1.0f },  { "smooth", 3.0f }, { "division", 3.0f }, { "modifier", 0.0f },
        { "mix", 100.0f },     { "volOn", 1.0f }, { "lpOn", 0.0f },   { "lpFreq", 120.0f },  { "lpRes", 0.71f },
        { "lpSlope", 1.0f },   { "hpOn", 0.0f },  { "hpFreq", 800.0f }, { "hpRes", 0.71f },  { "hpSlope", 1.0f },
    };

    for (const auto& [symbol, expected] : defaults)
    {
        Node symbolNode (lilv_new_string (world.get(), symbol));
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode.get());
        ASSERT_NE (port, nullptr) << symbol;
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &def, &min, &max);
        Node d (def), lo (min), hi (max);
        ASSERT_NE (d, nullptr) << symbol;
        EXPECT_EQ (lilv_node_as_float (d.get()), expected) << symbol << ": " << lilv_node_as_string (d.get());
    }
}

// Each factory preset lies in the bank of its category: a pset:Bank with a
// label, which hosts that group presets show.
TEST_F (Lv2Data, EveryFactoryPresetIsInABankWithALabel)
{
    const auto presetClass = uri ("http://lv2plug.in/ns/ext/presets#Preset");
    const auto bankClass = uri ("http://lv2plug.in/ns/ext/presets#Bank");
    const auto bankProperty = uri ("http://lv2plug.in/ns/ext/presets#bank");
    const auto type = uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    const auto label = uri ("http://www.w3.org/2000/01/rdf-schema#label");

    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.get());
    ASSERT_NE (presets, nullptr);
    EXPECT_GT (lilv_nodes_size (presets), 0u);
    std::set<std::string> banks;

    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.get(), preset);
        Node bank (lilv_world_get (world.get(), preset, bankProperty.get(), nullptr));
        ASSERT_NE (bank, nullptr) << lilv_node_as_uri (preset);
        ASSERT_TRUE (lilv_node_is_uri (bank.get())) << lilv_node_as_string (bank.get());
        EXPECT_TRUE (lilv_world_ask (world.get(), bank.get(), type.get(), bankClass.get())) << lilv_node_as_uri (bank.get());
        EXPECT_NE (text (lilv_world_get (world.get(), bank.get(), label.get(), nullptr)), "<none>");
        banks.insert (lilv_node_as_uri (bank.get()));
    }

    lilv_nodes_free (presets);
    EXPECT_GT (banks.size(), 1u);
}
