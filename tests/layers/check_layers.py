#!/usr/bin/env python3
"""Checks the include rules between the layers of the source tree.

Usage: check_layers.py <source root> <Qt Widgets include folder>
       check_layers.py --self-test <Qt Widgets include folder>

Every #include of every source under runtime/, toolkit/, plugins/, lib/ and
macos/ is resolved to a path under the root (quoted includes are taken from
the root, or from the including file's folder) and checked against the rules
below, the order of the subsystems of lib/core (CORE_ORDER), that screens do
not include the whole controller, that lib/ui starts no bare rt::spawn
outside SPAWN_ALLOWED, that lib/core takes its time from the runtime's clock
(no QTimer, no QElapsedTimer), and that lib/ui reaches no raw store or service
of the controller outside RAW_ALLOWED. Prints each offence as
"file:line: rule" and exits 1 when there is one.
"""
import os
import re
import sys
import tempfile

SCANNED = ("runtime/", "toolkit/", "plugins/", "lib/", "macos/")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".mm")

# (folder of the including file, forbidden include prefixes, reason)
RULES = [
    ("lib/core/", ("toolkit/", "plugins/", "lib/ui/", "lib/controller/"),
     "lib/core sees the runtime only"),
    ("lib/controller/", ("lib/ui/", "toolkit/", "plugins/"),
     "lib/controller sees core, l10n and the runtime only"),
    ("lib/ui/", ("plugins/",), "lib/ui does not include plug-ins"),
    ("toolkit/", ("lib/",), "the toolkit knows nothing of lib/"),
    ("runtime/", ("lib/", "toolkit/", "plugins/"), "the runtime knows nothing above it"),
]
# The subsystems of lib/core, lowest first: a subsystem includes only itself and
# those before it. A folder counts by its longest entry ("service/calls" is
# above "service"). A subsystem not in the list is reported, so a new one is
# placed on purpose.
CORE = "lib/core/"
CORE_ORDER = [
    "base", "storage", "carcheck", "transfer", "workshop", "links",
    "service", "catalog", "records", "service/calls", "wiring", "training",
    "look", "looks", "obd", "drive", "notices", "assistant", "directory",
    "dashcam", "store", "carart", "diagnosis", "buyer", "carlog", "shifts", "desk",
]

# Screens start work through State::run, AsyncBuilder, Loads or, from a
# stateless widget's callback, runWhileMounted (lib/ui/kit/screen_work.h); a
# bare rt::spawn in lib/ui is refused outside these files, whose work is not a
# screen's: the start-up wiring (lib/ui/app) and the two helpers themselves.
SPAWN = re.compile(r"\brt::spawn\s*\(")
SPAWN_ALLOWED = ("lib/ui/app/", "lib/ui/kit/loads.cpp", "lib/ui/kit/screen_work.h")
# The application takes time from rt::Clock (now, timers, delays), so a fake
# clock drives all of it in tests: Qt's own timers, stopwatches and deadlines,
# the standard clocks, the C library's clocks and sleeps, and Qt's readings of
# the wall clock are refused anywhere in lib/.
CLOCK_ONLY = "lib/"
QT_TIME = re.compile(
    r"\b(QTimer|QElapsedTimer|QDeadlineTimer|QBasicTimer"
    r"|(?:steady|system|high_resolution|utc|file)_clock"
    r"|current(?:M?Secs)SinceEpoch|currentDateTime(?:Utc)?|QDate\s*::\s*currentDate|QTime\s*::\s*currentTime"
    r"|gettimeofday|clock_gettime|timespec_get|sleep_for|sleep_until|usleep|nanosleep|msleep"
    r"|std\s*::\s*time\s*\(|(?<![\w.>:])time\s*\(\s*(?:nullptr|NULL|0)\s*\)"
    r"|startTimer\s*\(\s*\d)")

# Screens get operations from their area's facade, not the stores and services
# behind them: the key-value store, the service client, the blob store, the
# features beside the core, the bag of steps, or the whole car book (the
# screens read it through its view). Only the start-up wires them.
RAW = re.compile(r"(?:\.|->)\s*(?:kv|api|blobs|features|hooks)\s*\(\s*\)|\bCarBook\b|carlog/car_book\.h")
RAW_ALLOWED = ("lib/ui/app/startup.h", "lib/ui/app/startup.cpp")
# The services beside the core and the controller's wiring of them are for the
# start-up (lib/ui/app) too.
WIRING = ("lib/controller/feature_wiring.h", "lib/controller/feature_steps.h", "lib/controller/action_ports.h")
# The whole controller is for the start-up and the root (lib/ui/app); screens
# see it through the facades of lib/controller/facades.
CONTROLLER = "lib/controller/app_controller.h"

