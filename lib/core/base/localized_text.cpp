/*
 * Keeps an ordered list of language and text pairs and picks one for a wanted language. Both ways
 * of filling it go through add(), which keeps codes unique and texts non-blank; of() takes its
 * fallback from resolve().
 */
#include "lib/core/base/localized_text.h"

namespace mer {

LocalizedText::LocalizedText(const std::vector<Entry>& entries) {
    for (const auto& [code, text] : entries) add(code, text);
}

void LocalizedText::add(const QString& code, const QString& text) {
    // A blank text is dropped before its code is taken, so a later non-blank text under the same
    // code still gets in.
    if (text.trimmed().isEmpty()) return;
    for (const auto& e : entries_)
        if (e.first == code) return;
    entries_.emplace_back(code, text);
}

LocalizedText LocalizedText::fromJson(const rt::Json& value) {
    LocalizedText t;
    if (!value.is_object()) return t;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it.value().is_string()) continue;
        t.add(rt::toQString(it.key()), rt::toQString(it.value().get_ref<const std::string&>()));
    }
    return t;
}

std::optional<LocalizedText::Entry> LocalizedText::resolve(QStringView code) const {
    for (const auto& e : entries_)
        if (e.first == code) return e;
    // A second pass, so that an exact match late in the list still wins over an earlier "en".
    for (const auto& e : entries_)
        if (e.first == u"en") return e;
    if (!entries_.empty()) return entries_.front();
    return std::nullopt;
}

QString LocalizedText::of(QStringView code) const {
    auto r = resolve(code);
    return r ? r->second : QString();
}

QStringList LocalizedText::all() const {
    QStringList out;
    out.reserve(qsizetype(entries_.size()));
    for (const auto& e : entries_) out.append(e.second);
    return out;
}

rt::Json LocalizedText::toJson() const {
    rt::Json o = rt::Json::object();
    for (const auto& [code, text] : entries_) o[rt::toUtf8(code)] = rt::toUtf8(text);
    return o;
}

}  // namespace mer
