"""Checks that lib/ reads integers from JSON one way only.

An integer that comes from a service answer, a stored form or a bundled
file is read through lib/core/base/json_read.h: jIntAs, or one of its named
rules (jExactInt, jTruncated, jInt, jRounded), into the type of the field
it fills, so that a number out of that type's range reads as absent. This
check refuses, in every source under lib/ but the readers' own files:

- an integer taken out of a JSON value by hand (`v.get<int>()`,
  `it->get<qint64>()`, `get<std::uint64_t>()`), which wraps or throws;
- a cast to an integer type of what a reader gives (`int(jExactInt(...))`,
  `static_cast<int>(jInt(...).value_or(0))`, `qint64(numberOf(r, "id")
  .value_or(0))`) or of a JSON real (`qint64(v.get<double>())`), which wraps
  or is undefined out of range: read into the target type instead
  (`jExactInt<int>(...)`);
- a reader that saturates: a type's ends (`std::numeric_limits<T>::max()`,
  `INT64_MAX`, `9.2e18`) or the saturating rt::truncToInt / rt::roundToInt
  in a function or loop over a JSON value, or in a statement that reads one.

check_layers.py runs check() over the tree and self_test() with its own
self-test; each offence reads "file:line: rule".
"""
import bisect
import os
import re
import tempfile

SCANNED = "lib/"
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".mm")
# The readers themselves, and the number type that keeps a JSON number whole or
# real as it came (it never narrows).
OWN = ("lib/core/base/json_read.h", "lib/core/base/json_read.cpp", "lib/core/base/num.cpp")

INT = (r"(?:(?:std::)?u?int(?:8|16|32|64)_t|q(?:u)?int(?:8|16|32|64)|qsizetype|(?:std::)?size_t|(?:std::)?ptrdiff_t"
       r"|q(?:u)?longlong|u(?:int|long|short|char)|(?:(?:un)?signed\s+)?(?:int|long\s+long|long|short|char)"
       r"|unsigned|signed|(?:rt::)?Json::number_(?:integer|unsigned)_t)")
# An integer taken out of a JSON value by hand.
BY_HAND = re.compile(r"(?:\.|->)\s*(?:template\s+)?get\s*<\s*" + INT + r"\s*>\s*\(")
# The opening of a cast to an integer type: int(...), qint64(...), static_cast<int>(...).
CAST = re.compile(r"(?<![\w:.>])(?:static_cast\s*<\s*" + INT + r"\s*>|" + INT + r")\s*\(")
# A C-style cast to an integer type: (int)x, (qint64) v.get<double>().
C_CAST = re.compile(r"\(\s*" + INT + r"\s*\)\s*(?=[\w:(*])")
# What such a cast may not hold: a reader's result, a JSON real, or the value
# of a call that may be absent.
READERS = r"(?<![\w.])(?:mer::)?(?:jInt|jExactInt|jTruncated|jRounded|jNum|jReal|jIntAs)\b"
READ_IN_CAST = re.compile(READERS + r"|get\s*<\s*(?:double|float)\s*>\s*\(|\w\s*(?:<[^<>()]*>)?\([^()]*\)\s*\.\s*value_or\s*\(")
# A read of a JSON value, for the statements that saturate.
READ = re.compile(READERS + r"|(?:\.|->)\s*get\s*<|\bis_number(?:_integer|_unsigned|_float)?\s*\(")
SATURATES = re.compile(r"numeric_limits\s*<[^<>]*>\s*::\s*(?:max|min|lowest)\s*\(|\bU?INT(?:8|16|32|64)?_(?:MAX|MIN)\b"
                       r"|\b(?:rt::)?(?:truncToInt|roundToInt)\s*\(|\b9\.2e18\b|\b9223372036854775807\b|\bqBound\s*\(")
# A function, lambda or loop whose head names a JSON value, or a branch whose
# condition reads one ("if (v.is_number()) {").
JSON_HEAD = re.compile(r"\(([^(){};]*\bJson\s*&[^(){};]*)\)[^(){};=]*\{")
BRANCH = re.compile(r"\b(?:if|while)\s*\(")


