#include "lib/core/obd/protocol/elm327.h"

#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>

namespace mer::obd {

Elm327::Elm327(ObdLink& link) : link_(&link) {}

namespace elm327_impl {

QString cleaned(QString answer) {
    answer = withoutControlBytes(std::move(answer));
    answer.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return answer.trimmed();
}

// Echo off, line feeds off, spaces on, headers on, automatic protocol.
constexpr const char* kSettings[] = {"ATE0", "ATL0", "ATS1", "ATH1", "ATSP0"};

}  // namespace elm327_impl

std::optional<ObdException> adapterRefusal(const QString& answer, const QString& command) {
    if (answer.trimmed() == QLatin1String("?")) return ObdException(QStringLiteral("refused"), command);
    if (adapterStopped(answer)) return ObdException(QStringLiteral("stopped"), command);
    return std::nullopt;
}

std::optional<QString> ignoredSetting(const QString& firstAnswer, bool can) {
    if (obdValue(firstAnswer, 0x41, 0x00, can)) return std::nullopt;  // read as promised
    static const QRegularExpression compact(QStringLiteral("^[0-9A-Fa-f]{7,}$"));
    static const QRegularExpression bare(QStringLiteral("^41\\s+00(\\s+[0-9A-Fa-f]{2})+$"));
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    for (const QString& raw : withoutControlBytes(firstAnswer).split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (compact.match(line).hasMatch()) return QStringLiteral("ATS1 ignored: answers without spaces");
        if (bare.match(line).hasMatch()) return QStringLiteral("ATH1 ignored: answers without headers");
    }
    return std::nullopt;
}

rt::Task<QString> Elm327::at(QString command, rt::Micros timeout) {
    co_await keepSetUp();
    const std::uint64_t resets = link_->resets();
    QString answer;
    try {
        answer = co_await link_->send(command, timeout);
    } catch (const ObdException& e) {
        // A command the adapter lost when it reset itself is asked again below.
        if (!setUp_ || link_->resets() == resets || e.code() != QLatin1String("timeout")) throw;
    }
    if (setUp_ && link_->resets() != resets) {
        // The adapter reset itself while the command was under way: the
        // command was lost, or answered in the adapter's defaults (echo on,
        // headers off). Set it up again and ask once more.
        co_await keepSetUp();
        answer = co_await link_->send(command, timeout);
    }
    co_return elm327_impl::cleaned(std::move(answer));
}

rt::Task<void> Elm327::keepSetUp() {
    if (!setUp_ || link_->resets() == setUpAt_) co_return;
    setUpAt_ = link_->resets();
    for (const char* setting : elm327_impl::kSettings) co_await link_->send(QString::fromLatin1(setting), kDefaultLimit);
}

rt::Task<QString> Elm327::wake() {
    setUp_ = false;
    const QString reset = co_await at(QStringLiteral("ATZ"), rt::seconds(6));
    if (!adapterIdentity(reset)) throw ObdException(QStringLiteral("not_adapter"), reset);
    // A reset seen from here on undoes the settings: they are sent again.
    setUpAt_ = link_->resets();
    for (const char* setting : elm327_impl::kSettings) co_await at(QString::fromLatin1(setting));
    setUp_ = true;
    const QString id = co_await at(QStringLiteral("ATI"));
    QStringList kept;
    for (const QString& line : id.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("AT"), Qt::CaseInsensitive)) continue;
        kept << t;
    }
    co_return kept.join(QLatin1Char(' ')).trimmed();
}

rt::Task<VehicleBus> Elm327::findVehicle() {
    const QString first = co_await at(QStringLiteral("0100"), rt::seconds(15));
    if (auto error = busError(first)) throw ObdException(QStringLiteral("no_vehicle"), *error);
    if (saysNoData(first)) throw ObdException(QStringLiteral("no_vehicle"), QStringLiteral("NO DATA"));

    VehicleBus bus;
    const QString number = co_await at(QStringLiteral("ATDPN"));
    // Without the protocol number every later answer would be read for the wrong bus.
    if (auto refusal = adapterRefusal(number, QStringLiteral("ATDPN"))) throw *refusal;
    bus.can = busKindOf(number).value_or(BusKind{}).can;
    // Every answer is read with headers and spaces on: an adapter that said OK
    // to ATH1 / ATS1 and went on without them would make every later answer
    // look empty.
    if (auto ignored = ignoredSetting(first, bus.can)) throw ObdException(QStringLiteral("adapter_error"), *ignored);

    const QString text = co_await at(QStringLiteral("ATDP"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->trimmed().isEmpty()) {
            bus.protocol = it->trimmed();
            break;
        }
    }
    co_return bus;
}

rt::Task<ObdSession> Elm327::start(bool needVehicle) {
    ObdSession session;
    session.banner = co_await wake();
    if (needVehicle) {
        const VehicleBus bus = co_await findVehicle();
        session.can = bus.can;
        session.protocol = bus.protocol;
    }
    session.simulated = session.banner.toLower().contains(QLatin1String("mervane simulator"));
    co_return session;
}

}  // namespace mer::obd
