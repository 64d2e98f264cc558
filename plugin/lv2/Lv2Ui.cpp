/*
 * Embeds the processor's editor in the host's parent window and carries sizes and parameter values
 * both ways. The callbacks in descriptor() are the host's way in: one creates the Lv2Ui, the
 * others cast the handle back to it. Host values pass through portEvent to the parameter ports,
 * and the editor's moves come back through parameterMoved and parameterTouched, for which this
 * object is the ports' sink. resizingForHost is shared by the resize paths and keeps a size change
 * from being reported back to the host as the editor's own.
 */
#include "Lv2Ui.h"

#include <cstring>

#include <lv2/core/lv2_util.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/urid/urid.h>

#include "Lv2Instance.h"
#include "Lv2Uris.h"
#include "SorvelAudioProcessor.h"

Lv2Ui::Lv2Ui (Lv2Instance& inst, void* parentWindow, LV2UI_Write_Function writeFn, LV2UI_Controller c,
              const LV2UI_Resize* resize, const LV2UI_Touch* touchFeature)
    : instance (inst), write (writeFn), controller (c), hostResize (resize), touch (touchFeature)
{
    // Owned here from now on, but the processor also keeps track of its active editor, so the
    // destructor has to tell it before the deletion.
    editor.reset (instance.getProcessor().createEditorIfNeeded());

    if (editor == nullptr)
        return;

    setOpaque (true);
    addAndMakeVisible (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    addToDesktop (0, parentWindow);
    setVisible (true);
    editor->addComponentListener (this);
    instance.getParameterPorts().setSink (this);
    tellHostTheSize();
}

Lv2Ui::~Lv2Ui()
{
    // Detached first, so that no parameter move is sent to a window that is being taken down.
    instance.getParameterPorts().setSink (nullptr);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        instance.getProcessor().editorBeingDeleted (editor.get());
        editor.reset();
    }

    removeFromDesktop();
}

void Lv2Ui::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data)
{
    // Format 0 is LV2's plain float for a control port; other events are ignored.
    if (format != 0 || size != sizeof (float) || data == nullptr)
        return;

    float value;
    std::memcpy (&value, data, sizeof (value));
    instance.getParameterPorts().hostValue (port, value);
}

int Lv2Ui::hostResized (int width, int height)
{
    if (editor == nullptr || width <= 0 || height <= 0)
        return 1;

    // setSize runs resized(), which sizes the editor, which calls componentMovedOrResized; the
    // flag keeps that last step silent.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    setSize (width, height);
    return 0;
}

int Lv2Ui::idle()
{
    // The 0 returned below asks the host to keep calling; another value would say the window was
    // closed.
    eventLoop.processPendingEvents();
    return 0;
}

void Lv2Ui::resized()
{
    if (editor == nullptr)
        return;

    // The setter puts back the value it found, so inside hostResized the flag stays true until the
    // outer call ends.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    // The editor keeps to its own limits; the window then takes its size.
    editor->setBoundsConstrained (getLocalBounds());
}

void Lv2Ui::paint (juce::Graphics& g)
{
    // The window is declared opaque, so all of it must be painted, including what the editor
    // leaves uncovered when its limits keep it smaller.
    g.fillAll (juce::Colours::black);
}

void Lv2Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost)
        tellHostTheSize();
}

void Lv2Ui::tellHostTheSize()
{
    if (editor == nullptr)
        return;

    const auto w = editor->getWidth(), h = editor->getHeight();

    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, w, h);

    // The window now follows the editor. For an editor that grew to 800 x 600 the host hears 800 x
    // 600 once, and this step adds no second report.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    setSize (w, h);
}

void Lv2Ui::parameterMoved (std::uint32_t port, float plainValue)
{
    // The pointer is to this call's own copy, so it is valid only until write returns.
    if (write != nullptr)
        write (controller, port, sizeof (float), 0, &plainValue);
}

void Lv2Ui::parameterTouched (std::uint32_t port, bool grabbed)
{
    if (touch != nullptr && touch->touch != nullptr)
        touch->touch (touch->handle, port, grabbed);
}

//==============================================================================
namespace
{
Lv2Ui* ui (LV2UI_Handle handle) noexcept { return static_cast<Lv2Ui*> (handle); }
} // namespace

const LV2UI_Descriptor& Lv2Ui::descriptor()
{
    // Static because the descriptor keeps the raw pointer to its text, which must outlive each
    // window.
    static const juce::String uri = Lv2Uris::ui();

    static const LV2UI_Descriptor d {
        uri.toRawUTF8(),
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function writeFn,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* instance = static_cast<Lv2Instance*> (lv2_features_data (features, LV2_INSTANCE_ACCESS_URI));
            auto* parent = lv2_features_data (features, LV2_UI__parent);

            // Without the instance pointer, a parent window or the right plug-in URI no window is
            // made, and null tells the host so.
            if (instance == nullptr || parent == nullptr || widget == nullptr || pluginUri == nullptr
                || Lv2Uris::plugin() != pluginUri)
                return nullptr;

            auto* created = new Lv2Ui (*instance, parent, writeFn, controller,
                                       static_cast<const LV2UI_Resize*> (lv2_features_data (features, LV2_UI__resize)),
                                       static_cast<const LV2UI_Touch*> (lv2_features_data (features, LV2_UI__touch)));
            *widget = created->windowHandle();
            return created;
        },
        [] (LV2UI_Handle h) { delete ui (h); },
        [] (LV2UI_Handle h, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data)
        { ui (h)->portEvent (port, size, format, data); },
        [] (const char* extension) -> const void*
        {
            static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h) { return ui (h)->idle(); } };
            // The host passes the window's handle as the first argument here, so the struct's own
            // handle stays null. This is the opposite direction to hostResize, which carries the
            // host's handle.
            static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle h, int w, int height)
                                               { return ui (h)->hostResized (w, height); } };

            if (std::strcmp (extension, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (extension, LV2_UI__resize) == 0)
                return &resize;

            return nullptr;
        }
    };

    return d;
}
