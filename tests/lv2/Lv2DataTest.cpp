// What an LV2 host reads about the plug-in from the bundle's data, through
// lilv as hosts read it: the version agrees with the project's, and the maker
// has a name but no address that would resolve to the bundle's own file.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <memory>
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