# Comments, raw texts, texts and characters, in the order they are met.
HIDDEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip(text):
    """The code without comments, texts and characters (each blanked, so
    offsets and line numbers stay)."""
    return HIDDEN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def closing(code, start, opening, close):
    """The offset just past the bracket that closes the one at `start`."""
    depth = 0
    for k in range(start, len(code)):
        if code[k] == opening:
            depth += 1
        elif code[k] == close:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(code)


# Words without which a source has nothing this check looks for (it skips
# the slower patterns then).
CAST_WORDS = ("jInt", "jExactInt", "jTruncated", "jRounded", "jNum", "jReal", "jIntAs", "get", "value_or")
SATURATE_WORDS = ("numeric_limits", "INT", "truncToInt", "roundToInt", "9.2e18", "9223372036854775807", "qBound")


def offences_in(rel, text):
    code = strip(text)
    casts = any(w in code for w in CAST_WORDS)
    saturates = any(w in code for w in SATURATE_WORDS)
    starts = [0] + [m.end() for m in re.finditer("\n", code)]
    line = lambda at: bisect.bisect_right(starts, at)
    found = []
    for m in BY_HAND.finditer(code):
        found.append((line(m.start()), "an integer taken out of JSON by hand: read it with jIntAs or a named rule "
                                       "of lib/core/base/json_read.h (out of range reads as absent)"))
    for m in CAST.finditer(code) if casts else ():
        inner = code[m.end() - 1:closing(code, m.end() - 1, "(", ")")]
        if READ_IN_CAST.search(inner):
            found.append((line(m.start()), "a read number cast to an integer type: read it into that type "
                                           "(jExactInt<int>, jIntAs<int>), so out of range reads as absent"))
    for m in C_CAST.finditer(code) if casts else ():
        ends = [e for e in (code.find(";", m.end()), code.find(",", m.end())) if e >= 0]
        if READ_IN_CAST.search(code[m.end():min(ends) if ends else len(code)]):
            found.append((line(m.start()), "a read number cast to an integer type: read it into that type "
                                           "(jExactInt<int>, jIntAs<int>), so out of range reads as absent"))
    heads = [m.end() - 1 for m in JSON_HEAD.finditer(code)] if saturates else []
    for m in BRANCH.finditer(code) if saturates else ():
        cond_end = closing(code, m.end() - 1, "(", ")")
        if READ.search(code[m.end():cond_end]) and re.match(r"\s*\{", code[cond_end:]):
            heads.append(code.index("{", cond_end))
    for body_start in heads:
        body = code[body_start:closing(code, body_start, "{", "}")]
        for s in SATURATES.finditer(body):
            found.append((line(body_start + s.start()), "a JSON integer saturated at a type's ends: out of range "
                                                        "reads as absent (jIntAs)"))
    for s in SATURATES.finditer(code) if saturates else ():
        begin = max(code.rfind(";", 0, s.start()), code.rfind("{", 0, s.start()), code.rfind("}", 0, s.start())) + 1
        ends = [e for e in (code.find(";", s.end()), code.find("{", s.end())) if e >= 0]
        statement = code[begin:min(ends) if ends else len(code)]
        if READ.search(statement):
            found.append((line(s.start()), "a JSON integer saturated at a type's ends: out of range "
                                           "reads as absent (jIntAs)"))
    return [f"{rel}:{n}: {why}" for n, why in sorted(set(found))]


def sources(root, own=lambda rel: rel in OWN):
    """The sources of lib/ (as paths from `root`) outside the readers' own."""
    base = os.path.join(root, SCANNED)
    for folder, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if not own(rel):
                    yield rel


def check(root):
    offences = []
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            offences.extend(offences_in(rel, f.read()))
    return offences


