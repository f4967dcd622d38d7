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
of the controller outside RAW_ALLOWED, that screens take numbers only
through the kit's number field and readers (NUMBER_*), that lib/core,
lib/controller, runtime, plug-ins and the host read numbers from text only
through the checked readers (NUMBER_TEXT), that no page title is worked out
where the page is pushed, that a widget's build has no side
effects (BUILD_SIDE), that lib/ui names each glyph of the icon font only
as the kit's glyph:: constant (GLYPH_ALIAS), that the facades hand out no
store, include no implementation header of lib/core (DESK_OFFLINE), and
screens neither take the whole AppFacade nor reach a store
(FACADES, STORE_*, WHOLE_APP_*), that no widget's build copies a whole
car-log store (WHOLE_COPY), that the wiring's delegates are required
(DELEGATE_*), that files are read only through the bounded reader of
runtime/bounded_file.h (FILE_READ_*), that the libraries of modules loaded
at first use are included only in their modules (MODULE_ONLY), and (check_json_ints.py) that lib/
reads integers from JSON only through the checked readers. Prints each
offence as "file:line: rule" and exits 1 when there is one.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_json_ints  # noqa: E402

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

# One behaviour per kind of field, from the kit (lib/ui/kit): a number or an
# amount is typed into the kit's NumberField and read through its readers
# (numOf, intOf, over lib/core/base/typed_number.h), so every such field
# refuses visibly and a comma that cannot mark thousands is never read as a
# tenfold amount. A screen that asks for a number keyboard itself, filters
# digits itself or parses typed text into a number itself goes round it.
NUMBER_KEYBOARD = re.compile(r"\bTextInputType::number(?:Decimal)?\b")
NUMBER_FILTER = re.compile(r"\bformatters::digitsOnly\b|\bformatters::allow\s*\(\s*QRegularExpression\s*\(\s*QStringLiteral\s*\(\s*\"\[0-9")
NUMBER_PARSE = re.compile(r"\.to(?:Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)\s*\(\s*&"
                          r"|\bstd::sto(?:d|f|i|l|ll|ul|ull)\s*\(|\b(?:strto(?:d|l|ll|ul|ull)|atoi|atof|atol)\s*\("
                          r"|\brt::parse(?:Int|Real)\s*\(")
NUMBER_KIT = "lib/ui/kit/"
# A code of digits sent to the person (a reset code) is not a number: its
# field asks for the digit keyboard and says so by the one-time code hint in
# the same field, `.autofillHints = {QStringLiteral("oneTimeCode")}`.
ONE_TIME_CODE = re.compile(r"\.autofillHints\s*=\s*\{[^{}]*\"oneTimeCode\"")

# Below the screens, a number is read from text (an adapter's or a camera's
# answer, a header, a file, a typed field, a key) by the checked readers
# only: rt::parseInt, rt::parseReal and rt::parseHex (runtime/numbers.h),
# the typed readers (lib/core/base/typed_number.h) and the JSON readers. They
# take the whole text or nothing; Qt's and the C library's parsers skip
# blanks, take signs and prefixes the text's own rule has not, and read
# a failure as 0 when nobody asks. Refused in lib/core, lib/controller,
# runtime, plugins and the host (macos) outside the readers' own files: a
# parse with an ok flag or a base (`t.toInt(&ok)`, `t.toUInt(nullptr, 16)`), a locale's parse,
# the C and C++ library parsers, and a parse of a piece of text (a regular
# expression's capture, a slice) into a number.
NUMBER_TEXT_ONLY = ("lib/core/", "lib/controller/", "runtime/", "plugins/", "macos/")
NUMBER_READERS = ("runtime/numbers.cpp", "lib/core/base/typed_number.cpp")
TO_NUMBER = r"(?:\.|->)\s*to(?:Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)\s*\("
NUMBER_TEXT = re.compile(TO_NUMBER + r"\s*(?:&|nullptr\b|NULL\b|0\s*,)"
                         r"|\bQLocale\b[^;]*" + TO_NUMBER +
                         r"|(?:\bstd\s*::\s*|(?<![\w.>:]))sto(?:d|f|i|l|ld|ll|ul|ull)\s*\(|\b(?:strto(?:d|f|l|ld|ll|ul|ull|imax|umax)|atoi|atof|atol|atoll"
                         r"|sscanf|fscanf|scanf)\s*\(|\bfrom_chars\s*\("
                         r"|\b(?:captured|mid|left|right|sliced|first|last|chopped|section|trimmed|simplified)\s*\([^()]*\)\s*"
                         + TO_NUMBER)

# Every text follows a language switch at once, titles included: a page's
# app bar is built by a widget (or a builder given a BuildContext), never in
# the function that pushes the page, where its title would be worked out once
# when the page opens (the kit's TitledPage takes the title as a function of
# the texts).
APP_BAR = re.compile(r"\btk::AppBar\s*\(")
PUSHES = re.compile(r"\bpageRoute\s*[<(]|\bNavigator::push\b|\bpushRoute\s*\(|\bpushPage\s*\(")
TITLE_ALLOWED = ("lib/ui/app/",)
QUALIFIERS = ("const", "mutable", "noexcept", "override", "final")

# build() has no side effects: a widget's build (a `build` method, or a
# function that takes a BuildContext and returns a WidgetPtr) and the builders
# it runs while building (lambdas that take a BuildContext) count nothing,
# report no view, write nothing, change no state and start no work or page.
# Callbacks made there (lambdas without a BuildContext) run on an event and
# may; an opening is counted in didChangeDependencies.
BUILD_SIDE = re.compile(
    r"\busage\s*\(\s*\)\s*(?:\.|->)|\busageOpen\s*\(|(?:\.|->)\s*(?:viewed|\w+Viewed)\s*\(|->\s*save\s*\("
    r"|\bsetState\s*\(|(?<![\w.>:])run\s*\(|\brunWhileMounted\s*\(|\baddPostFrameCallback\s*\("
    r"|\bpushRoute\s*\(|\bpushPage\s*\(|\bNavigator::push\w*\s*[<(]|\bshow\w*(?:Sheet|Dialog)\s*[<(]")

# A car-log store is read on a worker the first time and handed to screens as
# one shared list that never changes (the view's snapshot, or live): a
# widget's build takes that list, and figures over a long one come from the
# owner's figures, worked out aside. A copy of a whole store made while
# building (currentExpenses(), currentRecords(), currentDocuments(), a view's
# entries()) costs the window a frame per screenful of a long log and is
# refused in lib/ui; an event's callback may copy. The pages listed still
# copy theirs while building and are to move to figures worked out aside.
WHOLE_COPY = re.compile(r"\bcurrent(?:Expenses|Records|Documents)\s*\(\s*\)"
                        r"|\b(?:records|expenses|documents)View\s*\(\s*\)\s*(?:\.|->)\s*entries\s*\(")


def whole_copies(code):
    """(line, call) of each copy of a whole car-log store in a widget's build."""
    blocks = code_blocks(code)
    for m in WHOLE_COPY.finditer(code):
        if in_build(blocks, m.start()):
            yield code.count("\n", 0, m.start()) + 1, re.sub(r"\s+", "", m.group(0)).rstrip("(")


# A screen names a glyph of the icon font as the kit's table does
# (glyph::inventory_2 in lib/ui/kit/glyphs.h), at the place it draws it: a
# constant of its own for a glyph (`constexpr char32_t kIconSave =
# glyph::save;`, a bare code point) is a second name whose comment drifts
# from what it holds. A constant initialised with one glyph, or with one
# code point of the font's private-use range (U+E000 to U+F8FF), is refused
# in lib/ui outside the table; a choice between glyphs, a table of glyphs by
# key and a variable that changes are not names of a glyph.
GLYPH_ALIAS = re.compile(
    r"\b(?:constexpr|const)\b[^;{}()=]*?\b(\w+)\s*(?:\[\s*\])?\s*(?:=\s*|\{\s*)"
    r"(?:(?:mer\s*::\s*)?glyph\s*::\s*\w+|0x(?:[Ee][0-9A-Fa-f]{3}|[Ff][0-8][0-9A-Fa-f]{2})u?)\s*(?=[;,}])"
    r"|,\s*(\w+)\s*=\s*(?:mer\s*::\s*)?glyph\s*::\s*\w+\s*(?=[;,])")
GLYPH_TABLE = "lib/ui/kit/glyphs.h"


