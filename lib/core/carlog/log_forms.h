#pragma once
// The rules of the owner's log forms and side screens that do not depend on a
// screen: what an invoice prefills in a service record, which record fields
// still hold what the invoice said, the money texts of the forms, the period
// of a spend report, and the tank size a car profile accepts.
#include "lib/core/base/num.h"
#include "lib/core/base/typed_number.h"
#include "lib/core/records/passport.h"
#include "runtime/time.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace mer {

// What a service record form starts from when it is opened on an uploaded
// invoice.
struct RecordPrefill {
    QString attachmentId;
    std::optional<Num> amount;
    std::optional<QString> currency;
    std::optional<QString> date;  // as the service returned it
    std::optional<qint64> odometerKm;

    // The largest extracted amount (the first of equal ones) with its
    // currency, the first extracted date and the extracted odometer.
    static RecordPrefill fromAttachment(const Attachment& attachment);
    bool operator==(const RecordPrefill&) const = default;
};

// The twelve service categories a record form offers, in order.
const QStringList& recordFormCategories();
// The currencies of the record form, in order.
const QStringList& recordFormCurrencies();

// A number as a form shows it for editing: "#,##0.##" without the grouping
// commas (1500.5, 12000).
QString formAmountText(double value);
// A number in its plain form: whole when it is whole (45), else its shortest
// decimal form (12.5).
QString plainNumberText(double value);
// A number as stored: whole when it is whole (45), else decimal.
Num numOfValue(double value);
// A typed amount read by the program's one rule (lib/core/base/typed_number.h):
// none when it is not one, or when a comma cannot be a thousands mark (a
// decimal comma, as in "12,5", is refused rather than read as 125). "1,250"
// reads as 1250.
std::optional<double> amountOfText(const QString& text);

// Which record fields came from an invoice, and what they held then. A field
// is still from the invoice while its text equals that value exactly.
class InvoiceMarks {
public:
    void mark(const QString& field, const QString& value, std::optional<qint64> page = std::nullopt);
    bool fromInvoice(const QString& field, const QString& current) const;
    // "ocr" with the field's page (1 when none is known) while the field is
    // still from the invoice, else "manual".
    FieldSource sourceOf(const QString& field, const QString& current) const;
    bool empty() const { return values_.isEmpty(); }

private:
    QHash<QString, QString> values_;
    QHash<QString, qint64> pages_;
};

// The ranges of the spend report, in the order its chips show them.
enum class SpendRange { week, month, halfYear, year, custom };
QString spendRangeName(SpendRange range);

// The first and last day of a range ending today. The days are counted on
// the calendar, so a period across a daylight-saving change starts on the
// right day. A custom range without a start or an end uses today for it.
std::pair<rt::LocalDate, rt::LocalDate> spendPeriod(SpendRange range, rt::LocalDate today,
                                                    std::optional<rt::LocalDate> customFrom = std::nullopt,
                                                    std::optional<rt::LocalDate> customTo = std::nullopt);

// The tank sizes a car profile accepts, in litres (both ends included).
constexpr double kTankMinLitres = 5;
constexpr double kTankMaxLitres = 300;
// True when no tank size is given or it lies within the accepted range.
bool tankSizeOk(std::optional<double> litres);

}  // namespace mer
