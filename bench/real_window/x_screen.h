#pragma once
// What the user sees of a program on an X server, as the server tells it: a
// private Xvfb started for the run, and a connection to it that hears of
// every top-level window made (SubstructureNotify on the root), follows
// each with a damage object (XDamage, every rectangle drawn, as the server
// reports it) and sends input as a user would (XTest: the pointer moved, a
// button pressed and let go, keys typed). Each damage is stamped with the
// wall time (steady clock) at which it was read, by a loop that waits on
// the connection's socket and reads at once. Include it after every other
// header: the X headers' macros (None, Bool, Status) spoil the ones after them.
#include "bench/spawn.h"

#include <QImage>
#include <QString>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mer::bench::x {

using Clock = std::chrono::steady_clock;

// An Xvfb of the run's own on `display` (":70"), listening on its local
// socket only; stopped with the run.
class Xvfb {
public:
    bool start(const std::string& display, const std::string& errorFile) {
        const std::string n = display.substr(1);
        // A lock left by a server that has ended is Xvfb's to clear; one whose
        // server runs is another's display.
        if (const pid_t holder = lockHolder("/tmp/.X" + n + "-lock"); holder > 0 && (kill(holder, 0) == 0 || errno == EPERM)) {
            std::fprintf(stderr, "display %s is in use: name another with MER_XBENCH_DISPLAY\n", display.c_str());
            return false;
        }
        const std::string exe = "/usr/bin/Xvfb";
        server_ = Spawned::start(exe, {display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"}, environmentWith({}), errorFile);
        if (!server_) return false;
        for (int i = 0; i < 200 && server_->running(); ++i) {
            // Ours once its lock names it and it takes a connection (a socket
            // left by an ended server may still be there before).
            if (lockHolder("/tmp/.X" + n + "-lock") == server_->pid())
                if (Display* d = XOpenDisplay(display.c_str())) {
                    XCloseDisplay(d);
                    return true;
                }
            usleep(25000);
        }
        return false;
    }

private:
    // The process id written in an X server's lock file, 0 when none.
    static pid_t lockHolder(const std::string& file) {
        std::FILE* f = std::fopen(file.c_str(), "r");
        if (!f) return 0;
        long pid = 0;
        if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
        std::fclose(f);
        return pid_t(pid);
    }
    std::unique_ptr<Spawned> server_;
};

struct Damage {
    Clock::time_point at;
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class Screen {
public:
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() {
        if (dpy_) XCloseDisplay(dpy_);
    }

    // Connects to `display`; null (with a line on stderr) when the server
    // lacks an extension this needs.
    static std::unique_ptr<Screen> open(const std::string& display) {
        Display* dpy = XOpenDisplay(display.c_str());
        if (!dpy) return nullptr;
        auto s = std::unique_ptr<Screen>(new Screen(dpy));
        int error = 0, major = 0, minor = 0, opcode = 0;
        if (!XDamageQueryExtension(dpy, &s->damageEvent_, &error) || !XTestQueryExtension(dpy, &error, &error, &major, &minor) ||
            !XQueryExtension(dpy, "XFIXES", &opcode, &error, &error)) {
            std::fprintf(stderr, "the X server on %s lacks DAMAGE, XTEST or XFIXES\n", display.c_str());
            return nullptr;
        }
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window gone before it was followed
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
        XSync(dpy, False);
        return s;
    }

    // Told of each damage as it is read.
    std::function<void(const Damage&)> onDamage;

    // Reads what the server and `also` (a program, whose standard output is
    // read; null for none) have for us until `until`; `line` gets each line
    // the program wrote.
    void pump(Clock::time_point until, Spawned* also, const std::function<void(const std::string&)>& line) {
        for (;;) {
            drain();
            if (also)
                for (const std::string& l : also->lines()) line(l);
            const auto now = Clock::now();
            if (now >= until) return;
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {also ? also->output() : -1, POLLIN, 0}};
            const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            poll(fds, also && also->output() >= 0 ? 2 : 1, std::max(1, ms));
        }
    }

    // The largest mapped window made since `forget()` (the program's main
    // window), 0 when none yet.
    Window mainWindow() const {
        Window best = 0;
        long bestArea = 0;
        for (const Followed& f : followed_)
            if (f.mapped && long(f.width) * f.height > bestArea) best = f.window, bestArea = long(f.width) * f.height;
        return best;
    }
    // Forgets the windows followed so far (their program has ended).
    void forget() { followed_.clear(); }

    // The size of `window`.
    bool size(Window window, int& width, int& height) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (!XGetGeometry(dpy_, window, &root, &x, &y, &w, &h, &border, &depth)) return false;
        width = int(w), height = int(h);
        return true;
    }
    // Saves what `window` shows as a PNG picture.
    void save(Window window, const std::string& file) {
        int w = 0, h = 0;
        if (!window || !size(window, w, h)) return;
        XImage* image = XGetImage(dpy_, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) return;
        QImage out(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.setPixel(x, y, uint(XGetPixel(image, x, y)));
        XDestroyImage(image);
        out.save(QString::fromStdString(file));
    }

    // The point (x, y) of `window` on the root window.
    bool toRoot(Window window, int x, int y, int& rootX, int& rootY) {
        Window child = 0;
        return XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), x, y, &rootX, &rootY, &child);
    }

