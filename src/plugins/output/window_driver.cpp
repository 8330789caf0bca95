// The preview window on Xlib: an XImage holds the off-screen picture, KeyPress events become
// characters, the window manager's WM_DELETE_WINDOW is the quit message and iconifying stands in
// for minimising the window at exit.

#include "window_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

namespace {

// The class stores its X handles as void*, so its header does not need Xlib; these two casts
// restore the types.
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}
XImage* img(void* i) {
    return static_cast<XImage*>(i);
}

// Position of the lowest set bit: 0xff0000 gives 16. An empty mask gives 0 instead of looping
// forever.
int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

}  // namespace

// The factor is 1/1023, so the last entry is about 255. With gamma 2, entry 256 is sqrt(0.25) x
// 255, about 127.6. The gamma must not be 0; init replaces values that are not positive by 1.
void pixelLut(float display_gamma, float* lut) {
    const float power = 1.0f / display_gamma;
    for (int i = 0; i < kPixelLutSize; ++i)
        lut[i] = std::pow(static_cast<float>(i) * 0.0009775171f, power) * 255.0f;
}

// With scale 1023 and gamma 1, v = 0.5 gives s = 511.5, halfway between entries 511 and 512, so b
// is about 127.5 and the byte 127: the fraction is cut off, not rounded.
uint8_t lookupByte(const float* lut, float scale, float v) {
    const float s = v * scale;
    if (!(s >= 0.0f)) return 0;  // negative and NaN
    // This also bounds the index: below 1023, i is at most 1022 and lut[i + 1] is still inside the
    // table.
    if (s >= 1023.0f) return 255;
    const int i = static_cast<int>(s);
    const float f = s - static_cast<float>(i);
    const float b = (1.0f - f) * lut[i] + f * lut[i + 1];
    return static_cast<uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

// The GC, the image and the window go before the connection they belong to. The window is
// destroyed here and not in exit, so it outlives the rendering.
windowDriver::~windowDriver() {
    close_window();
    if (display_) {
        if (window_) XDestroyWindow(dpy(display_), window_);
        XCloseDisplay(dpy(display_));
    }
}

// May run again on the same object: the connection is reused, while the window, GC and picture of
// the earlier run are replaced.
bool windowDriver::init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
                        int, int element_count) {
    if (!scene) return false;
    width_ = width;
    height_ = height;
    stride_ = scene->options.floats_per_pixel;
    // The exposure is folded into the table scale, so with exposure 2 a value of 0.5 already
    // reaches the top entry.
    lut_scale_ = scene->options.exposure * 1023.0f;
    // More than three elements only cause a warning, and the first three floats of each pixel are
    // shown; fewer than three end the setup.
    if (element_count != 3) {
        vorn_warning("Cannot output %d elements to the display (only 3)\n", element_count);
        if (element_count < 3) {
            vorn_error("Need at least 3 elements for the display\n");
            return false;
        }
    }
    pixelLut(display_gamma > 0.0f ? display_gamma : 1.0f, lut_);
    // The size limit keeps the picture's corners within the 16-bit coordinates of
    // output_constant_block. pixel_of reads three floats, hence the lower bound on the stride.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride_ < 3) {
        vorn_warning("Failed creating window!!!\n");
        return false;
    }
    if (!display_) display_ = XOpenDisplay(nullptr);
    if (!display_) {
        vorn_warning("Failed creating window!!!\n");
        return false;
    }
    Display* d = dpy(display_);
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    // pixel_of builds a pixel by shifting three bytes into place, which needs direct colour masks
    // and not a colour map.
    if ((depth != 24 && depth != 32) || visual->c_class != TrueColor) {
        vorn_warning("Failed creating window!!!\n");
        return false;
    }
    shift_[0] = shiftOf(visual->red_mask);
    shift_[1] = shiftOf(visual->green_mask);
    shift_[2] = shiftOf(visual->blue_mask);

    close_window();
    if (window_) XDestroyWindow(d, window_);
    window_ =
        XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(d, screen), BlackPixel(d, screen));
    if (!window_) {
        vorn_warning("Failed creating window!!!\n");
        return false;
    }
    // Events are selected before the window gets its name: whoever finds it by name can talk to it.
    XSelectInput(d, window_, KeyPressMask | ExposureMask | StructureNotifyMask);
    const char* title = file_name && *file_name ? file_name : kPreviewWindowName;
    XStoreName(d, window_, title);
    XClassHint hint;
    hint.res_name = const_cast<char*>(kPreviewWindowName);
    hint.res_class = const_cast<char*>(kPreviewWindowName);
    XSetClassHint(d, window_, &hint);
    // Equal minimum and maximum sizes ask the window manager to keep the window at the picture's
    // size, as put copies pixels one to one.
    XSizeHints size{};
    size.flags = PPosition | PSize | PMinSize | PMaxSize;
    size.width = size.min_width = size.max_width = width;
    size.height = size.min_height = size.max_height = height;
    XSetWMNormalHints(d, window_, &size);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    delete_atom_ = del;
    // With this protocol set, closing the window sends a ClientMessage, which poll_event
    // recognises by delete_atom_, instead of ending the X connection.
    XSetWMProtocols(d, window_, &del, 1);
    gc_ = XCreateGC(d, window_, 0, nullptr);

    // Allocated with calloc because XDestroyImage later releases the pixels with free; the zeroed
    // picture starts out black.
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    XImage* image = data ? XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0)
                         : nullptr;
    // No XImage has taken over the pixels in this case, so they are freed here.
    if (!image) {
        std::free(data);
        vorn_warning("Failed creating window!!!\n");
        return false;
    }
    image_ = image;

    XMapWindow(d, window_);
    // Wait until the window can be drawn on, then take what else is pending.
    XEvent e;
    // Relies on StructureNotifyMask having been selected above; without it MapNotify would not
    // arrive and the loop would not end. Key presses and exposures stay queued for poll_event.
    do XWindowEvent(d, window_, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    XSync(d, False);
    return true;
}

