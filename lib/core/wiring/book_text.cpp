/*
 * Loads a JSON book, keeps the word tables of at most two languages, and offers strict readers for
 * its values. The path runs from readBook, which fetches the bytes, through parseBookFor, which
 * filters languages during parsing, to takeWords, which moves the tables out of the tree. Give the
 * last two the same language, since a table dropped in parsing cannot be taken later. Missing or
 * mistyped values are reported by throwing std::runtime_error. The asset source is the one piece
 * of shared changeable state.
 */
#include "lib/core/wiring/book_text.h"

#include "lib/core/base/json_read.h"
#include "runtime/json_sax.h"
#include "runtime/numbers.h"

#include <mutex>
#include <stdexcept>

namespace mer::wiring {
namespace book_text_detail {
// Returns a reference so that setBookAssets can replace the pointer bookAssets reads. Being a
// function-local static, it is set up on first use.
std::shared_ptr<const rt::AssetSource>& installed() {
    static std::shared_ptr<const rt::AssetSource> source;
    return source;
}

// Passes the events of a book on to the tree it is read into, except for the
// tables of "words" other than two languages' (their keys and values alike).
class KeepTwoLanguages {
public:
    KeepTwoLanguages(rt::Json& root, std::string lang) : tree_(root), lang_(std::move(lang)) {}

    bool null() { return skipped() || tree_.null(); }
    bool boolean(bool v) { return skipped() || tree_.boolean(v); }
    bool number_integer(rt::Json::number_integer_t v) { return skipped() || tree_.number_integer(v); }
    bool number_unsigned(rt::Json::number_unsigned_t v) { return skipped() || tree_.number_unsigned(v); }
    bool number_float(rt::Json::number_float_t v, const rt::Json::string_t& s) { return skipped() || tree_.number_float(v, s); }
    bool string(rt::Json::string_t& v) { return skipped() || tree_.string(v); }
    bool binary(rt::Json::binary_t& v) { return skipped() || tree_.binary(v); }
    // Marks a language to leave out. With "fr" wanted, the key "ar" inside "words" sets skipNext_
    // and is not passed on; the object after it raises skipDepth_ to 1, its contents are
    // swallowed, and its end brings the count back to 0. Returning true tells the parser to go on.
    bool key(rt::Json::string_t& k) {
        if (skipDepth_ > 0) return true;
        // Each top-level key sets this afresh, so the language test applies only directly inside
        // "words" and not to other objects at the same depth.
        if (depth_ == 1) inWords_ = k == "words";
        if (depth_ == 2 && inWords_ && k != lang_ && k != "en") {
            skipNext_ = true;
            return true;
        }
        return tree_.key(k);
    }
    bool start_object(std::size_t n) { return open() || tree_.start_object(n); }
    bool end_object() { return close() || tree_.end_object(); }
    bool start_array(std::size_t n) { return open() || tree_.start_array(n); }
    bool end_array() { return close() || tree_.end_array(); }
    bool parse_error(std::size_t p, const std::string& s, const nlohmann::detail::exception& e) { return tree_.parse_error(p, s, e); }

private:
    // True when the value is one to leave out (a whole skipped scalar, or a
    // scalar inside a skipped container).
    bool skipped() {
        // Inside a left-out container the flag is not touched; otherwise a single scalar uses it
        // up, so the next key is handled normally.
        if (skipDepth_ > 0) return true;
        return std::exchange(skipNext_, false);
    }
    // True when the container is left out, which also keeps its start from the tree. Nested
    // containers raise skipDepth_ so that close() can tell which end finishes the skipped value;
    // depth_ counts kept containers only.
    bool open() {
        if (skipDepth_ > 0 || std::exchange(skipNext_, false)) {
            ++skipDepth_;
            return true;
        }
        ++depth_;
        return false;
    }
    bool close() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        --depth_;
        return false;
    }

    rt::JsonTreeSax tree_;
    std::string lang_;
    int depth_ = 0;      // containers open in the tree
    int skipDepth_ = 0;  // containers open in a left-out value
    bool skipNext_ = false;
    bool inWords_ = false;
};

}  // namespace book_text_detail

rt::Json parseBookFor(const QByteArray& text, const QString& lang) {
    rt::Json root;
    book_text_detail::KeepTwoLanguages keep(root, lang.toStdString());
    // The view borrows the bytes of `text`, which must stay alive and unchanged during the parse.
    rt::saxParseBounded(std::string_view(text.constData(), std::size_t(text.size())), keep);
    return root;
}

