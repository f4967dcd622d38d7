// What the user sees, measured in the real program on a real X server: the
// program (build/macos/Runner/mervane) started on a private Xvfb with a home
// folder of its own (seeded as the scenario needs) and MERVANE_SERVER_URL on
// loopback (the sample service of tests/support, run in this process on its
// own thread, with a heavy user's answers where the scenario needs them,
// bench/heavy_data.h), walked to the scenario's page by clicks and keys sent
// through XTest at the places the program reports for its controls
// (MERVANE_KEY_REPORT), then one input timed: from the moment it is sent to
// the server, every damage the server reports on the program's windows
// (XDamage), in wall time, until the scenario's page has shown what it was
// waiting for and the windows have been quiet for the settle time.
//
// The numbers of a change (all in milliseconds after the input):
//   first     the first paint after the input;
//   worst gap the longest time the window showed nothing new while the
//             change was still coming: the largest of the input to the first
//             paint and of each paint to the next, up to the last;
//   shown     the paint that showed what the step waits for (the key its
//             page reports once that is on screen: the guest home's first
//             control, the year's figures, the filled home tab's last tile,
//             the stock list's rows), within a millisecond or so;
//   last      the last paint of the change (the page done, with whatever
//             it goes on filling in or animating after it is shown);
//   frames    each of those intervals (a paint is the damage the server
//             reports within 3 ms of each other: the rectangles of one
//             frame);
//   busy      the processor time of the program's window thread from the
//             input to the last paint (the kernel's figure for that thread,
//             read as each damage is): the program's own work, without the
//             X server's part of a change and the time it waited for a core;
//   busiest   the most of it between two paints: the work of one frame (as
//             near as the damage reports tell the frames apart).
// Start-up is timed from posix_spawn of the process to the server's first
// paint of its window, against the bare window (bench_bare_window) started
// the same way, in turn.
//
// Every scenario runs each side (the program and its baseline) MER_XBENCH_RUNS
// times (11), in turn, which of the two goes first
// alternating, so a change of the machine's load meets both; the summary at
// the end gives each figure's median with its spread (min–max and the
// quartiles) and the ratio of the medians to the baseline's. The baseline is
// bench_plain_window (bench/plain_window/main.cpp), a plain Qt window that
// does the same work on a click: a new page of plain texts; its texts turned
// to Arabic and right to left, then the page behind them shown; the same answer
// fetched from the same service, decoded on a worker and shown as a list; the
// same stored value read and shown; the same names filtered as typed.
//
// Scenarios (--benchmark_filter picks them):
//   BM_StartUp            start-up to the first paint, against the bare window
//   BM_GuestHome          the click on "browse as a guest" (a fresh program):
//                         the guest home opens
//   BM_FirstSignIn        the click on "sign in" (the sample owner, typed into
//                         the account page) to the owner's home shell
//   BM_YearReport/N       the tap on the year's span of the desk's reports,
//                         N kept repairs (10,000: a busy workshop's year; and
//                         10 times): every frame of the report
//   BM_HomeTabFilled/N    the owner's home tab for a car of N expenses (20,000:
//                         the heavy owner's forty years, with the rest of the
//                         log in proportion; and 10 times), opened by picking
//                         that car in the garage sheet: from the click to the
//                         last paint of the filled tab
//   BM_LanguageSwitch     Arabic chosen in the settings with the home tab
//                         made, then the home tab opened in it: every frame
//   BM_PickerFirstKey     the first key typed in the car-model picker's search
//                         with 20,000 models
//   BM_StockListOpen/N    the stock list opened from its tile (N items:
//                         200,000), to its rows shown
// The owner's scenarios (the home tab, the language) run signed in with the
// service out of reach (a loopback port nothing listens on): the log stays
// as seeded while they run.
//
// How to run (from the top of the clone, after a Release build):
//   MER_XBENCH_DISPLAY=:70 build/bench/bench_real_window [--benchmark_filter=...]
// The bench starts its own Xvfb on that display (:70 by default; it refuses
// a display in use) and stops it at the end, and listens on 127.0.0.1 at
// MER_XBENCH_PORT (47470; the next port, 47471, is left unanswered for the
// offline scenarios). Never point it at another engineer's display.
//   MER_XBENCH_RUNS=n     runs of each side (11; fewer than 9 only to try a
//                         scenario out: the summary says they are no figure)
//   MER_XBENCH_SETTLE=ms  quiet time that ends a change (500)
//   MER_XBENCH_BUSY=n     n busy loops on other cores while the scenarios
//                         run, started and stopped by the bench ("all": one
//                         per core but one): the loaded machine
//   MER_XBENCH_LOG=1      every run's paints and the program's lines on stderr,
//                         and what the window showed at the end of each timed
//                         step in /tmp/mer-xbench-<pid>-<n>.png
//   MER_XBENCH_PERF=dir   the program's profile over each timed step of its
//                         runs (perf record -p, with call stacks) in
//                         dir/<step>-<n>.data; perf slows what it watches, so
//                         a run profiled is no figure
// The offscreen benchmarks of the same steps (bench_guest_clicks,
// bench_heavy_screens, bench_stock_list, bench_startup) time frames in the
// harness and never show the X server a frame: where the two differ by more
// than 1.5 times, the figure to quote is this one.
#include "bench/heavy_data.h"
#include "lib/core/catalog/catalog_sync.h"
#include "tests/core/records/catalog_fixture.h"
#include "tests/support/sample_service.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QThread>
#include <QUrlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers' macros (None, Bool, Status) would spoil the headers after them.
#include "bench/real_window/x_screen.h"

