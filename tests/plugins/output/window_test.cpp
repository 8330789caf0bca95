// The preview window on the tests' X server: pixels read back from the window, keys and the
// window manager's close message as events.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "output_session.h"
#include "window_driver.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using namespace output_test;
using vorn::out::windowDriver;

// Tries a connection of its own and closes it again, so tests can skip on a machine without an X
// server.
bool haveDisplay() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

// The red, green and blue bytes of window pixel (x, y).
void readPixel(const windowDriver& w, int x, int y, int rgb[3]) {
    Display* d = static_cast<Display*>(w.display());
    // Waits until the server has handled the drawing requests sent so far. False keeps events that
    // are already queued, which the driver may still want to poll.
    XSync(d, False);
    // XGetImage needs a window that is mapped and on the screen, so this works only between the
    // driver's init and exit.
    XImage* image = XGetImage(d, w.window(), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed ASSERT leaves only this helper. The caller goes on with rgb unset.
    ASSERT_NE(image, nullptr);
    const unsigned long p = XGetPixel(image, 0, 0);
    // The position of a channel comes from the visual's mask: 0xff0000 has 16 zero bits below it,
    // so the pixel is shifted right by 16. Taking the low 8 bits afterwards assumes channels of 8
    // bits.
    auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<int>((p >> shift) & 0xff);
    };
    rgb[0] = channel(image->red_mask), rgb[1] = channel(image->green_mask),
    rgb[2] = channel(image->blue_mask);
    XDestroyImage(image);
}

void sendKey(const windowDriver& w, KeySym sym) {
    Display* d = static_cast<Display*>(w.display());
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = w.window();
    e.xkey.root = DefaultRootWindow(d);
    // Key events carry keycodes, so the symbol is translated with the server's keyboard map. No
    // modifier is set in the zeroed event, so XK_x arrives as a lower-case x.
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    e.xkey.same_screen = True;
    XSendEvent(d, w.window(), True, KeyPressMask, &e);
    // Sent over the driver's own connection: when XSync returns, the event is already in the queue
    // that poll_event reads.
    XSync(d, False);
}

TEST(PreviewWindow, LookupTableAtGammaOne) {
    float lut[vorn::out::kPixelLutSize];
    vorn::out::pixelLut(1.0f, lut);
    // Half of 255 is 127.5 and must come out as 127, not 128.
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, 0.5f), 127);
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, 1.0f), 255);
    // Values past either end of the table are clamped to 255 or 0 and must not index outside it.
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, 7.0f), 255);
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, -0.2f), 0);
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, -0.0001f), 0);
    EXPECT_EQ(vorn::out::lookupByte(lut, 1023.0f, 0.0f), 0);
}

TEST(PreviewWindow, BlocksAreDrawnThroughTheTable) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    CoreSession s;
    // With exposure and gamma both 1 the expected bytes follow from the pixel values alone: 0.5
    // gives 127, 2.0 is cut to 255 and -1.0 to 0.
    s.scene()->options.exposure = 1.0f;
    windowDriver w;
    ASSERT_TRUE(w.init(s.scene(), 16, 8, 1.0f, nullptr, 0, 3));
    Block b(4, 2, 3, 1, s.scene()->options.floats_per_pixel);
    const float values[3][3] = {{0.5f, 1.0f, -1.0f}, {2.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
        for (int m = 0; m < 3; ++m) b.pixel(i)[m] = values[i][m];
    w.output_block(b.get());
    int rgb[3];
    // The block starts at (4, 2), so its pixels 0 and 1 are window pixels (4, 2) and (5, 2).
    readPixel(w, 4, 2, rgb);
    EXPECT_EQ(rgb[0], 127);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 0);
    readPixel(w, 5, 2, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 127);
    w.exit(s.scene());
}

// The return value of poll_event says whether to stop, not whether there was an event: an ordinary
// key fills in the event and still returns false.
TEST(PreviewWindow, KeysAndClosingBecomeEvents) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    CoreSession s;
    windowDriver w;
    ASSERT_TRUE(w.init(s.scene(), 8, 8, 2.2f, "keys", 0, 3));
    vornOutput_event e{};
    EXPECT_FALSE(w.poll_event(&e));  // nothing pending
    sendKey(w, XK_x);
    // Cleared before each poll, so that the code and key checked cannot be left over from the
    // event before.
    e = {};
    EXPECT_FALSE(w.poll_event(&e));
    EXPECT_EQ(e.code, 1);
    // 120 is the character code of x.
    EXPECT_EQ(e.key, 120);
    sendKey(w, XK_Escape);
    e = {};
    // Escape and q both ask for a stop, with code 4 in place of the 1 of an ordinary key.
    EXPECT_TRUE(w.poll_event(&e));
    EXPECT_EQ(e.code, 4);
    EXPECT_EQ(e.key, 27);
    sendKey(w, XK_q);
    e = {};
    EXPECT_TRUE(w.poll_event(&e));
    EXPECT_EQ(e.code, 4);

    // The window manager's close message.
    Display* d = static_cast<Display*>(w.display());
    XEvent c{};
    c.xclient.type = ClientMessage;
    c.xclient.window = w.window();
    // A window manager closes a window politely by sending WM_PROTOCOLS with WM_DELETE_WINDOW as
    // the first data item. The test sends the same, so no window manager has to be running.
    c.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    c.xclient.format = 32;
    c.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the driver.
    XSendEvent(d, w.window(), False, NoEventMask, &c);
    XSync(d, False);
    e = {};
    EXPECT_TRUE(w.poll_event(&e));
    EXPECT_EQ(e.code, 4);
    w.exit(s.scene());
}

