#pragma once
// The training book: the program's own written guide, chapters of items,
// each item one feature with a title, a short description, numbered steps
// and an optional note. Read from "assets/training/chapters.json" (the order
// of chapters and items, shared by every language) and
// "assets/training/<lang>.json" (the texts of one language).
#include "runtime/task.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

struct TrainingItem {
    QString id;     // also the key of the page the item can open
    QString title;  // "t"
    QString words;  // "w": the description
    QStringList steps;            // "s"
    std::optional<QString> extra;  // "x", only when not empty
};

struct TrainingChapter {
    QString id;
    QString title;
    QString subtitle;
    std::vector<TrainingItem> items;
};

class TrainingBook {
public:
    using Ptr = std::shared_ptr<const TrainingBook>;

    std::vector<TrainingChapter> chapters;

    // Item keys left out while reading (features this build does not offer).
    static const QSet<QString>& absent();
    // The language file for an app language: "ar", "en", "ckb", "fr" or
    // "es" as given, "en" for any other code.
    static QString fileLanguage(const QString& code);

    // Reads both asset files (off the UI thread) and parses them. A missing
    // asset or a broken file raises.
    static rt::Task<Ptr> load(QString lang);
    // Builds the book from the language file and the chapter file. Raises
    // (rt::JsonError or std::runtime_error) on text that is not JSON or that
    // breaks the required shapes; item entries that are missing or not
    // objects are skipped.
    static Ptr parse(const QByteArray& languageText, const QByteArray& chapterText);

    // Items whose folded title and description hold every folded word of the
    // query, in chapter and item order (an item under two chapters comes
    // twice). No words: nothing.
    std::vector<TrainingItem> find(const QString& query) const;
    // Items over all chapters (an item under two chapters counts twice).
    int count() const;

    // The search folding the program's searches share (see
    // wiring::plainFold): lower case, Arabic short-vowel marks and tatweel
    // removed, alef forms to bare alef, teh marbuta to heh, alef maksura and
    // yeh to Farsi yeh, kaf and gaf to keheh, tcheh to jeem.
    static QString plain(const QString& text);
};

}  // namespace mer
