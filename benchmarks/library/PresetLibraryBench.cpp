// Opening the preset menu: a scan of a user folder of 2,000 presets in 20
// category folders (every file read and checked), then the list walked once
// as the menu is built from it. It must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include "FactoryPresets.h"
#include "PresetFile.h"
#include "PresetLibrary.h"

namespace
{
constexpr int presetCount = 2000;
constexpr int categoryCount = 20;

// The folder, filled once per run.
const LibraryFolders& bigLibrary()
{
    static const auto folders = [] {
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sorvel-preset-bench");
        root.deleteRecursively();
        const auto where = LibraryFolders::under (root);

        for (int i = 0; i < presetCount; ++i)
        {
            const auto category = "Category " + juce::String (i % categoryCount);
            const auto name = "Preset " + juce::String (i);
            const auto bytes = PresetFile::write (FactoryPresets::state (i % FactoryPresets::count()), { name, category });
            const auto file = where.userPresets.getChildFile (category).getChildFile (name + PresetFile::fileExtension);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }

        return where;
    }();
    return folders;
}

void scanAndList (benchmark::State& state)
{
    PresetLibrary library (bigLibrary());

    for (auto _ : state)
    {
        library.scan();

        // What the menu does with the list: one item per preset, under its
        // category.
        juce::StringArray items;
        for (const auto& entry : library.entries())
            items.add (entry.category + "/" + entry.name);
        benchmark::DoNotOptimize (items);
    }

    if ((int) library.entries().size() != presetCount + FactoryPresets::count() || ! library.refusedFiles().isEmpty())
        state.SkipWithError ("the library did not list every preset");

    state.counters["presets"] = (double) library.entries().size();
}
} // namespace

BENCHMARK (scanAndList)->Unit (benchmark::kMillisecond)->MinTime (1.0);
