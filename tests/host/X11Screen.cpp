#include "X11Screen.h"

#include <dlfcn.h>

// Xlib's macros (None, Bool, Status...) clash with the framework's names, so
// it comes after the framework's headers and is used only in this file. The
// library is opened at run time, as the framework opens it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
struct Xlib
{
    Xlib()
    {
        handle = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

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
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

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
};

int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

// The position of the lowest set bit of a channel mask and the channel's
// width, so that any true-colour layout converts.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto max = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    return (juce::uint8) ((value * 255 + max / 2) / max);
}
} // namespace

void ignoreXErrors()
{
    // The library stays loaded: the handler lives in it for the whole run.
    static Xlib x;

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
    }

    ~FakeInput()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, int, unsigned long) = nullptr;
};

bool fakePointer (juce::Point<int> position, bool click)
{
    Xlib x;
    FakeInput input;

    if (! x.isUsable() || input.fakeMotion == nullptr || input.fakeButton == nullptr)
        return false;

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return false;

    input.fakeMotion (display, -1, position.x, position.y, 0);

    if (click)
    {
        input.fakeButton (display, 1, 1, 0);
        input.fakeButton (display, 1, 0, 0);
    }

    x.sync (display, 0);
    x.closeDisplay (display);
    return true;
}
} // namespace

bool movePointerTo (juce::Point<int> screenPosition)
{
    return fakePointer (screenPosition, false);
}

bool clickScreenAt (juce::Point<int> screenPosition)
{
    return fakePointer (screenPosition, true);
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

    if (visible == area)
    {
        x.sync (display, 0);

        if (auto* image = x.getImage (display, x.defaultRootWindow (display), area.getX(), area.getY(),
                                      (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());

            for (int py = 0; py < area.getHeight(); ++py)
                for (int px = 0; px < area.getWidth(); ++px)
                {
                    const auto pixel = image->f.get_pixel (image, px, py);
                    result.setPixelAt (px, py, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                             channel (pixel, image->blue_mask)));
                }

            image->f.destroy_image (image);
        }
    }

    x.closeDisplay (display);
    return result;
}
