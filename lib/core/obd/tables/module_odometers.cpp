/*
 * Asks a car's control modules for their odometers through the adapter and turns the result into
 * JSON and back. Elm327::odometers checks that the car stands still, chooses requests by make and
 * bus width, then addresses one unit after another with setup() and questions it with askModule().
 * The adapter's headers, receive filter and flow control are state that these steps change, so
 * restoreAfterModules() follows the loop even when it failed. A lost link ends the scan, while
 * other ObdExceptions in chassis() and askModule() count as no answer.
 */
#include "lib/core/base/json_view.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/tables/mer_modules.h"
#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace mer::obd {

namespace module_odometers_impl {

void addKey(std::vector<QString>& keys, const QString& key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

std::vector<QString> textsOf(JsonView j, const char* key) {
    std::vector<QString> out;
    // Repeats in stored lists are dropped here, so a parsed result keeps the no-repeats rule of
    // the scan.
    for (const QString& e : j[key].strList()) addKey(out, e);
    return out;
}

rt::Json textList(const std::vector<QString>& keys) {
    rt::Json list = rt::Json::array();
    for (const auto& k : keys) list.push_back(k.toStdString());
    return list;
}

// A module's answer counts only when it is positive: a negative response
// (service byte 0x7F) is a refusal, like no answer at all.
bool positive(const std::optional<ObdBytes>& answer) {
    return answer && !answer->empty() && (*answer)[0] != 0x7F;
}

}  // namespace module_odometers_impl

rt::Json MerModules::toJson() const {
    using namespace module_odometers_impl;
    rt::Json j = rt::Json::object();
    rt::Json r = rt::Json::array();
    for (const auto& reading : readings) r.push_back(reading.toJson());
    j["r"] = std::move(r);
    j["spoke"] = textList(spoke);
    j["silent"] = textList(silent);
    j["foreign"] = textList(foreign);
    // Tests the optional, not the number, so a run time of 0 hours is still written.
    if (hours) j["h"] = *hours;
    if (noMap) j["noMap"] = true;
    if (oldBus) j["oldBus"] = true;
    if (limited) j["limited"] = true;
    return j;
}

std::optional<MerModules> MerModules::tryParse(JsonView j) {
    using namespace module_odometers_impl;
    if (!j.isObject()) return std::nullopt;
    MerModules m;
    m.readings = j["r"].list(&MerReading::tryParse);
    m.spoke = textsOf(j, "spoke");
    m.silent = textsOf(j, "silent");
    m.foreign = textsOf(j, "foreign");
    if (const auto h = j["h"].exactInt()) m.hours = *h;
    m.noMap = j["noMap"].flag();
    m.oldBus = j["oldBus"].flag();
    m.limited = j["limited"].flag();
    return m;
}

// Keeps bytes from '0' to 'Z', which drops zero padding, and judges the first 17 characters left.
// The pattern then refuses I, O, Q and the punctuation between '9' and 'A'.
std::optional<QString> vinOf(const ObdBytes& bytes) {
    QString text;
    for (auto b : bytes)
        if (b >= 48 && b <= 90) text += QLatin1Char(static_cast<char>(b));
    text = text.toUpper();
    if (text.size() < 17) return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^[A-HJ-NPR-Z0-9]{17}$"));
    const QString vin = text.left(17);
    if (!re.match(vin).hasMatch()) return std::nullopt;
    return vin;
}

rt::Task<std::optional<QString>> Elm327::chassis() {
    QString answer;
    try {
        answer = co_await at(QStringLiteral("0902"), rt::seconds(6));
    } catch (const ObdException& e) {
        if (e.code() == QLatin1String("link_lost")) throw;
        co_return std::nullopt;
    }
    const ObdPayloads map = obdPayloads(answer, true);
    for (const auto& [key, payload] : map.entries()) {
        // 20 is 3 leading bytes (0x49, 0x02 and a count) plus 17 VIN characters. The first payload
        // of this shape decides, even when vinOf() finds no VIN in it.
        if (payload.size() >= 20 && payload[0] == 0x49 && payload[1] == 0x02)
            co_return vinOf(ObdBytes(payload.begin() + 3, payload.end()));
    }
    co_return std::nullopt;
}

// The adapter answers '?' to a command it does not know. The flag is set and not cleared here, so
// one refusal marks the whole scan; an exception from at() passes to the caller.
rt::Task<bool> Elm327::setup(QString command, bool* limited) {
    const QString answer = co_await at(command);
    if (answer.contains(QLatin1Char('?'))) {
        *limited = true;
        co_return false;
    }
    co_return true;
}

rt::Task<std::optional<ObdBytes>> Elm327::askModule(QString request, QString answerHeader) {
    // A request that fails this test is not sent to the car.
    if (!isMerRequest(request)) co_return std::nullopt;
    QString answer;
    try {
        answer = co_await at(request, rt::seconds(5));
    } catch (const ObdException& e) {
        if (e.code() == QLatin1String("link_lost")) throw;
        co_return std::nullopt;
    }
    if (saysNoData(answer) || busError(answer)) co_return std::nullopt;
    const ObdPayloads map = obdPayloads(answer, true);
    // The expected header wins; without it the first payload is taken, whatever header it came
    // under.
    if (const ObdBytes* own = map.find(answerHeader)) co_return *own;
    if (!map.empty()) co_return map.entries().front().second;
    co_return std::nullopt;
}

rt::Task<void> Elm327::restoreAfterModules(bool wide) {
    // Automatic flow control and receive, and the broadcast header of ordinary requests.
    static const char* const kWide[] = {"ATFCSM0", "ATAR", "ATCP18", "ATSHDB33F1"};
    static const char* const kNarrow[] = {"ATFCSM0", "ATAR", "ATSH7DF"};
    std::vector<const char*> commands;
    if (wide)
        commands.assign(std::begin(kWide), std::end(kWide));
    else
        commands.assign(std::begin(kNarrow), std::end(kNarrow));
    for (const char* command : commands) {
        bool failed = false;
        try {
            co_await at(QString::fromLatin1(command));
        } catch (const ObdException&) {
            // Swallowed so that it cannot replace the failure odometers() is holding; the
            // remaining commands are skipped.
            failed = true;
        }
        if (failed) break;
    }
}

rt::Task<MerModules> Elm327::odometers(const ObdSession& session, MerMap map, std::optional<QString> make,
                                       OdometerStep onStep) {
    using namespace module_odometers_impl;
    const bool can = session.can;
    MerModules out;

    const auto speed = co_await now(0x0D, can);
    // Thrown before a module is addressed. A missing or empty speed answer does not count as
    // moving.
    if (speed && !speed->empty() && (*speed)[0] > 0) throw ObdException(QStringLiteral("moving"));

    const auto run = co_await now(0x7F, can);
    // Bit 0 of the first byte says the run time is supported; four bytes of seconds follow,
    // highest first. 00 36 EE 80 is 3,600,000 s, giving 1000 hours.
    if (run && run->size() >= 5 && ((*run)[0] & 0x01)) {
        const auto& b = *run;
        const std::int64_t seconds =
            (std::int64_t(b[1]) << 24) | (std::int64_t(b[2]) << 16) | (std::int64_t(b[3]) << 8) | std::int64_t(b[4]);
        out.hours = std::llround(seconds / 3600.0);
    }

    // The run time read above is still returned for such a car.
    if (!can) {
        out.oldBus = true;
        co_return out;
    }

    const std::optional<QString> vin = co_await chassis();
    std::vector<MerAsk> asks = map.of(merMakeOfVin(vin));
    // The make passed in is used when the table has nothing for the VIN's make.
    if (asks.empty()) asks = map.of(make);
    if (asks.empty()) {
        out.noMap = true;
        co_return out;
    }

    const QString protocolAsk = QStringLiteral("ATDPN");
    const QString protocol = co_await at(protocolAsk);
    const bool wide = busKindOf(protocol).value_or(BusKind{}).wide;
    // Three digits make an 11-bit address, more a 29-bit one. On a narrow bus 7E0 stays (3 > 3 is
    // false, like wide) and 18DA10F1 goes.
    std::erase_if(asks, [wide](const MerAsk& a) { return (a.tx.size() > 3) != wide; });
    if (asks.empty()) {
        out.noMap = true;
        co_return out;
    }

    std::vector<QString> units;
    // Entries sharing an address form one unit, so it is set up once and the progress counts
    // units, not requests.
    for (const auto& a : asks) addKey(units, a.tx);
    const int count = static_cast<int>(units.size());

    // Held rather than handled in the catch block, because restoring the adapter needs co_await,
    // which is not allowed there.
    std::exception_ptr failure;
    try {
        co_await at(QStringLiteral("ATST64"));
        for (int i = 0; i < count; ++i) {
            const QString tx = units[static_cast<std::size_t>(i)];
            std::vector<MerAsk> own;
            for (const auto& a : asks)
                if (a.tx == tx) own.push_back(a);
            // own has at least one entry, since units was built from asks.
            const QString rx = own.front().rx;
            const QString module = own.front().module;
            if (onStep) onStep(module, i, count);

            std::vector<QString> commands;
            if (wide) {
                // A 29-bit header is set in two parts: 18DA10F1 becomes ATCP18 and ATSHDA10F1,
                // while ATFCSH takes all eight digits.
                commands = {QStringLiteral("ATCP18"), QStringLiteral("ATSH") + tx.mid(2), QStringLiteral("ATCRA") + rx,
                            QStringLiteral("ATFCSH") + tx};
            } else {
                commands = {QStringLiteral("ATSH") + tx, QStringLiteral("ATCRA") + rx, QStringLiteral("ATFCSH") + tx};
            }
            // Flow control 30 00 00 lets the module send all its frames without a pause. Mode 1
            // uses the header and data given before it, so it comes last.
            commands.push_back(QStringLiteral("ATFCSD300000"));
            commands.push_back(QStringLiteral("ATFCSM1"));
            bool addressed = true;
            for (const auto& command : commands) {
                if (!co_await setup(command, &out.limited)) {
                    addressed = false;
                    break;
                }
            }
            // Asking now could send the request under the previous unit's header.
            if (!addressed) {
                addKey(out.silent, module);
                continue;
            }

            // One answer per request text: entries reading other positions of it share it.
            std::map<QString, std::optional<ObdBytes>> answers;
            bool answered = false;
            for (const auto& a : own) {
                auto it = answers.find(a.request);
                if (it == answers.end()) {
                    // With the first request unanswered, a different one is not tried, which
                    // spares up to 5 seconds of waiting for each.
                    if (!answers.empty() && !answered) break;  // the unit stays silent
                    auto got = co_await askModule(a.request, rx);
                    // A refusal is stored as empty, so entries with the same request skip it
                    // without asking again.
                    if (!positive(got)) got.reset();
                    if (got) answered = true;
                    it = answers.emplace(a.request, std::move(got)).first;
                }
                if (!it->second) continue;
                auto reading = a.read(*it->second);
                if (!reading) continue;
                // Two requests may yield the same module, event and distance; that is kept as one
                // reading.
                const bool known = std::any_of(out.readings.begin(), out.readings.end(), [&](const MerReading& r) {
                    return r.module == reading->module && r.event == reading->event && r.km == reading->km;
                });
                if (!known) out.readings.push_back(*reading);
            }

            // A positive answer is enough to count as spoken, even when no entry could read a
            // distance from it.
            if (!answered) {
                addKey(out.silent, module);
                continue;
            }
            addKey(out.spoke, module);
            // Without a chassis VIN there is nothing to compare, and the engine unit's two
            // addresses are left out.
            if (vin && tx != QLatin1String("7E0") && tx != QLatin1String("18DA10F1")) {
                const auto theirs = co_await askModule(QStringLiteral("22F190"), rx);
                // Again 3 + 17 bytes: 62 F1 90, then the VIN. One that cannot be read does not
                // make the module foreign.
                if (theirs && theirs->size() >= 20 && (*theirs)[0] == 0x62) {
                    const auto other = vinOf(ObdBytes(theirs->begin() + 3, theirs->end()));
                    if (other && *other != *vin) addKey(out.foreign, module);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    co_await restoreAfterModules(wide);
    if (failure) std::rethrow_exception(failure);

    // One module key may belong to several units. If the first is silent and a later one answers,
    // the key stays in spoke alone, which is known only after the loop.
    std::erase_if(out.silent, [&out](const QString& k) {
        return std::find(out.spoke.begin(), out.spoke.end(), k) != out.spoke.end();
    });
    co_return out;
}

}  // namespace mer::obd
