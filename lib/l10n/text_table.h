#pragma once
// The text table's engine: plural selection, message building and read access
// to the stored texts. Screens use AppLocalizations (app_localizations.h);
// this header is what its generated members call, plus the introspection that
// the table's checks use.
#include <QString>
#include <QList>
#include <QStringView>
#include <initializer_list>
#include <span>

namespace mer::l10n {

// The five languages, in the order of the supported locales.
enum class Lang : quint8 { ar, ckb, en, es, fr };
inline constexpr int kLanguageCount = 5;

// The canonical locale tag of a language ("ar", "ckb", "en", "es", "fr").
QString languageTag(Lang lang);

// Plural forms, in the order they are stored.
enum class PluralForm : quint8 { zero, one, two, few, many, other };
using FormMask = quint8;  // bit (1 << form) for each form a message offers
inline constexpr FormMask formBit(PluralForm f) { return FormMask(1u << unsigned(f)); }

// The plural category of a whole count under the language's rules
// (Kurdish has no rule of its own and always answers other).
PluralForm pluralCategory(Lang lang, qint64 count);

// The form a plural message shows for a count, given the forms it offers:
// the exact forms for 0, 1 and 2 first, then the category, with two falling
// back to few, and every missing form to other.
PluralForm chooseForm(Lang lang, qint64 count, FormMask offered);

// One argument of a message: a text, inserted unchanged, or a whole number,
// written in plain ASCII digits.
class Arg {
public:
    Arg(const QString& text) : text_(text), isNumber_(false) {}  // NOLINT(implicit)
    Arg(qint64 number) : number_(number), isNumber_(true) {}     // NOLINT(implicit)
    void appendTo(QString& out) const;
    bool isNumber() const { return isNumber_; }
    qint64 number() const { return number_; }

private:
    QStringView text_;
    qint64 number_ = 0;
    bool isNumber_;
};

// A fixed text. Returns a string over the constant data; nothing is allocated.
QString fixedText(Lang lang, int key);
// A message with its arguments inserted in the order of the key's parameters.
QString message(Lang lang, int key, std::initializer_list<Arg> args);
// A plural message: the form is chosen by count, then built like message().
QString pluralMessage(Lang lang, int key, qint64 count, std::initializer_list<Arg> args);

// Builds any key from arguments known only at run time (checks and tools):
// a plural key takes its form from its count argument.
QString formatKey(Lang lang, int key, std::span<const Arg> args);

// ---- Introspection, for the table's checks and tools ----------------------

int keyCount();
// Index of a key by name, or -1.
int keyIndex(QStringView name);

struct ParamInfo {
    QString name;
    bool isNumber = false;  // kinds text and value are both passed as text
    bool mayBeOmitted = false;
};

struct KeyInfo {
    QString name;
    QList<ParamInfo> params;
    int pluralParam = -1;       // index into params, -1 for a text that is not plural
    QList<Lang> pendingLanguages;  // languages that show the English for now
};
KeyInfo keyInfo(int key);

// The forms that a key offers in a language (other only, unless plural).
FormMask offeredForms(Lang lang, int key);
// The stored template of one form: the text with each placeholder stored as
// the character U+0010 + parameter index. Empty view for a form not offered.
QStringView formTemplate(Lang lang, int key, PluralForm form);
// The parameter index of a placeholder character of a template, or -1.
inline int placeholderIndex(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x10 && u < 0x20) ? int(u - 0x10) : -1;
}

}  // namespace mer::l10n
