/*
 * Moves the processor's saved state between the plug-in and the host's LV2 state functions. Saving
 * runs from getStateInformation through toText to the host's store function. Loading asks for a
 * preset chunk first, which goes to loadSound. Only when that is absent or empty does it read the
 * session text, which goes through fromText to setStateInformation.
 */
#include "Lv2StateBridge.h"

#include "FactoryPresets.h"
#include "SorvelAudioProcessor.h"

namespace Lv2StateBridge
{
juce::String toText (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

// Text that decodes to no bytes counts as a failure too, so retrieve does not hand an empty block
// to setStateInformation.
bool fromText (const juce::String& text, juce::MemoryBlock& block)
{
    return block.fromBase64Encoding (text) && block.getSize() > 0;
}

LV2_State_Status store (SorvelAudioProcessor& processor, const Lv2Urids& urids, LV2_State_Store_Function storeFn,
                        LV2_State_Handle handle)
{
    if (storeFn == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto text = toText (block);
    // The size includes the terminating zero, which getNumBytesAsUTF8 leaves out: text of 10 bytes
    // is stored as 11.
    return storeFn (handle, urids.stateString, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status retrieve (SorvelAudioProcessor& processor, const Lv2Urids& urids,
                           LV2_State_Retrieve_Function retrieveFn, LV2_State_Handle handle)
{
    if (retrieveFn == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    size_t size = 0;
    std::uint32_t type = 0, flags = 0;

    if (const void* data = retrieveFn (handle, urids.preset, &size, &type, &flags); data != nullptr && size > 0)
    {
        if (type != urids.atomChunk)
            return LV2_STATE_ERR_BAD_TYPE;

        juce::String name;
        size_t nameSize = 0;
        std::uint32_t nameType = 0;

        if (const void* nameData = retrieveFn (handle, urids.presetName, &nameSize, &nameType, &flags);
            nameData != nullptr && nameType == urids.atomString && nameSize > 0)
            name = juce::String::fromUTF8 (static_cast<const char*> (nameData),
                                           (int) juce::jmin (nameSize, (size_t) 4096)).upToFirstOccurrenceOf ("\0", false, false);

        // A name found among the factory presets marks the sound as factory; with another name, or
        // none, the identity stays as constructed.
        PresetIdentity identity;
        if (FactoryPresets::indexOf (name) >= 0)
            identity = PresetIdentity::factory();

        const auto result = processor.loadSound (data, size, name.isNotEmpty() ? name : juce::String ("Preset"), identity);
        return result.wasOk() ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    }

    const void* data = retrieveFn (handle, urids.stateString, &size, &type, &flags);

    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (type != urids.atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The text may or may not carry its terminating zero.
    const auto* chars = static_cast<const char*> (data);
    // Stops at the first zero or at size, whichever comes first, so unterminated text is not read
    // past its end.
    size_t length = 0;
    while (length < size && chars[length] != 0)
        ++length;

    juce::MemoryBlock block;
    if (! fromText (juce::String::fromUTF8 (chars, (int) length), block))
        return LV2_STATE_ERR_UNKNOWN;

    processor.setStateInformation (block.getData(), (int) block.getSize());
    return LV2_STATE_SUCCESS;
}
} // namespace Lv2StateBridge
