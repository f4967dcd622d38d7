/*
 * Derives the list of codes from the Lang enum and answers for the direction and own name of a
 * code.
 */
#include "lib/l10n/languages.h"

#include "lib/l10n/text_table.h"

namespace mer {

const QStringList& appLanguages() {
    static const QStringList codes = [] {
        QStringList out;
        // The enum's numeric order becomes the list's order.
        for (int i = 0; i < l10n::kLanguageCount; ++i) out << l10n::languageTag(l10n::Lang(i));
        return out;
    }();
    return codes;
}

bool isRightToLeft(QStringView language) {
    return language == l10n::languageTag(l10n::Lang::ar) || language == l10n::languageTag(l10n::Lang::ckb);
}

// Matches exact lower-case codes. A new language needs its own branch here, or its code is shown
// as its name.
QString languageOwnName(QStringView language) {
    if (language == u"ar") return QStringLiteral("العربية");
    if (language == u"ckb") return QStringLiteral("کوردی");
    if (language == u"en") return QStringLiteral("English");
    if (language == u"es") return QStringLiteral("Español");
    if (language == u"fr") return QStringLiteral("Français");
    return language.toString();
}

}  // namespace mer
