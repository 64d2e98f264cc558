/*
 * Fakes mouse and keyboard input on an X display and copies screen pixels into an image, through
 * libX11 and libXtst loaded at run time. Each input call runs a lambda through withFakeInput,
 * which loads both libraries, opens a connection, lets the lambda send its events, syncs and
 * closes. Nothing but the server's own pointer and key state carries over from one such call to
 * the next. Screen grabbing follows the same open, use, close path without libXtst. A missing
 * library, function or display ends in false or a null image.
 */
#include "X11Screen.h"

#include <dlfcn.h>

#include <vector>

// Xlib's macros (None, Bool, Status...) clash with the framework's names, so
// it comes after the framework's headers and is used only in this file. The
// library is opened at run time, as the framework opens it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// The function pointers are good only while `handle` is open, so an object must outlive every call
// made through it. A copy would close the same handle twice.
struct Xlib
{
    Xlib()
    {
        handle = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        // The pointers keep their null initialisers, which isUsable() then reports as false.
        if (handle == nullptr)
            return;

        openDisplay = (decltype (openDisplay)) dlsym (handle, "XOpenDisplay");
        closeDisplay = (decltype (closeDisplay)) dlsym (handle, "XCloseDisplay");
        getImage = (decltype (getImage)) dlsym (handle, "XGetImage");
        defaultRootWindow = (decltype (defaultRootWindow)) dlsym (handle, "XDefaultRootWindow");
        displayWidth = (decltype (displayWidth)) dlsym (handle, "XDisplayWidth");
        displayHeight = (decltype (displayHeight)) dlsym (handle, "XDisplayHeight");
        defaultScreen = (decltype (defaultScreen)) dlsym (handle, "XDefaultScreen");
        sync = (decltype (sync)) dlsym (handle, "XSync");
        setErrorHandler = (decltype (setErrorHandler)) dlsym (handle, "XSetErrorHandler");
        stringToKeysym = (decltype (stringToKeysym)) dlsym (handle, "XStringToKeysym");
        keysymToKeycode = (decltype (keysymToKeycode)) dlsym (handle, "XKeysymToKeycode");
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    // Covers what opening a display and grabbing need. The error handler setter and the two key
    // lookups are left out, so their users test those pointers themselves.
    bool isUsable() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && defaultRootWindow != nullptr
            && displayWidth != nullptr && displayHeight != nullptr && defaultScreen != nullptr && sync != nullptr;
    }

    void* handle = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Window (*defaultRootWindow) (Display*) = nullptr;
    int (*displayWidth) (Display*, int) = nullptr;
    int (*displayHeight) (Display*, int) = nullptr;
    int (*defaultScreen) (Display*) = nullptr;
    int (*sync) (Display*, int) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    KeySym (*stringToKeysym) (const char*) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
};

// Xlib ignores the value returned; returning at all is what lets the program carry on after a
// failed request.
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

// The position of the lowest set bit of a channel mask and the channel's
// width, so that any true-colour layout converts.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // Without a set bit the loop below would never end.
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    // `max` is the channel's largest value, and adding half of it rounds to nearest. With mask
    // 0xF800, shift is 11 and max 31, so a value of 16 gives (4080 + 15) / 31 = 132. An 8-bit
    // channel comes out unchanged.
    const auto max = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    return (juce::uint8) ((value * 255 + max / 2) / max);
}
} // namespace

void ignoreXErrors()
{
    // The library stays loaded: the handler lives in it for the whole run.
    static Xlib x;

    // Xlib keeps one handler per process, not per display, so this covers connections opened
    // earlier as well as later.
    if (x.setErrorHandler != nullptr)
        x.setErrorHandler (ignoreError);
}

namespace
{
struct FakeInput
{
    FakeInput()
    {
        handle = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        fakeMotion = (decltype (fakeMotion)) dlsym (handle, "XTestFakeMotionEvent");
        fakeButton = (decltype (fakeButton)) dlsym (handle, "XTestFakeButtonEvent");
        fakeKey = (decltype (fakeKey)) dlsym (handle, "XTestFakeKeyEvent");
    }

    ~FakeInput()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, int, unsigned long) = nullptr;
    int (*fakeKey) (Display*, unsigned int, int, unsigned long) = nullptr;
};