    // Gives `window` the keyboard, as a window manager does for the window
    // the user goes to (the bench's server runs none).
    void focus(Window window) {
        if (!window) return;
        XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
        XFlush(dpy_);
    }

    void movePointer(int rootX, int rootY) {
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rootX, rootY, CurrentTime);
        XFlush(dpy_);
    }
    // A press and release of the left button where the pointer is; the
    // time at which the server was sent the press.
    Clock::time_point click() {
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        const auto at = Clock::now();
        XFlush(dpy_);
        return at;
    }
    // The keys that type `text` (Latin-1 letters, digits and the usual
    // signs), each pressed and let go, with Shift where the keyboard needs
    // it; the time at which the first was sent.
    Clock::time_point type(const std::string& text) {
        Clock::time_point first{};
        for (const char c : text) {
            const std::string name = c == '@' ? "at" : c == '.' ? "period" : c == '-' ? "minus" : c == '_' ? "underscore" : c == ' ' ? "space" : std::string(1, c);
            const auto at = key(XStringToKeysym(name.c_str()));
            if (first == Clock::time_point{}) first = at;
        }
        return first;
    }
    // One key (a keysym: XK_Return, XK_BackSpace) pressed and let go.
    Clock::time_point key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy_, sym);
        if (code == 0) return Clock::now();
        const bool shift = XkbKeycodeToKeysym(dpy_, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy_, code, 0, 1) == sym;
        const KeyCode shiftCode = XKeysymToKeycode(dpy_, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(dpy_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(dpy_, shiftCode, False, CurrentTime);
        const auto at = Clock::now();
        XFlush(dpy_);
        return at;
    }

private:
    explicit Screen(Display* dpy) : dpy_(dpy) {}

    struct Followed {
        Window window = 0;
        bool mapped = false;
        int width = 0, height = 0;
    };
    Followed* find(Window w) {
        for (Followed& f : followed_)
            if (f.window == w) return &f;
        return nullptr;
    }

    // Handles every event the connection holds, stamping damage as read.
    void drain() {
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            const auto at = Clock::now();
            if (e.type == damageEvent_ + XDamageNotify) {
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                if (onDamage) onDamage({at, d.drawable, d.area.x, d.area.y, d.area.width, d.area.height});
            } else if (e.type == CreateNotify) {
                // Followed from its making: whatever it draws once shown is reported.
                XDamageCreate(dpy_, e.xcreatewindow.window, XDamageReportRawRectangles);
                followed_.push_back({e.xcreatewindow.window, false, e.xcreatewindow.width, e.xcreatewindow.height});
            } else if (e.type == MapNotify) {
                if (Followed* f = find(e.xmap.window)) f->mapped = true;
            } else if (e.type == UnmapNotify) {
                if (Followed* f = find(e.xunmap.window)) f->mapped = false;
            } else if (e.type == ConfigureNotify) {
                if (Followed* f = find(e.xconfigure.window)) f->width = e.xconfigure.width, f->height = e.xconfigure.height;
            } else if (e.type == DestroyNotify) {
                std::erase_if(followed_, [&](const Followed& f) { return f.window == e.xdestroywindow.window; });
            }
        }
    }

    Display* dpy_;
    int damageEvent_ = 0;
    std::vector<Followed> followed_;
};

}  // namespace mer::bench::x
