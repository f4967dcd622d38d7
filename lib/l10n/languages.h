#pragma once
// The languages of the app and which of them are written right to left: the
// one place these facts are kept.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace mer {

// The app's language codes, in the order of the supported locales: "ar",
// "ckb", "en", "es", "fr".
const QStringList& appLanguages();

// Whether text in the language (a code of appLanguages()) runs right to left:
// Arabic and Kurdish.
bool isRightToLeft(QStringView language);

// A language's name in itself ("العربية", "کوردی", "English", "Español",
// "Français"); the code itself for any other.
QString languageOwnName(QStringView language);

}  // namespace mer
