/*
 * Holds the screen-independent rules of the log forms: prefilling a record from an invoice,
 * turning numbers into text and back, tracking which fields still match the invoice, and dating
 * spend reports. Apart from InvoiceMarks, which remembers values and pages by field name, the
 * functions depend only on their arguments.
 */
#include "lib/core/carlog/log_forms.h"

#include <QLocale>
#include <cmath>

namespace mer {

RecordPrefill RecordPrefill::fromAttachment(const Attachment& attachment) {
    RecordPrefill p;
    p.attachmentId = attachment.id;
    if (!attachment.extracted) return p;
    const Extracted& x = *attachment.extracted;
    const ExtractedAmount* best = nullptr;
    // The strict comparison keeps the first of equal amounts, and the pointer carries the currency
    // along with its own amount.
    for (const ExtractedAmount& a : x.amounts)
        if (!best || a.amount.toDouble() > best->amount.toDouble()) best = &a;
    if (best) {
        p.amount = best->amount;
        p.currency = best->currency;
    }
    if (!x.dates.isEmpty()) p.date = x.dates.first();
    p.odometerKm = x.odometerKm;
    return p;
}

const QStringList& recordFormCategories() {
    static const QStringList v{QStringLiteral("oil_service"), QStringLiteral("cabin_filter"), QStringLiteral("air_filter"),
                               QStringLiteral("brakes"),      QStringLiteral("tires"),        QStringLiteral("battery_12v"),
                               QStringLiteral("traction_battery"), QStringLiteral("coolant"), QStringLiteral("spark_plugs"),
                               QStringLiteral("transmission"), QStringLiteral("inspection"),  QStringLiteral("other")};
    return v;
}

const QStringList& recordFormCurrencies() {
    static const QStringList v{QStringLiteral("IQD"), QStringLiteral("USD"), QStringLiteral("EUR"),
                               QStringLiteral("AED"), QStringLiteral("SAR"), QStringLiteral("JOD"),
                               QStringLiteral("KWD"), QStringLiteral("TRY"), QStringLiteral("CNY")};
    return v;
}

QString formAmountText(double value) {
    // "#,##0.##": at most two decimals, halves away from zero, no trailing zeros.
    const double rounded = std::round(value * 100.0) / 100.0;
    // Two decimals are always written, so trimming ends at the point: 12000.00 loses .00 and the
    // loop stops, leaving the zeros of 12000 alone.
    QString text = QString::number(rounded, 'f', 2);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) text.chop(1);
    // A small negative such as -0.001 rounds to negative zero, which would otherwise show its
    // sign.
    if (text == u"-0") text = QStringLiteral("0");
    return text;
}

QString plainNumberText(double value) {
    // The limit keeps the cast within qint64; larger values, infinities and NaN take the general
    // format below.
    if (value == std::round(value) && std::abs(value) < 1e15) return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

Num numOfValue(double value) {
    // Below 9e15 a double holds every whole number exactly, so the conversion loses nothing.
    if (value == std::round(value) && std::abs(value) < 9e15) return Num(qint64(value));
    return Num(value);
}

std::optional<double> amountOfText(const QString& text) { return readTypedAmount(text); }

void InvoiceMarks::mark(const QString& field, const QString& value, std::optional<qint64> page) {
    values_.insert(field, value);
    if (page) pages_.insert(field, *page);
}

bool InvoiceMarks::fromInvoice(const QString& field, const QString& current) const {
    const auto it = values_.constFind(field);
    // Marks stay when a field is edited, so typing the invoice value back makes the field count as
    // from the invoice again. A field never marked does not match, even when its text is empty.
    return it != values_.constEnd() && *it == current;
}

FieldSource InvoiceMarks::sourceOf(const QString& field, const QString& current) const {
    FieldSource s;
    if (!fromInvoice(field, current)) return s;
    s.origin = QStringLiteral("ocr");
    s.page = pages_.value(field, 1);
    return s;
}

QString spendRangeName(SpendRange range) {
    switch (range) {
        case SpendRange::week: return QStringLiteral("week");
        case SpendRange::month: return QStringLiteral("month");
        case SpendRange::halfYear: return QStringLiteral("halfYear");
        case SpendRange::year: return QStringLiteral("year");
        case SpendRange::custom: return QStringLiteral("custom");
    }
    return QStringLiteral("custom");
}

std::pair<rt::LocalDate, rt::LocalDate> spendPeriod(SpendRange range, rt::LocalDate today,
                                                    std::optional<rt::LocalDate> customFrom,
                                                    std::optional<rt::LocalDate> customTo) {
    switch (range) {
        // Both ends count, so going back 6 days gives seven days and going back 29 gives thirty.
        case SpendRange::week: return {rt::addDays(today, -6), today};
        case SpendRange::month: return {rt::addDays(today, -29), today};
        // Six calendar months including the current one: 15 June starts at 1 January. From January
        // to May the month passed is zero or negative, so this relies on makeDate carrying into
        // the year before.
        case SpendRange::halfYear: return {rt::makeDate(today.year, today.month - 5, 1), today};
        case SpendRange::year: return {rt::LocalDate{today.year, 1, 1}, today};
        case SpendRange::custom: return {customFrom.value_or(today), customTo.value_or(today)};
    }
    return {today, today};
}

bool tankSizeOk(std::optional<double> litres) {
    // NaN fails both comparisons and is refused.
    return !litres || (*litres >= kTankMinLitres && *litres <= kTankMaxLitres);
}

}  // namespace mer
