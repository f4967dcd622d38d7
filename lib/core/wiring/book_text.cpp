#include "lib/core/wiring/book_text.h"

#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"

#include <mutex>
#include <stdexcept>

namespace mer::wiring {
namespace book_text_detail {
std::shared_ptr<const rt::AssetSource>& installed() {
    static std::shared_ptr<const rt::AssetSource> source;
    return source;
}
}  // namespace book_text_detail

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
    return accepted.contains(code) ? code : QStringLiteral("en");
}

quint32 colourOf(const rt::Json& v) {
    const QString text = jTextOrJson(v);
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
    return s ? s : rt::AssetSource::standard();
}

void setBookAssets(std::shared_ptr<const rt::AssetSource> source) { book_text_detail::installed() = std::move(source); }

rt::Task<QByteArray> readBook(QString name) {
    const std::shared_ptr<const rt::AssetSource> source = bookAssets();
    std::optional<QByteArray> bytes = co_await source->loadOffThread(name);
    if (!bytes) throw std::runtime_error("missing asset: " + name.toStdString());
    co_return std::move(*bytes);
}

}  // namespace mer::wiring
