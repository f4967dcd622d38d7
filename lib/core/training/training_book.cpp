/*
 * Joins the chapter list with one language's texts into a book, then searches and counts it. load
 * reads the two files one after the other and hands their bytes to parse: the chapter file decides
 * which items stand where, the language file supplies their words. The result is a shared pointer
 * to const, so its holders share one copy, which find and count walk.
 */
#include "lib/core/training/training_book.h"

#include "lib/core/base/json_read.h"
#include "lib/core/wiring/book_text.h"
#include "runtime/json.h"

#include <QRegularExpression>
#include <stdexcept>

namespace mer {
namespace training_book_detail {

// Gives a reference and not a copy, so root has to stay alive while the result is used; parse
// keeps both documents as locals for that.
const rt::Json& objectMember(const rt::Json& root, const char* key) {
    const rt::Json& v = wiring::need(root, key);
    if (!v.is_object()) throw std::runtime_error(std::string("type error: ") + key + " is not an object");
    return v;
}

}  // namespace training_book_detail

const QSet<QString>& TrainingBook::absent() {
    static const QSet<QString> none;
    return none;
}

QString TrainingBook::fileLanguage(const QString& code) { return wiring::bookLanguage(code); }

QString TrainingBook::plain(const QString& text) { return wiring::plainFold(text); }

TrainingBook::Ptr TrainingBook::parse(const QByteArray& languageText, const QByteArray& chapterText) {
    using namespace training_book_detail;
    const rt::Json order = rt::parseJson(chapterText);
    const rt::Json texts = rt::parseJson(languageText);
    if (!order.is_object()) throw std::runtime_error("type error: the chapter file is not an object");
    if (!texts.is_object()) throw std::runtime_error("type error: the language file is not an object");
    const rt::Json& items = objectMember(texts, "items");
    const rt::Json& heads = objectMember(texts, "chapters");

    auto book = std::make_shared<TrainingBook>();
    for (auto it = order.begin(); it != order.end(); ++it) {
        TrainingChapter chapter;
        chapter.id = rt::toQString(it.key());
        const auto head = heads.find(it.key());
        // Indexing a const array past its end is undefined, so the length is checked before the
        // two entries are read. One chapter without its pair fails the whole book.
        if (head == heads.end() || !head->is_array() || head->size() < 2)
            throw std::runtime_error("type error: no title and subtitle for chapter " + it.key());
        chapter.title = jTextOrJson((*head)[0]);
        chapter.subtitle = jTextOrJson((*head)[1]);
        if (!it.value().is_array()) throw std::runtime_error("type error: the items of chapter " + it.key() + " are not a list");
        for (const rt::Json& keyValue : it.value()) {
            const QString key = jTextOrJson(keyValue);
            if (absent().contains(key)) continue;
            const auto entry = items.find(key.toStdString());
            // A chapter whose items are all passed over here is still added, empty. An entry that
            // exists but has no step list is treated more strictly below: it raises.
            if (entry == items.end() || !entry->is_object()) continue;
            TrainingItem item;
            item.id = key;
            const auto t = entry->find("t");
            const auto w = entry->find("w");
            item.title = t == entry->end() ? QString() : jTextOrJson(*t);
            item.words = w == entry->end() ? QString() : jTextOrJson(*w);
            const auto s = entry->find("s");
            if (s == entry->end() || !s->is_array()) throw std::runtime_error("type error: item " + key.toStdString() + " has no steps");
            item.steps = wiring::asTextList(*s);
            if (auto extra = jNonEmpty(jField(*entry, "x"))) item.extra = std::move(*extra);
            chapter.items.push_back(std::move(item));
        }
        book->chapters.push_back(std::move(chapter));
    }
    return book;
}

rt::Task<TrainingBook::Ptr> TrainingBook::load(QString lang) {
    const QString file = QStringLiteral("training/") + fileLanguage(lang) + QStringLiteral(".json");
    const QByteArray texts = co_await wiring::readBook(file);
    const QByteArray order = co_await wiring::readBook(QStringLiteral("training/chapters.json"));
    // Both arguments are byte arrays, so swapping them would still compile: the language texts go
    // first.
    co_return parse(texts, order);
}

// Matches by substring after folding both sides alike: "oil" also finds "boiler", and the words
// may stand in any order.
std::vector<TrainingItem> TrainingBook::find(const QString& query) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = plain(query).split(blanks, Qt::SkipEmptyParts);
    std::vector<TrainingItem> out;
    // Without this, a blank query would leave `all` true for each item and return the whole book.
    if (words.isEmpty()) return out;
    for (const TrainingChapter& chapter : chapters)
        for (const TrainingItem& item : chapter.items) {
            // The blank keeps the title's last word and the description's first from running
            // together and matching a word that is in neither.
            const QString text = plain(item.title + u' ' + item.words);
            bool all = true;
            for (const QString& w : words)
                if (!text.contains(w)) {
                    all = false;
                    break;
                }
            if (all) out.push_back(item);
        }
    return out;
}

int TrainingBook::count() const {
    int n = 0;
    for (const TrainingChapter& c : chapters) n += int(c.items.size());
    return n;
}

}  // namespace mer
