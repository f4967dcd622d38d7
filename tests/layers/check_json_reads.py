#!/usr/bin/env python3
"""Checks that lib/ reads texts, numbers and booleans out of JSON one way only.

Usage: check_json_reads.py <source root>
       check_json_reads.py --self-test

A field of a service answer, a stored form or a bundled file is read through
the readers of lib/core/base/json_read.h (jField, jText, jStr, jNum, jReal,
jBool, jFlag, ...), which never raise and read a wrong type as absent. This
check refuses, in every source under lib/ but lib/core/base/:

- a text, a real, a boolean or a list taken out of a JSON value by hand:
  `it->get_ref<const std::string&>()`, `v.get<std::string>()`,
  `q->get<double>()`, `b.get<bool>()`, `v.get<std::vector<std::string>>()`,
  `v.get_to(s)`, `v.get_ptr<...>()`,
  whatever type test or look-up comes before it (`find` then `is_string`,
  `contains` then `at`): the get raises on a wrong type, and the test
  before it is a reader written again;
- a typed look-up with a default, `v.value("late", false)`, which raises
  when the field is there with another type.
- a function that only renames a reader, handing its own parameters
  unchanged to one reader (`textField(o, k) { return jNonBlank(jField(o, k)); }`):
  the field is read with the reader itself, so its rule shows where it is
  read.

Integers are check_json_ints.py's. Streaming (SAX) handlers, writers,
iterating the members of an object and type tests that hand the value on
to a reader take nothing out by hand and pass. A file with a reason to keep
such a read is named in ALLOWED_FILES with that reason; an entry whose file
no longer has one is refused too, so the list only shrinks.

Each offence reads "file:line: rule"; exits 1 when there is one.
"""
import bisect
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_json_ints  # noqa: E402

# The readers' own home.
OWN = "lib/core/base/"
# Files that keep a read by hand, each with its reason.
ALLOWED_FILES = {
}

# A value taken out of a JSON value by hand: any get<T> but an integer one
# (check_json_ints.py's), a get_ref but the containers a writer fills or
# walks (get_ref<rt::Json::object_t&>), get_ptr and get_to.
CONTAINER_REF = r"(?:const\s+)?(?:(?:rt::)?Json::|nlohmann::\w*json::)?(?:array|object)_t\s*&"
BY_HAND = re.compile(r"(?:\.|->)\s*(?:template\s+)?(?:get\s*<(?!\s*" + check_json_ints.INT + r"\s*>)"
                     r"|get_ref\s*<(?!\s*" + CONTAINER_REF + r"\s*>)|get_ptr\s*<|get_to\s*\()")
# A typed look-up with a default: `.value("key", fallback)` (the key is a
# text, blanked by strip()).
VALUE_OR = re.compile(r"(?:\.|->)\s*value\s*\(\s{2,},")
# A function that only renames a reader: its whole body hands its own
# parameters, unchanged, to one reader of json_read.h
# (`std::optional<QString> textField(const rt::Json& o, std::string_view k)
# { return jNonBlank(jField(o, k)); }`). Call the reader itself: a second
# name for it hides which rule a field is read by. A function that adds a
# default or a step of its own is not a rename.
JSON_PARAM = r"(?:const\s+)?(?:rt::)?Json\s*&\s*(\w+)"
KEY_PARAM = r"(?:std::string_view|const\s+char\s*\*|const\s+QString\s*&|QLatin1String|QStringView)\s*(\w+)"
RENAME = re.compile(r"\b(\w+)\s*\(\s*" + JSON_PARAM + r"\s*(?:,\s*" + KEY_PARAM + r"\s*)?\)\s*(?:const\s*)?"
                    r"\{\s*return\s+(j[A-Z]\w*)\s*(?:<[^<>;{}]*>)?\s*\(\s*"
                    r"(?:jField\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)|(\w+)\s*(?:,\s*(\w+)\s*)?)\)\s*;\s*\}")


def renames(code):
    """(offset, name, reader) of each function that only renames a reader."""
    for m in RENAME.finditer(code):
        name, obj, key, reader = m.group(1), m.group(2), m.group(3), m.group(4)
        args = (m.group(5), m.group(6)) if m.group(5) else (m.group(7), m.group(8))
        if args == (obj, key) and name != reader:
            yield m.start(), name, reader


def offences_in(rel, text):
    code = check_json_ints.strip(text)
    if "get" not in code and "value" not in code and "return j" not in code:
        return []
    starts = [0] + [m.end() for m in re.finditer("\n", code)]
    line = lambda at: bisect.bisect_right(starts, at)
    found = []
    for m in BY_HAND.finditer(code):
        found.append((line(m.start()), "a JSON text, number or boolean taken out by hand: read it with "
                                       "lib/core/base/json_read.h (jText, jStr, jNum, jReal, jBool, jFlag...)"))
    for m in VALUE_OR.finditer(code):
        found.append((line(m.start()), "a typed look-up with a default raises on another type: read the field "
                                       "with lib/core/base/json_read.h and put the default after it"))
    for at, name, reader in renames(code):
        found.append((line(at), f"{name} only renames {reader}: call {reader} where the field is read"))
    return [f"{rel}:{n}: {why}" for n, why in sorted(set(found))]


def sources(root):
    return check_json_ints.sources(root, lambda rel: rel.startswith(OWN))


def check(root, allowed=None):
    allowed = ALLOWED_FILES if allowed is None else allowed
    offences = []
    kept = set()
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            found = offences_in(rel, f.read())
        if rel in allowed:
            if found:
                kept.add(rel)
            continue
        offences.extend(found)
    for rel in sorted(set(allowed) - kept):
        offences.append(f"{rel}:1: named in ALLOWED_FILES but reads nothing by hand: take it off the list")
    return offences


