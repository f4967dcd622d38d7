/*
 * Holds the request and answer tables of the simulated control units and assembles ready-made cars
 * from them. The chained setters store payloads under the exact request text, or code lists under
 * the mode number, and respond() looks them up, working out trouble-code answers and supported-PID
 * maps itself. The payloads built here begin with the service byte plus 0x40 and carry no header
 * or bus framing.
 */
#include "tests/support/elm_sim_car.h"

#include <stdexcept>

namespace mer::sim {

namespace elm_sim_car_impl {
// Pads to two digits so that keys match the request text: 5 gives "05", 0xA6 gives "A6".
QString hexOf(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }
}  // namespace elm_sim_car_impl

// A character outside Latin-1 becomes a 0 byte; the length is not checked.
Bytes asciiBytes(const QString& text) {
    Bytes out;
    for (QChar c : text) out.push_back(static_cast<std::uint8_t>(c.toLatin1()));
    return out;
}

// pid(0x0C, {0x0C, 0x80}) stores 41 0C 0C 80 under "010C". A second call for the same PID replaces
// the first.
SimUnit& SimUnit::pid(int pid, Bytes data) {
    Bytes p{0x41, static_cast<std::uint8_t>(pid)};
    p.insert(p.end(), data.begin(), data.end());
    answers[QStringLiteral("01") + elm_sim_car_impl::hexOf(pid)] = p;
    return *this;
}

// The frame number 00 is part of both key and payload: PID 0x0C is stored under "020C00", so a
// request for "020C" does not find it.
SimUnit& SimUnit::freeze(int pid, Bytes data) {
    Bytes p{0x42, static_cast<std::uint8_t>(pid), 0x00};
    p.insert(p.end(), data.begin(), data.end());
    answers[QStringLiteral("02") + elm_sim_car_impl::hexOf(pid) + QStringLiteral("00")] = p;
    return *this;
}

// An empty list is still an entry: the unit then reports zero codes, whereas a mode that was never
// set gets no answer.
SimUnit& SimUnit::codes(int mode, std::vector<int> dtcs) {
    troubleCodes[mode] = std::move(dtcs);
    return *this;
}

SimUnit& SimUnit::vin(const QString& vin) {
    Bytes p{0x49, 0x02, 0x01};
    const Bytes ascii = asciiBytes(vin);
    p.insert(p.end(), ascii.begin(), ascii.end());
    answers[QStringLiteral("0902")] = p;
    Bytes d{0x62, 0xF1, 0x90};
    d.insert(d.end(), ascii.begin(), ascii.end());
    answers[QStringLiteral("22F190")] = d;
    return *this;
}

// Upper-cased because respond() compares the text exactly; blanks in the request are kept and
// would prevent a match.
SimUnit& SimUnit::on(const QString& request, Bytes payload) {
    answers[request.toUpper()] = std::move(payload);
    return *this;
}

// The first source that has an answer wins: the responder, the stored answers, the trouble codes,
// the PID maps, then a refusal. A stored "03" or "0100" therefore overrides the derived answer,
// and a mute unit does not even consult its responder.
std::optional<Bytes> SimUnit::respond(const QString& request, bool can, bool physical) const {
    if (mute) return std::nullopt;
    if (responder)
        if (auto r = responder(request)) return r;
    if (auto it = answers.find(request); it != answers.end()) return it->second;

    // Text that is not hexadecimal gives 0, which matches no branch below and ends in no answer.
    const int service = request.left(2).toInt(nullptr, 16);
    // Trouble codes: a count byte on CAN, the bare code pairs elsewhere.
    if (request.size() == 2 && (service == 0x03 || service == 0x07 || service == 0x0A)) {
        auto it = troubleCodes.find(service);
        if (it == troubleCodes.end()) return std::nullopt;
        // For the single code 0x0133 in mode 03, CAN gives 43 01 01 33 and the other buses 43 01
        // 33 00 00 00 00. Without codes, CAN gives 43 00, the others 43 and six zero bytes; four
        // codes are filled up to two groups of six.
        Bytes p{static_cast<std::uint8_t>(service + 0x40)};
        if (can) p.push_back(static_cast<std::uint8_t>(it->second.size()));
        for (int code : it->second) {
            p.push_back(static_cast<std::uint8_t>(code >> 8));
            p.push_back(static_cast<std::uint8_t>(code & 0xFF));
        }
        // Older buses always send whole frames of three codes, filled with 00 00.
        if (!can)
            while (p.size() < 7 || (p.size() - 1) % 6 != 0) p.push_back(0x00);
        return p;
    }
    // Supported-PID maps of mode 01 made from the PIDs the unit answers.
    if (service == 0x01 && request.size() == 4) {
        const int base = request.mid(2).toInt(nullptr, 16);
        // Maps start at multiples of 0x20; other PIDs without a stored answer fall through.
        if (base % 0x20 == 0) {
            std::vector<int> pids;
            // Reads the stored keys, so PIDs that exist only in the responder are missing from the
            // map.
            for (const auto& [req, payload] : answers)
                if (req.size() == 4 && req.startsWith(QLatin1String("01"))) pids.push_back(req.mid(2).toInt(nullptr, 16));
            bool any = false;
            std::uint32_t bits = 0;
            for (int p : pids) {
                // The highest bit stands for base + 1: with base 0, PID 0x0C sets bit 20. PID base
                // + 0x20 lands on bit 0, the same bit that announces the next map.
                if (p > base && p <= base + 0x20) bits |= 1u << (32 - (p - base));
                // Set even if the next map has no PIDs of its own, so a reader following the maps
                // can cross a gap: 0xA6 alone makes 0100 to 0180 each point onwards.
                if (p > base + 0x20) bits |= 1u;  // the next map exists
                if (p > base) any = true;
            }
            if (!any) return std::nullopt;
            return Bytes{0x41, static_cast<std::uint8_t>(base), static_cast<std::uint8_t>(bits >> 24),
                         static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                         static_cast<std::uint8_t>(bits)};
        }
    }
    // A unit addressed on its own refuses what it does not know.
    if (physical && (service == 0x21 || service == 0x22)) return Bytes{0x7F, static_cast<std::uint8_t>(service), 0x31};
    // Services below 0x10 stay silent even when the unit is addressed on its own.
    if (physical && service >= 0x10) return Bytes{0x7F, static_cast<std::uint8_t>(service), 0x11};
    return std::nullopt;
}

QString protocolName(int number) {
    switch (number) {
    case 1: return QStringLiteral("SAE J1850 PWM");
    case 2: return QStringLiteral("SAE J1850 VPW");
    case 3: return QStringLiteral("ISO 9141-2");
    case 4: return QStringLiteral("ISO 14230-4 (KWP 5BAUD)");
    case 5: return QStringLiteral("ISO 14230-4 (KWP FAST)");
    case 6: return QStringLiteral("ISO 15765-4 (CAN 11/500)");
    case 7: return QStringLiteral("ISO 15765-4 (CAN 29/500)");
    case 8: return QStringLiteral("ISO 15765-4 (CAN 11/250)");
    case 9: return QStringLiteral("ISO 15765-4 (CAN 29/250)");
    case 10: return QStringLiteral("SAE J1939 (CAN 29/250)");
    case 11: return QStringLiteral("USER1 (CAN 11/125)");
    case 12: return QStringLiteral("USER2 (CAN 11/50)");
    default: return QStringLiteral("AUTO");
    }
}

// Covers 10 to 12 as well, which have names above but no constants.
bool SimCar::can() const { return protocol >= 6; }
bool SimCar::wide() const { return protocol == 7 || protocol == 9 || protocol == 10; }

SimUnit& SimCar::unit(const QString& name) {
    for (auto& u : units)
        if (u.name == name) return u;
    throw std::out_of_range("no simulated unit " + name.toStdString());
}

// The returned reference lasts until the next add(), which may move the units to new storage.
SimUnit& SimCar::add(SimUnit u) {
    units.push_back(std::move(u));
    return units.back();
}

namespace elm_sim_car_impl {
// An engine that runs at idle: the common live PIDs, monitors, one stored code and its freeze frame.
void fillEngine(SimUnit& e) {
    // The code count in the first byte is written by hand, not derived from the mode 03 list.
    e.pid(0x01, {0x81, 0x07, 0x65, 0x01})  // lamp on, 1 code; catalyst waiting
        .pid(0x04, {0x33})
        .pid(0x05, {0x5A})
        .pid(0x06, {0x80})
        .pid(0x07, {0x84})
        .pid(0x0C, {0x0C, 0x80})
        .pid(0x0D, {0x00})
        .pid(0x0F, {0x41})
        .pid(0x11, {0x26})
        .pid(0x14, {0x5A, 0x80})
        .pid(0x15, {0x8C, 0xFF})
        .pid(0x21, {0x00, 0x00})
        .pid(0x31, {0x01, 0x2C})
        .pid(0xA6, {0x00, 0x01, 0xE2, 0x40})
        .codes(0x03, {0x0133})
        .codes(0x07, {})
        .codes(0x0A, {})
        .freeze(0x02, {0x01, 0x33})
        .freeze(0x04, {0x66})
        .freeze(0x05, {0x64})
        .freeze(0x06, {0x84})
        .freeze(0x07, {0x7C})
        .freeze(0x0C, {0x1A, 0xF8})
        .freeze(0x0D, {0x32});
}
}  // namespace elm_sim_car_impl

SimCar SimCar::can11() {
    SimCar car;
    car.protocol = protocol::can11;
    SimUnit engine{QStringLiteral("engine"), QStringLiteral("7E8"), QStringLiteral("7E0")};
    elm_sim_car_impl::fillEngine(engine);
    engine.vin(QStringLiteral("WVWZZZ1KZAW000001"));
    SimUnit gearbox{QStringLiteral("gearbox"), QStringLiteral("7E9"), QStringLiteral("7E1")};
    // Mode 0A is left unset, so a request for it is answered by the engine alone.
    gearbox.pid(0x01, {0x00, 0x04, 0x00, 0x00}).codes(0x03, {}).codes(0x07, {});
    car.add(std::move(engine));
    car.add(std::move(gearbox));
    return car;
}

SimCar SimCar::can29() {
    SimCar car;
    car.protocol = protocol::can29;
    // The last two bytes of the identifier are target and source, so they swap between answer (F1
    // 10) and request (10 F1).
    SimUnit engine{QStringLiteral("engine"), QStringLiteral("18DAF110"), QStringLiteral("18DA10F1")};
    elm_sim_car_impl::fillEngine(engine);
    engine.vin(QStringLiteral("WVWZZZ1KZAW000001"));
    SimUnit gearbox{QStringLiteral("gearbox"), QStringLiteral("18DAF118"), QStringLiteral("18DA18F1")};
    gearbox.pid(0x01, {0x00, 0x04, 0x00, 0x00}).codes(0x03, {}).codes(0x07, {});
    car.add(std::move(engine));
    car.add(std::move(gearbox));
    return car;
}

SimCar SimCar::kLine(int number) {
    SimCar car;
    car.protocol = number;
    SimUnit engine{QStringLiteral("engine"), QStringLiteral("10"), QStringLiteral("10")};
    elm_sim_car_impl::fillEngine(engine);
    // Also removes mode 0A, which is not set again and so stays unanswered; modes 03 and 07 report
    // no codes.
    engine.troubleCodes.clear();
    engine.codes(0x03, {}).codes(0x07, {});
    car.add(std::move(engine));
    return car;
}

}  // namespace mer::sim
