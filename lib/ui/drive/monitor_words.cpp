/*
 * Puts the drive monitor's alerts, phases and readings into localized words, and hands alerts to
 * the notice scheduler while the window is hidden. The free functions depend only on what they are
 * given: monitorNoticeWords joins the phase text and the live readings, and borrows its title from
 * alertWords. The host class adds the program's state to them. It looks up the language again for
 * each alert and each call of words(), so no text is kept from an earlier language.
 */
#include "lib/ui/drive/monitor_words.h"

#include "lib/controller/facades/drive_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"

#include <cmath>
#include <stdexcept>

namespace mer {
namespace drive_monitor_words {

// Half away from zero, as every figure of the program; a value too large for
// a whole number reads as none, and its text as "—".
std::optional<qint64> whole(const std::optional<Num>& v) { return v ? realToWhole(v->toDouble()) : std::optional<qint64>(0); }
// Least and most decimals are both 1, so 12 reads "12.0" and a voltage keeps the same form as it
// changes.
QString oneDecimal(double v) { return fmtNumberIn(QStringLiteral("en"), v, {.maxDecimals = 1, .minDecimals = 1}); }

}  // namespace drive_monitor_words

// Formats the number both ways first, then lets the kind choose: whole numbers for temperature,
// fuel and speed, one decimal for voltage. A coolant value of 104.6 gives n = "105" and the title
// figure "105 °C". The title isolates figure and unit as left-to-right text so that they keep
// their order inside a right-to-left sentence; the spoken form carries no such marks.
AlertWords alertWords(const AppLocalizations& l, const MonitorAlert& alert) {
    using namespace drive_monitor_words;
    const std::optional<qint64> rounded = whole(alert.value);
    // A missing value has already become 0 in whole(), so the no-value text appears only for a
    // value that does not fit a whole number.
    const QString n = rounded ? fmtNumberIn(QStringLiteral("en"), *rounded) : noValueText();
    const QString v = oneDecimal(alert.value ? alert.value->toDouble() : 0.0);
    const QString degrees = ltrIsolate(n + QStringLiteral(" °C"));
    switch (alert.kind) {
        case AlertKind::coolant:
            if (alert.urgent) return {l.monACoolantUrgent(degrees), l.monACoolantUrgentDo(), l.monACoolantUrgent(l.monDegrees(n))};
            return {l.monACoolant(degrees), l.monACoolantDo(), l.monACoolant(l.monDegrees(n))};
        case AlertKind::coolantFast: return {l.monAFast(degrees), l.monAFastDo(), l.monAFast(l.monDegrees(n))};
        case AlertKind::oil: return {l.monAOil(degrees), l.monAOilDo(), l.monAOil(l.monDegrees(n))};
        case AlertKind::voltLow: return {l.monAVoltLow(ltrIsolate(v + QStringLiteral(" V"))), l.monAVoltLowDo(), l.monAVoltLow(v)};
        case AlertKind::voltHigh: return {l.monAVoltHigh(ltrIsolate(v + QStringLiteral(" V"))), l.monAVoltHighDo(), l.monAVoltHigh(v)};
        // The one kind without advice; its notice goes out with an empty body.
        case AlertKind::fuelLow: return {l.monAFuel(ltrIsolate(n + u'%')), QString(), l.monAFuel(n + u'%')};
        case AlertKind::code: return {l.monACode(ltrIsolate(alert.code.value_or(QString()))), l.monACodeDo(), l.monSayCode()};
        case AlertKind::speed: return {l.monASpeed(ltrIsolate(n + u' ' + l.monKmh())), l.monASpeedDo(), l.monASpeed(n)};
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
    // that checks enum switches can point out a new kind that still lacks words.
    return {};
}

QString monitorPhaseText(const AppLocalizations& l, MonitorPhase phase) {
    switch (phase) {
        case MonitorPhase::off: return l.monOff();
        case MonitorPhase::connecting: return l.monConnecting();
        case MonitorPhase::live: return l.monLive();
        case MonitorPhase::waiting: return l.monEngineOff();
        case MonitorPhase::retrying: return l.monRetrying();
        case MonitorPhase::held: return l.monHeld();
    }
    return l.monOff();
}

// The pair is (text, title), in that order; swapping them would still compile. The title is the
// first active alert's, or the plain running text when none is active. A live phase with coolant
// 90 and voltage 14.2 gives the text "<live> · 90 °C · 14.2 V".
std::pair<QString, QString> monitorNoticeWords(const AppLocalizations& l, DriveMonitor& monitor) {
    using namespace drive_monitor_words;
    const std::vector<MonitorAlert>& active = monitor.rules().active;
    const QString title = active.empty() ? l.monRunning() : alertWords(l, active.front()).title;
    QStringList text{monitorPhaseText(l, monitor.phase())};
    // Readings are added in the live phase only, so figures left from before a lost connection are
    // not shown as current. Each reading is left out on its own when absent.
    if (monitor.phase() == MonitorPhase::live && monitor.live()) {
        if (monitor.live()->coolant) text << ltrIsolate(fmtNumberIn(QStringLiteral("en"), *monitor.live()->coolant) + QStringLiteral(" °C"));
        if (monitor.live()->voltage) text << ltrIsolate(oneDecimal(*monitor.live()->voltage) + QStringLiteral(" V"));
    }
    return {text.join(QStringLiteral(" · ")), title};
}

DeviceMonitorHost::DeviceMonitorHost(DriveFacade& app, NoticeScheduler& notices, std::function<bool()> hidden)
    : app_(app), notices_(notices), hidden_(std::move(hidden)) {
    // The check must look at the member: the parameter was moved from just above and no longer
    // tells whether a function was given.
    if (!hidden_) throw std::invalid_argument("the monitor host needs to know whether the window is hidden");
}

rt::Task<bool> DeviceMonitorHost::keepAlive(QString, QString) { co_return false; }

rt::Task<void> DeviceMonitorHost::update(QString, QString) { co_return; }

// The alert is taken by value, so it lives in the coroutine's own frame. The sound and speak flags
// are ignored here.
rt::Task<void> DeviceMonitorHost::alert(MonitorAlert alert, bool, bool) {
    // The window shows every alert itself; only a hidden window needs a notice.
    if (!hidden_()) co_return;
    const auto l = lookupAppLocalizations(app_.localeCode());
    const AlertWords w = alertWords(*l, alert);
    ScheduledNotice n;
    n.id = noticeId(alert.kind);
    n.at = alert.at;
    n.title = w.title;
    n.body = w.advice;
    n.payload = QStringLiteral("monitor");
    try {
        co_await notices_.showNow(n);
    } catch (...) {
        // A notice that cannot be shown never stops the monitor.
    }
}

rt::Task<void> DeviceMonitorHost::clear(AlertKind) { co_return; }

rt::Task<void> DeviceMonitorHost::release() { co_return; }

std::pair<QString, QString> DeviceMonitorHost::words() {
    const auto l = lookupAppLocalizations(app_.localeCode());
    return monitorNoticeWords(*l, app_.monitor());
}

// A fixed base plus the kind's enum value, so different kinds never share an id and a repeated
// alert of one kind uses the same id again. Reordering the enum changes the ids.
int DeviceMonitorHost::noticeId(AlertKind kind) { return 0x4d4f0000 + int(kind); }

}  // namespace mer