// With shifts 16, 8 and 0, the bytes 255, 128 and 0 give 0xff8000.
uint32_t windowDriver::pixel_of(const float* rgb) const {
    uint32_t p = 0;
    for (int m = 0; m < 3; ++m) p |= static_cast<uint32_t>(lookupByte(lut_, lut_scale_, rgb[m])) << shift_[m];
    return p;
}

// Source and target coordinates are the same because window and picture have the same size. The
// flush sends the request now; otherwise it could sit in Xlib's buffer until a later call.
void windowDriver::put(int x, int y, int w, int h) {
    if (!display_ || !window_ || !image_) return;
    XPutImage(dpy(display_), window_, static_cast<GC>(gc_), img(image_), x, y, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFlush(dpy(display_));
}

// Draws into the off-screen picture first and then copies just the changed rectangle; the picture
// is kept so that poll_event can repaint an uncovered window.
void windowDriver::output_block(const vornImage_block* block) {
    if (!image_ || !block) return;
    const int x0 = std::max(0, block->x), y0 = std::max(0, block->y);
    const int x1 = std::min(width_, block->x + block->width),
              y1 = std::min(height_, block->y + block->height);
    if (x0 >= x1 || y0 >= y1) return;
    XImage* image = img(image_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float* p = block->pixels() +
                             (static_cast<size_t>(y - block->y) * block->width + (x - block->x)) * stride_;
            XPutPixel(image, x, y, pixel_of(p));
        }
    put(x0, y0, x1 - x0, y1 - y0);
}

void windowDriver::output_constant_block(const vornImage_constant_block* block) {
    if (!image_ || !block || !block->value) return;
    // The rectangle's corners as 16-bit values, as the drawing calls take them.
    const int bx = static_cast<int16_t>(block->x), by = static_cast<int16_t>(block->y);
    const int ex = static_cast<int16_t>(block->x + block->width),
              ey = static_cast<int16_t>(block->y + block->height);
    const int x0 = std::max(0, bx), y0 = std::max(0, by), x1 = std::min(width_, ex),
              y1 = std::min(height_, ey);
    if (x0 >= x1 || y0 >= y1) return;
    // One value covers the whole block, so the table lookup is done once and not per pixel.
    const uint32_t colour = pixel_of(block->value);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) XPutPixel(img(image_), x, y, colour);
    put(x0, y0, x1 - x0, y1 - y0);
}

// Returns true only for a request to stop. An ordinary key fills the event but returns false, so
// the caller has to look at the event's code too. It also ends the call at once, leaving further
// events queued so that the next key does not overwrite this one.
bool windowDriver::poll_event(vornOutput_event* event) {
    if (!display_ || !window_) return false;
    Display* d = dpy(display_);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case ClientMessage:
                if (static_cast<unsigned long>(e.xclient.data.l[0]) == delete_atom_) {
                    if (event) event->code = VORN_OUTPUT_EVENT_STOP;
                    return true;
                }
                break;
            case KeyPress: {
                char text[8] = {};
                KeySym sym = 0;
                // Keys that yield no character, such as Shift or the arrows, are passed over and
                // the queue is read on.
                if (XLookupString(&e.xkey, text, sizeof text, &sym, nullptr) < 1) break;
                const int key = static_cast<unsigned char>(text[0]);
                if (event) {
                    event->key = key;
                    event->code = VORN_OUTPUT_EVENT_KEY;
                }
                // 27 is Escape. The key stays in the event, but its code changes from key to stop.
                if (key == 27 || key == 'q') {
                    if (event) event->code = VORN_OUTPUT_EVENT_STOP;
                    return true;
                }
                return false;
            }
            case Expose:
                // The server announces uncovered areas as a series whose count falls to 0;
                // repainting everything once at the last one covers them all.
                if (e.xexpose.count == 0) put(0, 0, width_, height_);
                break;
            default:
                break;
        }
    }
    return false;
}

// Releases the picture and the GC but leaves the window and the connection. Clearing both pointers
// lets init, exit and the destructor each call it in turn, and makes later blocks return early. It
// has to run while the display is open, as XFreeGC needs it.
void windowDriver::close_window() {
    if (image_) {
        XDestroyImage(img(image_));  // frees the pixel memory too
        image_ = nullptr;
    }
    if (gc_ && display_) XFreeGC(dpy(display_), static_cast<GC>(gc_));
    gc_ = nullptr;
}

// The window stays as an icon until the destructor or the next init removes it; with the picture
// gone, put no longer repaints it.
void windowDriver::exit(vornScene*) {
    close_window();
    if (display_ && window_) {
        XIconifyWindow(dpy(display_), window_, DefaultScreen(dpy(display_)));
        XFlush(dpy(display_));
    }
}

}  // namespace vorn::out