def enclosing_braces(code, pos):
    """(start, end) of the innermost {...} around `pos` in `code`, or None."""
    depth, start = 0, pos
    while start > 0:
        start -= 1
        ch = code[start]
        if ch == "}":
            depth += 1
        elif ch == "{":
            if depth == 0:
                break
            depth -= 1
    else:
        return None
    depth, end = 1, start + 1
    while end < len(code) and depth:
        depth += {"{": 1, "}": -1}.get(code[end], 0)
        end += 1
    return start, end


def number_keyboards(text):
    """Lines that ask for a number keyboard outside a one-time code field."""
    code = code_only(text)
    for m in NUMBER_KEYBOARD.finditer(code):
        field = enclosing_braces(code, m.start())
        if field and ONE_TIME_CODE.search(text, field[0], field[1]):
            continue
        yield code.count("\n", 0, m.start()) + 1


def glyph_aliases(code):
    """(line, name) of each constant that only renames a glyph."""
    for m in GLYPH_ALIAS.finditer(code):
        if m.group(2):
            head = code.rfind(";", 0, m.start())
            head = max(head, code.rfind("{", 0, m.start()), code.rfind("}", 0, m.start()))
            if not re.search(r"\b(?:constexpr|const)\b", code[head + 1:m.start()]):
                continue
        yield code.count("\n", 0, m.start()) + 1, m.group(1) or m.group(2)


# The wiring fails loudly: a delegate a service is built with (a std::function
# or a pointer it holds) is required and checked at construction, or an
# explicit named null object is chosen where it is wired. Refused in lib/core,
# lib/controller, lib/ui/app and runtime: a delegate member whose comment says
# it may be absent (optional, may be empty or null, none when unset); a call
# guarded by the delegate itself through the object holding it
# (`if (d_.x) d_.x(...)`, `deps.x ? deps.x() : fallback`, `if (a->x) a->x()`),
# which does nothing, or a default, when unset; and a public delegate member
# (not const) of a class or struct with its own constructor, which a caller
# fills in after the object is made (DELEGATE_LATER). Refused in all of lib/
# but the kit and in runtime: a constructor's delegate parameter defaulted to
# nothing (`std::function<...> fn = {}`, `T* p = nullptr`; DELEGATE_DEFAULTED).
# A delegate type is a std::function or a name the tree gives one
# (`using Writer = std::function<...>`). Listeners and progress callbacks
# (`onStep`, `onTap`, `stateChanged`, `notify`) may have nobody listening and
# are not delegates of the wiring; nor is a callback the kit's widgets take.
DELEGATE_ONLY = ("lib/core/", "lib/controller/", "lib/ui/app/", "runtime/")
DELEGATE_MEMBER = re.compile(r"^\s*(?:std::function<.*>\s*\w+|[\w:<>]+\s*\*\s*\w+\s*=\s*nullptr)"
                             r"\s*(?:=\s*(?:\{\}|nullptr)\s*)?;")
MAY_BE_ABSENT = re.compile(r"\b(?:(?:each |any (?:of them )?)?may (?:be|stay) (?:absent|empty|null|unset|missing)"
                           r"|optional|(?:if|when) (?:absent|unset|not set))\b", re.IGNORECASE)
WIRING_HOLDER = r"(?:\w+\s*(?:\.|->)\s*)+"
LISTENER = re.compile(r"(?:on[A-Z]\w*|\w*[cC]hanged|notify)$")
GUARDED_DELEGATE = re.compile(r"\bif\s*\(\s*(" + WIRING_HOLDER + r"(\w+))\s*(?:&&[^;{]*)?\)\s*\{?\s*"
                              + WIRING_HOLDER + r"(\2)\s*\("
                              r"|\b" + WIRING_HOLDER + r"(\w+)\s*\?\s*" + WIRING_HOLDER + r"(\4)\s*\(")
DELEGATE_DEFAULTED_ONLY = ("lib/", "runtime/")
DELEGATE_DEFAULTED_SKIP = ("lib/ui/kit/",)
FUNCTION_ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*std::function<")
DELEGATE_CLASS = re.compile(r"\b(class|struct)\s+(\w+)\s*(?:final\s*)?(:[^;{}()]*)?\{")
WIDGET_BASE = re.compile(r"\b(?:tk::)?(?:Stateless|Stateful)Widget\b")
ACCESS = re.compile(r"^\s*(public|private|protected)\s*:")


def delegate_types(codes):
    """The pattern of a delegate's type: std::function or an alias of one."""
    names = sorted({m.group(1) for code in codes.values() for m in FUNCTION_ALIAS.finditer(code)})
    return r"(?:std::function<[^;{}]*?>|(?:\w+::)*(?:" + "|".join(names or ["std_function"]) + r")\b)"


def class_bodies(code):
    """(kind, name, bases, offset of the body, the body, its top level) of
    every class and struct; the top level has nested blocks blanked, lines
    kept."""
    for m in DELEGATE_CLASS.finditer(code):
        if code[max(0, m.start() - 6):m.start()].rstrip().endswith("enum"):
            continue
        depth, j = 1, m.end()
        while j < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[j], 0)
            j += 1
        body, level, flat = code[m.end():j - 1], 0, []
        for ch in body:
            if ch in "{}":
                level += 1 if ch == "{" else -1
                flat.append(" ")
            else:
                flat.append(ch if level == 0 or ch == "\n" else " ")
        yield m.group(1), m.group(2), m.group(3) or "", m.end(), body, "".join(flat)


def params_of(body, start):
    """The parameter text of the call or declaration whose "(" ends at `start`."""
    depth, j = 1, start
    while j < len(body) and depth:
        depth += {"(": 1, ")": -1}.get(body[j], 0)
        j += 1
    return body[start:j - 1]


def delegate_offences(rel, code, types):
    """(line, text) of each public delegate filled in after construction and
    each constructor delegate defaulted to nothing in one header."""
    member = re.compile(r"^\s*(?:mutable\s+)?" + types + r"\s+(\w+)\s*(?:=\s*[^;()]*)?;\s*$")
    param = re.compile(r"(?:" + types + r"|\b[\w:]+\s*\*)\s*(\w+)\s*=\s*(?:\{\s*\}|nullptr)\s*(?=[,)])")
    out = []
    for kind, name, bases, offset, whole, body in class_bodies(code):
        if WIDGET_BASE.search(bases):
            continue  # a widget's callbacks are the kit's design
        ctors = [m.end() for m in re.finditer(r"(?<![~\w:])" + name + r"\s*\(", body)]
        if not ctors:
            continue
        first = code.count("\n", 0, offset) + 1
        if rel.startswith(DELEGATE_ONLY):
            access = "private" if kind == "class" else "public"
            for k, line in enumerate(body.split("\n")):
                a = ACCESS.match(line)
                if a:
                    access, line = a.group(1), line[a.end():]
                m = member.match(line)
                if m and access == "public" and not LISTENER.match(m.group(1)):
                    out.append((first + k, f"{name}::{m.group(1)}: a public delegate filled in after the object is "
                                           "made; take it at construction"))
        if rel.startswith(DELEGATE_DEFAULTED_ONLY) and not rel.startswith(DELEGATE_DEFAULTED_SKIP):
            for start in ctors:
                for m in param.finditer(params_of(whole, start) + ")"):
                    if LISTENER.match(m.group(1)):
                        continue
                    out.append((first + body.count("\n", 0, start), f"{name}({m.group(1)}): a delegate defaulted to "
                                "nothing; require it, or give a named null object where it is wired"))
    return out


def optional_delegates(lines):
    """(line number, name) of each delegate member said to be optional: by
    its own comment or the comment lines right above it."""
    out = []
    for i, line in enumerate(lines):
        code, _, comment = line.partition("//")
        if not DELEGATE_MEMBER.match(code):
            continue
        words = [comment]
        j = i - 1
        while j >= 0 and lines[j].lstrip().startswith("//"):
            words.append(lines[j])
            j -= 1
        if any(MAY_BE_ABSENT.search(w) for w in words):
            out.append((i + 1, code.strip()))
    return out


def head_close(code, brace):
    """Where the ")" of a function or lambda head before `brace` stands
    (qualifiers and a trailing return type skipped), or -1."""
    head = code[max(0, brace - 300):brace].rstrip()
    offset = max(0, brace - 300)
    arrow = head.rfind("->")
    if arrow > head.rfind(")"):
        head = head[:arrow].rstrip()
    changed = True
    while changed:
        changed = False
        for word in QUALIFIERS:
            if head.endswith(word) and not (head[-len(word) - 1:-len(word)].isalnum()):
                head = head[:-len(word)].rstrip()
                changed = True
    return offset + len(head) - 1 if head.endswith(")") else -1