# Each probe must be refused; each allowed text must pass.
PROBES = {
    "lib/ui/desk/a.cpp": ("QString textOf(const rt::Json& n, const char* key) {\n    const auto it = n.find(key);\n"
                          "    return it != n.end() && it->is_string() ? rt::toQString(it->get_ref<const std::string&>())"
                          " : QString();\n}"),
    "lib/ui/desk/b.cpp": ('const auto q = n.find("qty");\n'
                          "const double qty = q != n.end() && q->is_number() ? q->get<double>() : 0;"),
    "lib/core/c.cpp": ('if (o.contains("name") && o.at("name").is_string())\n'
                       '    r.name = rt::toQString(o.at("name").get<std::string>());'),
    "lib/core/d.cpp": 'if (v.is_boolean()) out.on = v.template get<bool>();',
    "lib/controller/e.cpp": "const auto* s = v.get_ptr<const std::string*>();",
    "lib/core/f.cpp": "std::string s; v.get_to(s);",
    "lib/ui/g.cpp": 'const bool late = item.value("late", false);',
    "lib/core/h.cpp": 'auto late = [](const rt::Json* e) { return e && e->value("late", false); };',
    "lib/core/i.cpp": ("for (const auto& [k, v] : obj.items())\n"
                       "    if (v.is_number_float()) sums[k] += v.get< double >();"),
    "lib/core/j.cpp": "const QString s = rt::toQString(v.at(\"s\").get_ref<const rt::Json::string_t&>());",
    "lib/ui/p.cpp": "if (it->is_array()) codes = it->get<std::vector<std::string>>();",
    "lib/core/records/r1.cpp": ("std::optional<QString> textField(const rt::Json& obj, std::string_view key) "
                                "{ return jNonBlank(jField(obj, key)); }"),
    "lib/core/carlog/r2.cpp": "std::optional<qint64> bookInt(const rt::Json& v) { return jTruncated(v); }",
    "lib/core/obd/r3.cpp": ("std::optional<std::int64_t> integerAt(const rt::Json& j, const char* key) {\n"
                            "    return jExactInt<std::int64_t>(j, key);\n}"),
    "lib/core/desk/r4.cpp": "QString asText(const Json& v) { return jTextForm(v); }",
    # Allowed once, but the read has gone: the entry must go too.
    "lib/core/stale.cpp": "const QString s = jText(v, \"s\").value_or(QString());",
}
ALLOWED = {
    "lib/ui/desk/k.cpp": ('const QString name = jText(n, "name").value_or(QString());\n'
                          'const double qty = jReal(jField(n, "qty")).value_or(0);\n'
                          "// not it->get_ref<const std::string&>() nor v.get<double>()\n"
                          'const char* why = "v.get<bool>()";'),
    "lib/core/l.cpp": ("struct Handler : nlohmann::json_sax<rt::Json> {\n"
                       "    bool string(string_t& s) override { texts.push_back(rt::toQString(s)); return true; }\n"
                       "    bool number_float(number_float_t d, const string_t&) override { reals.push_back(d); return true; }\n"
                       "    bool boolean(bool b) override { flags.push_back(b); return true; }\n};"),
    "lib/core/m.cpp": ('rt::Json out = rt::Json::object();\nout["name"] = rt::fromQString(name);\nout["qty"] = qty;\n'
                       'out.get_ref<rt::Json::object_t&>().reserve(4);\nreturn rt::dumpJson(out);'),
    "lib/core/q.cpp": ("const qint64 n = it->get<qint64>();  // an integer: check_json_ints.py's\n"
                       "for (const auto& [k, v] : in.get_ref<const rt::Json::object_t&>()) keys << rt::toQString(k);"),
    "lib/core/n.cpp": ("std::optional<QString> label(const rt::Json& v) {\n    if (v.is_string()) return jText(v);\n"
                       "    if (v.is_number()) return jStr(v);\n    return std::nullopt;\n}\n"
                       "const auto x = std::get<double>(variant); const QString s = settings.value(key, QString());\n"
                       "const int n = table.value(name, -1);"),
    "lib/core/assistant/r5.cpp": ("qint64 aiInt(const rt::Json& obj, std::string_view key) "
                                  "{ return jExactInt(jField(obj, key)).value_or(0); }\n"
                                  "std::optional<QString> firstName(const rt::Json& list, std::string_view key) "
                                  "{ return jText(jField(list.at(0), key)); }\n"
                                  "std::optional<QString> other(const rt::Json& a, std::string_view k) { return jText(a, \"k\"); }"),
    "lib/core/base/json_read.h": ("inline std::optional<QString> jNonBlank(const rt::Json& obj, std::string_view key) {\n"
                                  "    return jNonBlank(jField(obj, key));\n}"),
    "lib/core/base/json_read.cpp": "std::string_view textOf(const rt::Json& v) { return v.get_ref<const std::string&>(); }",
    "lib/core/allowed.cpp": "const double d = v.get<double>();",
    "runtime/o.cpp": "return v.get<std::string>();",
}
SELF_TEST_ALLOWED = {"lib/core/allowed.cpp": "a probe of the allow-list", "lib/core/stale.cpp": "a stale entry"}


def self_test():
    return check_json_ints.probe_tree(PROBES, ALLOWED, lambda root: check(root, SELF_TEST_ALLOWED), "JSON read")


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    offences = check(argv[1])
    for o in offences:
        print(o)
    print(f"{len(offences)} JSON read(s) by hand" if offences else "JSON reads: all through the readers")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