namespace real_window_bench {

namespace x = mer::bench::x;
namespace heavy = mer::bench::heavy;
using x::Clock;
using mer::bench::Spawned;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

struct Settings {
    std::string display = envOr("MER_XBENCH_DISPLAY", ":70");
    int runs = std::max(1, std::atoi(envOr("MER_XBENCH_RUNS", "11").c_str()));
    int settleMs = std::max(100, std::atoi(envOr("MER_XBENCH_SETTLE", "500").c_str()));
    quint16 port = quint16(std::atoi(envOr("MER_XBENCH_PORT", "47470").c_str()));
    bool log = std::getenv("MER_XBENCH_LOG") != nullptr;
    std::string perfDir = envOr("MER_XBENCH_PERF", "");
};
const Settings& settings() {
    static const Settings s;
    return s;
}

x::Screen* theScreen = nullptr;
x::Screen& screen() { return *theScreen; }

// ---- the machine loaded

// MER_XBENCH_BUSY busy loops, for as long as it lives.
class Busy {
public:
    Busy() {
        const std::string n = envOr("MER_XBENCH_BUSY", "0");
        const int count = n == "all" ? int(std::thread::hardware_concurrency()) - 1 : std::atoi(n.c_str());
        for (int i = 0; i < count; ++i)
            loops_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~Busy() {
        stop_ = true;
        for (std::thread& t : loops_) t.join();
    }
    int count() const { return int(loops_.size()); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

// ---- the loopback service, on a thread of its own

class Service : public QThread {
public:
    using Setup = std::function<void(mtest::SampleService&)>;
    explicit Service(Setup setup) : setup_(std::move(setup)) {
        start();
        std::unique_lock<std::mutex> hold(mutex_);
        ready_.wait(hold, [&] { return done_; });
    }
    ~Service() override {
        quit();
        wait();
    }
    // http://127.0.0.1:<port>; empty when it could not start.
    const std::string& url() const { return url_; }

protected:
    void run() override {
        std::optional<mtest::SampleService> s;
        try {
            s.emplace(mtest::SampleOptions{.port = settings().port});
            if (setup_) setup_(*s);
            url_ = s->baseUrl().toStdString();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the sample service cannot start: %s\n", e.what());
        }
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        ready_.notify_all();
        if (s) exec();
    }

private:
    Setup setup_;
    std::string url_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_ = false;
};

// A loopback address nothing answers: the program is offline.
std::string unanswered() { return "http://127.0.0.1:" + std::to_string(settings().port + 1); }

// ---- a home folder

struct Home {
    Home() {
        char name[] = "/tmp/mer-xbench-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Home() {
        if (!path.empty()) QDir(QString::fromStdString(path)).removeRecursively();
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    std::string path;

    // Keeps `values` in the program's key-value store (its SQLite table).
    void store(const std::vector<std::pair<std::string, std::string>>& values) const {
        sqlite3* db = nullptr;
        if (sqlite3_open((path + "/preferences.sqlite").c_str(), &db) != SQLITE_OK) return;
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &put, nullptr);
        for (const auto& [k, v] : values) {
            sqlite3_bind_text(put, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(put, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The sign-in token and the device's secret, where the program keeps
    // them with no keychain.
    void secrets(const std::string& token, const std::string& device) const {
        const std::string file = path + "/secrets.json";
        std::ofstream(file) << rt::Json{{"auth.token", token}, {"device.secret", device}}.dump();
        chmod(file.c_str(), 0600);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// ---- one start of a program on the X server

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A step: the control keyed `click` clicked ("*": the window's middle; empty:
// no click), then `text` typed, or the key `key` pressed. A timed step ends
// once `done` (a key; empty: none) is reported and the windows are quiet.
struct Step {
    std::string label;
    std::string click;
    std::string text;
    KeySym key = 0;
    std::string done;
};

// What one timed input changed on screen (milliseconds after it), and the
// time the program's window thread was on a processor for it: `busy` from
// the input to the last paint, `busiest` the most of it between two paints
// (the work of the frame that the later paint showed).
struct Change {
    bool complete = false;
    double first = 0, worstGap = 0, shown = 0, last = 0;
    double busy = 0, busiest = 0;
    std::vector<double> frames;
};

// The processor time the program's window thread (its main thread) has had
// so far, ms, from the kernel's scheduler figures (in nanoseconds, so a
// frame's few milliseconds show): what the program itself spends, apart from
// the X server's and the machine's part of a change. 0 when unreadable.
double windowThreadBusy(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    f >> ns;
    return double(ns) / 1e6;
}

// The text cursor's blink: a sliver a few pixels wide (with its edges' blur
// up to a dozen), twice a second.
bool blink(const x::Damage& d) { return d.width <= 12 && d.height <= 48; }

class Run {
public:
    Run(const std::string& program, const std::vector<std::string>& env, const std::string& errorFile) {
        screen().forget();
        screen().onDamage = [this](const x::Damage& d) {
            if (blink(d)) return;
            damage_.push_back(d);
            busy_.push_back(proc_ ? windowThreadBusy(proc_->pid()) : 0);
            if (settings().log) std::fprintf(stderr, "  damage %+.1f ms %dx%d at %d,%d (window %lx)\n", ms(d.at - started_), d.width, d.height, d.x, d.y, d.window);
        };
        started_ = Clock::now();
        proc_ = Spawned::start(program, {}, env, errorFile);
    }
    ~Run() {
        screen().onDamage = nullptr;
        proc_.reset();
        // The windows' end is read before the next program starts.
        screen().pump(Clock::now() + std::chrono::milliseconds(50), nullptr, {});
        screen().forget();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool ok() const { return proc_ != nullptr; }
    pid_t pid() const { return proc_ ? proc_->pid() : -1; }
    Clock::time_point started() const { return started_; }
    const std::vector<x::Damage>& damage() const { return damage_; }

    // Reads the server and the program until `done` holds or `seconds` pass
    // (or the program ends); whether it held.
    bool waitFor(const std::function<bool()>& done, double seconds) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            if (Clock::now() > until || !proc_ || !proc_->running()) return done();
            screen().pump(std::min(until, Clock::now() + std::chrono::milliseconds(5)), proc_.get(), [this](const std::string& l) { line(l); });
        }
        return true;
    }
    bool waitKey(const std::string& key, double seconds = 60, bool tell = true) {
        const bool seen = waitFor([&] { return keys_.count(key) > 0; }, seconds);
        if (!seen && tell) failed("no " + key);
        return seen;
    }
    // Until nothing was drawn for `quietMs` (counted from now at the earliest).
    bool waitQuiet(int quietMs, double seconds = 30) {
        const auto from = Clock::now();
        const auto quiet = std::chrono::milliseconds(quietMs);
        return waitFor([&] { return Clock::now() - std::max(from, lastPaint()) >= quiet; }, seconds);
    }

    // The step's click and keys; the time its first input was sent (none
    // when its control never showed).
    std::optional<Clock::time_point> act(const Step& s, bool timed) {
        std::optional<Clock::time_point> at;
        if (!s.click.empty()) {
            int rx = 0, ry = 0;
            if (!pointAt(s.click, rx, ry)) return std::nullopt;
            screen().movePointer(rx, ry);
            screen().focus(screen().mainWindow());
            // A control lit up under the pointer is drawn before the click.
            waitQuiet(timed ? 300 : 150);
            at = screen().click();
            if (settings().log) std::fprintf(stderr, "  clicked %s %+.1f ms\n", s.click.c_str(), ms(*at - started_));
        }
        if (!s.text.empty()) {
            if (at) waitQuiet(150);
            const auto typed = screen().type(s.text);
            if (!at) at = typed;
        }
        if (s.key) {
            const auto pressed = screen().key(s.key);
            if (!at) at = pressed;
        }
        if (!at) at = Clock::now();
        busyAtInput_ = windowThreadBusy(pid());
        return at;
    }

    // The change that follows `from`: ended once `done` was reported after it
    // (came on screen, came back or moved) and the windows were quiet for the
    // settle time, at most two minutes.
    Change changeAfter(Clock::time_point from, const std::string& done) {
        const auto settle = std::chrono::milliseconds(settings().settleMs);
        // When `done` was first reported after `from` (a control that then
        // slides into place is reported again as it moves); `from` itself
        // when none is waited for.
        const auto shownAt = [&]() -> std::optional<Clock::time_point> {
            if (done.empty()) return from;
            for (const auto& [key, at] : reports_)
                if (key == done && at >= from) return at;
            return std::nullopt;
        };
        Change c;
        c.complete = waitFor(
            [&] {
                const auto at = shownAt();
                return at && Clock::now() - std::max(*at, lastPaint()) >= settle;
            },
            120);
        if (!c.complete) failed("the change never ended" + (done.empty() ? std::string() : " (no " + done + ")"));
        Clock::time_point last = from, previous{};
        double busyBefore = busyAtInput_, busyLast = busyAtInput_;
        for (std::size_t i = 0; i < damage_.size(); ++i) {
            const x::Damage& d = damage_[i];
            if (d.at < from) continue;
            if (c.frames.empty() || d.at - previous > std::chrono::milliseconds(3)) {
                c.frames.push_back(ms(d.at - last));
                last = d.at;
                c.busiest = std::max(c.busiest, busy_[i] - busyBefore);
                busyBefore = busy_[i];
            }
            previous = d.at;
            busyLast = busy_[i];
        }
        if (c.frames.empty()) return c;
        c.busy = busyLast - busyAtInput_;
        c.first = c.frames.front();
        c.worstGap = *std::max_element(c.frames.begin(), c.frames.end());
        c.last = ms(previous - from);
        // The paint that showed `done`: the last one read by the time its
        // report was (the report is made right after that paint, and the two
        // come apart by a millisecond or so).
        c.shown = c.last;
        if (const auto at = shownAt(); at && !done.empty())
            for (const x::Damage& d : damage_)
                if (d.at >= from && d.at <= *at + std::chrono::milliseconds(3)) c.shown = ms(d.at - from);
        return c;
    }

    // Saves the program's window as a picture (a run that went wrong).
    void failed(const std::string& why) {
        static int failures = 0;
        const std::string file = "/tmp/mer-xbench-failed-" + std::to_string(getpid()) + "-" + std::to_string(++failures) + ".png";
        std::fprintf(stderr, "real window: %s; the window is saved in %s\n", why.c_str(), file.c_str());
        screen().save(screen().mainWindow(), file);
    }

private:
    Clock::time_point lastPaint() const { return damage_.empty() ? started_ : damage_.back().at; }

    void line(const std::string& l) {
        if (settings().log) std::fprintf(stderr, "  program: %s\n", l.c_str());
        char name[256];
        Rect r;
        if (std::sscanf(l.c_str(), "key %255s %d %d %d %d", name, &r.x, &r.y, &r.width, &r.height) == 5) {
            keys_[name] = {r, Clock::now()};
            reports_.emplace_back(name, Clock::now());
        }
    }

    // The middle of the control keyed `key` (once reported) on the root window.
    bool pointAt(const std::string& key, int& rx, int& ry) {
        Rect r;
        if (key != "*") {
            if (!waitKey(key)) return false;
            r = keys_[key].place;
        } else if (!waitFor([] { return screen().mainWindow() != 0; }, 60)) {
            return false;
        }
        const Window w = screen().mainWindow();
        if (key == "*") {
            int x = 0, y = 0;
            screen().size(w, x, y);
            r = {0, 0, x, y};
        }
        const bool ok = w && screen().toRoot(w, r.x + r.width / 2, r.y + r.height / 2, rx, ry);
        if (settings().log)
            std::fprintf(stderr, "  click %s at %d,%d of window %lx (%d,%d on the screen) %+.1f ms\n", key.c_str(), r.x + r.width / 2,
                         r.y + r.height / 2, w, rx, ry, ms(Clock::now() - started_));
        return ok;
    }

    std::unique_ptr<Spawned> proc_;
    Clock::time_point started_;
    std::vector<x::Damage> damage_;
    std::vector<double> busy_;  // the window thread's time when each damage was read
    double busyAtInput_ = 0;
    // Where each key was last reported, and when.
    struct Seen {
        Rect place;
        Clock::time_point at;
    };
    std::map<std::string, Seen> keys_;
    std::vector<std::pair<std::string, Clock::time_point>> reports_;  // every report, in its order
};

// ---- the sides of a scenario, and its figures

// A program and what it is given: the home folder is seeded by `seed`,
// which answers the environment the program needs beyond the common one.
struct Side {
    std::string program;
    std::function<std::vector<std::string>(const Home&)> seed;
    std::vector<Step> setup;
    std::vector<Step> timed;
};

// What every program is started with, over this process's environment: the
// run's display and home folder, no session bus (so no keychain: the token
// is kept in the home folder), no report of ours but the keys', and the
// service out of reach unless the side names it.
std::vector<std::string> commonChanges(const Home& home) {
    return {"DISPLAY=" + settings().display, "QT_QPA_PLATFORM=xcb", "MERVANE_HOME=" + home.path, "XDG_RUNTIME_DIR=" + home.path,
            "DBUS_SESSION_BUS_ADDRESS", "MERVANE_FIRST_FRAME_REPORT", "MERVANE_QUIT_AFTER_MS", "MERVANE_KEY_REPORT",
            "MERVANE_SERVER_URL=" + unanswered()};
}

// The keys a side waits for, for the program's report.
std::string keysOf(const Side& side) {
    std::string out;
    for (const auto* steps : {&side.setup, &side.timed})
        for (const Step& s : *steps)
            for (const std::string& k : {s.click, s.done})
                if (!k.empty() && k != "*") out += (out.empty() ? "" : ",") + k;
    return out;
}

// One run of a side: each timed step's change, empty when a step failed.
// With MER_XBENCH_LOG, what the window shows at the end of each is saved.
std::vector<Change> runSide(const Side& side) {
    static int shots = 0;
    Home home;
    std::vector<std::string> changes = commonChanges(home);
    if (side.seed)
        for (std::string& e : side.seed(home)) changes.push_back(std::move(e));
    changes.push_back("MERVANE_KEY_REPORT=" + keysOf(side));
    Run run(side.program, mer::bench::environmentWith(changes), home.file("stderr.log"));
    if (!run.ok()) return {};
    // A click while the page still fills in can meet a control being made
    // again and go unheard: a step whose next control does not come is
    // clicked again, up to three times.
    for (std::size_t i = 0; i < side.setup.size(); ++i) {
        const Step& s = side.setup[i];
        const std::string next = i + 1 < side.setup.size() ? side.setup[i + 1].click : side.timed.front().click;
        for (int tries = 0;; ++tries) {
            run.waitQuiet(300, 10);
            if (!run.act(s, false)) return {};
            if (s.click.empty() || next.empty() || next == "*" || tries == 2 || run.waitKey(next, 5, false)) break;
        }
        if (!s.done.empty() && !run.waitKey(s.done)) return {};
    }
    std::vector<Change> out;
    for (const Step& s : side.timed) {
        if (!s.click.empty() && s.click != "*" && !run.waitKey(s.click)) return {};
        // The page before the input done drawing (and what it loads in).
        run.waitQuiet(700, 60);
        std::unique_ptr<Spawned> perf;
        if (!settings().perfDir.empty() && side.program == MER_MERVANE_EXE) {
            static int profiles = 0;
            std::string name = s.label;
            std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '-');
            const std::string file = settings().perfDir + "/" + name + "-" + std::to_string(++profiles) + ".data";
            perf = Spawned::start("/usr/bin/perf", {"record", "-q", "-F", "2999", "--call-graph", "dwarf,32768", "-p", std::to_string(run.pid()), "-o", file},
                                  mer::bench::environmentWith({}));
            // perf has attached once it has written its file's head.
            for (int i = 0; i < 200 && (!perf || std::ifstream(file).peek() == std::ifstream::traits_type::eof()); ++i) usleep(10000);
            run.waitQuiet(300, 10);
        }
        const auto at = run.act(s, true);
        if (!at) return {};
        Change c = run.changeAfter(*at, s.done);
        if (perf) {
            kill(perf->pid(), SIGINT);
            for (int i = 0; i < 1000 && perf->running(); ++i) usleep(10000);
        }
        if (!c.complete) return {};
        if (settings().log) {
            std::fprintf(stderr, "%s: first %.1f, worst gap %.1f, last %.1f ms; frames", s.label.c_str(), c.first, c.worstGap, c.last);
            for (double f : c.frames) std::fprintf(stderr, " %.1f", f);
            const std::string picture = "/tmp/mer-xbench-" + std::to_string(getpid()) + "-" + std::to_string(++shots) + ".png";
            screen().save(screen().mainWindow(), picture);
            std::fprintf(stderr, "\n  (what it showed then: %s)\n", picture.c_str());
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The figures of every run, per scenario, side and timed step.
struct Figures {
    std::map<std::string, std::vector<Change>> steps;  // "<side>: <step>" -> the runs
};
std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> r;
    return r;
}

struct Spread {
    double median = 0, min = 0, max = 0, q1 = 0, q3 = 0;
};
Spread spreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        const double i = q * double(v.size() - 1);
        const std::size_t lo = std::size_t(i);
        const double f = i - double(lo);
        return lo + 1 < v.size() ? v[lo] * (1 - f) + v[lo + 1] * f : v[lo];
    };
    return {at(0.5), v.front(), v.back(), at(0.25), at(0.75)};
}

// Runs the program's side and the baseline's in turn, `runs` times each.
void runScenario(benchmark::State& state, const std::string& name, const Side& program, const Side& baseline) {
    Busy busy;
    Figures& f = results()[name + (busy.count() ? " (loaded: " + std::to_string(busy.count()) + " busy loops)" : "")];
    bool programFirst = true;
    for (auto _ : state) {
        std::vector<Change> mine, base;
        if (programFirst) mine = runSide(program);
        base = runSide(baseline);
        if (!programFirst) mine = runSide(program);
        programFirst = !programFirst;
        if (mine.size() != program.timed.size() || base.size() != baseline.timed.size()) {
            state.SkipWithError("a run did not reach its end (see the picture named above)");
            return;
        }
        for (std::size_t i = 0; i < mine.size(); ++i) f.steps["Mervane: " + program.timed[i].label].push_back(mine[i]);
        for (std::size_t i = 0; i < base.size(); ++i) f.steps["baseline: " + baseline.timed[i].label].push_back(base[i]);
        state.SetIterationTime(mine.front().last / 1000);
    }
    std::vector<double> last;
    for (const Change& c : f.steps["Mervane: " + program.timed.front().label]) last.push_back(c.last);
    state.counters["last_ms_median"] = spreadOf(last).median;
}

// ---- start-up

// Starts `program` and waits for the server's first paint of its windows:
// the time from posix_spawn to it, ms; none when it never painted.
std::optional<double> firstPaint(const std::string& program) {
    Home home;
    Run run(program, mer::bench::environmentWith(commonChanges(home)), home.file("stderr.log"));
    if (!run.ok() || !run.waitFor([&] { return !run.damage().empty(); }, 60)) return std::nullopt;
    return ms(run.damage().front().at - run.started());
}

std::map<std::string, std::vector<double>>& startUps() {
    static std::map<std::string, std::vector<double>> s;
    return s;
}

void BM_StartUp(benchmark::State& state) {
    Busy busy;
    // One untimed start of each: the first after a build reads the program
    // and its libraries from the disk, which the later ones find in memory.
    firstPaint(MER_BARE_WINDOW_EXE);
    firstPaint(MER_MERVANE_EXE);
    bool bareFirst = true;
    for (auto _ : state) {
        std::optional<double> bare, mine;
        if (bareFirst) bare = firstPaint(MER_BARE_WINDOW_EXE);
        mine = firstPaint(MER_MERVANE_EXE);
        if (!bareFirst) bare = firstPaint(MER_BARE_WINDOW_EXE);
        bareFirst = !bareFirst;
        if (!bare || !mine) {
            state.SkipWithError("a program never painted");
            return;
        }
        startUps()["bare"].push_back(*bare);
        startUps()["Mervane"].push_back(*mine);
        startUps()["ratio"].push_back(*mine / *bare);
        state.SetIterationTime(*mine / 1000);
    }
}

// ---- the scenarios

Side plainTexts() { return {.program = MER_PLAIN_WINDOW_EXE, .timed = {{.label = "click", .click = "*", .done = "plain-ready"}}}; }

// The sample service's own user signs in through the account page.
std::vector<Step> signInSteps(const std::string& who) {
    std::vector<Step> steps{{.click = "start-continue"}};
    if (who == "workshop") {
        steps.push_back({.click = "desktop-signin"});
    } else {
        steps.push_back({.click = "desktop-owner"});
        steps.push_back({.click = "tour-skip"});
        steps.push_back({.click = "tour-login"});
    }
    for (const mtest::SampleSignIn& s : mtest::sampleSignIns())
        if (s.who.toStdString() == who) {
            steps.push_back({.click = "account-email", .text = s.email.toStdString()});
            steps.push_back({.click = "account-password", .text = s.password.toStdString()});
        }
    return steps;
}

// The one-time offers that slide in over a page some time after it opens (the
// tour's and the training films' offer, the notifications nudge) taken as
// answered: a step's change is its page's own.
void offersAnswered(const Home& home) { home.store({{"training.offered", "1"}, {"prefs.phoneReminders", "1"}}); }

std::function<std::vector<std::string>(const Home&)> online(const std::string& url) {
    return [url](const Home& home) {
        offersAnswered(home);
        return std::vector<std::string>{"MERVANE_SERVER_URL=" + url};
    };
}

void BM_GuestHome(benchmark::State& state) {
    Service service(nullptr);
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = online(service.url()),
                    .setup = {{.click = "start-continue"}, {.click = "desktop-owner"}, {.click = "tour-skip"}},
                    .timed = {{.label = "the guest home", .click = "tour-guest", .done = "guest-cta"}}};
    runScenario(state, "guest home: the click on \"browse as a guest\"", mine, plainTexts());
}

void BM_FirstSignIn(benchmark::State& state) {
    Service service(nullptr);
    std::vector<Step> setup = signInSteps("owner");
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = online(service.url()),
                    .setup = setup,
                    .timed = {{.label = "signed in", .click = "account-submit", .done = "home-shell"}}};
    std::string body;
    for (const mtest::SampleSignIn& s : mtest::sampleSignIns())
        if (s.who == u"owner") body = rt::Json{{"email", rt::fromQString(s.email)}, {"password", rt::fromQString(s.password)}}.dump();
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [url = service.url(), body](const Home&) {
                        return std::vector<std::string>{"MER_PLAIN_FETCH=" + url + "/api/v1/auth/login", "MER_PLAIN_BODY=" + body};
                    },
                    .timed = {{.label = "answered", .click = "*", .done = "plain-ready"}}};
    runScenario(state, "the first sign-in: the click on \"sign in\" to the owner's home shell", mine, base);
}

// The workshop signed in, at its "more" tab.
std::vector<Step> atTheDesk() {
    std::vector<Step> steps = signInSteps("workshop");
    steps.push_back({.click = "account-submit"});
    steps.push_back({.click = "nav-place-more"});
    return steps;
}

void BM_YearReport(benchmark::State& state) {
    const int kept = int(state.range(0));
    // Written once, as the service writes its answers in its own process.
    const mtest::FakeAnswer year = mtest::FakeAnswer::json(200, heavy::reportJson(kept, 365));
    // The month the page opens on is in dollars, so the dinars' heading
    // (rep-iqd-head) comes on screen with the year's answer and no sooner.
    rt::Json monthJson = heavy::reportJson(50, 28);
    monthJson["currencies"][0]["currency"] = "USD";
    const mtest::FakeAnswer month = mtest::FakeAnswer::json(200, monthJson);
    Service service([&](mtest::SampleService& s) {
        s.routes[QStringLiteral("GET /shop/reports")] = [year, month](const rt::HttpRequest& r) {
            return QUrlQuery(r.url).queryItemValue(QStringLiteral("span")) == u"year" ? year : month;
        };
    });
    std::vector<Step> setup = atTheDesk();
    setup.push_back({.click = "more-reports"});
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = online(service.url()),
                    .setup = setup,
                    .timed = {{.label = "the year's report", .click = "rep-span-year", .done = "rep-iqd-head"}}};
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [url = service.url()](const Home&) {
                        return std::vector<std::string>{"MER_PLAIN_FETCH=" + url + "/api/v1/shop/reports?span=year",
                                                        "MER_PLAIN_ROWS=/currencies/0/jobsList/data", "MER_PLAIN_FIELD=no"};
                    },
                    .timed = {{.label = "the year's rows", .click = "*", .done = "plain-ready"}}};
    runScenario(state, "a year's desk report at " + std::to_string(kept) + " kept repairs: the tap on the year", mine, base);
}

// The heavy owner signed in, its car "v1" keeping `expenses` expenses and the
// rest of the heavy owner's log in proportion, and a second car "v2" with
// nothing kept; `current` is the car the program opens on.
std::vector<std::string> seedOwner(const Home& home, int expenses, const std::string& current) {
    const auto share = [expenses](int heavyCount) { return int(qint64(heavyCount) * expenses / heavy::kExpenses); };
    const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}},
                                           {{"id", "v2"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Kia"}, {"modelText", "Rio"}}}}});
    home.secrets("tok-u", "b64d4712715d9d36c300dfcb74ff8e82");
    home.store({{"device.id", "795acd6e-6fbe-472f-bfcc-903d8599dee5"},
                {"prefs.onboarded", "1"},
                {"state.serverUrl", unanswered()},
                {"auth.user", rt::Json({{"id", "u1"}, {"isGuest", false}, {"email", "owner@example.com"}}).dump()},
                {"training.offered", "1"},
                {"prefs.phoneReminders", "1"},
                {"push.prompt.answered", "1"},
                {"garage.vehicles", cars.dump()},
                {"garage.current", current},
                {"expenses.v1", heavy::expensesKept(expenses).dump()},
                {"records.v1", heavy::recordsKept(share(heavy::kServiceRecords)).dump()},
                {"documents.v1", heavy::documentsKept(share(heavy::kDocuments)).dump()},
                {"log.v1", heavy::logKept(share(heavy::kLogEntries)).dump()}});
    return {};
}

void BM_HomeTabFilled(benchmark::State& state) {
    const int expenses = int(state.range(0));
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = [expenses](const Home& h) { return seedOwner(h, expenses, "v2"); },
                    .setup = {{.click = "vehicle-switcher"}},
                    .timed = {{.label = "the filled home tab", .click = "garage-car-v1", .done = "tile-last"}}};
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [expenses](const Home& h) {
                        seedOwner(h, expenses, "v2");
                        return std::vector<std::string>{"MER_PLAIN_STORE=" + h.file("preferences.sqlite"), "MER_PLAIN_KEY=expenses.v1",
                                                        "MER_PLAIN_ROWS=/entries", "MER_PLAIN_FIELD=spentOn"};
                    },
                    .timed = {{.label = "the stored rows", .click = "*", .done = "plain-ready"}}};
    runScenario(state, "the owner's home tab at " + std::to_string(expenses) + " expenses: the car picked to the filled tab", mine, base);
}

void BM_LanguageSwitch(benchmark::State& state) {
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = [](const Home& h) { return seedOwner(h, heavy::kExpenses, "v1"); },
                    .setup = {{.done = "tile-last"}, {.click = "nav-settings"}},
                    .timed = {{.label = "Arabic chosen", .click = "lang-ar"}, {.label = "the home tab in Arabic", .click = "nav-home"}}};
    // The same switch in a plain window: the settings' texts shown (51 in
    // the window's width) and the home tab's behind them (105), as many as
    // the program's tabs hold (counted in the widget tester), turned to
    // Arabic and right to left, then the page behind shown.
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [](const Home&) { return std::vector<std::string>{"MER_PLAIN_SWITCH=51,105"}; },
                    .timed = {{.label = "Arabic chosen", .click = "*", .done = "plain-ready"},
                              {.label = "the home tab in Arabic", .click = "*", .done = "plain-ready"}}};
    runScenario(state, "a language switch with the home tab made", mine, base);
}