// Opens the display, hands it to `send` with the input-faking functions,
// then waits until the server has taken every event.
template <typename Send>
bool withFakeInput (Send&& send)
{
    // Both objects are destroyed on return, after closeDisplay, so the libraries stay loaded for
    // as long as the connection exists.
    Xlib x;
    FakeInput input;

    if (! x.isUsable() || input.fakeMotion == nullptr || input.fakeButton == nullptr || input.fakeKey == nullptr)
        return false;

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return false;

    // The result says that the events were sent, not that a window reacted. The sync and close
    // below run even when `send` gives up.
    const auto sent = send (x, input, display);
    x.sync (display, 0);
    x.closeDisplay (display);
    return sent;
}

// Button 0 only moves the pointer; X numbers the left button 1 and the right one 3.
bool fakePointer (juce::Point<int> position, unsigned int button)
{
    return withFakeInput ([&] (Xlib&, FakeInput& input, Display* display) {
        // The motion goes first so that the button events land at the new position. Screen -1
        // means the one the pointer is on, and the last 0 asks for no delay.
        input.fakeMotion (display, -1, position.x, position.y, 0);

        if (button != 0)
        {
            input.fakeButton (display, button, 1, 0);
            input.fakeButton (display, button, 0, 0);
        }
        return true;
    });
}
} // namespace

bool movePointerTo (juce::Point<int> screenPosition)
{
    return fakePointer (screenPosition, 0);
}

bool clickScreenAt (juce::Point<int> screenPosition)
{
    return fakePointer (screenPosition, 1);
}

bool rightClickScreenAt (juce::Point<int> screenPosition)
{
    return fakePointer (screenPosition, 3);
}

// The server holds the button state, so a press lasts beyond this connection until a later call
// releases it.
bool setButtonAt (juce::Point<int> screenPosition, bool down)
{
    return withFakeInput ([&] (Xlib&, FakeInput& input, Display* display) {
        input.fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        input.fakeButton (display, 1, down ? 1 : 0, 0);
        return true;
    });
}

bool setKey (const char* keyName, bool down)
{
    return withFakeInput ([&] (Xlib& x, FakeInput& input, Display* display) {
        if (x.stringToKeysym == nullptr || x.keysymToKeycode == nullptr)
            return false;

        const auto code = x.keysymToKeycode (display, x.stringToKeysym (keyName));

        // Keycode 0 means that no key on the server's keyboard gives this symbol, as with an
        // unknown name.
        if (code == 0)
            return false;

        input.fakeKey (display, code, down ? 1 : 0, 0);
        return true;
    });
}

bool pressKeys (std::initializer_list<const char*> keyNames)
{
    return withFakeInput ([&] (Xlib& x, FakeInput& input, Display* display) {
        if (x.stringToKeysym == nullptr || x.keysymToKeycode == nullptr)
            return false;

        // All names are resolved before any key goes down, so an unknown one returns false without
        // leaving a modifier held.
        std::vector<unsigned int> codes;

        for (const auto* name : keyNames)
        {
            const auto code = x.keysymToKeycode (display, x.stringToKeysym (name));
            if (code == 0)
                return false;
            codes.push_back (code);
        }

        for (const auto code : codes)
            input.fakeKey (display, code, 1, 0);

        // For "Control_L", "z" the events are Control_L down, z down, z up, Control_L up.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            input.fakeKey (display, *code, 0, 0);

        return true;
    });
}

juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    Xlib x;

    if (! x.isUsable() || area.isEmpty())
        return {};

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto screen = x.defaultScreen (display);
    const auto visible = area.getIntersection ({ 0, 0, x.displayWidth (display, screen), x.displayHeight (display, screen) });
    juce::Image result;

    // The area must lie wholly on the screen, as XGetImage fails for one that reaches outside. On
    // a 1920-pixel-wide screen, an area at x 1900 with width 100 is cut to 20, differs from `area`
    // and yields a null image.
    if (visible == area)
    {
        x.sync (display, 0);

        // A failed request gives null here, provided the X error handler in place lets the process
        // continue.
        if (auto* image = x.getImage (display, x.defaultRootWindow (display), area.getX(), area.getY(),
                                      (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
        {
            // The memory is left uncleared because the loops write every pixel.
            result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());

            for (int py = 0; py < area.getHeight(); ++py)
                for (int px = 0; px < area.getWidth(); ++px)
                {
                    // Goes through the image's own function table, as the XGetPixel macro does, so
                    // no further symbol has to be looked up.
                    const auto pixel = image->f.get_pixel (image, px, py);
                    result.setPixelAt (px, py, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                             channel (pixel, image->blue_mask)));
                }

            // Frees the pixels along with the XImage; `result` holds its own copy.
            image->f.destroy_image (image);
        }
    }

    x.closeDisplay (display);
    return result;
}