def code_only(src):
    """The source with comments and the insides of string and character
    literals blanked, lines kept."""
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i) or src.startswith("/*", i):
            end = src.find("\n" if src[i + 1] == "/" else "*/", i + 2)
            end = n if end < 0 else end + (0 if src[i + 1] == "/" else 2)
            out.append(re.sub(r"[^\n]", " ", src[i:end]))
            i = end
        elif src[i] in "\"'":
            j = i + 1
            while j < n and src[j] != src[i] and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            out.append(src[i] + " " * max(0, j - i - 1) + (src[j] if j < n else ""))
            i = j + 1
        else:
            out.append(src[i])
            i += 1
    return "".join(out)


def code_blocks(code):
    """(start, end, kind, name, parameter text) of every function and lambda
    body; kind is "function" or "lambda", name the function's (with a
    "widget:" mark when it returns a WidgetPtr), the parameter text None for
    a lambda without a parameter list."""
    stack, found = [], []
    for m in re.finditer(r"[{}]", code):
        if m.group(0) == "}":
            if stack:
                start, kind, name, params = stack.pop()
                if kind:
                    found.append((start, m.end(), kind, name, params))
            continue
        kind, name, params = None, "", None
        head = code[max(0, m.start() - 40):m.start()].rstrip()
        for word in ("mutable", "noexcept"):
            if head.endswith(word):
                head = head[:-len(word)].rstrip()
        if head.endswith("]"):
            kind = "lambda"
        close = head_close(code, m.start())
        if close >= 0:
            depth, j = 0, close
            while j >= 0:
                depth += {")": 1, "(": -1}.get(code[j], 0)
                if depth == 0:
                    break
                j -= 1
            before = code[max(0, j - 120):j]
            if not re.search(r"\b(?:if|for|while|switch|catch)\s*$", before):
                params = code[j:close + 1]
                if before.rstrip().endswith("]"):
                    kind = "lambda"
                else:
                    kind = "function"
                    named = re.search(r"([\w:~]+)\s*$", before)
                    name = named.group(1) if named else ""
                    if named and re.search(r"WidgetPtr\s*$", before[:named.start()]):
                        name = "widget:" + name
        stack.append((m.start(), kind, name, params))
    return found


def function_blocks(code):
    """(start, end, parameter text) of every function or lambda body with a
    parameter list."""
    return [(start, end, params) for start, end, _, _, params in code_blocks(code) if params is not None]


def fixed_titles(code):
    """Lines of app bars built in a function that pushes the page."""
    blocks = function_blocks(code)
    for m in APP_BAR.finditer(code):
        around = sorted((b for b in blocks if b[0] < m.start() < b[1]), key=lambda b: b[1] - b[0])
        for start, end, params in around:
            if "BuildContext" in params:
                break
            if PUSHES.search(code, start, end):
                yield code.count("\n", 0, m.start()) + 1
                break


def in_build(blocks, pos):
    """Whether `pos` runs while a widget builds: inside a build function,
    through builder lambdas only."""
    around = sorted((b for b in blocks if b[0] < pos < b[1]), key=lambda b: b[1] - b[0])
    for _, _, kind, name, params in around:
        if "BuildContext" not in (params or ""):
            return False
        if kind == "function":
            return name.split("::")[-1] == "build" or name.startswith("widget:")
    return False


def build_side_effects(code):
    """(line, call) of each side effect in a widget's build."""
    blocks = code_blocks(code)
    for m in BUILD_SIDE.finditer(code):
        if in_build(blocks, m.start()):
            yield code.count("\n", 0, m.start()) + 1, m.group(0).rstrip("(<. ")

# Screens get operations and read-only views of their own area, never a store.
# The store types are the repository, store and sync classes of lib/core
# (STORE_CLASS) and the classes of lib/core that hand one out by reference
# (the owner features hand out the records, expenses and documents). A facade
# of lib/controller/facades hands out none of them by a reference or pointer
# that may write (a const view is a read-only view). A screen (lib/ui outside
# the root, lib/ui/app) calls no accessor that hands out a store type (as
# lib/core and lib/controller declare them), so no method of such a name; nor
# does it name the whole AppFacade: the root builds the areas' facades and a
# screen takes the ones it uses.
FACADES = "lib/controller/facades/"
ROOT_UI = "lib/ui/app/"
STORE_CLASS = re.compile(r"^[ \t]*(?:class|struct)[ \t]+([A-Z]\w*(?:Repo|Store|Stores|Sync))\b(?![ \t]*;)", re.M)
CLASS_HEAD = re.compile(r"^[ \t]*(?:class|struct)[ \t]+([A-Z]\w*)\b(?![ \t]*;)[^;{]*\{", re.M)
WHOLE_APP = re.compile(r"\bAppFacade\b")


def store_accessors(code, types):
    """(type, name, offset) of each function declared to hand out one of
    `types` by a reference or pointer that may write."""
    if not types:
        return
    pattern = r"(?<![\w:])(%s)\s*[&*]\s*(\w+)\s*\(" % "|".join(sorted(types, key=len, reverse=True))
    for m in re.finditer(pattern, code):
        if re.search(r"\bconst\s*$", code[max(0, m.start() - 12):m.start()]):
            continue
        yield m.group(1), m.group(2), m.start()


def store_types(codes):
    """The store types of lib/core: its repository, store and sync classes
    and the classes that hand one out by reference."""
    core = {rel: code for rel, code in codes.items() if rel.startswith(CORE) and rel.endswith((".h", ".hpp"))}
    types = {name for code in core.values() for name in STORE_CLASS.findall(code)}
    grown = True
    while grown:
        grown = False
        for code in core.values():
            heads = [(m.start(), m.group(1)) for m in CLASS_HEAD.finditer(code)]
            for _, _, at in list(store_accessors(code, types)):
                owner = [name for start, name in heads if start < at]
                if owner and owner[-1] not in types:
                    types.add(owner[-1])
                    grown = True
    return types


def store_offences(codes):
    """Facades that hand out a store, screens that reach one or take the
    whole AppFacade."""
    types = store_types(codes)
    names = set()
    for rel, code in codes.items():
        if rel.startswith((CORE, "lib/controller/")) and rel.endswith((".h", ".hpp")):
            for kind, name, at in store_accessors(code, types):
                if rel.startswith(FACADES):
                    yield (f"{rel}:{code.count(chr(10), 0, at) + 1}: {name}() hands out the store {kind}; a facade "
                           "hands out operations and read-only views")
                names.add(name)
    reach = None
    if names:
        alt = "|".join(sorted(names))
        reach = re.compile(r"(?:\.|->)\s*(%s)\s*\(\s*\)" % alt)
    for rel, code in codes.items():
        if not rel.startswith("lib/ui/") or rel.startswith(ROOT_UI):
            continue
        for m in WHOLE_APP.finditer(code):
            yield (f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: a screen takes the areas it uses, not the "
                   "whole AppFacade (the root builds them)")
        if reach:
            for m in reach.finditer(code):
                yield (f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: {m.group(1)}() reaches a "
                       "store; a screen calls an operation of its area's facade")


# A facade is a small interface: its header includes no implementation header
# of lib/core, directly or through another header: none that declares a store
# type (a repository, store or sync class, or a class that hands one out) and
# none of the desk's offline internals (lib/core/desk/offline/). A screen
# that includes the facades it uses reads no store's header with them.
DESK_OFFLINE = "lib/core/desk/offline/"


def implementation_headers(codes, types):
    """The headers of lib/core that declare a store type, and the desk's
    offline internals."""
    declares = re.compile(r"^[ \t]*(?:class|struct)[ \t]+(?:%s)\b(?![ \t]*;)" % "|".join(sorted(types)), re.M) \
        if types else None
    return {rel for rel, code in codes.items()
            if rel.startswith(CORE) and rel.endswith((".h", ".hpp"))
            and (rel.startswith(DESK_OFFLINE) or (declares and declares.search(code)))}


def facade_include_offences(root, includes, implementation):
    """Facade headers that reach an implementation header of lib/core through
    their includes (the first such path of each include)."""
    for rel in sorted(includes):
        if not (rel.startswith(FACADES) and rel.endswith((".h", ".hpp"))):
            continue
        for number, target in includes[rel]:
            seen, stack = set(), [(target, [target])]
            while stack:
                path, via = stack.pop()
                if path in seen:
                    continue
                seen.add(path)
                if path in implementation:
                    through = " (through %s)" % " -> ".join(via[:-1]) if len(via) > 1 else ""
                    yield (f"{rel}:{number}: {target}: a facade includes the implementation header {path}{through}; "
                           "declare what it names, and let the screens include the records they read")
                    break
                for _, nxt in includes.get(path, ()):
                    stack.append((nxt, via + [nxt]))


