// Opening the preset menu: a scan of a user folder of 2,000 presets in 20
// category folders, then the list walked once as the menu is built from it.
// The first scan of a library reads and checks every file (scanFirst); the
// scan each opening of the menu makes after that reads only what changed
// (scanAgain). Opening the menu must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <memory>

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

// What the menu does with the list: one item per preset, under its category.
void buildMenu (const PresetLibrary& library)
{
    juce::StringArray items;
    for (const auto& entry : library.entries())
        items.add (entry.category + "/" + entry.name);
    benchmark::DoNotOptimize (items);
}

void check (benchmark::State& state, const PresetLibrary& library)
{
    if ((int) library.entries().size() != presetCount + FactoryPresets::count() || ! library.refusedFiles().isEmpty())
        state.SkipWithError ("the library did not list every preset");

    state.counters["presets"] = (double) library.entries().size();
}

void scanFirst (benchmark::State& state)
{
    std::unique_ptr<PresetLibrary> library;

    for (auto _ : state)
    {
        library = std::make_unique<PresetLibrary> (bigLibrary());
        library->scan();
        buildMenu (*library);
    }

    check (state, *library);
}

void scanAgain (benchmark::State& state)
{
    PresetLibrary library (bigLibrary());
    library.scan();

    for (auto _ : state)
    {
        library.scan();
        buildMenu (library);
    }

    check (state, library);
}
} // namespace

BENCHMARK (scanFirst)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (scanAgain)->Unit (benchmark::kMillisecond)->MinTime (1.0);
