#pragma once
// The title and body of each phone notice, in the app language, written
// without a screen. The words come through NoticeWords: the text table of one
// language and the formatters of the UI kit, which start-up binds.
#include "lib/core/base/num.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/figures/notice_plan.h"
#include "lib/core/records/garage.h"
#include "runtime/error.h"
#include "runtime/time.h"

#include <QString>
#include <QStringView>
#include <stdexcept>
#include <variant>
#include <vector>

namespace mer {

struct NoticeText {
    QString title;
    QString body;
    bool operator==(const NoticeText&) const = default;
};

// A message argument: a text, or a whole number the table writes itself.
using NoticeArg = std::variant<QString, qint64>;

// What a notice is written with, in one language.
class NoticeWords {
public:
    virtual ~NoticeWords() = default;
    // The message `key` of the text table with its arguments in the order of
    // the key's parameters; a plural message takes its form from its number.
    virtual QString text(QStringView key, const std::vector<NoticeArg>& args = {}) const = 0;
    // A day text in the language's medium form ("—" for an empty text; an
    // unreadable one unchanged inside left-to-right isolation marks).
    virtual QString day(const QString& dayText) const = 0;
    // Month name and year.
    virtual QString month(rt::LocalDate date) const = 0;
    // A number in the language's decimal format (Kurdish uses the English one).
    virtual QString number(qint64 n) const = 0;
    // "#,##0.##" with English digits, a space and the currency code.
    virtual QString money(const Num& amount, const QString& currency) const = 0;
    // The nickname when not blank, else the make and model line.
    virtual QString vehicleTitle(const Vehicle& vehicle) const = 0;
    // The document's title when not empty, else the label of its kind.
    virtual QString documentName(const CarDocument& document) const = 0;
    // The label of a fitted part's category.
    virtual QString partLabel(const QString& category) const = 0;
};

// A notice that lacks what its kind needs (a fine, a part, a document, a
// reminder, a valid summary day).
// Domain "notice", code "unwritable".
class NoticeUnwritable : public rt::Error {
public:
    explicit NoticeUnwritable(const std::string& what) : rt::Error(QStringLiteral("notice"), QStringLiteral("unwritable"), what) {}
};

// The texts of one planned notice. Raises NoticeUnwritable as said above.
NoticeText writeNotice(const NoticeWords& words, const std::vector<Vehicle>& garage, const PlannedNotice& notice);
// The name of the notice channel ("Car reminders").
QString noticeChannelName(const NoticeWords& words);

}  // namespace mer
