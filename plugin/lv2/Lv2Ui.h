#pragma once

#include <memory>

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2MessageLoop.h"
#include "Lv2ParameterPorts.h"

class Lv2Instance;

// The plug-in's window as an LV2 UI: the processor's own editor inside the
// X11 window the host gives (ui:parent), on the instance it reaches through
// instance-access.
//
// While a window is open the host's UI thread runs the framework's messages
// (ui:idleInterface); with none open the instance's own message thread does.
// The size follows both ways: the host's ui:resize calls size the editor,
// and the editor's own resizing is reported to the host's ui:resize feature.
// Moves in the window reach the host as port writes, with ui:touch around a
// gesture; the host's port events move the parameters (Lv2ParameterPorts).
class Lv2Ui final : private juce::Component, private juce::ComponentListener, private Lv2ParameterPorts::Sink
{
public:
    Lv2Ui (Lv2Instance& instance, void* parentWindow, LV2UI_Write_Function write, LV2UI_Controller controller,
           const LV2UI_Resize* hostResize, const LV2UI_Touch* touch);
    ~Lv2Ui() override;

    void* windowHandle() { return getWindowHandle(); }

    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data);
    int hostResized (int width, int height);
    int idle();

    static const LV2UI_Descriptor& descriptor();

private:
    void resized() override;
    void paint (juce::Graphics&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void parameterMoved (std::uint32_t port, float plainValue) override;
    void parameterTouched (std::uint32_t port, bool grabbed) override;
    void tellHostTheSize();

    Lv2HostEventLoop eventLoop;
    Lv2Instance& instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
};
