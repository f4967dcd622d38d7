#pragma once
// Small helpers the three reference books share: the search folding of
// Arabic-script and Latin text, the five book languages, the asset source the
// books are read from, and reading a JSON value as text.
#include "runtime/assets.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <type_traits>

namespace mer::wiring {

// Folds a text for searching: lower case; Arabic marks (U+064B..U+0652) and
// the tatweel removed; alef forms to bare alef, teh marbuta to heh, alef
// maksura and yeh to Farsi yeh, kaf and gaf to keheh, tcheh to jeem.
QString plainFold(QStringView text);

// "ar", "en", "ckb", "fr" or "es"; any other code gives "en".
QString bookLanguage(const QString& code);

// The texts of a JSON list, each element read with jTextOrJson (a text as it
// is, anything else in its JSON form: null as "null", 7 as "7"). Raises a type
// error when the value is not a list.
QStringList asTextList(const rt::Json& v);

// The required member `key` of an object; raises a type error naming the key
// when the value is not an object or the member is missing.
const rt::Json& need(const rt::Json& obj, const char* key);

// A required JSON number as a real, and a required JSON text as it is; each
// raises a type error for any other value.
double needReal(const rt::Json& v);
QString needText(const rt::Json& v);

// A colour written "#RRGGBB" (any character before the hex digits), opaque;
// raises a format error naming the text when the digits cannot be read.
quint32 colourOf(const rt::Json& v);

// A book's words: the table of its language, and the English table a word
// it lacks is taken from (empty when the book's language is English).
struct BookWords {
    rt::Json own;
    rt::Json english;
    QString language;
};

// Reads a book, as rt::parseJson does and with the same faults raised, but
// keeps of the tables of its "words" member only those of `lang` and English:
// a book is read for one language, and its other languages would take most
// of its memory.
rt::Json parseBookFor(const QByteArray& text, const QString& lang);

// Moves the words of `lang` (else English) and of English out of the book's
// "words" member and drops that member. Raises a type error when "words" is
// missing or no object, or when neither table is there or it is no object.
BookWords takeWords(rt::Json& book, const QString& lang);

// Where the books are read from: the program's assets unless a test installed
// another source (an empty pointer restores the program's assets).
std::shared_ptr<const rt::AssetSource> bookAssets();
void setBookAssets(std::shared_ptr<const rt::AssetSource> source);

// The whole bytes of a book asset, read off the UI thread. Raises a
// std::runtime_error naming the asset when it is missing.
rt::Task<QByteArray> readBook(QString name);

// The books read so far, one a language, kept for the program's life.
template <typename Book>
using KeptBooks = std::map<QString, std::shared_ptr<Book>>;

// The kept book of a language (none until one was read).
template <typename Book>
std::shared_ptr<Book> keptBook(const KeptBooks<Book>& kept, const QString& lang) {
    const auto it = kept.find(bookLanguage(lang));
    return it == kept.end() ? nullptr : it->second;
}

// The book of a language: the kept one, else the asset `name` read, parsed
// by Book::parse and kept. `kept` lives as long as the program.
template <typename Book>
rt::Task<std::shared_ptr<Book>> loadKeptBook(KeptBooks<Book>* kept, QString lang, QString name) {
    lang = bookLanguage(lang);
    if (auto held = keptBook(*kept, lang)) co_return held;
    const QByteArray text = co_await readBook(std::move(name));
    std::shared_ptr<Book> book = std::remove_const_t<Book>::parse(text, lang);
    (*kept)[lang] = book;
    co_return book;
}

}  // namespace mer::wiring
