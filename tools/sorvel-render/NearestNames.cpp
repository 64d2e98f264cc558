/*
 * Ranks names by how close they come to a typed one. Each name is compared in lower case, by
 * containment and by edit distance, and the near ones are sorted and returned in their own
 * spelling.
 */
#include "NearestNames.h"

#include <algorithm>
#include <vector>

namespace
{
// Letters to add, leave out or change to turn `a` into `b`.
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<juce::juce_wchar> x, y;

    for (auto p = a.getCharPointer(); ! p.isEmpty(); ++p)
        x.push_back (*p);

    for (auto p = b.getCharPointer(); ! p.isEmpty(); ++p)
        y.push_back (*p);

    // One row of the distance table is enough: row[j] is the cost of turning the letters of `a`
    // read so far into the first j letters of `b`. With none read, that is j additions.
    std::vector<int> row (y.size() + 1);

    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = (int) j;

    for (size_t i = 1; i <= x.size(); ++i)
    {
        // Keeps the previous row's value at j - 1, which the loop overwrites before it is needed.
        // Swapped letters cost two changes: "gian" is 2 away from "gain".
        auto diagonal = row[0];
        row[0] = (int) i;

        for (size_t j = 1; j <= y.size(); ++j)
        {
            const auto above = row[j];
            row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }

    return row[y.size()];
}
} // namespace

juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& names, int most)
{
    struct Candidate
    {
        bool holds;
        int distance, index;
    };

    const auto wanted = typed.trim().toLowerCase();
    // Up to eight letters allow two errors; twelve allow four.
    const auto nearEnough = juce::jmax (2, wanted.length() / 3);
    std::vector<Candidate> candidates;

    if (wanted.isEmpty())
        return {};

    for (int i = 0; i < names.size(); ++i)
    {
        const auto name = names[i].toLowerCase();
        const bool holds = name.contains (wanted) || wanted.contains (name);
        const auto distance = editDistance (wanted, name);

        if (holds || distance <= nearEnough)
            candidates.push_back ({ holds, distance, i });
    }

    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
                      { return a.holds != b.holds ? a.holds : a.distance < b.distance; });

    juce::StringArray result;

    // A name listed twice is returned once and takes up one place.
    for (const auto& candidate : candidates)
        if (result.size() < most)
            result.addIfNotAlreadyThere (names[candidate.index]);

    return result;
}