// The car catalog with `models` models, as the program keeps it after a
// sync, and the manifest the service answers for it (the same: nothing to fetch).
struct Catalog {
    std::string text;
    rt::Json manifest;
};
const Catalog& catalogOf(int models) {
    static std::map<int, Catalog> made;
    Catalog& c = made[models];
    if (c.text.empty()) {
        c.text = records_fixture::makeCatalogText({.makes = std::max(20, models / 25), .models = models, .variants = models * 6, .definitions = 100});
        const QByteArray sha = QCryptographicHash::hash(QByteArray::fromStdString(c.text), QCryptographicHash::Sha256).toHex();
        c.manifest = {{"revision", 42},
                      {"schemaVersion", 1},
                      {"minClientContract", 1},
                      {"bundle", {{"url", "/files/catalog.json"}, {"sha256", sha.toStdString()}}},
                      {"assets", rt::Json::array()}};
    }
    return c;
}

void BM_PickerFirstKey(benchmark::State& state) {
    const int models = int(state.range(0));
    const Catalog& catalog = catalogOf(models);
    const std::string names = [&] {
        std::string out;
        for (const rt::Json& m : rt::parseJson(catalog.text)["models"]) out += m["names"]["en"].get<std::string>() + "\n";
        return out;
    }();
    // An owner signed in with no car yet: the program opens the picker on
    // its own (offline, over the catalog it keeps).
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed =
                        [&](const Home& h) {
                            const rt::Json active = {{"bundle", catalog.text}, {"manifest", catalog.manifest}, {"etag", "\"v42\""}};
                            h.secrets("tok-u", "b64d4712715d9d36c300dfcb74ff8e82");
                            offersAnswered(h);
                            h.store({{mer::CatalogSync::kActiveKey, active.dump()},
                                     {"device.id", "795acd6e-6fbe-472f-bfcc-903d8599dee5"},
                                     {"prefs.onboarded", "1"},
                                     {"state.serverUrl", unanswered()},
                                     {"auth.user", rt::Json({{"id", "u1"}, {"isGuest", false}, {"email", "owner@example.com"}}).dump()},
                                     {"push.prompt.answered", "1"}});
                            return std::vector<std::string>{};
                        },
                    // The makes shown: the kept catalog is read.
                    .setup = {{.done = "make-grid"}, {.click = "picker-search"}},
                    .timed = {{.label = "the first key", .text = "m"}}};
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [&](const Home& h) {
                        std::ofstream(h.file("names.txt")) << names;
                        return std::vector<std::string>{"MER_PLAIN_NAMES=" + h.file("names.txt")};
                    },
                    .setup = {{.click = "*"}},
                    .timed = {{.label = "the first key", .text = "m", .done = "plain-ready"}}};
    runScenario(state, "the car-model picker's first key at " + std::to_string(models) + " models", mine, base);
}

