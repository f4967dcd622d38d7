/*
 * Turns one planned notice into its title and body, choosing by the notice's kind which messages
 * of the word table to use and with which arguments. A chain of early returns handles the named
 * kinds, and whatever matches none of them is worded as a service reminder. Data that a kind can't
 * do without is checked before its text is written, and its absence raises NoticeUnwritable.
 */
#include "lib/core/carlog/owner/notice_text.h"

#include "lib/core/base/checked_math.h"
#include <cmath>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace {

// Halves away from zero; a figure too large for a whole number leaves the
// notice unwritable.
qint64 noticeRounded(double v) {
    const std::optional<qint64> whole = realToWhole(v);
    if (!whole) throw NoticeUnwritable("notice figure out of range");
    return *whole;
}

}  // namespace

NoticeText writeNotice(const NoticeWords& w, const std::vector<Vehicle>& garage, const PlannedNotice& n) {
    // Stays empty when the garage has no car of that id; the notice is still written, with an
    // empty name.
    QString car;
    for (const Vehicle& v : garage)
        if (v.id == n.vehicleId) {
            car = w.vehicleTitle(v);
            break;
        }
    // Lambdas, so that the formatter and the table are asked just by the kinds that show a day or
    // a count.
    const auto day = [&] { return w.day(n.day); };
    const auto daysLeft = [&] { return w.text(u"docDaysLeft", {NoticeArg(n.stage)}); };
    const QString& kind = n.kind;

    if (kind == u"summary") {
        const std::optional<rt::LocalDate> d = n.day.size() >= 10 ? rt::parseDay(QStringView(n.day).left(10)) : std::nullopt;
        if (!d) throw NoticeUnwritable("summary notice without a valid day");
        // The summary is about the month before its day: 2025-01-15 is set to January 1 and goes
        // back to December 2024.
        const QString month = w.month(rt::addMonths(rt::LocalDate{d->year, d->month, 1}, -1));
        return {w.text(u"noticeSummaryTitle", {month}), w.text(u"noticeSummaryBody", {car, month})};
    }
    if (kind == u"assistant") return {w.text(u"noticeAssistantTitle", {car}), n.detail.value_or(QString())};
    if (kind == u"consumption") {
        // A missing value is written as 0 percent.
        const qint64 percent = n.value ? noticeRounded(*n.value) : 0;
        return {w.text(u"noticeConsumptionTitle"), w.text(u"noticeConsumptionBody", {car, NoticeArg(percent)})};
    }
    if (kind == u"season") {
        // A detail other than "summer", or none, gives the winter text.
        if (n.detail == u"summer"_s) return {w.text(u"noticeSummerTitle"), w.text(u"noticeSummerBody", {car})};
        return {w.text(u"noticeWinterTitle"), w.text(u"noticeWinterBody", {car})};
    }
    if (kind == u"fine") {
        if (!n.fine) throw NoticeUnwritable("fine notice without its fine");
        const QString money = w.money(n.fine->amount, n.fine->currency);
        if (n.detail == u"discount"_s)
            return {w.text(u"noticeFineDiscTitle"), w.text(u"noticeFineDiscBody", {money, car})};
        return {w.text(u"noticeFineDoubleTitle"), w.text(u"noticeFineDoubleBody", {money, car})};
    }
    if (kind == u"warranty") {
        if (!n.part) throw NoticeUnwritable("warranty notice without its part");
        return {w.text(u"noticeWarrantyTitle", {w.partLabel(n.part->category)}),
                w.text(u"noticeWarrantyBody", {car, day()})};
    }
    if (kind == u"rescan") {
        return {w.text(u"noticeRescanTitle"), w.text(u"noticeRescanBody", {n.detail.value_or(QString()), car})};
    }
    if (kind == u"document") {
        if (!n.document) throw NoticeUnwritable("document notice without its document");
        const QString name = w.documentName(*n.document);
        // The stage is the number of days left, so 0 means the day itself and needs neither a date
        // nor a count.
        if (n.stage == 0) return {w.text(u"noticeDocTodayTitle", {name}), w.text(u"noticeDocTodayBody", {name, car})};
        return {w.text(u"noticeDocSoonTitle", {name}), w.text(u"noticeDocSoonBody", {name, car, day(), daysLeft()})};
    }
    if (!n.reminder) throw NoticeUnwritable("service notice without its reminder");
    const QString& title = n.reminder->title;
    if (n.estimated) {
        // An estimated notice names the pace behind its day, since that day is not a fixed one.
        const QString pace = w.text(u"unitKm", {w.number(n.value ? noticeRounded(*n.value) : 0)});
        if (n.stage == 0)
            return {w.text(u"noticeSvcEstTodayTitle", {title}), w.text(u"noticeSvcEstTodayBody", {title, car, pace})};
        return {w.text(u"noticeSvcEstSoonTitle", {title}),
                w.text(u"noticeSvcEstSoonBody", {title, car, day(), pace})};
    }
    if (n.stage == 0) return {w.text(u"noticeSvcTodayTitle", {title}), w.text(u"noticeSvcTodayBody", {title, car})};
    return {w.text(u"noticeSvcSoonTitle", {title}), w.text(u"noticeSvcSoonBody", {title, car, day(), daysLeft()})};
}

QString noticeChannelName(const NoticeWords& words) { return words.text(u"noticeChannel"); }

}  // namespace mer