TEST(PreviewWindow, ElementCounts) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    CoreSession s;
    {
        MessageCapture log;
        windowDriver w;
        // A fourth element only brings the message, and the window still opens. With fewer than
        // three elements, as below, init fails.
        EXPECT_TRUE(w.init(s.scene(), 8, 8, 1.0f, nullptr, 0, 4));
        EXPECT_EQ(log.count_containing("Cannot output 4 elements to the display (only 3)\n"), 1);
        w.exit(s.scene());
    }
    {
        MessageCapture log;
        windowDriver w;
        EXPECT_FALSE(w.init(s.scene(), 8, 8, 1.0f, nullptr, 0, 1));
        EXPECT_EQ(log.count_containing("Cannot output 1 elements to the display (only 3)\n"), 1);
        EXPECT_EQ(log.count_containing("Need at least 3 elements for the display\n"), 1);
    }
}

TEST(PreviewWindow, WithoutADisplayInitFails) {
    CoreSession s;
    const char* old = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string saved = old ? old : "";
    setenv("DISPLAY", ":9876", 1);
    MessageCapture log;
    {
        windowDriver w;
        EXPECT_FALSE(w.init(s.scene(), 8, 8, 1.0f, nullptr, 0, 3));
    }
    // A variable that was not set is removed again and not left empty, so the tests that follow
    // find the environment as it was.
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(log.count_containing("Failed creating window!!!\n"), 1);
}

}  // namespace

namespace {

// A window of the display's root whose title is `title` (0 when none).
Window findWindow(Display* d, Window parent, const char* title) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    // The search goes down through the children because a window manager may put a window inside a
    // frame of its own, so it need not be a direct child of the root.
    if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        // Xlib allocates the name, so it is freed whether it matches or not. The list of children
        // is freed the same way below.
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = findWindow(d, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

TEST(PreviewWindow, EscapeStopsACoreRendering) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    output_test::TempFolder dir;
    const std::string bin = dir.file("stopped.bin");
    CoreSession s({"vornbsdf.so"});
    vorn_test::grey_plane(s.api());
    vorn_test::sky_and_camera_above(s.api());
    s.api().image_begin();
    // 256 x 256 pixels of 1024 samples are about 67 million samples, meant to keep the rendering
    // busy until the key arrives.
    const int32_t w = 256, h = 256, samples = 1024, block = 16;
    s.api().parameter("width", VORN_TYPE_INT, &w);
    s.api().parameter("height", VORN_TYPE_INT, &h);
    s.api().parameter("samples", VORN_TYPE_INT, &samples);
    s.api().parameter("block size", VORN_TYPE_INT, &block);
    s.api().output_begin(bin.c_str(), "float", "rgb");
    s.api().output_end();
    // The output's name becomes the window's title, by which the thread below finds it.
    s.api().output_begin("stop window", "w32", "rgb");
    s.api().output_end();
    s.api().image_end();
    s.api().end_scene();

    std::atomic<bool> sent{false}, done{false};
    std::thread escape([&] {
        // The thread opens its own connection and does not share the driver's, as Xlib needs extra
        // set-up before threads may use one connection together.
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        // At most 6000 tries with 5 ms between them, so about 30 seconds, unless the rendering
        // ends first and sets done.
        for (int i = 0; i < 6000 && !done; ++i) {
            // The window exists once the drivers started; the rendering runs by then.
            const Window target = findWindow(d, DefaultRootWindow(d), "stop window");
            if (target) {
                XEvent e{};
                e.xkey.type = KeyPress;
                e.xkey.display = d;
                e.xkey.window = target;
                e.xkey.root = DefaultRootWindow(d);
                e.xkey.keycode = XKeysymToKeycode(d, XK_Escape);
                e.xkey.same_screen = True;
                XSendEvent(d, target, True, KeyPressMask, &e);
                XSync(d, False);
                sent = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XCloseDisplay(d);
    });
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    s.render->render();
    // Read before exit, while the state of the rendering is still there.
    const bool stop = vorn_stop_requested(s.scene());
    // Set before the join, so a thread that never found the window stops looking and the join does
    // not wait for its remaining tries.
    done = true;
    escape.join();
    s.render->exit(VORN_EXIT_ALL);
    // Tells a key that was never sent apart from one that was sent but did not stop the rendering.
    EXPECT_TRUE(sent);
    // The window's Escape reached the image sampler, which asked the rendering to stop.
    EXPECT_TRUE(stop);
}

}  // namespace