# Only these may use Qt Widgets.
WIDGETS_ALLOWED = ("toolkit/qt/", "macos/Runner/")
# Libraries the program loads with a module at their first use (runtime/
# modules.h), never at its start: their headers are included in the modules
# alone (a use elsewhere would load the library with the program again).
# (header pattern, folder of the module, what to use instead)
MODULE_ONLY = [
    (re.compile(r"^(QtNetwork/.*|QNetwork\w*|QTcp\w*|QUdp\w*|QSsl\w*|QHostAddress|QHostInfo|QAbstractSocket|"
                r"QLocalSocket|QLocalServer|QDnsLookup|QAuthenticator|QHttp\w*|QDtls\w*)$"),
     "runtime/modules/", "Qt's network classes are the network module's (runtime/net.h): TCP and HTTP go through it"),
    (re.compile(r"^qrencode\.h$"), "toolkit/pictures/modules/",
     "the QR encoder is the QR module's: draw codes with tk::qrModules"),
]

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
    codes = {}
    headers = {}
    includes = {}  # file -> (line, included path) of its quoted includes
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if rel.startswith(("lib/core/", "lib/controller/", "lib/ui/")):
            codes[rel] = code_only(text)
        if rel.startswith(("lib/", "runtime/")):
            headers[rel] = codes.get(rel) or code_only(text)
        lines = text.splitlines()
        if rel.startswith("lib/ui/") and BUILD_SIDE.search(text):
            for number, call in build_side_effects(code_only(text)):
                offences.append(f"{rel}:{number}: {call} in a build: build() has no side effects; count an "
                                "opening in didChangeDependencies, start work from the event that causes it")
        if rel.startswith("lib/ui/") and WHOLE_COPY.search(text):
            for number, call in whole_copies(code_only(text)):
                offences.append(f"{rel}:{number}: {call}: a copy of a whole car-log store in a build; take the "
                                "view's shared list (snapshot, live) and figures worked out aside")
        if rel.startswith("lib/ui/") and not rel.startswith(TITLE_ALLOWED) and APP_BAR.search(text):
            for number in fixed_titles(code_only(text)):
                offences.append(f"{rel}:{number}: a page title worked out where the page is pushed stays in the "
                                "language it opened in; build it in a widget (TitledPage)")
        if rel.startswith("lib/ui/") and rel != GLYPH_TABLE:
            for number, name in glyph_aliases(code_only(text)):
                offences.append(f"{rel}:{number}: {name} renames a glyph; draw glyph::<name> from the kit's "
                                "table (lib/ui/kit/glyphs.h) where it is used")
        if rel.startswith(DELEGATE_ONLY):
            for number, member in optional_delegates(lines):
                offences.append(f"{rel}:{number}: {member}: a delegate said to be optional; require it at "
                                "construction, or wire a named null object")
            for number, line in enumerate(code_only(text).splitlines(), 1):
                guard = GUARDED_DELEGATE.search(line)
                if guard and not LISTENER.match(guard.group(2) or guard.group(4)):
                    offences.append(f"{rel}:{number}: a delegate called only when set does nothing when unset; "
                                    "require it at construction, or wire a named null object")
        if rel.startswith("lib/ui/") and not rel.startswith(NUMBER_KIT) and NUMBER_KEYBOARD.search(text):
            for number in number_keyboards(text):
                offences.append(f"{rel}:{number}: a number field is the kit's NumberField (it refuses visibly)")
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
            if rel.startswith("lib/ui/") and not rel.startswith(NUMBER_KIT):
                if NUMBER_FILTER.search(code):
                    offences.append(f"{rel}:{number}: a number field is the kit's NumberField (it refuses visibly)")
                if NUMBER_PARSE.search(code):
                    offences.append(f"{rel}:{number}: typed numbers are read through the kit's readers "
                                    "(numOf, intOf: the one amount rule)")
            if (rel.startswith(NUMBER_TEXT_ONLY) and rel not in NUMBER_READERS
                    and NUMBER_TEXT.search(code_only(line))):
                offences.append(f"{rel}:{number}: a number read from text by hand: read it with rt::parseInt, "
                                "rt::parseReal or rt::parseHex (or the typed readers), which take the whole text "
                                "or nothing")
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{rel}:{number}"
            is_widgets = target.startswith("QtWidgets/") or (kind == "<" and target in widgets)
            if is_widgets and not rel.startswith(WIDGETS_ALLOWED):
                offences.append(f"{where}: {target}: only toolkit/qt and macos/Runner use Qt Widgets")
            for header, module, instead in MODULE_ONLY:
                if kind == "<" and header.match(target) and not rel.startswith(module):
                    offences.append(f"{where}: {target}: {instead}")
            if kind != '"':
                continue
            path = resolve(root, rel, target)
            includes.setdefault(rel, []).append((number, path))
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
    offences.extend(store_offences(codes))
    offences.extend(facade_include_offences(root, includes, implementation_headers(codes, store_types(codes))))
    types = delegate_types(headers)
    for rel, code in headers.items():
        if rel.endswith((".h", ".hpp")):
            offences.extend(f"{rel}:{number}: {what}" for number, what in delegate_offences(rel, code, types))
    return offences


# A file is read one way: through runtime/bounded_file.h (rt::readBoundedFile
# for a whole file, rt::BoundedReader for one read in pieces), which reads
# only a regular file, never more than the caller's limit, and says why it
# did not. Refused everywhere else in the scanned tree: a QFile (or a
# QTemporaryFile) opened for reading (a mode without WriteOnly or Append, or
# with ReadOnly or ReadWrite) or read from, QFile::copy (it reads the
# source), the standard input streams, fopen and its kin with a mode that
# reads (or one not written out), a POSIX open for reading, a picture, icon,
# movie, drawing or document made or loaded from a path rather than from
# bytes (QImage(path), QImageReader(path), image.load(path), setFileName),
# and a font added by its path. Writes (QSaveFile, a QFile opened WriteOnly
# or Append), sockets and buffers in memory are not file reads. A file with a
# reason to keep such a read is named in FILE_READ_ALLOWED with that reason;
# an entry whose file no longer has one is refused too, so the list only
# shrinks.
FILE_READ_OWN = "runtime/bounded_file.cpp"
FILE_READ_ALLOWED = {
    "toolkit/qt/renderer.cpp": "the program's own fonts are mapped from the assets folder by the font library, "
                               "not copied into memory",
}
FILE_TYPES = r"(?:QFile|QTemporaryFile)"
FILE_NAMES = (re.compile(r"\b" + FILE_TYPES + r"\s+(\w+)\s*[({;]"),
              re.compile(r"\b" + FILE_TYPES + r"\s*[*&]\s*(?:const\s+)?(\w+)"),
              re.compile(r"\b(?:unique_ptr|shared_ptr|QScopedPointer|QPointer)\s*<\s*" + FILE_TYPES + r"\s*>\s*(\w+)"),
              re.compile(r"\b(\w+)\s*=\s*(?:std\s*::\s*make_(?:unique|shared)\s*<\s*" + FILE_TYPES + r"\s*>|new\s+"
                         + FILE_TYPES + r"\b)"))
FILE_TEMPORARY = re.compile(r"\b" + FILE_TYPES + r"\s*\(")
WRITE_MODE = re.compile(r"\b(?:WriteOnly|Append)\b")
READ_MODE = re.compile(r"\b(?:ReadOnly|ReadWrite)\b")
FILE_READ_CALL = r"(?:readAll|read|readLine|readLineInto|peek|getChar)"
FILE_COPY = re.compile(r"\bQFile\s*::\s*copy\s*\(")
INPUT_STREAM = re.compile(r"\b(?:std\s*::\s*)?(?:w?ifstream|w?fstream|basic_i?fstream|w?filebuf|basic_filebuf)\b")
C_OPEN = re.compile(r"(?<![\w.>])(?:std\s*::\s*|::\s*)?(?:fopen(?:64)?|freopen|fdopen|popen)\s*\(")
POSIX_OPEN = re.compile(r"(?<![\w.>])(?:::\s*)?open(?:at)?(?:64)?\s*\(")
PATH_TYPES = r"(?:QImage|QPixmap|QBitmap|QIcon|QImageReader|QMovie|QSvgRenderer|QPicture|QPdfDocument)"
PATH_MADE = re.compile(r"\b" + PATH_TYPES + r"\s*(?:\w+\s*)?[({]")
PATH_NAMES = re.compile(r"\b" + PATH_TYPES + r"\s*[*&]?\s*(\w+)\s*[({;=]")
# A first argument that names a file: a text, a path built from one, or a
# variable called so.
PATH_ARG = re.compile(r"^\s*(?:u8?\"|\"|QStringLiteral\b|QString\b|QLatin1String\b|QDir\b|QFileInfo\b"
                      r"|[\w.>\-:*]*?(?:path|file|name)\w*\s*(?:\(\s*\))?\s*$)", re.IGNORECASE)
