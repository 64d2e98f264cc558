/*
 * Unwraps a host's state block layer by layer until it reaches the processor's own settings. The
 * block is XML in JUCE's binary form, whose IComponent text decodes to a second such block with
 * the SorvelState element. A layer that does not decode gives an empty result, so a view exists
 * only for a recognised state. The lookups then work on copies held in two maps and answer with a
 * default for a name that is absent.
 */
#include "SorvelStateView.h"

#include "SegmentKindsText.h"
#include "ShapeText.h"

std::optional<SorvelStateView> SorvelStateView::fromHostState (const juce::MemoryBlock& hostState)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (host == nullptr)
        return std::nullopt;

    const auto* component = host->getChildByName ("IComponent");

    if (component == nullptr)
        return std::nullopt;

    juce::MemoryBlock processorState;

    // MemoryBlock's own text encoding, which puts the byte count first, not standard Base64.
    if (! processorState.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (processorState.getData(), (int) processorState.getSize());

    if (xml == nullptr || ! xml->hasTagName ("SorvelState"))
        return std::nullopt;

    SorvelStateView view;

    // A repeated id keeps its last value, and a PARAM without a value counts as 0.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        view.values[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

    for (auto property : { "envVolume", "envLowPass", "envHighPass" })
    {
        // The lane's kinds, kept beside its points, join them in the text form.
        const auto text = xml->getStringAttribute (property);
        EnvelopeShape shape;

        // The order matters, as the kinds are applied to the shape just parsed. If either step
        // fails, the stored text is kept unchanged, so the lane still has an entry.
        if (fromText (shape, text.toStdString())
            && applyKindsText (shape, xml->getStringAttribute (juce::String (property) + "Kinds").toStdString()))
            view.shapes[property] = juce::String (toText (shape));
        else
            view.shapes[property] = text;
    }

    return view;
}

float SorvelStateView::parameter (const juce::String& id, float fallback) const
{
    const auto found = values.find (id);
    return found != values.end() ? found->second : fallback;
}

juce::String SorvelStateView::shapeText (const juce::String& property) const
{
    const auto found = shapes.find (property);
    return found != shapes.end() ? found->second : juce::String();
}