void BM_StockListOpen(benchmark::State& state) {
    const int items = int(state.range(0));
    const mtest::FakeAnswer all = mtest::FakeAnswer::json(200, heavy::stockJson(items, false));
    Service service([&](mtest::SampleService& s) {
        s.routes[QStringLiteral("GET /shop/items")] = [all](const rt::HttpRequest&) { return all; };
    });
    const Side mine{.program = MER_MERVANE_EXE,
                    .seed = online(service.url()),
                    .setup = atTheDesk(),
                    .timed = {{.label = "the rows shown", .click = "more-stock", .done = "ds-item-2"}}};
    const Side base{.program = MER_PLAIN_WINDOW_EXE,
                    .seed = [url = service.url()](const Home&) {
                        return std::vector<std::string>{"MER_PLAIN_FETCH=" + url + "/api/v1/shop/items", "MER_PLAIN_ROWS=/data", "MER_PLAIN_FIELD=name"};
                    },
                    .timed = {{.label = "the rows shown", .click = "*", .done = "plain-ready"}}};
    runScenario(state, "the stock list at " + std::to_string(items) + " items: opened from its tile", mine, base);
}

// ---- the summary

void printSpread(const char* what, const Spread& s, const Spread* base) {
    std::printf("    %-10s %8.1f ms  [%.1f–%.1f, quartiles %.1f–%.1f]", what, s.median, s.min, s.max, s.q1, s.q3);
    if (base && base->median > 0) std::printf("  baseline %.1f ms [%.1f–%.1f]  ratio %.2fx", base->median, base->min, base->max, s.median / base->median);
    std::printf("\n");
}

