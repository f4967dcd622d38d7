/*
 * Turns short descriptions of trouble codes, identities and test results into raw answer bytes and
 * registers them on a SimUnit under the request's hex text. Fixed answers go through unit.on;
 * answers that change from one request to the next go through a chain of responders. Mode 06 and
 * 09 answers also need their supported maps rebuilt from unit.answers, so the rebuild comes after
 * the answer is registered. proCar puts these pieces together into a complete car.
 */
#include "tests/support/elm_sim_pro.h"

#include <memory>
#include <stdexcept>

namespace mer::sim {

namespace elm_sim_pro_impl {

// Pads to two digits so that keys match the request text: 6 gives "06", 0x1A gives "1A". Values
// above 0xFF would come out longer.
QString proHex(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

void appendAscii(Bytes& out, const QString& text) {
    const Bytes b = asciiBytes(text);
    out.insert(out.end(), b.begin(), b.end());
}

// The supported map answers of a mode (06 or 09) from the ids it answers.
void rebuildMap(SimUnit& unit, int mode) {
    const QString prefix = proHex(mode);
    std::vector<int> ids;
    for (const auto& [request, payload] : unit.answers)
        if (request.size() == 4 && request.startsWith(prefix)) {
            const int id = request.mid(2).toInt(nullptr, 16);
            // Multiples of 0x20 are the map requests themselves, so an earlier map is not counted
            // as an ordinary id.
            if (id % 0x20 != 0) ids.push_back(id);
        }
    // Old maps go first: the loop below can stop early and would leave outdated ones at higher
    // bases.
    for (int base = 0; base <= 0xE0; base += 0x20) unit.answers.erase(prefix + proHex(base));
    for (int base = 0; base <= 0xE0; base += 0x20) {
        std::uint32_t bits = 0;
        bool any = false;
        for (int id : ids) {
            // The first id after the base takes the top bit, and bit 0 says that a later range has
            // ids. With ids 01 and 21, mode 06 gets 80 00 00 01 under 0600 and 80 00 00 00 under
            // 0620, and nothing under 0640.
            if (id > base && id <= base + 0x20) bits |= 1u << (32 - (id - base));
            if (id > base + 0x20) bits |= 1u;
            if (id > base) any = true;
        }
        if (!any) break;
        unit.answers[prefix + proHex(base)] =
            Bytes{static_cast<std::uint8_t>(mode + 0x40), static_cast<std::uint8_t>(base),
                  static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                  static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
        // Mode 09 gets the map at base 00 and no further one.
        if (mode == 9) break;
    }
}

}  // namespace elm_sim_pro_impl

SimUnit simModule(const QString& name, const QString& tx, const QString& rx) {
    // SimUnit takes rx before tx, the reverse of the parameters here. All are strings, so the
    // compiler would not notice a swap.
    SimUnit u{name, rx, tx};
    u.functional = false;
    return u;
}

void addResponder(SimUnit& unit, std::function<std::optional<Bytes>(const QString& request)> responder) {
    // The earlier responder is kept by value inside the new one, so each call adds a layer and the
    // newest is asked first. An empty optional passes the request on; an empty Bytes still counts
    // as an answer.
    auto earlier = unit.responder;
    unit.responder = [responder = std::move(responder), earlier](const QString& request) -> std::optional<Bytes> {
        if (auto r = responder(request)) return r;
        if (earlier) return earlier(request);
        return std::nullopt;
    };
}

SimUnit& udsCodes(SimUnit& unit, const std::vector<SimUdsDtc>& codes, int mask) {
    // Each code adds four bytes: 0xC100 with type 0 and status 0x09 becomes C1 00 00 09. Both
    // requests below share the whole list; the codes are not filtered by status.
    Bytes p{0x59, 0x02, static_cast<std::uint8_t>(mask)};
    for (const SimUdsDtc& c : codes) {
        p.push_back(static_cast<std::uint8_t>(c.code >> 8));
        p.push_back(static_cast<std::uint8_t>(c.code & 0xFF));
        p.push_back(static_cast<std::uint8_t>(c.type));
        p.push_back(static_cast<std::uint8_t>(c.status));
    }
    unit.on(QStringLiteral("1902AF"), p);
    unit.on(QStringLiteral("190208"), p);
    return unit;
}

SimUnit& kwpCodes(SimUnit& unit, const std::vector<SimKwpDtc>& codes) {
    // The count is a single byte, so it holds for up to 255 codes. One code 0x0301 with status
    // 0x60 gives 58 01 03 01 60.
    Bytes p{0x58, static_cast<std::uint8_t>(codes.size())};
    for (const SimKwpDtc& c : codes) {
        p.push_back(static_cast<std::uint8_t>(c.code >> 8));
        p.push_back(static_cast<std::uint8_t>(c.code & 0xFF));
        p.push_back(static_cast<std::uint8_t>(c.status));
    }
    unit.on(QStringLiteral("1800FF00"), p);
    return unit;
}

SimUnit& identity(SimUnit& unit, const QString& part, const QString& serial, const QString& sw,
                  const std::optional<QString>& vin) {
    using elm_sim_pro_impl::appendAscii;
    const std::pair<int, QString> ids[] = {{0x87, part}, {0x8C, serial}, {0x95, sw}};
    for (const auto& [id, text] : ids) {
        Bytes p{0x62, 0xF1, static_cast<std::uint8_t>(id)};
        appendAscii(p, text);
        unit.on(QStringLiteral("22F1") + elm_sim_pro_impl::proHex(id), p);
    }
    // Without a VIN no answer is registered here for 22F190.
    if (vin) {
        Bytes p{0x62, 0xF1, 0x90};
        appendAscii(p, *vin);
        unit.on(QStringLiteral("22F190"), p);
    }
    return unit;
}

SimUnit& testerPresent(SimUnit& unit) { return unit.on(QStringLiteral("3E00"), Bytes{0x7E, 0x00}); }

SimUnit& refuses(SimUnit& unit, const QString& request, int nrc) {
    // The service is the first two hex digits of the request: refusing "1902AF" with 0x11 gives 7F
    // 19 11.
    const int service = request.left(2).toInt(nullptr, 16);
    return unit.on(request, Bytes{0x7F, static_cast<std::uint8_t>(service), static_cast<std::uint8_t>(nrc)});
}

SimUnit& busyFirst(SimUnit& unit, const QString& request, int times) {
    // The counter is shared because a std::function can be copied: all copies of this responder,
    // including one held as an earlier layer, count down together.
    auto left = std::make_shared<int>(times);
    const QString wanted = request.toUpper();
    const auto service = static_cast<std::uint8_t>(wanted.left(2).toInt(nullptr, 16));
    addResponder(unit, [left, wanted, service](const QString& r) -> std::optional<Bytes> {
        // The request is compared exactly with the upper-case text. With times 1, the first match
        // lowers the counter to 0 and gets 78; the second falls through to whatever answered
        // before.
        if (r != wanted || *left <= 0) return std::nullopt;
        --*left;
        return Bytes{0x7F, service, 0x78};
    });
    return unit;
}

SimUnit& monitorTests(SimUnit& unit, int mid, const std::vector<SimTest>& tests) {
    // 46 appears once, then nine bytes follow for each test, with the monitor id repeated in each.
    // The first test in proCar becomes 01 01 0A 0B 54 0A 00 0F FF.
    Bytes p{0x46};
    for (const SimTest& t : tests) {
        p.push_back(static_cast<std::uint8_t>(mid));
        p.push_back(static_cast<std::uint8_t>(t.tid));
        p.push_back(static_cast<std::uint8_t>(t.uas));
        // Value, minimum and maximum each go out high byte first, cut to 16 bits; -1 becomes FF
        // FF.
        for (int v : {t.value, t.min, t.max}) {
            p.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            p.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
    }
    unit.on(QStringLiteral("06") + elm_sim_pro_impl::proHex(mid), p);
    elm_sim_pro_impl::rebuildMap(unit, 0x06);
    return unit;
}

SimUnit& vehicleInfo(SimUnit& unit, int type, const Bytes& data, int count) {
    // The count is sent as given and is not worked out from the length of the data.
    Bytes p{0x49, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(count)};
    p.insert(p.end(), data.begin(), data.end());
    unit.on(QStringLiteral("09") + elm_sim_pro_impl::proHex(type), p);
    elm_sim_pro_impl::rebuildMap(unit, 0x09);
    return unit;
}

SimUnit& reportsSpeed(SimUnit& unit, int kmh) { return unit.pid(0x0D, {static_cast<std::uint8_t>(kmh)}); }

SimUnit& reportsRpm(SimUnit& unit, int rpm) {
    // The answer carries quarter turns: 800 rpm gives 3200, sent as 0C 80. Two bytes hold up to
    // 16383 rpm.
    const int raw = rpm * 4;
    return unit.pid(0x0C, {static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw & 0xFF)});
}

void acceptsClear(ElmSimAdapter& adapter, const QString& unit) {
    // The responder keeps this pointer and looks the unit up by name at each clear, so the adapter
    // must stay at its address for as long as the responder can be called.
    ElmSimAdapter* sim = &adapter;
    addResponder(adapter.car().unit(unit), [sim, unit](const QString& r) -> std::optional<Bytes> {
        if (r != QLatin1String("04")) return std::nullopt;
        // The lists are emptied but their mode entries stay.
        for (auto& [mode, codes] : sim->car().unit(unit).troubleCodes) codes.clear();
        return Bytes{0x44};
    });
}

SimUnit& refusesClear(SimUnit& unit, int nrc) {
    return unit.on(QStringLiteral("04"), Bytes{0x7F, 0x04, static_cast<std::uint8_t>(nrc)});
}

SimCar proCar(int modules, const QString& vin) {
    SimCar car = SimCar::can11();
    // A reference into the car: all work on the engine is done before the first car.add below.
    SimUnit& engine = car.unit(QStringLiteral("engine"));
    engine.vin(vin);
    reportsRpm(engine, 0);
    reportsSpeed(engine, 0);
    // Both results lie within their limits: 0x0B54 between 0x0A00 and 0x0FFF, and 0x0048 below
    // 0x0064.
    monitorTests(engine, 0x01, {{0x01, 0x0A, 0x0B54, 0x0A00, 0x0FFF}, {0x05, 0x10, 0x0048, 0x0000, 0x0064}});
    monitorTests(engine, 0x21, {{0x01, 0x01, 0x0200, 0x0000, 0x0180}});  // fails: above its maximum
    Bytes cal = asciiBytes(QStringLiteral("CAL0001234567890"));
    vehicleInfo(engine, 0x04, cal);
    vehicleInfo(engine, 0x06, Bytes{0x12, 0x34, 0xAB, 0xCD});
    Bytes name = asciiBytes(QStringLiteral("ECM-EngineControl"));
    // The 17 characters are filled up with three zero bytes to a fixed length of 20.
    name.resize(20, 0x00);
    vehicleInfo(engine, 0x0A, name);
    vehicleInfo(engine, 0x08, Bytes{0x00, 0x10, 0x00, 0x20});
    // mode 09 PID 02 as written by vin(); register it in the map too
    elm_sim_pro_impl::rebuildMap(engine, 0x09);

    struct Slot {
        const char* name;
        const char* tx;
        const char* rx;
    };
    // The order matters, since a car with 3 modules gets the first three entries.
    static const Slot places[] = {{"engine2", "700", "708"}, {"gearbox2", "701", "709"}, {"hybrid", "7E2", "7EA"},
                                 {"brakes", "7B0", "7B8"},  {"steering", "7A1", "7A9"}, {"steering_angle", "7B3", "7BB"},
                                 {"airbag", "780", "788"},  {"cluster", "7C0", "7C8"},  {"climate", "7C4", "7CC"},
                                 {"radar", "791", "799"}};
    // This limit equals the number of entries in the table and keeps the loop from reading past
    // its end; change both together. Zero or less adds no modules.
    if (modules > 10) throw std::invalid_argument("at most 10 extra modules");
    for (int i = 0; i < modules; ++i) {
        const Slot& s = places[i];
        SimUnit m = simModule(QString::fromLatin1(s.name), QString::fromLatin1(s.tx), QString::fromLatin1(s.rx));
        // The index makes each module distinguishable: module 3 reports code C103, part 89661-3,
        // serial SN1003 and software SW 1.3, while the VIN is the engine's.
        udsCodes(m, {{0xC100 + i, 0x00, 0x09}});
        identity(m, QStringLiteral("89661-%1").arg(i), QStringLiteral("SN%1").arg(1000 + i), QStringLiteral("SW 1.%1").arg(i),
                 vin);
        car.add(std::move(m));
    }
    return car;
}

}  // namespace mer::sim
