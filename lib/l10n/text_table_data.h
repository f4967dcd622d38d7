#pragma once
// The stored form of the text table, written by tools/gen_l10n.py into the
// generated app_localizations_data.cpp and read by text_table.cpp only.
//
// Each language has one UTF-16 block holding all its texts back to back. A
// text is a span of its block; a placeholder is stored as one character
// U+0010 + parameter index. Each key has, per language, a run of spans, one
// per plural form it offers (zero, one, two, few, many, other, in that order;
// a text that is not plural offers "other" only).
#include <QtGlobal>

namespace mer::l10n::data {

struct FormSpan {
    quint32 offset;
    quint32 length;
};

struct KeyMeta {
    const char* name;
    const char* params;  // "name:kind,name:kind"; empty for a fixed text
    int pluralParam;     // index of the count parameter, -1 when not plural
    quint32 omitMask;    // parameters some language may leave out
    quint32 missingMask; // languages still pending (they show the English)
};

extern const int kKeyCount;
extern const char16_t* const kTexts[5];
extern const FormSpan kForms[];
// kEntries[key * 5 + language] = index of the first span << 6 | forms offered.
extern const quint32 kEntries[];
extern const KeyMeta kKeys[];

}  // namespace mer::l10n::data
