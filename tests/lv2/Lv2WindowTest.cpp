// The plug-in's window as a host embeds it: the UI descriptor of the built
// module instantiated into an X window of the host's (ui:parent) on the
// instance lilv made (instance-access), the host's UI thread calling its idle
// function, while another thread runs the audio. Opened and closed many times,
// it appears inside the parent, paints the editor, tells the host its size,
// follows the host's resizing and leaves nothing behind; the audio keeps
// running and stays finite throughout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "Lv2Plugin.h"
#include "TestPaths.h"

namespace
{
constexpr const char* pluginUri = "urn:ostrakel:sorvel";
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockLength = 512;

// Runs the instance as a host's audio thread does, a block about every
// millisecond, with the transport playing at 120 bpm.
class AudioThread
{
public:
    explicit AudioThread (Lv2Plugin& p) : plugin (p), thread ([this] { loop(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    long blocks() const noexcept { return runs.load(); }
    bool allFinite() const noexcept { return finite.load(); }

private:
    void loop()
    {
        std::vector<float> left (blockLength), right (blockLength), outLeft (blockLength), outRight (blockLength);
        const float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        std::int64_t frame = 0;

        while (! stop)
        {
            for (std::uint32_t i = 0; i < blockLength; ++i)
                left[i] = right[i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * double (frame + i) / sampleRate);

            plugin.queuePosition (Lv2Plugin::positionAt (frame, sampleRate, 120.0, true));
            plugin.run (inputs, outputs, blockLength);
            frame += blockLength;

            for (std::uint32_t i = 0; i < blockLength; ++i)
                if (! std::isfinite (outLeft[i]) || ! std::isfinite (outRight[i]))
                    finite = false;

            ++runs;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    Lv2Plugin& plugin;
    std::atomic<bool> stop { false };
    std::atomic<long> runs { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

struct HostResize
{
    std::atomic<int> width { 0 }, height { 0 }, calls { 0 };

    static int call (LV2UI_Feature_Handle handle, int w, int h)
    {
        auto& self = *static_cast<HostResize*> (handle);
        self.width = w;
        self.height = h;
        ++self.calls;
        return 0;
    }
};

struct Geometry
{
    bool viewable = false;
    int width = 0, height = 0;
};

class Lv2Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display (run under xvfb-run)";
        // A desktop's window manager has these; the framework's windows ask
        // for them, and a bare virtual display has none until someone
        // creates them (the plug-in only looks them up).
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1100, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        plugin = std::make_unique<Lv2Plugin> (sorvel::test::lv2Bundle(), pluginUri, sampleRate, (int) blockLength);
        ASSERT_TRUE (plugin->ok()) << plugin->error();
        plugin->activate();

        module = dlopen (plugin->modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        using Entry = const LV2UI_Descriptor* (*) (std::uint32_t);
        const auto entry = reinterpret_cast<Entry> (dlsym (module, "lv2ui_descriptor"));
        ASSERT_NE (entry, nullptr);
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
        ASSERT_NE (idle, nullptr);
        ASSERT_NE (uiResize, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->deactivate();
        plugin.reset();
        if (module != nullptr)
            dlclose (module);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    LV2UI_Handle open (LV2UI_Widget& widget)
    {
        LV2_Feature parentFeature { LV2_UI__parent, (void*) parent };
        LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, plugin->handle() };
        LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        LV2UI_Resize resize { &hostResize, &HostResize::call };
        LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature* features[] = { &parentFeature, &instanceFeature, &idleFeature, &resizeFeature, nullptr };
        return descriptor->instantiate (descriptor, pluginUri, sorvel::test::lv2Bundle(), nullptr, nullptr, &widget,
                                        features);
    }

    std::vector<Window> children()
    {
        Window root = 0, parentOfParent = 0, *list = nullptr;
        unsigned int count = 0;
        XSync (display, False);
        std::vector<Window> result;
        if (XQueryTree (display, parent, &root, &parentOfParent, &list, &count) != 0 && list != nullptr)
        {
            result.assign (list, list + count);
            XFree (list);
        }
        return result;
    }

    Geometry geometry (Window window)
    {
        XWindowAttributes attributes {};
        XSync (display, False);
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};
        return { attributes.map_state == IsViewable, attributes.width, attributes.height };
    }

    // Calls the window's idle function, as the host's UI thread does, until
    // the condition holds or a generous time has passed.
    bool idleUntil (LV2UI_Handle ui, const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (ui != nullptr)
                idle->idle (ui);
            std::this_thread::yield();
        }
        return true;
    }

    // The distinct colours of a region of the parent window.
    std::set<unsigned long> colours (int width, int height, const std::string& savedAs = {})
    {
        std::set<unsigned long> found;
        XImage* image = XGetImage (display, parent, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return found;
        std::FILE* file = savedAs.empty() ? nullptr : std::fopen (savedAs.c_str(), "wb");
        if (file != nullptr)
            std::fprintf (file, "P6\n%d %d\n255\n", width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                found.insert (pixel & 0xffffff);
                if (file != nullptr)
                {
                    const unsigned char rgb[] = { (unsigned char) (pixel >> 16), (unsigned char) (pixel >> 8),
                                                  (unsigned char) pixel };
                    std::fwrite (rgb, 1, 3, file);
                }
            }
        if (file != nullptr)
            std::fclose (file);
        XDestroyImage (image);
        return found;
    }

    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<Lv2Plugin> plugin;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    HostResize hostResize;
};

TEST_F (Lv2Window, OpensInsideTheHostsWindowAndClosesAnyNumberOfTimesWhileAudioRuns)
{
    AudioThread audio (*plugin);
    const std::string folder = std::string (sorvel::test::outputFolder()) + "/lv2-window";
    ::mkdir (sorvel::test::outputFolder(), 0755);
    ::mkdir (folder.c_str(), 0755);
    int firstWidth = 0, firstHeight = 0;

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("opening " + std::to_string (round + 1));
        const int resizesBefore = hostResize.calls;
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle ui = open (widget);
        ASSERT_NE (ui, nullptr);
        ASSERT_NE (widget, nullptr);
        const auto window = (Window) (std::uintptr_t) widget;

        // The editor's own window, inside the host's, shown at the size it
        // told the host.
        ASSERT_TRUE (idleUntil (ui, [&] { return geometry (window).viewable; }));
        EXPECT_EQ (children(), std::vector<Window> { window });
        EXPECT_GT (hostResize.calls.load(), resizesBefore);
        const auto shown = geometry (window);
        EXPECT_EQ (shown.width, hostResize.width.load());
        EXPECT_EQ (shown.height, hostResize.height.load());
        EXPECT_GT (shown.width, 300);
        EXPECT_GT (shown.height, 200);
        if (round == 0)
        {
            firstWidth = shown.width;
            firstHeight = shown.height;
        }
        EXPECT_EQ (shown.width, firstWidth);
        EXPECT_EQ (shown.height, firstHeight);

        // It paints the editor (far more than a plain fill), and the audio
        // runs on meanwhile.
        const auto blocksAtOpen = audio.blocks();
        EXPECT_TRUE (idleUntil (ui, [&] {
            return colours (shown.width, shown.height, round == 0 ? folder + "/window.ppm" : std::string()).size() > 50;
        }));
        EXPECT_TRUE (idleUntil (ui, [&] { return audio.blocks() > blocksAtOpen + 20; }));

        // The host resizes it: larger, then back to where it was.
        if (round == 0)
        {
            EXPECT_EQ (uiResize->ui_resize (ui, firstWidth + 120, firstHeight + 80), 0);
            EXPECT_TRUE (idleUntil (ui, [&] {
                const auto g = geometry (window);
                return g.width == firstWidth + 120 && g.height == firstHeight + 80;
            }));
            EXPECT_EQ (uiResize->ui_resize (ui, firstWidth, firstHeight), 0);
            EXPECT_TRUE (idleUntil (ui, [&] {
                const auto g = geometry (window);
                return g.width == firstWidth && g.height == firstHeight;
            }));
        }

        descriptor->cleanup (ui);
        EXPECT_TRUE (idleUntil (nullptr, [&] { return children().empty(); }));
    }

    // Closed, the instance's own message thread runs on and the audio too.
    const auto blocksClosed = audio.blocks();
    EXPECT_TRUE (idleUntil (nullptr, [&] { return audio.blocks() > blocksClosed + 20; }));
    EXPECT_TRUE (audio.allFinite());
}
} // namespace