FONT_PATH = re.compile(r"\bQFontDatabase\s*::\s*addApplicationFont\s*\(")
READER_FORMAT = re.compile(r"\bQImageReader\s*::\s*imageFormat\s*\(\s*(?!&)")


def call_args(code, open_at):
    """The text inside the bracket opened at `open_at`, its top-level
    arguments, and where it closes."""
    depth, j = 0, open_at
    while j < len(code):
        depth += {"(": 1, ")": -1, "{": 1, "}": -1}.get(code[j], 0)
        if depth == 0:
            break
        j += 1
    inner = code[open_at + 1:j]
    args, level, start = [], 0, 0
    for k, ch in enumerate(inner):
        level += {"(": 1, ")": -1, "{": 1, "}": -1}.get(ch, 0)
        if ch == "," and level == 0:
            args.append(inner[start:k])
            start = k + 1
    args.append(inner[start:])
    return inner, [a.strip() for a in args], j


def reads_mode(mode):
    return bool(READ_MODE.search(mode)) or not WRITE_MODE.search(mode)


# Words without which a source reads no file (it is not looked at further).
FILE_READ_WORDS = re.compile(r"QFile|QTemporaryFile|fstream|filebuf|f(?:re|d)?open|popen|O_RD|addApplicationFont|"
                             + PATH_TYPES)


def file_reads(text):
    """(line, what) of each file read in one source."""
    if not FILE_READ_WORDS.search(text):
        return []
    code = check_json_ints.strip(text)  # the same offsets as `text`, literals blanked
    line = lambda at: code.count("\n", 0, at) + 1
    found = []
    files = {m.group(1) for pattern in FILE_NAMES for m in pattern.finditer(code)} - {"const"}
    for name in files:
        for m in re.finditer(r"(?<![\w.])" + re.escape(name) + r"\s*(?:\.|->)\s*open\s*\(", code):
            if reads_mode(call_args(code, m.end() - 1)[0]):
                found.append((line(m.start()), "a file opened for reading"))
        for m in re.finditer(r"(?<![\w.])" + re.escape(name) + r"\s*(?:\.|->)\s*" + FILE_READ_CALL + r"\s*\(", code):
            found.append((line(m.start()), "a file read"))
    for m in FILE_TEMPORARY.finditer(code):
        close = call_args(code, m.end() - 1)[2]
        after = re.match(r"\s*\.\s*(open|" + FILE_READ_CALL + r")\s*\(", code[close + 1:])
        if after and (after.group(1) != "open" or reads_mode(call_args(code, close + after.end())[0])):
            found.append((line(m.start()), "a file opened for reading"))
    for m in FILE_COPY.finditer(code):
        found.append((line(m.start()), "QFile::copy reads the file it copies"))
    for m in INPUT_STREAM.finditer(code):
        found.append((line(m.start()), "a file stream that reads"))
    for m in C_OPEN.finditer(code):
        # The mode is a text: read from the source, where it is not blanked.
        args = call_args(text, m.end() - 1)[1]
        mode = re.fullmatch(r'"([^"]*)"', args[-1]) if len(args) >= 2 else None
        if "popen" in m.group(0) or not mode or re.search(r"[r+]", mode.group(1)):
            found.append((line(m.start()), "a C file opened for reading"))
    for m in POSIX_OPEN.finditer(code):
        if re.search(r"\bO_(?:RDONLY|RDWR)\b", call_args(code, m.end() - 1)[0]):
            found.append((line(m.start()), "a file descriptor opened for reading"))
    for m in PATH_MADE.finditer(code):
        first = call_args(text, m.end() - 1)[1][0]
        if first and PATH_ARG.match(first):
            found.append((line(m.start()), "a picture or document made from a path"))
    for name in {m.group(1) for m in PATH_NAMES.finditer(code)}:
        for m in re.finditer(r"(?<![\w.])" + re.escape(name) + r"\s*(?:\.|->)\s*(load|setFileName)\s*\(", code):
            first = call_args(code, m.end() - 1)[1][0]
            if m.group(1) == "setFileName" or (first and not first.startswith("&")):
                found.append((line(m.start()), "a picture or document loaded from a path"))
    for m in READER_FORMAT.finditer(code):
        found.append((line(m.start()), "a picture's format read from a path"))
    for m in FONT_PATH.finditer(code):
        found.append((line(m.start()), "a font added by its path"))
    return sorted(set(found))


def check_file_reads(root, allowed=None):
    """Each file read outside the bounded reader, and each stale allowance."""
    allowed = FILE_READ_ALLOWED if allowed is None else allowed
    offences, kept = [], set()
    for rel in sources(root):
        if rel == FILE_READ_OWN:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            found = file_reads(f.read())
        if rel in allowed:
            if found:
                kept.add(rel)
            continue
        offences.extend(f"{rel}:{number}: {what}: read files through runtime/bounded_file.h (rt::readBoundedFile, "
                        "rt::BoundedReader), which takes only a regular file and never reads past a limit"
                        for number, what in found)
    for rel in sorted(set(allowed) - kept):
        offences.append(f"{rel}:1: named in FILE_READ_ALLOWED but reads no file: take it off the list")
    return offences


# Each probe must be refused; each allowed text must pass.
FILE_READ_PROBES = {
    "lib/core/storage/a.cpp": "QFile f(path);\nif (!f.open(QIODevice::ReadOnly)) return {};\nreturn f.readAll();",
    "lib/controller/b.cpp": "QFile f(path);\nif (f.open(QIODevice::ReadWrite | QIODevice::Text)) use(f);",
    "runtime/c.cpp": "auto f = std::make_unique<QFile>(name);\nf->open(mode);",
    "toolkit/d.cpp": "QFile* f = new QFile(p);\nconst QByteArray b = f->readAll();",
    "lib/ui/app/e.cpp": "QCryptographicHash h(QCryptographicHash::Sha256);\nQFile f(p);\nf.open(QFile::ReadOnly);\nh.addData(&f);",
    "toolkit/qt/f.cpp": "if (!QFile::copy(path, part)) return false;",
    "plugins/g.cpp": "std::ifstream in(path.toStdString());",
    "lib/core/h.cpp": 'FILE* f = std::fopen(p, "rb");',
    "macos/Runner/i.cpp": "FILE* f = fopen(p, mode);",
    "lib/core/j.cpp": "const int fd = ::open(name, O_RDONLY | O_CLOEXEC);",
    "toolkit/k.cpp": "QImageReader r(path);\nr.setAutoTransform(true);",
    "lib/ui/l.cpp": 'QImage img(QStringLiteral("/tmp/a.png"));',
    "lib/ui/m.cpp": "QImage img;\nimg.load(fileName);",
    "toolkit/n.cpp": "QPixmap pm(iconPath);",
    "toolkit/qt/o.cpp": "QFontDatabase::addApplicationFont(dir.filePath(f));",
    "lib/core/p.cpp": "QByteArray b = QFile(path).open(QIODevice::ReadOnly) ? QByteArray() : QByteArray();",
    "lib/core/q.cpp": "std::fstream io(p, std::ios::in | std::ios::out);",
    "lib/ui/r.cpp": "QSvgRenderer r(file);",
    "toolkit/qt/x.cpp": "QTemporaryFile tmp;\nif (tmp.open()) use(tmp.fileName());",
    "toolkit/y.cpp": "QImageReader r;\nr.setFileName(chosen);\nconst QByteArray f = QImageReader::imageFormat(chosen);",
    "lib/ui/z.cpp": "QMovie m;\nm.setFileName(p);",
    "lib/core/z2.cpp": 'FILE* p = popen("ls", "w");',
    # Allowed once, but the read has gone: the entry must go too.
    "lib/core/stale.cpp": "const rt::BoundedFile got = rt::readBoundedFile(path, kMax);",
}
FILE_READ_PASSING = {
    "lib/core/s.cpp": ("QSaveFile f(path);\nif (!f.open(QIODevice::WriteOnly)) throw E();\nf.write(bytes);\n"
                       "const rt::BoundedFile got = rt::readBoundedFile(path, kMaxBlobBytes);\n"
                       "// not QFile f(path); f.open(QIODevice::ReadOnly); f.readAll()\n"
                       'const char* why = "QFile::copy(a, b)";'),
    "lib/core/t.cpp": ("auto f = std::make_unique<QFile>(file(name));\n"
                       "if (!f->open(QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append))) throw E();\n"
                       "QFile out(to);\nout.open(QIODevice::WriteOnly | QIODevice::Truncate);\nout.write(piece);\n"
                       "QFile::remove(part); QFile::rename(part, to); QFile::exists(p); QFile::setPermissions(p, m);"),
    "toolkit/u.cpp": ("QBuffer buf;\nbuf.setData(bytes);\nbuf.open(QIODevice::ReadOnly);\nQImageReader r(&buf);\n"
                      "QImage img(QSize(4, 3), QImage::Format_ARGB32);\nQImage other(host->size(), QImage::Format_RGB32);\n"
                      "img.loadFromData(bytes);\nQPdfDocument doc;\ndoc.load(&buf);\nQSvgRenderer s(svg);\n"
                      "img.save(path, \"PNG\");\nQFontDatabase::addApplicationFontFromData(bytes);"),
    "lib/core/v.cpp": ("sock->readAll(); reply->readAll(); socket_->read(data, n);\n"
                       'FILE* f = std::fopen("/proc/self/clear_refs", "w");\nstd::ofstream out(p);\n'
                       "rt::BoundedReader in;\nin.open(path, kMaxClipBytes);\nin.readPiece(piece, 1 << 20);"),
    "lib/core/w.cpp": "QFile file(path_);\nif (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, perms)) file.close();",
    "runtime/bounded_file.cpp": "const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);",
    "toolkit/qt/allowed.cpp": "QFontDatabase::addApplicationFont(path);",
}
FILE_READ_SELF_TEST_ALLOWED = {"toolkit/qt/allowed.cpp": "a probe of the allow-list", "lib/core/stale.cpp": "a stale entry"}


