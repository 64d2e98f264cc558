/*
 * Keeps a window size and a zoom as attributes of one small XML file and works out the size a
 * window opens with. Reads and writes share readSettings(), which treats a missing, oversized or
 * foreign file as no settings. Writes go through writeChanged(), which loads the present contents,
 * alters just the attributes concerned and saves the whole element again.
 */
#include "WindowSizeMemory.h"

#include "AtomicFile.h"

#include <functional>

namespace WindowSizeMemory
{
namespace
{
constexpr const char* rootTag = "SorvelSettings";
constexpr const char* widthAttribute = "windowWidth";
constexpr const char* heightAttribute = "windowHeight";
constexpr const char* zoomAttribute = "windowZoom";
// 65536 bytes; a larger file is not parsed at all.
constexpr juce::int64 largestSettingsFile = 64 * 1024;

std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > largestSettingsFile)
        return nullptr;

    auto xml = juce::parseXML (file);
    return xml != nullptr && xml->hasTagName (rootTag) ? std::move (xml) : nullptr;
}
} // namespace

std::optional<juce::Point<int>> read (const juce::File& settingsFile)
{
    const auto xml = readSettings (settingsFile);

    if (xml == nullptr)
        return std::nullopt;

    const auto width = xml->getIntAttribute (widthAttribute), height = xml->getIntAttribute (heightAttribute);

    // A missing or non-numeric attribute reads as 0, so this also rejects a file that holds just a
    // zoom.
    if (width <= 0 || height <= 0)
        return std::nullopt;

    return juce::Point<int> (width, height);
}

namespace
{
// When there are no readable settings the change is applied to a new, empty root element, so the
// first write needs no separate path.
juce::Result writeChanged (const juce::File& settingsFile, const std::function<void (juce::XmlElement&)>& change)
{
    auto xml = readSettings (settingsFile);

    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (rootTag);

    change (*xml);
    const auto text = xml->toString();
    return AtomicFile::write (settingsFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

juce::Result write (const juce::File& settingsFile, juce::Point<int> size)
{
    return writeChanged (settingsFile, [size] (juce::XmlElement& xml) {
        xml.setAttribute (widthAttribute, size.x);
        xml.setAttribute (heightAttribute, size.y);
    });
}

std::optional<int> readZoom (const juce::File& settingsFile)
{
    const auto xml = readSettings (settingsFile);

    if (xml == nullptr || ! xml->hasAttribute (zoomAttribute))
        return std::nullopt;

    const auto percent = xml->getIntAttribute (zoomAttribute);
    // Zero and negative percentages count as not remembered.
    return percent > 0 ? std::optional<int> (percent) : std::nullopt;
}

juce::Result writeZoom (const juce::File& settingsFile, int percent)
{
    return writeChanged (settingsFile, [percent] (juce::XmlElement& xml) { xml.setAttribute (zoomAttribute, percent); });
}

juce::Point<int> initialSize (juce::Rectangle<int> instanceSize, std::optional<juce::Point<int>> remembered,
                              juce::Point<int> defaultSize, juce::Point<int> minimum, juce::Point<int> maximum)
{
    auto size = defaultSize;

    // A rectangle is empty when its width or height is zero or less, so such an instance size
    // falls through to the remembered one.
    if (! instanceSize.isEmpty())
        size = { instanceSize.getWidth(), instanceSize.getHeight() };
    else if (remembered.has_value())
        size = *remembered;

    // Each axis is limited on its own: 3000 by 500 within 600 by 400 and 1600 by 1200 becomes 1600
    // by 500. The proportions may change, and minimum must not exceed maximum on either axis.
    return { juce::jlimit (minimum.x, maximum.x, size.x), juce::jlimit (minimum.y, maximum.y, size.y) };
}
} // namespace WindowSizeMemory
