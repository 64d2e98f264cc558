#include "PresetLibrary.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>

#if ! JUCE_WINDOWS
 #include <stdlib.h>
#endif

#include "AtomicFile.h"
#include "FactoryPresets.h"
#include "SafeFileName.h"

namespace
{
// The folder as the system finds it, all links followed; "" when it cannot
// be read.
juce::String canonicalPath (const juce::File& folder)
{
   #if JUCE_WINDOWS
    return folder.getFullPathName();
   #else
    char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    if (real == nullptr)
        return {};
    const auto path = juce::String::fromUTF8 (real);
    ::free (real);
    return path;
   #endif
}

// Whether `path` is `folder` or lies inside it (both canonical).
bool isSameOrInside (const juce::String& path, const juce::String& folder)
{
    return path == folder || path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
}

// A key whose plain byte order is the order people expect: letters without
// regard to case, runs of digits by their value ("Pump 9" before "Pump 10").
std::string sortKey (const juce::String& text)
{
    std::string key;
    const auto lower = text.toLowerCase().toStdString();

    for (size_t i = 0; i < lower.size();)
    {
        if (lower[i] >= '0' && lower[i] <= '9')
        {
            size_t end = i;
            while (end < lower.size() && lower[end] >= '0' && lower[end] <= '9')
                ++end;

            auto digits = lower.substr (i, end - i);
            digits.erase (0, std::min (digits.find_first_not_of ('0'), digits.size() - 1));
            // The length first, so that longer numbers sort after shorter.
            key += (char) ('0' + std::min<size_t> (digits.size(), 70));
            key += digits;
            i = end;
        }
        else
        {
            key += lower[i++];
        }
    }

    return key;
}

juce::Result refusal (const juce::String& text)
{
    return juce::Result::fail (text);
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

PresetLibrary::PresetLibrary (LibraryFolders folders) : where (std::move (folders)) {}

void PresetLibrary::scan()
{
    std::vector<PresetEntry> found;
    juce::StringArray skipped;
    std::unordered_map<juce::String, Checked> seen;

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        const auto info = FactoryPresets::info (i);
        found.push_back ({ info.name, info.category, true, {}, i });
    }

    const auto factoryCount = found.size();

    // Sub-folders are categories, also those that are links to folders
    // elsewhere. A folder is read once, however many links lead to it: the
    // library's own folders (reached without a link) where they lie, and a
    // link that loops, or leads back to the user folder, to one of its
    // sub-folders, or to a parent of the folder it lies in or of the user
    // folder, adds nothing. The rest are read level by
    // level, plain folders before links and each by name, so that the first
    // of several links to one folder is always the same.
    struct Folder
    {
        juce::File file;
        juce::String category;
        int depth = 0;
    };

    std::set<juce::String> ownFolders, visited;
    const auto rootPath = canonicalPath (where.userPresets);
    std::function<void (const juce::File&, int)> findOwnFolders = [&] (const juce::File& folder, int depth) {
        ownFolders.insert (canonicalPath (folder));
        if (depth < PresetIdentity::deepestCategory)
            for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
                if (! item.getFile().getFileName().startsWithChar ('.') && ! item.getFile().isSymbolicLink())
                    findOwnFolders (item.getFile(), depth + 1);
    };

    std::deque<Folder> toRead;
    const auto enqueue = [&] (const juce::File& folder, const juce::String& category, int depth, bool isLink) {
        const auto real = canonicalPath (folder);
        if (real.isEmpty())
            return;
        if (isLink && (ownFolders.count (real) > 0 || isSameOrInside (rootPath, real)
                       || isSameOrInside (canonicalPath (folder.getParentDirectory()), real)))
            return;
        if (visited.insert (real).second)
            toRead.push_back ({ folder, category, depth });
    };

    if (where.userPresets.isDirectory())
    {
        findOwnFolders (where.userPresets, 0);
        enqueue (where.userPresets, {}, 0, false); // the user folder itself may be a link
    }

    while (! toRead.empty())
    {
        const auto folder = toRead.front();
        toRead.pop_front();

        std::vector<juce::File> plainFolders, linkedFolders;

        for (const auto& item : juce::RangedDirectoryIterator (folder.file, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto file = item.getFile();
            const auto fileName = file.getFileName();

            // Hidden files, among them the temporary files of a save in
            // progress, are not presets.
            if (fileName.startsWithChar ('.'))
                continue;

            if (item.isDirectory())
            {
                if (folder.depth < PresetIdentity::deepestCategory)
                    (file.isSymbolicLink() ? linkedFolders : plainFolders).push_back (file);
                continue;
            }

            if (! file.hasFileExtension (PresetFile::fileExtension))
                continue;

            const auto path = file.getFullPathName();
            // The folder listing already tells each file's size and time.
            Checked now { item.getFileSize(), item.getModificationTime(), {} };
            const auto known = checked.find (path);

            if (known != checked.end() && known->second.size == now.size && known->second.modified == now.modified)
            {
                now.error = known->second.error;
            }
            else
            {
                now.error = PresetFile::read (file).error;
            }

            seen[path] = now;

            if (now.error.isNotEmpty())
            {
                skipped.add (path + ": " + now.error);
                continue;
            }

            found.push_back ({ file.getFileNameWithoutExtension(), folder.category, false, file, -1 });
        }

        for (auto* group : { &plainFolders, &linkedFolders })
        {
            std::sort (group->begin(), group->end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

            for (const auto& sub : *group)
                enqueue (sub, folder.category.isEmpty() ? sub.getFileName() : folder.category + "/" + sub.getFileName(),
                         folder.depth + 1, group == &linkedFolders);
        }
    }

    // By category, then by name, each as people count; the exact text last,
    // so that the order never depends on the order the folder was read in.
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t i = factoryCount; i < found.size(); ++i)
        order.push_back ({ sortKey (found[i].category) + '\0' + sortKey (found[i].name) + '\0' + found[i].category.toStdString()
                               + '\0' + found[i].name.toStdString(),
                           i });
    std::sort (order.begin(), order.end());

    std::vector<PresetEntry> sorted (found.begin(), found.begin() + (std::ptrdiff_t) factoryCount);
    for (const auto& [key, index] : order)
        sorted.push_back (std::move (found[index]));
    found = std::move (sorted);

    list = std::move (found);
    refused = skipped;
    checked = std::move (seen);
}

const std::vector<PresetEntry>& PresetLibrary::entries() const
{
    return list;
}

juce::StringArray PresetLibrary::refusedFiles() const
{
    return refused;
}

PresetReadResult PresetLibrary::load (const PresetEntry& entry) const
{
    if (entry.factory)
    {
        PresetReadResult result;

        if (entry.factoryIndex < 0 || entry.factoryIndex >= FactoryPresets::count())
        {
            result.error = "There is no factory preset " + quoted (entry.name) + ".";
            return result;
        }

        result.ok = true;
        result.state = FactoryPresets::state (entry.factoryIndex);
        result.info = FactoryPresets::info (entry.factoryIndex);
        return result;
    }

    auto result = PresetFile::read (entry.file);

    if (result.ok)
        result.info = { entry.name, entry.category };

    return result;
}

juce::File PresetLibrary::userFileFor (const juce::String& name, const juce::String& category) const
{
    const auto folder = category.isEmpty() ? where.userPresets : where.userPresets.getChildFile (category);
    return folder.getChildFile (name + PresetFile::fileExtension);
}

juce::Result PresetLibrary::save (const juce::String& name, const juce::String& category, const juce::MemoryBlock& state)
{
    if (! SafeFileName::isSafe (name))
        return refusal (quoted (name) + " cannot be a preset's name: it is empty or holds characters a file name cannot.");

    if (! PresetIdentity::isSafeCategory (category))
        return refusal (quoted (category) + " cannot be a category: it holds characters a folder name cannot.");

    if (const auto why = PresetFile::checkState (state); why.isNotEmpty())
        return refusal ("The sound was not saved: " + why + ".");

    return AtomicFile::write (userFileFor (name, category), PresetFile::write (state, { name, category }));
}

juce::Result PresetLibrary::saveOver (const PresetEntry& entry, const juce::MemoryBlock& state)
{
    if (entry.factory)
        return refusal ("Factory presets cannot be saved over; save the sound as a user preset.");

    if (! entry.file.existsAsFile())
        return refusal ("The preset " + quoted (entry.describe()) + " is no longer there.");

    if (const auto why = PresetFile::checkState (state); why.isNotEmpty())
        return refusal ("The sound was not saved: " + why + ".");

    return AtomicFile::write (entry.file, PresetFile::write (state, { entry.name, entry.category }));
}

bool PresetLibrary::exists (const juce::String& name, const juce::String& category) const
{
    return userFileFor (name, category).existsAsFile();
}

juce::Result PresetLibrary::rename (const PresetEntry& entry, const juce::String& newName)
{
    if (entry.factory)
        return refusal ("Factory presets cannot be renamed.");

    if (! SafeFileName::isSafe (newName))
        return refusal (quoted (newName) + " cannot be a preset's name: it is empty or holds characters a file name cannot.");

    const auto target = entry.file.getSiblingFile (newName + PresetFile::fileExtension);

    if (target == entry.file)
        return juce::Result::ok();

    // A name differing only in case is the same file where names ignore case.
    const bool sameFile = target.exists() && target.getFileIdentifier() == entry.file.getFileIdentifier();

    if ((target.exists() || target.isSymbolicLink()) && ! sameFile)
        return refusal ("A preset named " + quoted (PresetIdentity::describe (newName, entry.category)) + " already exists.");

    // A link is renamed itself: the file it shares stays where it is, as it is.
    if (entry.file.isSymbolicLink())
        return entry.file.moveFileTo (target) ? juce::Result::ok()
                                              : refusal ("The link " + quoted (entry.file.getFileName()) + " could not be renamed.");

    const auto loaded = PresetFile::read (entry.file);
    if (! loaded.ok)
        return refusal (loaded.error);

    // The new file is whole before the old one goes.
    if (const auto written = AtomicFile::write (target, PresetFile::write (loaded.state, { newName, entry.category }));
        written.failed())
        return written;

    if (! sameFile && ! entry.file.deleteFile())
        return refusal ("The preset was copied to " + quoted (newName) + " but " + quoted (entry.file.getFileName())
                        + " could not be removed.");

    return juce::Result::ok();
}

juce::Result PresetLibrary::remove (const PresetEntry& entry)
{
    if (entry.factory)
        return refusal ("Factory presets cannot be deleted.");

    if (! entry.file.existsAsFile())
        return refusal ("The preset " + quoted (entry.describe()) + " is no longer there.");

    // A link goes, not the file it shares.
    if (! entry.file.deleteFile())
        return refusal ("The preset " + quoted (entry.describe()) + " could not be deleted from "
                        + entry.file.getParentDirectory().getFullPathName() + ".");

    return juce::Result::ok();
}

juce::Result PresetLibrary::importFile (const juce::File& file)
{
    PresetIdentity imported;
    return importFile (file, imported);
}

juce::Result PresetLibrary::importFile (const juce::File& file, PresetIdentity& imported)
{
    const auto loaded = PresetFile::read (file);
    if (! loaded.ok)
        return refusal (loaded.error);

    auto name = SafeFileName::mend (file.getFileNameWithoutExtension());
    if (name.isEmpty())
        name = SafeFileName::mend (loaded.info.name);
    if (name.isEmpty())
        name = "Imported";

    const auto category = PresetIdentity::isSafeCategory (loaded.info.category) ? loaded.info.category : juce::String();

    if (exists (name, category))
        return refusal ("A preset named " + quoted (name) + " already exists"
                        + (category.isEmpty() ? juce::String() : " in " + quoted (category)) + ".");

    const auto written = AtomicFile::write (userFileFor (name, category), PresetFile::write (loaded.state, { name, category }));

    if (written.wasOk())
        imported = PresetIdentity::user (name, category);

    return written;
}

juce::Result PresetLibrary::exportTo (const PresetEntry& entry, const juce::File& target) const
{
    const auto loaded = load (entry);
    if (! loaded.ok)
        return refusal (loaded.error);

    return AtomicFile::write (target, PresetFile::write (loaded.state, loaded.info));
}

juce::String PresetLibrary::keyOf (int index) const
{
    if (index < 0 || index >= (int) list.size())
        return {};

    const auto& entry = list[(size_t) index];

    for (int i = 0; i < index; ++i)
        if (list[(size_t) i].name == entry.name)
            return PresetIdentity::userKey (entry.name, entry.category);

    return entry.name;
}

int PresetLibrary::indexOf (const PresetIdentity& identity, const juce::String& name) const
{
    const auto count = (int) list.size();

    switch (identity.kind)
    {
        case PresetIdentity::Kind::user:
            for (int i = 0; i < count; ++i)
                if (! list[(size_t) i].factory && list[(size_t) i].identity() == identity)
                    return i;
            return -1;

        case PresetIdentity::Kind::factory:
            for (int i = 0; i < count; ++i)
                if (list[(size_t) i].factory && list[(size_t) i].name == name)
                    return i;
            return -1;

        case PresetIdentity::Kind::byName:
            break;
    }

    // A name alone: the factory preset of that name, else the one user
    // preset of that name; when several share it, none of them.
    int found = -1;

    for (int i = 0; i < count; ++i)
    {
        if (list[(size_t) i].name != name)
            continue;

        if (list[(size_t) i].factory)
            return i;

        if (found >= 0)
            return -1;

        found = i;
    }

    return found;
}

int PresetLibrary::indexOf (const juce::String& name) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int) i;

    if (name.startsWith ("User/"))
        for (int i = 0; i < (int) list.size(); ++i)
            if (keyOf (i) == name)
                return i;

    return -1;
}
