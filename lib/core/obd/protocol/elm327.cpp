#include "lib/core/obd/protocol/elm327.h"

#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>

namespace mer::obd {

Elm327::Elm327(ObdLink& link) : link_(&link) {}

rt::Task<QString> Elm327::at(QString command, rt::Micros timeout) {
    QString answer = co_await link_->send(command, timeout);
    answer.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    co_return answer.trimmed();
}

rt::Task<QString> Elm327::wake() {
    const QString reset = co_await at(QStringLiteral("ATZ"), rt::seconds(6));
    const QString up = reset.toUpper();
    if (!up.contains(QLatin1String("ELM")) && !up.contains(QLatin1String("STN")) && !up.contains(QLatin1String("OBD")))
        throw ObdException(QStringLiteral("not_adapter"), reset);
    // Echo off, line feeds off, spaces on, headers on, automatic protocol.
    static const char* const kSettings[] = {"ATE0", "ATL0", "ATS1", "ATH1", "ATSP0"};
    for (const char* setting : kSettings) co_await at(QString::fromLatin1(setting));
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
    const QString digits = hexDigitsOnly(number);
    bus.can = !digits.isEmpty() && QStringLiteral("6789BC").contains(digits.back());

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
