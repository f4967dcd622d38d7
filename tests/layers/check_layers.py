#!/usr/bin/env python3
"""Checks the include rules between the layers of the source tree.

Usage: check_layers.py <source root> <Qt Widgets include folder>
       check_layers.py --self-test <Qt Widgets include folder>

Every #include of every source under runtime/, toolkit/, plugins/, lib/ and
macos/ is resolved to a path under the root (quoted includes are taken from
the root, or from the including file's folder) and checked against the rules
below. Prints each offence as "file:line: rule" and exits 1 when there is one.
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


def check(root, widgets):
    offences = []
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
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
    }
    allowed = {
        "lib/ui/kit/k.h": '#include "toolkit/widgets.h"\n#include "lib/controller/x.h"',
        "toolkit/qt/m.cpp": "#include <QWidget>",
        "macos/Runner/n.cpp": '#include <QApplication>\n#include "plugins/p.h"',
        "lib/controller/x.h": '#include "lib/core/base/a.h"',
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
