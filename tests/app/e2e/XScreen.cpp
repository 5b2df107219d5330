/*
 * Watches and drives an X display from outside the program under test, over one Xlib connection
 * that the object opens when made and closes when destroyed. Looking for a window rests on a walk
 * of the whole window tree from the root, done afresh at each call, so nothing about the windows
 * is kept between calls. Keys and clicks are sent as XTEST events, and true from those methods
 * means that the events were sent, not that a program acted on them. With no display the methods
 * return empty or false results, so a test calls Open first.
 */
#include "tests/app/e2e/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

#include <cstdlib>

struct XScreen::Connection {
    Display* display = nullptr;

    // Goes through the tree depth first, a window before its children, and skips windows without a
    // title. When windows is given, both lists grow together, so titles[i] is the title of
    // windows[i]; the callers that act on a window rely on this.
    void Collect(Window window, std::vector<std::string>& titles, std::vector<Window>* windows = nullptr) const
    {
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so 1024 reads up to 4096 bytes of title. The text
        // is built from count, which is in bytes for this 8-bit type.
        if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            titles.emplace_back(reinterpret_cast<const char*>(data), count);
            if (windows)
                windows->push_back(window);
            XFree(data);
        } else if (char* plain = nullptr; XFetchName(display, window, &plain) && plain) {
            // A window without the desktop's name, as a message box may be.
            titles.emplace_back(plain);
            if (windows)
                windows->push_back(window);
            XFree(plain);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
            for (unsigned int i = 0; i < childCount; ++i)
                Collect(children[i], titles, windows);
            // Xlib allocates the child list at each level, and it may be null for a window without
            // children.
            if (children)
                XFree(children);
        }
    }
};

int XScreen::Picture::CountNear(uint32_t rgb, int tolerance) const
{
    // Channels are compared one by one as signed numbers, and the limit itself still counts. With
    // rgb 0x28A05A and tolerance 2, a red of 0x2A (42 against 40) is near and 0x2B (43) is not.
    const auto near = [&](uint32_t pixel) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance)
                return false;
        }
        return true;
    };
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += near(At(x, y)) ? 1 : 0;
    return n;
}

// A null name makes Xlib take the display from DISPLAY. A failure leaves a null pointer, which
// Open reports.
XScreen::XScreen() : m_connection(std::make_unique<Connection>()) { m_connection->display = XOpenDisplay(nullptr); }

// Defined here because the unique_ptr can delete Connection only where that type is complete.
XScreen::~XScreen()
{
    if (m_connection->display)
        XCloseDisplay(m_connection->display);
}

bool XScreen::Open() const { return m_connection->display != nullptr; }

std::vector<std::string> XScreen::Titles()
{
    std::vector<std::string> titles;
    if (m_connection->display)
        m_connection->Collect(DefaultRootWindow(m_connection->display), titles);
    return titles;
}

XScreen::Picture XScreen::Capture()
{
    Picture picture;
    Display* display = m_connection->display;
    if (!display)
        return picture;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // XGetPixel hides the image's row padding and byte order. The mask keeps the low 24 bits,
    // dropping whatever a 32-bit pixel carries above the colour.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

bool XScreen::WaitForTitle(const std::string& title, std::chrono::milliseconds timeout)
{
    // Each round sleeps before it looks, so a zero timeout returns false without a look, and 20 s
    // allows at most about 200 looks. The whole title must match, not a part of it.
    for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const std::string& found : Titles())
            if (found == title)
                return true;
    }
    return false;
}

bool XScreen::PressAltEnter()
{
    Display* display = m_connection->display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    // XTEST takes keycodes, which depend on the keyboard mapping, so they are looked up from the
    // key symbols.
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, alt, True, 0);
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
    XTestFakeKeyEvent(display, alt, False, 0);
    // Xlib buffers requests; without the flush the keys could stay unsent while the caller sleeps
    // and waits for their effect.
    XFlush(display);
    return true;
}

bool XScreen::PressReturnIn(const std::string& title)
{
    Display* display = m_connection->display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    std::vector<std::string> titles;
    std::vector<Window> windows;
    m_connection->Collect(DefaultRootWindow(display), titles, &windows);
    for (size_t i = 0; i < titles.size(); ++i) {
        if (titles[i] != title)
            continue;
        // The server handles one connection's requests in order, so the focus has moved before the
        // keys arrive. If the window then goes away, the focus reverts to the pointer root.
        XSetInputFocus(display, windows[i], RevertToPointerRoot, CurrentTime);
        const KeyCode enter = XKeysymToKeycode(display, XK_Return);
        XTestFakeKeyEvent(display, enter, True, 0);
        XTestFakeKeyEvent(display, enter, False, 0);
        XFlush(display);
        return true;
    }
    return false;
}

bool XScreen::ClickAt(int x, int y)
{
    Display* display = m_connection->display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    // Apart, so that the program sees the move, the press and the release on frames of their own.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    // Each step is flushed before its pause; otherwise the buffered events could go out together
    // after the sleeps.
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    return true;
}

bool XScreen::HasProperty(const std::string& title, const std::string& property)
{
    Display* display = m_connection->display;
    if (!display)
        return false;
    std::vector<std::string> titles;
    std::vector<Window> windows;
    m_connection->Collect(DefaultRootWindow(display), titles, &windows);
    // True asks for an existing atom only. None means that no client has ever named this property,
    // so no window can carry it and the loop is skipped.
    const Atom atom = XInternAtom(display, property.c_str(), True);
    for (size_t i = 0; atom != None && i < titles.size(); ++i) {
        if (titles[i] != title)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A length of 0 fetches no contents, only the type, which stays None when the window lacks
        // the property. Xlib may still allocate data for an empty read, hence the XFree. A window
        // without it does not end the search, since another may share the title.
        const bool read = XGetWindowProperty(display, windows[i], atom, 0, 0, False, AnyPropertyType, &type, &format,
                                             &count, &after, &data) == Success;
        if (data)
            XFree(data);
        if (read && type != None)
            return true;
    }
    return false;
}