# Only these may use Qt Widgets.
WIDGETS_ALLOWED = ("toolkit/qt/", "macos/Runner/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers(folder):
    return set(os.listdir(folder)) if os.path.isdir(folder) else set()


def sources(root):
    for top in SCANNED:
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def resolve(root, including, target):
    """The root-relative path of a quoted include, or the text as written."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), target)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, local)):
        return local
    return os.path.normpath(target).replace(os.sep, "/")


def core_subsystem(path):
    """The entry of CORE_ORDER a lib/core path belongs to, "" when none fits."""
    rest = path[len(CORE):]
    fits = [e for e in CORE_ORDER if rest.startswith(e + "/")]
    return max(fits, key=len) if fits else ""


def core_offence(including, path):
    """Why a lib/core file may not include another lib/core file, or None."""
    if not (including.startswith(CORE) and path.startswith(CORE)):
        return None
    mine, theirs = core_subsystem(including), core_subsystem(path)
    if not mine:
        return f"lib/core subsystem of {including} is not in the ordered list"
    if not theirs:
        return f"lib/core subsystem of {path} is not in the ordered list"
    if CORE_ORDER.index(theirs) > CORE_ORDER.index(mine):
        return f"lib/core/{mine} is below lib/core/{theirs} and may not include it"
    return None


def check(root, widgets):
    offences = []
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            if (rel.startswith("lib/ui/") and not rel.startswith(SPAWN_ALLOWED)
                    and SPAWN.search(line) and not line.lstrip().startswith("//")):
                offences.append(f"{rel}:{number}: rt::spawn: a screen starts work through its state "
                                "(State::run, AsyncBuilder, Loads) or runWhileMounted")
            code = line.split("//", 1)[0]
            if rel.startswith(CLOCK_ONLY) and QT_TIME.search(code):
                offences.append(f"{rel}:{number}: {QT_TIME.search(code).group(1)}: lib/ takes time from "
                                "rt::Clock (now, timers, delays)")
            if (rel.startswith("lib/ui/") and not rel.startswith(RAW_ALLOWED)
                    and RAW.search(line) and not line.lstrip().startswith("//")):
                offences.append(f"{rel}:{number}: a screen reaches a store or service of the controller; "
                                "it calls an operation of its area's facade")
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{rel}:{number}"
            is_widgets = target.startswith("QtWidgets/") or (kind == "<" and target in widgets)
            if is_widgets and not rel.startswith(WIDGETS_ALLOWED):
                offences.append(f"{where}: {target}: only toolkit/qt and macos/Runner use Qt Widgets")
            if kind != '"':
                continue
            path = resolve(root, rel, target)
            for folder, forbidden, reason in RULES:
                if rel.startswith(folder) and path.startswith(forbidden):
                    offences.append(f"{where}: {target}: {reason}")
            if path == CONTROLLER and rel.startswith("lib/ui/") and not rel.startswith("lib/ui/app/"):
                offences.append(f"{where}: {target}: screens see the controller through lib/controller/facades")
            if path in WIRING and rel.startswith("lib/ui/") and not rel.startswith("lib/ui/app/"):
                offences.append(f"{where}: {target}: screens reach the features through their area's facade")
            core = core_offence(rel, path)
            if core:
                offences.append(f"{where}: {target}: {core}")
    return offences


def self_test(widgets):
    """Builds a small tree with one offence per rule and checks each is found."""
    cases = {
        "lib/core/base/a.h": '#include "toolkit/widgets.h"',
        "lib/core/obd/b.cpp": '#include "plugins/p.h"',
        "lib/core/c.cpp": '#include "lib/ui/kit/k.h"',
        "lib/core/d.cpp": '#include "lib/controller/x.h"',
        "lib/controller/e.cpp": '#include "lib/ui/shell/s.h"',
        "lib/controller/f.cpp": '#include "toolkit/t.h"',
        "lib/ui/g.cpp": '#include "plugins/p.h"',
        "toolkit/h.cpp": '#include "lib/core/base/a.h"',
        "runtime/i.cpp": '#include "lib/core/base/a.h"',
        "lib/ui/j.cpp": "#include <QWidget>",
        "toolkit/k.cpp": "#include <QtWidgets/QLabel>",
        "lib/core/relative/l.cpp": '#include "../../ui/kit/k.h"',
        "lib/core/service/m.cpp": '#include "lib/core/desk/d.h"',
        "lib/core/service/n.h": '#include "lib/core/service/calls/c.h"',
        "lib/core/records/o.h": '#include "../carlog/q.h"',
        "lib/ui/shell/p.cpp": '#include "lib/controller/app_controller.h"',
        "lib/ui/obd/q.cpp": "void f() { rt::spawn(load()); }",
        "lib/core/desk/t.cpp": "#include <QTimer>",
        "lib/core/carlog/u.cpp": "void f() { QElapsedTimer t; t.start(); }",
        "lib/core/obd/steady.cpp": "auto t0 = std::chrono::steady_clock::now();",
        "lib/core/desk/wall.cpp": "auto t = std::chrono::system_clock::now();",
        "lib/core/obd/deadline.cpp": "QDeadlineTimer d(4000);",
        "lib/core/carlog/msecs.cpp": "qint64 t = QDateTime::currentMSecsSinceEpoch();",
        "lib/core/carlog/secs.cpp": "qint64 t = QDateTime::currentSecsSinceEpoch();",
        "lib/core/desk/utc.cpp": "auto d = QDateTime::currentDateTimeUtc();",
        "lib/core/desk/day.cpp": "auto d = QDate::currentDate();",
        "lib/controller/sleep.cpp": "std::this_thread::sleep_for(std::chrono::milliseconds(5));",
        "lib/controller/ctime.cpp": "time_t t = time(nullptr);",
        "lib/ui/shell/timer.cpp": "QTimer::singleShot(0, [] {});",
        "lib/ui/kit/stopwatch.cpp": "QElapsedTimer t;",
        "lib/core/obd/posix.cpp": "clock_gettime(CLOCK_MONOTONIC, &ts);",
        "lib/core/obd/hires.cpp": "auto t = std::chrono::high_resolution_clock::now();",
        "lib/ui/owner/r.cpp": "auto x = app.kv().getString(k);",
        "lib/ui/papers/s.cpp": "run(app->api().call(\"GET\", path));",
        "lib/ui/kit/t.cpp": "BlobStore& b = app . blobs ();",
        "lib/ui/owner/u.cpp": "if (AppFeatures* f = app.features()) f->owner();",
        "lib/ui/shell/v.cpp": "app.hooks();",
        "lib/ui/papers/w.cpp": "CarBook& book = app.book();",
        "lib/ui/papers/x.cpp": '#include "lib/core/carlog/car_book.h"',
        "lib/ui/drive/y.cpp": '#include "lib/controller/feature_wiring.h"',
    }
    allowed = {
        "lib/ui/kit/k.h": '#include "toolkit/widgets.h"\n#include "lib/controller/x.h"',
        "toolkit/qt/m.cpp": "#include <QWidget>",
        "macos/Runner/n.cpp": '#include <QApplication>\n#include "plugins/p.h"',
        "lib/controller/x.h": '#include "lib/core/base/a.h"',
        "lib/core/desk/d.h": '#include "lib/core/service/calls/c.h"\n#include "lib/core/desk/e.h"',
        "lib/core/service/calls/c.h": '#include "lib/core/service/s.h"\n#include "lib/core/records/r.h"',
        "lib/core/carlog/q.h": '#include "lib/core/base/a.h"',
        "lib/ui/app/r.cpp": '#include "lib/controller/app_controller.h"\nvoid g() { rt::spawn(start()); }',
        "lib/ui/kit/loads.cpp": "void h() { rt::spawn(load()); }",
        "lib/ui/obd/s.cpp": "// not rt::spawn(load()) but run(load())\nvoid i() { run(load()); }",
        "lib/core/desk/v.cpp": "// not a QTimer: the clock's timer\nvoid j() { clock.startTimer(d, fn); }",
        "lib/core/base/clock_words.cpp": ("// the steady clock is rt::Clock's, not std::chrono::steady_clock\n"
                                          "rt::Instant t = clock.now(); auto d = clock.delay(ms);\n"
                                          "int lifetime(); auto x = q.runtime(nullptr); auto y = a.time();"),
        "lib/ui/app/startup.cpp": "into.kv_ = open();\nd.kv = &into.kv();\nfeatures->parking();",
        "lib/ui/owner/y.cpp": ("// not app.kv() but an operation\nconst CarBookView& b = app.carBook();\n"
                               "auto p = app.owner().kvHint(); auto q = desk->book();"),
        "lib/core/carlog/z.cpp": "CarBook& b = host.book(); auto v = host.kv();",
        "lib/ui/app/w.cpp": '#include "lib/controller/feature_wiring.h"',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**cases, **allowed}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text + "\n")
        found = {o.split(":")[0] for o in check(root, widgets | {"QWidget", "QApplication"})}
    missed = sorted(set(cases) - found)
    wrong = sorted(found - set(cases))
    for rel in missed:
        print(f"self-test: offence in {rel} not reported")
    for rel in wrong:
        print(f"self-test: {rel} reported though allowed")
    return 1 if missed or wrong else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(widget_headers(argv[2]))
    if len(argv) != 3:
        print(__doc__)
        return 2
    offences = check(argv[1], widget_headers(argv[2]))
    for o in offences:
        print(o)
    print(f"{len(offences)} forbidden include(s)" if offences else "layers: no forbidden include")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
