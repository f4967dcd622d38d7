#pragma once
// A text in several languages: language code -> text, in the order the codes
// were read, holding only texts that are not blank (kept untrimmed).
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class LocalizedText {
public:
    using Entry = std::pair<QString, QString>;  // (language code, text)

    // An empty text (no language at all).
    LocalizedText() = default;
    // From (code, text) pairs in order; blank texts are skipped, and a code
    // given twice keeps its first text.
    explicit LocalizedText(const std::vector<Entry>& entries);

    // The entries of a JSON object whose values are non-blank texts, in the
    // object's order; everything else is skipped. Never fails: any other value
    // gives an empty text.
    static LocalizedText fromJson(const rt::Json& value);

    // The text for `code` (exact match, no case folding); else the "en" text;
    // else the first entry; else absent. The pair names the language used.
    std::optional<Entry> resolve(QStringView code) const;
    // The text of resolve(code), or the empty text.
    QString of(QStringView code) const;
    // The texts of every language, in order (for searching in any language).
    QStringList all() const;
    bool isEmpty() const { return entries_.empty(); }
    // A JSON object with one entry per language, in order (a fresh copy).
    rt::Json toJson() const;
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const LocalizedText&) const = default;

private:
    void add(const QString& code, const QString& text);
    std::vector<Entry> entries_;
};

}  // namespace mer
