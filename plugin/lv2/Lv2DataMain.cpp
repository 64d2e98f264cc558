// Writes the LV2 bundle's data files from the plug-in's own parameters and
// factory presets: sorvel-lv2-data FOLDER NAME MAKER VERSION BINARY
#include <iostream>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>

#include "Lv2DataWriter.h"
#include "SorvelAudioProcessor.h"

int main (int argc, char** argv)
{
    // argc counts the program's own name too, so 6 means the five arguments of the usage line.
    if (argc != 6)
    {
        std::cerr << "usage: sorvel-lv2-data FOLDER NAME MAKER VERSION BINARY\n";
        return 2;
    }

    // Declared before the processor so that it is destroyed after it: the framework stays
    // initialised for the processor's whole life.
    const juce::ScopedJuceInitialiser_GUI framework;
    auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    auto* sorvel = dynamic_cast<SorvelAudioProcessor*> (processor.get());

    if (sorvel == nullptr)
        return 1;

    // A relative FOLDER is resolved against the working directory; getChildFile takes an absolute
    // one as it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    juce::String error;

    if (! Lv2DataWriter::writeAll (*sorvel, { argv[2], argv[3], argv[4], argv[5] }, folder, error))
    {
        std::cerr << "sorvel-lv2-data: " << error << "\n";
        return 1;
    }

    return 0;
}
