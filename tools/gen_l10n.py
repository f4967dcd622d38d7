#!/usr/bin/env python3
"""Builds the text table of the application from lib/l10n/texts/*.json.

Reads every *.json file of the texts folder (sorted by file name, keys kept in
file order), checks them and writes two files into the output folder:

  app_localizations_members.inc  the members of AppLocalizations, one per key
                                 (included inside the class body)
  app_localizations_data.cpp     the texts of the five languages as static
                                 UTF-16 tables, plus the key descriptions

Files are rewritten only when their content changes, so a change of wording
recompiles the data file alone. Standard library only.

Any fault in the texts stops the build with a list of every problem found.
"""

import argparse
import json
import os
import re
import sys

LANGS = ["ar", "ckb", "en", "es", "fr"]
FORMS = ["zero", "one", "two", "few", "many", "other"]
KINDS = {"text", "number", "value"}
ENTRY_MEMBERS = {"params", "plural", "omit"} | set(LANGS)
MAX_PARAMS = 16
# Placeholder markers inside the stored templates: parameter i is the
# character U+0010 + i. Texts may not contain control characters themselves.
MARKER_BASE = 0x10
DEFAULT_SITE = "mervane.app"

KEY_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
PARAM_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr
constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false float for
friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union
unsigned using virtual void volatile wchar_t while xor xor_eq
""".split())

# Members of AppLocalizations itself, which no key may shadow.
RESERVED_MEMBERS = {"localeTag", "language", "lang_", "delegate",
                    "AppLocalizations", "operator"}


class Problems:
    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, where, msg):
        self.errors.append(f"{where}: {msg}")

    def warn(self, where, msg):
        self.warnings.append(f"{where}: {msg}")


def cpp_name(name):
    """The C++ identifier of a key or parameter (keywords get a trailing _)."""
    return name + "_" if name in CPP_KEYWORDS else name


def load_json_file(path, problems):
    def no_duplicates(pairs):
        obj = {}
        for k, v in pairs:
            if k in obj:
                raise ValueError(f"member \"{k}\" appears twice in one object")
            obj[k] = v
        return obj

    try:
        with open(path, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.error(path, f"not valid UTF-8 ({e})")
        return None
    except OSError as e:
        problems.error(path, f"cannot read ({e})")
        return None
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        return json.loads(text, object_pairs_hook=no_duplicates)
    except ValueError as e:
        problems.error(path, f"malformed JSON: {e}")
        return None


def parse_template(template, params, where, problems):
    """Splits a text into literal pieces and placeholders.

    Returns (stored, used): the stored form, with {{ }} unescaped, {site}
    filled in and each {param} replaced by its marker character, and the set
    of parameter names that the text inserts. None on error.
    """
    out = []
    used = set()
    i = 0
    n = len(template)
    ok = True
    while i < n:
        c = template[i]
        if c == "{":
            if i + 1 < n and template[i + 1] == "{":
                out.append("{")
                i += 2
                continue
            end = template.find("}", i + 1)
            if end < 0:
                problems.error(where, f"unclosed '{{' in {template!r}")
                return None
            name = template[i + 1:end]
            if name in params:
                out.append(chr(MARKER_BASE + params.index(name)))
                used.add(name)
            elif name == "site":
                out.append(SITE)
            else:
                problems.error(where, f"unknown placeholder {{{name}}} in {template!r}"
                               f" (parameters: {', '.join(params) or 'none'})")
                ok = False
            i = end + 1
            continue
        if c == "}":
            if i + 1 < n and template[i + 1] == "}":
                out.append("}")
                i += 2
                continue
            problems.error(where, f"stray '}}' in {template!r} (write '}}}}' for a literal brace)")
            return None
        code = ord(c)
        if code < 0x20 and c != "\n":
            problems.error(where, f"control character U+{code:04X} in {template!r}")
            return None
        if 0xD800 <= code <= 0xDFFF:
            problems.error(where, f"lone surrogate U+{code:04X} in {template!r}")
            return None
        out.append(c)
        i += 1
    if not ok:
        return None
    return "".join(out), used


def parse_entry(key, entry, path, pending, problems):
    """Checks one entry and returns its normalised form, or None."""
    where = f"{path}: key \"{key}\""
    if not KEY_RE.match(key):
        problems.error(where, "a key is lowerCamelCase: a lower-case letter, then letters and digits")
        return None
    if key in RESERVED_MEMBERS:
        problems.error(where, "this name is taken by a member of AppLocalizations itself")
        return None
    if not isinstance(entry, dict):
        problems.error(where, "an entry is an object with the members \"en\", \"ar\", \"ckb\", \"es\", \"fr\""
                       " (and \"params\" / \"plural\" for messages)")
        return None
    unknown = [m for m in entry if m not in ENTRY_MEMBERS]
    if unknown:
        problems.error(where, f"unknown member(s) {', '.join(unknown)}; allowed: "
                       + ", ".join(sorted(ENTRY_MEMBERS)))
        return None

    # Parameters.
    params, kinds = [], []
    raw_params = entry.get("params", [])
    if not isinstance(raw_params, list):
        problems.error(where, "\"params\" is a list of \"name:kind\" strings")
        return None
    for p in raw_params:
        if not isinstance(p, str) or p.count(":") != 1:
            problems.error(where, f"parameter {p!r} is not written \"name:kind\"")
            return None
        name, kind = p.split(":")
        if not PARAM_RE.match(name):
            problems.error(where, f"parameter name {name!r} is not lowerCamelCase")
            return None
        if name == "site":
            problems.error(where, "\"site\" is reserved for the web host and cannot be a parameter")
            return None
        if kind not in KINDS:
            problems.error(where, f"parameter {name!r} has the unknown kind {kind!r}"
                           f" (kinds: text, number, value)")
            return None
        if name in params:
            problems.error(where, f"parameter {name!r} is listed twice")
            return None
        params.append(name)
        kinds.append(kind)
    if "params" in entry and not params:
        problems.error(where, "\"params\" is empty; leave it out for a fixed text")
        return None
    if len(params) > MAX_PARAMS:
        problems.error(where, f"more than {MAX_PARAMS} parameters")
        return None

    plural = entry.get("plural")
    if plural is not None:
        if not isinstance(plural, str) or plural not in params:
            problems.error(where, f"\"plural\" must name one of the parameters, not {plural!r}")
            return None
        if kinds[params.index(plural)] != "number":
            problems.error(where, f"the count {plural!r} of a plural message must be of kind number")
            return None

    omit = entry.get("omit", [])
    if not isinstance(omit, list) or not all(isinstance(o, str) for o in omit):
        problems.error(where, "\"omit\" is a list of parameter names")
        return None
    for o in omit:
        if o not in params:
            problems.error(where, f"\"omit\" names {o!r}, which is not a parameter")
            return None

    # Texts of each language.
    texts = {}
    missing = []
    for lang in LANGS:
        lw = f"{where} [{lang}]"
        if lang not in entry:
            missing.append(lang)
            continue
        value = entry[lang]
        forms = {}
        if isinstance(value, str):
            forms["other"] = value
        elif isinstance(value, dict):
            if plural is None:
                problems.error(lw, "plural forms given, but the entry has no \"plural\" member")
                return None
            for form, t in value.items():
                if form not in FORMS:
                    problems.error(lw, f"unknown plural form {form!r} (forms: {', '.join(FORMS)})")
                    return None
                if not isinstance(t, str):
                    problems.error(lw, f"form {form!r} is not a string")
                    return None
                forms[form] = t
            if "other" not in forms:
                problems.error(lw, "a plural message needs the \"other\" form")
                return None
        else:
            problems.error(lw, "a text is a string (or, for a plural message, an object of forms)")
            return None
        stored = {}
        used_all = set()
        for form in FORMS:
            if form not in forms:
                continue
            parsed = parse_template(forms[form], params, lw, problems)
            if parsed is None:
                return None
            stored[form] = parsed[0]
            used_all |= parsed[1]
        texts[lang] = (stored, used_all)

    if missing and key not in pending:
        problems.error(where, f"language(s) missing: {', '.join(missing)}"
                       " (list the key in lib/l10n/pending.txt while its translation is pending)")
        return None
    if not texts:
        problems.error(where, "no text in any language")
        return None

    # Every language inserts every parameter, unless "omit" allows leaving it out.
    for lang, (_, used) in texts.items():
        lacking = [p for p in params if p not in used and p not in omit]
        if lacking:
            problems.error(f"{where} [{lang}]",
                           f"does not insert {', '.join('{' + p + '}' for p in lacking)}"
                           " (list the parameter in \"omit\" where the source leaves it out)")
            return None

    return {
        "key": key,
        "params": params,
        "kinds": kinds,
        "plural": plural,
        "omit": omit,
        "texts": {lang: texts[lang][0] for lang in texts},
        "missing": missing,
        "path": path,
    }


def signature(e):
    return (e["params"], e["kinds"], e["plural"], sorted(e["omit"]), e["texts"])


def collect(texts_dir, pending_path, problems):
    pending = set()
    if pending_path and os.path.exists(pending_path):
        with open(pending_path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    pending.add(line)

    files = sorted(f for f in os.listdir(texts_dir) if f.endswith(".json"))
    entries = []
    by_key = {}
    for name in files:
        path = os.path.join(texts_dir, name)
        data = load_json_file(path, problems)
        if data is None:
            continue
        if not isinstance(data, dict):
            problems.error(path, "the file must hold one JSON object whose members are the keys")
            continue
        for key, value in data.items():
            e = parse_entry(key, value, name, pending, problems)
            if e is None:
                continue
            prev = by_key.get(key)
            if prev is not None:
                if signature(prev) != signature(e):
                    problems.error(f"{name}: key \"{key}\"",
                                   f"also defined in {prev['path']} with different texts or parameters")
                continue
            by_key[key] = e
            entries.append(e)

    # Two keys may not map to the same C++ name.
    names = {}
    for e in entries:
        cn = cpp_name(e["key"])
        if cn in names and names[cn] != e["key"]:
            problems.error(e["path"], f"keys \"{names[cn]}\" and \"{e['key']}\" give the same C++ name")
        names[cn] = e["key"]

    for key in sorted(pending):
        e = by_key.get(key)
        if e is None:
            problems.warn("pending.txt", f"\"{key}\" is not a key of the table")
        elif not e["missing"]:
            problems.warn("pending.txt", f"\"{key}\" now has all five languages; take it off the list")
    return entries


# --------------------------------------------------------------------------
# Output

def utf16_len(s):
    return len(s.encode("utf-16-le")) // 2


def cpp_u16_literal(s):
    out = ['u"']
    for c in s:
        code = ord(c)
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\{code:03o}")
        elif c == "?":
            out.append("?")
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def render_members(entries):
    lines = [
        "// Generated by tools/gen_l10n.py from lib/l10n/texts/*.json. Do not edit.",
        "// One member per text key; included inside the body of AppLocalizations.",
        "",
    ]
    for index, e in enumerate(entries):
        name = cpp_name(e["key"])
        if not e["params"]:
            lines.append(f"QString {name}() const {{ return ::mer::l10n::fixedText(lang_, {index}); }}")
            continue
        args = []
        call = []
        for p, k in zip(e["params"], e["kinds"]):
            pn = cpp_name(p)
            args.append(f"qint64 {pn}" if k == "number" else f"const QString& {pn}")
            call.append(pn)
        arglist = ", ".join(args)
        callist = ", ".join(call)
        if e["plural"]:
            count = cpp_name(e["plural"])
            lines.append(f"QString {name}({arglist}) const {{ return ::mer::l10n::pluralMessage(lang_, {index}, "
                         f"{count}, {{{callist}}}); }}")
        else:
            lines.append(f"QString {name}({arglist}) const {{ return ::mer::l10n::message(lang_, {index}, "
                         f"{{{callist}}}); }}")
    lines.append("")
    return "\n".join(lines)


def render_data(entries):
    blobs = {lang: [] for lang in LANGS}
    offsets = {lang: 0 for lang in LANGS}
    forms = []       # (offset, length)
    table = []       # per key and language: first form << 6 | mask
    for e in entries:
        for lang in LANGS:
            stored = e["texts"].get(lang)
            if stored is None:
                # A pending translation shows the English text, or else the
                # first language that has one.
                for fb in ["en"] + LANGS:
                    if fb in e["texts"]:
                        stored = e["texts"][fb]
                        break
            mask = 0
            first = len(forms)
            for fi, form in enumerate(FORMS):
                if form in stored:
                    mask |= 1 << fi
                    s = stored[form]
                    blobs[lang].append(s)
                    length = utf16_len(s)
                    forms.append((lang, offsets[lang], length))
                    offsets[lang] += length
            table.append(first << 6 | mask)

    out = [
        "// Generated by tools/gen_l10n.py from lib/l10n/texts/*.json. Do not edit.",
        '#include "lib/l10n/text_table_data.h"',
        "",
        "namespace mer::l10n::data {",
        "",
        f"const int kKeyCount = {len(entries)};",
        "",
    ]
    for lang in LANGS:
        out.append(f"static const char16_t kText_{lang}[] =")
        pieces = blobs[lang]
        if not pieces:
            out.append('    u"";')
        for i, s in enumerate(pieces):
            end = ";" if i == len(pieces) - 1 else ""
            out.append("    " + cpp_u16_literal(s) + end)
        out.append("")
    out.append("const char16_t* const kTexts[5] = {" + ", ".join(f"kText_{l}" for l in LANGS) + "};")
    out.append("")
    out.append(f"const FormSpan kForms[{max(1, len(forms))}] = {{")
    for lang, off, length in forms:
        out.append(f"    {{{off}u, {length}u}},")
    if not forms:
        out.append("    {0u, 0u},")
    out.append("};")
    out.append("")
    out.append(f"const quint32 kEntries[{max(1, len(table))}] = {{")
    for i in range(0, len(table), 10):
        out.append("    " + ", ".join(f"{v}u" for v in table[i:i + 10]) + ",")
    if not table:
        out.append("    0u,")
    out.append("};")
    out.append("")
    out.append(f"const KeyMeta kKeys[{max(1, len(entries))}] = {{")
    for e in entries:
        params = ",".join(f"{p}:{k}" for p, k in zip(e["params"], e["kinds"]))
        plural = e["params"].index(e["plural"]) if e["plural"] else -1
        omit = sum(1 << e["params"].index(o) for o in e["omit"])
        missing = sum(1 << LANGS.index(l) for l in e["missing"])
        out.append(f'    {{"{e["key"]}", "{params}", {plural}, {omit}u, {missing}u}},')
    if not entries:
        out.append('    {"", "", -1, 0u, 0u},')
    out.append("};")
    out.append("")
    out.append("}  // namespace mer::l10n::data")
    out.append("")
    return "\n".join(out)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return False
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)
    os.replace(tmp, path)
    return True


def main():
    global SITE
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--texts", required=True, help="folder of the *.json text files")
    ap.add_argument("--pending", help="file of keys whose translations are pending")
    ap.add_argument("--out", help="output folder of the generated files")
    ap.add_argument("--site", default=DEFAULT_SITE, help="web host that {site} stands for")
    ap.add_argument("--check", action="store_true", help="check the texts only, write nothing")
    args = ap.parse_args()
    SITE = args.site

    problems = Problems()
    if not os.path.isdir(args.texts):
        print(f"gen_l10n: texts folder {args.texts} not found", file=sys.stderr)
        return 1
    entries = collect(args.texts, args.pending, problems)
    for w in problems.warnings:
        print(f"gen_l10n: warning: {w}", file=sys.stderr)
    if problems.errors:
        print(f"gen_l10n: {len(problems.errors)} problem(s) in the text files:", file=sys.stderr)
        for e in problems.errors:
            print(f"  {e}", file=sys.stderr)
        return 1
    if args.check:
        print(f"gen_l10n: {len(entries)} keys checked")
        return 0
    if not args.out:
        ap.error("--out is required unless --check is given")
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "app_localizations_members.inc"), render_members(entries))
    write_if_changed(os.path.join(args.out, "app_localizations_data.cpp"), render_data(entries))
    return 0


SITE = DEFAULT_SITE

if __name__ == "__main__":
    sys.exit(main())