void summary() {
    std::printf("\nIn the real window on Xvfb %s (medians of each side's runs, [min–max, quartiles]; ratio of the medians)\n",
                settings().display.c_str());
    if (settings().runs < 9) std::printf("  fewer than nine runs of each: a try, not figures to quote\n");
    if (const auto& s = startUps(); s.count("Mervane")) {
        std::printf("  start-up to the first paint, %zu pairs in turn:\n", s.at("Mervane").size());
        const Spread base = spreadOf(s.at("bare"));
        printSpread("Mervane", spreadOf(s.at("Mervane")), &base);
        const Spread r = spreadOf(s.at("ratio"));
        std::printf("    pairs' ratios: median %.2fx [%.2f–%.2f] (goal <= 1.5x)\n", r.median, r.min, r.max);
    }
    for (const auto& [name, f] : results()) {
        std::printf("  %s\n", name.c_str());
        // Beside each of the program's steps, the baseline's step of the
        // same name, else its first.
        const std::vector<Change>* firstBase = nullptr;
        for (const auto& [step, runs] : f.steps)
            if (step.rfind("baseline: ", 0) == 0 && !firstBase) firstBase = &runs;
        for (const auto& [step, runs] : f.steps) {
            const auto same = f.steps.find("baseline: " + step.substr(std::min(step.size(), std::string("Mervane: ").size())));
            const std::vector<Change>* baseRuns = same != f.steps.end() ? &same->second : firstBase;
            std::printf("   %s, %zu runs\n", step.c_str(), runs.size());
            const auto column = [](const std::vector<Change>& v, double Change::*m) {
                std::vector<double> out;
                for (const Change& c : v) out.push_back(c.*m);
                return out;
            };
            const bool mine = step.rfind("Mervane: ", 0) == 0;
            for (const auto& [label, member] : {std::pair{"first", &Change::first}, std::pair{"worst gap", &Change::worstGap},
                                                std::pair{"shown", &Change::shown}, std::pair{"last", &Change::last},
                                                std::pair{"busy", &Change::busy}, std::pair{"busiest", &Change::busiest}}) {
                std::optional<Spread> base;
                if (mine && baseRuns) base = spreadOf(column(*baseRuns, member));
                printSpread(label, spreadOf(column(runs, member)), base ? &*base : nullptr);
            }
            std::vector<double> frames;
            for (const Change& c : runs) frames.insert(frames.end(), c.frames.begin(), c.frames.end());
            const Spread fr = spreadOf(frames);
            const auto over = std::count_if(frames.begin(), frames.end(), [](double v) { return v > 16.7; });
            const auto missed = std::count_if(frames.begin(), frames.end(), [](double v) { return v > 33.4; });
            std::printf("    frames     %zu in all, median %.1f ms [%.1f–%.1f], %td over 16.7 ms, %td over 33.4 ms\n", frames.size(), fr.median,
                        fr.min, fr.max, over, missed);
        }
    }
}

BENCHMARK(BM_StartUp)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuestHome)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSignIn)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearReport)->Arg(heavy::kKeptRepairs)->Arg(heavy::kKeptRepairs * 10)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeTabFilled)->Arg(heavy::kExpenses)->Arg(heavy::kExpenses * 10)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageSwitch)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFirstKey)->Arg(20000)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockListOpen)->Arg(heavy::kStockItems * 10)->Iterations(settings().runs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace real_window_bench

int main(int argc, char** argv) {
    using namespace real_window_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    mer::bench::endChildrenOnSignals();
    x::Xvfb server;
    if (!server.start(settings().display, "/tmp/mer-xbench-xvfb.log")) return 1;
    std::unique_ptr<x::Screen> screen = x::Screen::open(settings().display);
    if (!screen) return 1;
    theScreen = screen.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    theScreen = nullptr;
    return 0;
}