def file_reads_self_test():
    return check_json_ints.probe_tree(FILE_READ_PROBES, FILE_READ_PASSING,
                                      lambda root: check_file_reads(root, FILE_READ_SELF_TEST_ALLOWED), "file read")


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
        "lib/core/dashcam/net1.cpp": "#include <QTcpSocket>",
        "runtime/net2.cpp": "#include <QtNetwork/QNetworkReply>",
        "lib/core/service/net3.cpp": "#include <QHostAddress>",
        "lib/ui/kit/qr.cpp": "#include <qrencode.h>",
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
        "lib/ui/owner/n1.cpp": "tk::TextField({.keyboardType = tk::TextInputType::numberDecimal});",
        "lib/ui/desk/n2.cpp": "a.inputFormatters = {tk::formatters::digitsOnly()};",
        "lib/ui/papers/n3.cpp": 'auto f = tk::formatters::allow(QRegularExpression(QStringLiteral("[0-9.]")));',
        "lib/ui/shifts/n4.cpp": "bool ok = false; const double v = text.trimmed().toDouble(&ok);",
        "lib/ui/buyer/n5.cpp": "const qint64 y = t.toLongLong( &ok, 10);",
        "lib/ui/store/n6.cpp": "const auto n = rt::parseInt(QStringView(text));",
        "lib/ui/carlog/n7.cpp": "double v = std::stod(s.toStdString());",
        "lib/ui/account/n10.cpp": "tk::TextField({.keyboardType = tk::TextInputType::number});",
        "lib/ui/account/n11.cpp": ("col.push_back(field({.keyboardType = tk::TextInputType::number}));\n"
                                   "col.push_back(field({.autofillHints = {QStringLiteral(\"oneTimeCode\")}}));"),
        "lib/ui/owner/n12.cpp": ("tk::TextField({.keyboardType = tk::TextInputType::numberDecimal,\n"
                                 "    .autofillHints = {QStringLiteral(\"postalCode\")}}); // \"oneTimeCode\""),
        "lib/core/dashcam/x1.cpp": "const qint64 len = head.header(\"content-length\").trimmed().toLongLong(&ok);",
        "runtime/x2.cpp": "const qint64 n = size.toLongLong( &ok, 16);",
        "lib/core/obd/x3.cpp": "out.push_back(std::uint8_t(tokens[i].toInt(nullptr, 16)));",
        "lib/core/dashcam/x4.cpp": "out.from = m.captured(1).toLongLong();",
        "lib/core/carlog/x5.cpp": "const qint64 km = QLocale::c().toLongLong(kmText, &read);",
        "lib/controller/x6.cpp": "const int y = std::stoi(s); long z = strtol(p, &end, 10); sscanf(p, \"%d\", &v);",
        "plugins/x7.cpp": "auto r = std::from_chars(b, e, v);",
        "macos/Runner/x12.cpp": "const qint64 ms = qEnvironmentVariable(\"MS\").toLongLong(&ok);",
        "lib/core/wiring/x8.cpp": "const int week = dot.left(2).toInt();\nconst double v = m.capturedView(2).toDouble();",
        "lib/core/carlog/x9.cpp": "const int year = 2000 + dot.mid(2, 2).toInt();",
        "lib/core/records/x13.cpp": "const std::optional<QString> km = field(o);\nconst qint64 n = km->toLongLong(&ok);",
        "lib/controller/x14.cpp": "using std::stoll;\nconst long long v = stoll(text.toStdString());",
        "lib/ui/workshop/t1.cpp": ("rt::Task<void> open(tk::ContextRef ref, QString title) {\n"
                                   "    auto page = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)})});\n"
                                   "    auto shown = tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));\n"
                                   "    co_await std::move(shown);\n}"),
        "lib/ui/shell/b1.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    if (slot_.changeTo(s)) run(app.usage().open(s));\n    return tk::Text(s);\n}"),
        "lib/ui/shell/b2.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    addPostFrameCallback([this, banners] { run(app.directory().viewed(banners)); });\n"
                                "    return tk::SizedBox::shrink();\n}"),
        "lib/ui/shell/b8.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    auto counted = app.bannersViewed(banners);\n    return tk::SizedBox::shrink();\n}"),
        "lib/ui/owner/b3.cpp": ("tk::WidgetPtr Panel::build(tk::BuildContext& ctx) const {\n"
                                "    usageOpen(slot, &app.usage(), QStringLiteral(\"owner.x\"));\n    return nullptr;\n}"),
        "lib/ui/owner/b4.cpp": ("tk::WidgetPtr S::build(tk::BuildContext& ctx) {\n"
                                "    return tk::LayoutBuilder([this](tk::BuildContext& c, const tk::BoxConstraints& box) {\n"
                                "        if (box.maxWidth < 300) setState([this] { narrow_ = true; });\n"
                                "        return tk::Text(QStringLiteral(\"x\"));\n    });\n}"),
        "lib/ui/desk/b5.cpp": ("tk::WidgetPtr card(tk::BuildContext& ctx, Draft* d) {\n"
                               "    if (d->dirty) d->save();\n    draft->save();\n    return tk::Text(d->title);\n}"),
        "lib/ui/obd/g1.cpp": "namespace {\nconstexpr char32_t kIconSave = glyph::save;  // save\n}",
        "lib/ui/shell/g2.h": "struct Icons {\n    static constexpr char32_t home = glyph::home;\n};",
        "lib/ui/desk/g3.cpp": "inline constexpr char32_t kA = glyph::add, kB = glyph::remove;",
        "lib/ui/wiring/g4.cpp": "constexpr char32_t kCar = mer::glyph::directions_car,\n    kBack = glyph::arrow_back;",
        "lib/ui/papers/g5.cpp": "constexpr char32_t kIconStamp = 0xE8B8;",
        "lib/ui/owner/g6.cpp": "void f() { const char32_t icon = glyph::warning; draw(icon); }",
        "lib/ui/kit/g7.cpp": "constexpr auto kChevron{glyph::chevron_right};",
        "lib/ui/store/g8.cpp": "static const char32_t kCart = glyph::shopping_cart;",
        "lib/ui/store/g10.cpp": "const char32_t kCartMark{0xF1CC};",
        "lib/core/drive/h1.h": ("struct M {\n    // --- hooks (each may be absent) ---\n"
                                "    std::function<void(QString id)> onScan;\n};"),
        "lib/controller/h2.h": "struct P {\n    Owner* owner = nullptr;  // may be null\n};",
        "runtime/h3.h": "struct C {\n    // Optional: the address.\n    std::function<QString()> url = {};\n};",
        "lib/core/desk/h4.cpp": "void R::start() {\n    if (d_.hold) d_.hold(key_, true);\n}",
        "lib/core/service/h5.cpp": "QString b() const { return config_.serverUrl ? config_.serverUrl() : def; }",
        "lib/core/desk/h6.cpp": "void R::end() {\n    if (deps.hold && !key.isEmpty()) { deps.hold(key, false); }\n}",
        "lib/controller/h7.cpp": "bool P::a() { return s_->parking ? s_->parking() : false; }",
        "lib/core/desk/h11.cpp": "void R::left() {\n    if (self->d_.hold) self->d_.hold(self->key_, false);\n}",
        "lib/controller/h12.h": ("using NoticeWriter = std::function<NoticeText(const PlannedNotice&)>;\n"
                                 "class Features : public OwnerHost {\npublic:\n    Features(App& app, Devices devices);\n"
                                 "    // Set by start-up once the controller has initialised.\n    NoticeWriter noticeText;\n"
                                 "private:\n    int n_ = 0;\n};"),
        "lib/ui/app/h13.h": ("class StartedApp {\npublic:\n    StartedApp();\n    ~StartedApp();\n"
                             "    AppController& controller() { return *c_; }\n    std::function<void()> collectParking;\n};"),
        "lib/ui/app/h14.cpp": "auto root = Root({.collectParking = [a] {\n    if (a->collectParking) a->collectParking();\n}});",
        "lib/ui/app/h15.cpp": "void S::resumed() {\n    const Args& a = widget().args;\n    if (a.wakeDashCam) a.wakeDashCam();\n}",
        "lib/ui/drive/h16.h": ("class DeviceMonitorHost final : public MonitorHost {\npublic:\n"
                               "    DeviceMonitorHost(DriveFacade& app, NoticeScheduler& notices, std::function<bool()> hidden = {});\n};"),
        "lib/core/notices/h17.h": ("using Runner = std::function<rt::Task<void>(Request)>;\nclass Calls {\npublic:\n"
                                   "    explicit Calls(ApiClient& api, Runner run = {}) : api_(&api), run_(std::move(run)) {}\n};"),
        "runtime/h18.h": "struct Pool {\n    explicit Pool(Clock* clock = nullptr);\n};",
        "lib/core/notices/notice_scheduler.h": ("class SilentNoticeScheduler final : public NoticeScheduler {\npublic:\n"
                                                "    explicit SilentNoticeScheduler(KvStore* store = nullptr);\n};"),
        "lib/core/desk/offline/offline.h": ("class DeskSync final : public DeskHandoff {\npublic:\n    using UserFn = std::function<QString()>;\n"
                                            "    DeskSync(KvStore& kv, SendFn send, rt::Clock& clock, UserFn user = {});\n};"),
        "lib/core/dashcam/dashcam.h": ("using DcConnect = std::function<rt::Task<Socket>(QString host)>;\nclass DashCam {\npublic:\n"
                                       "    DashCam(KvStore& store, rt::Clock& clock);\n    DcConnect connect;\n};"),
        "lib/ui/owner/w1.cpp": ("tk::WidgetPtr ExpensesScreen::build(tk::BuildContext& ctx) const {\n"
                                "    const auto kept = std::make_shared<const std::vector<Expense>>(owner->currentExpenses());\n"
                                "    return list(kept);\n}"),
        "lib/ui/papers/w2.cpp": ("tk::WidgetPtr paperRows(tk::BuildContext& ctx, OwnerLogOps& owner, const QString& car) {\n"
                                 "    for (const CarDocument& d : owner.documentsView()\n        .entries(car)) use(d);\n    return row();\n}"),
        "lib/ui/owner/w3.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    return tk::Builder([this](tk::BuildContext& c) { return rows(c, owner_->recordsView().entries(id_)); });\n}"),
        "lib/ui/store/work_screen.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                         "    const std::vector<ServiceRecord> records = app.ownerLog().currentRecords();\n"
                                         "    return page(records);\n}"),
        "lib/ui/papers/checkpoint_screen.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                                "    return pages(checkpointOrder(owner->currentDocuments ( )));\n}"),
        "lib/ui/owner/reports/finance_screen.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                                    "    return card(spendReport(r, from, to, g, owner->expensesView()->entries(id)));\n}"),
        "lib/ui/store/b6.cpp": ("tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    if (!shown_) { shown_ = true; runWhileMounted(ctx.ref(), [&] { return pushRoute(ref, P{}); }); }\n"
                                "    return tk::Text(t);\n}"),
    }
    allowed = {
        "lib/ui/kit/k.h": '#include "toolkit/widgets.h"\n#include "lib/controller/x.h"',
        "toolkit/qt/m.cpp": "#include <QWidget>",
        "runtime/modules/net_module.cpp": "#include <QNetworkAccessManager>\n#include <QTcpSocket>",
        "toolkit/pictures/modules/qr_module.cpp": "#include <qrencode.h>",
        "lib/core/obd/net4.cpp": '#include "runtime/net.h"\n// not a QTcpSocket: an rt::TcpConnection',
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
                               "auto p = app.ops().kvHint(); auto q = desk->book();"),
        "lib/core/carlog/z.cpp": "CarBook& b = host.book(); auto v = host.kv();",
        "lib/ui/app/w.cpp": '#include "lib/controller/feature_wiring.h"',
        "lib/ui/kit/n8.cpp": "tk::TextField({.keyboardType = tk::TextInputType::number}); bool ok; s.toInt(&ok);",
        "lib/ui/owner/n9.cpp": ("NumberField({.controller = c, .money = true});\nconst auto v = numOf(*c);\n"
                                "const double d = e.amount.toDouble(); // not text.toDouble(&ok)"),
        "runtime/numbers.cpp": "auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);",
        "lib/core/base/typed_number.cpp": "const double v = QLocale::c().toDouble(*plain, &ok);",
        "lib/core/dashcam/x10.cpp": ("const auto n = rt::parseInt(QStringView(s->trimmed()));\n"
                                     "const int status = reply->attribute(a).toInt(); const double d = e.amount.toDouble();\n"
                                     "const auto at = [&m](int i) { return rt::parseReal(m.capturedView(i)).value_or(0); };\n"
                                     "// not m.captured(1).toInt(&ok)\nconst QString t = QStringLiteral(\"x.toInt(&ok)\");"),
        "toolkit/x11.cpp": "const double v = s_.mid(start, i_ - start).toDouble(&ok);",
        "lib/core/carlog/x15.cpp": ("const double l = tankLiters->toDouble(); const auto c = cost->toDouble();\n"
                                    "const auto s = store.stol(k); const auto t = p->stoi(k);"),
        "lib/ui/account/forgot_screen.cpp": ("field({.controller = code_,\n    .field = {.keyboardType = tk::TextInputType::number,\n"
                                             "              .inputFormatters = resetCodeFormatters(),\n"
                                             "              .autofillHints = {QStringLiteral(\"oneTimeCode\")}},\n    .key = \"code\"});"),
        "lib/ui/owner/t2.cpp": ("tk::WidgetPtr S::build(tk::BuildContext& ctx) {\n"
                                "    auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({})}); };\n"
                                "    if (x) { go([ref] { pushPage(ref, tk::pageRoute(P())); }); }\n"
                                "    return page(body);\n}\n"
                                "rt::Task<void> show(tk::ContextRef ref) {\n"
                                "    auto route = tk::pageRoute([](tk::BuildContext& c) { return tk::Scaffold({.appBar = tk::AppBar({})}); });\n"
                                "    co_await tk::Navigator::push(*ref, route); // \"{\"\n}"),
        "lib/ui/kit/glyphs.h": "namespace glyph {\ninline constexpr char32_t save = 0xE161;\n}",
        "lib/ui/owner/g9.cpp": ("void f(bool bad) {\n    const char32_t icon = bad ? glyph::warning : glyph::check;\n"
                                "    char32_t mark = glyph::help_outline;\n    if (bad) mark = glyph::error;\n"
                                "    const char32_t glyphs[] = {glyph::smartphone, glyph::devices};\n"
                                "    const tk::IconData d = merIcon(glyph::save);  // not kIcon = glyph::save;\n"
                                "    static const std::map<QString, char32_t> m = {{QStringLiteral(\"air\"), glyph::air}};\n"
                                "    constexpr quint32 kRed = 0xFFB42318; constexpr char16_t kLri = 0x2066;\n    Row r{.icon = glyph::add, .n = 2};\n}\n"
                                "struct Tile { char32_t icon = glyph::info; int n = 0; };"),
        "lib/core/drive/h8.h": ("struct M {\n    // Keeps a scan; must be given (none() where nothing is wanted).\n"
                                "    std::function<void(QString id)> onScan;\n    // The reader; empty when none is optional here\n"
                                "    int count = 0;\n    QString name;  // may be empty\n};"),
        "lib/core/desk/h9.cpp": ("void R::start() {\n    if (!d_.hold) throw std::invalid_argument(\"hold\");\n    d_.hold(key_, true);\n"
                                 "    if (onStep) onStep(1);  // a listener\n    // if (d_.hold) d_.hold(k)\n}"),
        "lib/ui/kit/h10.cpp": "void f() { if (d_.onTap) d_.onTap(); }  // a widget's optional callback",
        "lib/ui/kit/h19.h": ("class Tap : public tk::StatelessWidget {\npublic:\n"
                             "    explicit Tap(std::function<void()> action = {}, tk::Key key = {});\n    std::function<void()> action;\n};"),
        "lib/ui/drive/h20.h": ("class Strip : public tk::StatefulWidget {\npublic:\n    using MakeRadio = std::function<Radio()>;\n"
                               "    explicit Strip(MakeRadio makeRadio = {}, tk::Key key = {});\n    MakeRadio makeRadio;\n};"),
        "lib/controller/h21.h": ("struct Deps {\n    std::function<void()> push;\n    Owner* owner = nullptr;\n};\n"
                                 "class Link {\npublic:\n    Link(Connect connect, std::function<void()> onChange = {});\n"
                                 "    const std::function<void()> connect;\n    std::function<void()> onChange;\n"
                                 "    struct Observer {\n        std::function<void(int)> stateChanged;\n    };\n"
                                 "    static Link none();\nprivate:\n    std::function<void()> drop_;\n};\n"
                                 "class Shop {\npublic:\n    Shop(Api& api, std::function<void()> notify = {}, std::function<QString()> key = &newUuid);\n"
                                 "    void f(std::function<void()> fn = {});\n};"),
        "lib/ui/app/h22.cpp": ("void E::set(int s) {\n    each([s](const Observer& o) { if (o.stateChanged) o.stateChanged(s); });\n"
                               "    if (parts.onStep) parts.onStep(n);\n    steps.resume.collectParking();\n}"),
        "lib/ui/owner/w4.cpp": ("tk::WidgetPtr ExpensesScreen::build(tk::BuildContext& ctx) const {\n"
                                "    // not owner->currentExpenses() but the shared list\n"
                                "    const auto kept = owner->expensesView().snapshot(car->id);\n"
                                "    const auto& all = owner->recordsView().live(car->id);\n"
                                "    return tk::TextButton({.onPressed = [owner, id] { exportAll(owner->expensesView().entries(id)); }});\n}\n"
                                "rt::Task<void> save(OwnerLogOps* owner) { auto list = owner->currentExpenses(); co_return; }"),
        "lib/ui/shell/b7.cpp": ("void didChangeDependencies() override { usageOpen(usage_, &app.usage(), s); }\n"
                                "tk::WidgetPtr build(tk::BuildContext& ctx) override {\n"
                                "    // not run(app.usage().open(s)) here\n    const QString t = QStringLiteral(\"run(x)\");\n"
                                "    return tk::Column({.children = {\n"
                                "        tk::TextButton({.onPressed = [this] { setState([&] { n_++; }); run(count()); }, .child = tk::Text(l.save())}),\n"
                                "        tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { save(); }}),\n"
                                "        tk::IconButton({.onPressed = [ref]() { runWhileMounted(ref, [&] { return pushRoute(ref, P{}); }); }}),\n"
                                "        tk::Builder([](tk::BuildContext& c) { return tk::GestureDetector({.onTap = [&c] { showMerSheet(c); }}); })}});\n}\n"
                                "void tapped() { setState([] {}); run(app.directory().viewed(b)); draft_->save(); }"),
    }
    stores = {
        "lib/core/carlog/expense_repo.h": "class ExpenseRepo {\npublic:\n    void save(Expense e);\n};",
        "lib/core/desk/desk_sync.h": "class DeskSync;\nclass DeskSync : public Api {\n};",
        "lib/core/carlog/owner_features.h": ("class OwnerFeatures {\npublic:\n    ExpenseRepo& expenses();\n"
                                             "    const ExpenseRepo& shown() const;\n};"),
        "lib/controller/facades/owner_ops.h": ("class OwnerOps {\npublic:\n    const ExpenseRepo& expensesView() const;\n"
                                               "    std::vector<Expense> expenses(const QString& car);\n};"),
    }
    cases.update({
        "lib/controller/facades/log_facade.h": "class LogFacade {\n    virtual OwnerFeatures& owner() = 0;\n};",
        "lib/controller/facades/shop_facade.h": "class ShopFacade {\n    virtual DeskSync* desk() = 0;\n};",
        "lib/ui/owner/probe.cpp": "void f(LogFacade& log, Expense e) { log.owner().expenses().save(e); }",
        "lib/ui/desk/held.cpp": "void f(ShopFacade& shop) { auto* d = &shop.desk(); d->flush(); }",
        "lib/ui/owner/whole.cpp": "void f(tk::BuildContext& c) { auto& app = AppScope::of<AppFacade>(c); }",
        "lib/ui/kit/whole.h": "class AppFacade;\nvoid g(AppFacade& app);",
        "lib/controller/facades/later_facade.h": "class LaterFacade {\n    virtual ExpenseRepo& later() = 0;\n};",
        "lib/ui/later/old.cpp": "AppFacade& app = AppScope::of<AppFacade>(c); app.later().save(e);",
    })
    cases.update({
        "lib/controller/facades/desk_ops.h": '#include "lib/core/desk/offline/offline_queue.h"\nclass DeskOps {};',
        "lib/controller/facades/owner_log_ops.h": '#include "lib/core/carlog/owner_features.h"\nclass OwnerLogOps {};',
        "lib/controller/facades/garage_facade.h": '#include "lib/core/records/garage.h"\nclass GarageFacade {};',
    })
    stores.update({
        "lib/core/desk/offline/offline_queue.h": "class DeskQueue {\n};",
        "lib/core/records/garage.h": '#include "lib/core/records/plain.h"\n#include "lib/core/records/car_store.h"',
        "lib/core/records/car_store.h": "class CarStore {\n};",
        "lib/core/records/plain.h": "struct Vehicle {\n    QString id;\n};",
    })
    allowed.update({
        "lib/controller/facades/settings_facade.h": ('#include "lib/core/records/plain.h"\n'
                                                     '#include "lib/controller/facades/view_facade.h"\n'
                                                     "class ExpenseRepo;\nclass SettingsFacade {};"),
    })
    allowed.update({
        "lib/controller/facades/view_facade.h": ("class ViewFacade {\n    virtual const DeskSync& deskView() const = 0;\n"
                                                 "    virtual OwnerOps ownerOps() = 0;\n};"),
        "lib/ui/app/root.cpp": "AppFacade& app = AppScope::of<AppFacade>(c); auto* d = &app.desk(); app.owner().expenses();",
        "lib/ui/owner/narrow.cpp": ("// not the whole AppFacade: the log's operations\nvoid f(LogFacade& log, Expense e) {\n"
                                    "    log.ownerOps().saveExpense(e); auto n = log.ownerOps().expenses(car).size();\n"
                                    "    TrainingDesk* t = listener_.trainingDesk(); auto s = log.deskView().waiting();\n}"),
    })
    found = check_json_ints.found_in_tree(
        {**cases, **allowed, **stores},
        lambda root: check(root, widgets | {"QWidget", "QApplication"}))
    missed = sorted(set(cases) - found)
    wrong = sorted(found - set(cases))
    for rel in missed:
        print(f"self-test: offence in {rel} not reported")
    for rel in wrong:
        print(f"self-test: {rel} reported though allowed")
    return 1 if missed or wrong else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(widget_headers(argv[2])) | check_json_ints.self_test() | file_reads_self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    offences = check(argv[1], widget_headers(argv[2]))
    for o in offences:
        print(o)
    print(f"{len(offences)} forbidden include(s)" if offences else "layers: no forbidden include")
    reads = check_json_ints.check(argv[1])
    for o in reads:
        print(o)
    print(f"{len(reads)} unchecked JSON integer read(s)" if reads else "JSON integers: all read checked")
    files = check_file_reads(argv[1])
    for o in files:
        print(o)
    print(f"{len(files)} file read(s) outside the bounded reader" if files else "file reads: all bounded")
    return 1 if offences or reads or files else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