# Each probe must be refused; each allowed text must pass.
PROBES = {
    "lib/core/a.cpp": 'r.status = int(jExactInt(jField(value, "status")).value_or(0));',
    "lib/core/b.cpp": 'const int n = static_cast<int>(mer::jInt(obj, "n").value_or(0));',
    "lib/ui/c.cpp": 'const qint64 id = qint64(numberOf(r, "id").value_or(0));',
    "lib/core/d.cpp": "b.s = s->get<int>();",
    "lib/core/e.cpp": "if (v.is_number_integer()) return v.get<qint64>();",
    "lib/core/f.cpp": "const auto u = v . get< std::uint64_t >();",
    "lib/core/g.cpp": "out.km = qint64(std::trunc(it->get<double>()));",
    "lib/core/h.cpp": "numbers[i] = static_cast<int>(*jTruncated(f));",
    "lib/core/i.cpp": "std::optional<qint64> whole(const rt::Json& v) { return rt::truncToInt(v.get<double>()); }",
    "lib/controller/j.cpp": ("std::optional<qint64> wholeOf(const rt::Json& v) {\n    const double d = std::trunc(jNum(v).value_or(0));\n"
                             "    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();\n    return qint64(d);\n}"),
    "lib/core/k.cpp": ("std::optional<int> small(const Json& v) {\n    const auto w = jTruncated(v);\n    if (!w) return {};\n"
                       "    return int(std::clamp<qint64>(*w, INT_MIN, INT_MAX));\n}"),
    "lib/core/l.cpp": "const qint64 km = qint64(std::min<quint64>(it->get<quint64>(), quint64(INT64_MAX)));",
    "lib/core/m.cpp": "return jTruncated(v).value_or(std::numeric_limits<qint64>::max());",
    "lib/core/n.cpp": "v.pid = (int)jExactInt(*pid).value_or(0);",
    "lib/core/u.cpp": ("if (minutes.is_number()) {\n    const double m = std::trunc(minutes.get<double>());\n"
                       "    if (m >= 9.2e18) co_return std::numeric_limits<qint64>::max();\n    co_return qint64(m);\n}"),
    "lib/core/t.cpp": "const auto n = (std::size_t) it->get<double>();",
}
ALLOWED = {
    "lib/core/base/json_read.cpp": "return v.get<std::int64_t>(); if (u > max) return std::numeric_limits<qint64>::max();",
    "lib/core/o.cpp": ('r.status = jExactInt<int>(jField(value, "status")).value_or(0);\n'
                       "// not int(jExactInt(v)) but jExactInt<int>(v); not v.get<int>()\n"
                       'const QString s = "int(jInt(x))";\nconst double d = v.get<double>();\nbool b = v.get<bool>();'),
    "lib/core/p.cpp": ("std::optional<int> digits(const rt::Json& j) {\n    const auto d = jExactInt(j, \"d\");\n"
                       "    return d ? std::optional<int>(int(std::clamp<qint64>(*d, 0, kMaxDigits))) : std::nullopt;\n}"),
    "lib/core/q.cpp": ("int rows = int(list.size());\nconst qint64 at = qint64(std::floor(seconds));\n"
                       "list.emplace_back(std::get<qint64>(arg));\nconst int left = std::numeric_limits<int>::max() - used;"),
    "lib/ui/r.cpp": "print(jInt(v)); auto n = jIntAs<int>(v, RealAs::whole); qint64 micros = 0;",
    "runtime/s.cpp": "return int(v.get<qint64>());",
}


def found_in_tree(files, check_tree):
    """The files of a small tree (path -> text) in which check_tree(root)
    reports an offence."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text + "\n")
        return {o.split(":")[0] for o in check_tree(root)}


def probe_tree(probes, allowed, check_tree, what):
    """Runs check_tree over a small tree of probes (each must be refused) and
    allowed files (none may be); prints what went wrong, 1 when anything did."""
    found = found_in_tree({**probes, **allowed}, check_tree)
    missed = sorted(set(probes) - found)
    wrong = sorted(found & set(allowed))
    for rel in missed:
        print(f"self-test: the {what} in {rel} is not refused: {probes[rel]!r}")
    for rel in wrong:
        print(f"self-test: {rel} refused though allowed")
    return 1 if missed or wrong else 0


def self_test():
    return probe_tree(PROBES, ALLOWED, check, "JSON integer read")