BookWords takeWords(rt::Json& book, const QString& lang) {
    // Checked first because the non-const operator[] below would insert a null "words" when the
    // key is absent.
    need(book, "words");
    rt::Json& words = book["words"];
    if (!words.is_object()) throw std::runtime_error("type error: words");
    const std::string l = lang.toStdString();
    BookWords out;
    if (l != "en" && words.contains(l)) {
        out.own = std::move(words[l]);
        // English is optional beside the wanted language but required when it is the fallback. An
        // empty object stands in, so `english` is never left null for want of a table.
        out.english = words.contains("en") ? std::move(words["en"]) : rt::Json::object();
        out.language = lang;
    } else {
        need(words, "en");
        out.own = std::move(words["en"]);
        out.english = rt::Json::object();
        out.language = QStringLiteral("en");
    }
    // `words` refers into the book, so the erase comes after the last move and the reference is
    // dead from here on.
    book.erase("words");
    if (!out.own.is_object()) throw std::runtime_error("type error: words table");
    return out;
}

// Folds spelling variants together for comparison, so both sides of a comparison must be folded.
// Marks and the stretching character are dropped, so positions in the result need not match the
// source. No replacement letter is itself a case below, so the Arabic-script mapping does not
// change text it has already folded.
QString plainFold(QStringView text) {
    const QString lower = text.toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar qc : lower) {
        const char16_t c = qc.unicode();
        if ((c >= 0x064B && c <= 0x0652) || c == 0x0640) continue;
        switch (c) {
            case 0x0623:
            case 0x0625:
            case 0x0622: out += QChar(0x0627); break;
            case 0x0629: out += QChar(0x0647); break;
            case 0x0649:
            case 0x064A: out += QChar(0x06CC); break;
            case 0x0643:
            case 0x06AF: out += QChar(0x06A9); break;
            case 0x0686: out += QChar(0x062C); break;
            default: out += qc;
        }
    }
    return out;
}

QString bookLanguage(const QString& code) {
    static const QStringList accepted = {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("ckb"), QStringLiteral("fr"),
                                         QStringLiteral("es")};
    // The match is exact, so "FR" and "fr-CA" both give "en".
    return accepted.contains(code) ? code : QStringLiteral("en");
}

quint32 colourOf(const rt::Json& v) {
    const QString text = jTextOrJson(v);
    // The first character is dropped unseen, as the place of "#". "#1E88E5" gives 0xFF1E88E5; with
    // eight digits the top byte is overwritten, so the result is always opaque.
    const std::optional<quint64> rgb = rt::parseHex(QStringView(text).mid(1));
    if (!rgb || *rgb > 0xFFFFFFFFu) throw std::runtime_error("format error: colour " + text.toStdString());
    return quint32(*rgb) | 0xFF000000u;
}

QStringList asTextList(const rt::Json& v) {
    if (!v.is_array()) throw std::runtime_error("type error: a list was expected");
    QStringList out;
    for (const rt::Json& e : v) out << jTextOrJson(e);
    return out;
}

// The reference points into `obj` and lives no longer than it. A key holding null counts as
// present.
const rt::Json& need(const rt::Json& obj, const char* key) {
    if (!obj.is_object()) throw std::runtime_error(std::string("type error: an object was expected for ") + key);
    const auto it = obj.find(key);
    if (it == obj.end()) throw std::runtime_error(std::string("type error: missing ") + key);
    return *it;
}

double needReal(const rt::Json& v) {
    if (const std::optional<double> d = jReal(v)) return *d;
    throw std::runtime_error("type error: a number was expected");
}

QString needText(const rt::Json& v) {
    if (std::optional<QString> s = jText(v)) return std::move(*s);
    throw std::runtime_error("type error: a text was expected");
}

std::shared_ptr<const rt::AssetSource> bookAssets() {
    const auto& s = book_text_detail::installed();
    // Installing a null source brings the standard one back.
    return s ? s : rt::AssetSource::standard();
}

void setBookAssets(std::shared_ptr<const rt::AssetSource> source) { book_text_detail::installed() = std::move(source); }

// The name is taken by value so that it lives in the coroutine frame across the suspension. The
// local `source` likewise keeps its assets alive if another source is installed meanwhile.
rt::Task<QByteArray> readBook(QString name) {
    const std::shared_ptr<const rt::AssetSource> source = bookAssets();
    std::optional<QByteArray> bytes = co_await source->loadOffThread(name);
    if (!bytes) throw std::runtime_error("missing asset: " + name.toStdString());
    co_return std::move(*bytes);
}

}  // namespace mer::wiring
