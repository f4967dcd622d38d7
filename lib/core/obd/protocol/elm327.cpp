#include "lib/core/obd/protocol/elm327.h"

#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace mer::obd {

Elm327::Elm327(ObdLink& link) : link_(&link) {}

bool answersRequest(const QString& answer, int service, std::optional<int> pid, bool can) {
    if (saysNoData(answer) || busError(answer) || answer.trimmed() == QLatin1String("?")) return true;
    const ObdPayloads map = obdPayloads(answer, can);
    for (const auto& [unit, payload] : map.entries()) {
        if (payload.size() >= 3 && payload[0] == 0x7F && payload[1] == service) return true;  // refused
        if (payload.empty() || payload[0] != service + 0x40) continue;
        if (!pid || (payload.size() >= 2 && payload[1] == *pid)) return true;
    }
    return false;
}

bool answersSomeRequest(const QString& answer, bool can) {
    const ObdPayloads map = obdPayloads(answer, can);
    for (const auto& [unit, payload] : map.entries())
        if (!payload.empty() && payload[0] >= 0x41 && payload[0] <= 0x7F) return true;  // a response byte or a refusal
    return false;
}

namespace elm327_impl {

// What the adapter answers only to its own commands.
bool adapterWords(const QString& answer) {
    static const QRegularExpression voltage(QStringLiteral("^\\d{1,2}\\.\\d\\s*V$"), QRegularExpression::CaseInsensitiveOption);
    const QString said = withoutControlBytes(answer).trimmed();
    return said.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 || voltage.match(said).hasMatch() || adapterIdentity(said);
}

QString cleaned(QString answer) {
    answer = withoutControlBytes(std::move(answer));
    answer.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return answer.trimmed();
}

}  // namespace elm327_impl

AnswerCheck answerCheckFor(const QString& request, bool can) {
    const QString digits = hexDigitsOnly(request);
    const int service = digits.left(2).toInt(nullptr, 16);
    // The services of SAE J1979 that repeat the PID in their answer; the
    // answers of other services (trouble codes, KWP2000, UDS) begin with
    // other bytes.
    static constexpr int kPidEchoed[] = {0x01, 0x02, 0x05, 0x06, 0x08, 0x09};
    std::optional<int> pid;
    if (digits.size() >= 4 && std::find(std::begin(kPidEchoed), std::end(kPidEchoed), service) != std::end(kPidEchoed))
        pid = digits.mid(2, 2).toInt(nullptr, 16);
    return [service, pid, can](const QString& answer) {
        if (answersRequest(answer, service, pid, can)) return true;
        return !answersSomeRequest(answer, can) && !elm327_impl::adapterWords(answer);
    };
}

std::optional<ObdException> adapterRefusal(const QString& answer, const QString& command) {
    const QString said = answer.trimmed().toUpper();
    if (said == QLatin1String("?")) return ObdException(QStringLiteral("refused"), command);
    if (said == QLatin1String("STOPPED")) return ObdException(QStringLiteral("stopped"), command);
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
    QString answer = co_await link_->send(std::move(command), timeout);
    co_return elm327_impl::cleaned(std::move(answer));
}

rt::Task<QString> Elm327::ask(QString request, bool can, rt::Micros timeout) {
    AnswerCheck belongs = answerCheckFor(request, can);
    QString answer = co_await link_->sendFor(std::move(request), timeout, std::move(belongs));
    co_return elm327_impl::cleaned(std::move(answer));
}

rt::Task<QString> Elm327::wake() {
    const QString reset = co_await at(QStringLiteral("ATZ"), rt::seconds(6));
    if (!adapterIdentity(reset)) throw ObdException(QStringLiteral("not_adapter"), reset);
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
    // Without the protocol number every later answer would be read for the wrong bus.
    if (auto refusal = adapterRefusal(number, QStringLiteral("ATDPN"))) throw *refusal;
    const QString digits = hexDigitsOnly(number);
    bus.can = !digits.isEmpty() && QStringLiteral("6789BC").contains(digits.back());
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
