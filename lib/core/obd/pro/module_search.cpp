/*
 * Finds a car's control modules and reads their trouble codes and identification over a CAN bus.
 * VadUze::modules picks an address list by make, readModules asks its addresses one by one through
 * module, and search probes further addresses when the list is too thin or a deep reading is
 * wanted. These steps share the adapter's state: the header, receive filter, flow control and
 * time-out set for one request hold for the next, so putAdapterBack has to run at the end. What
 * the adapter refuses is remembered in address_, filter_ and flow_.
 */
#include "lib/core/obd/pro/module_search.h"

#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "lib/core/obd/pro/pro_engine.h"

#include <QRegularExpression>

namespace mer::obd {

namespace module_search_impl {

// An 11-bit address answering at tx + offset.
ModuleAddr msShort(const char* k, int tx, const char* src, int offset = 8) {
    // 0x7E0 with the default offset gives 7E0 and 7E8; 0x740 with offset 0x20 gives 740 and 760.
    // Upper case keeps the text equal to the candidates that probe builds, which are matched as
    // strings.
    return ModuleAddr{QString::fromLatin1(k), QString::number(tx, 16).toUpper(),
                      QString::number(tx + offset, 16).toUpper(), QString::fromLatin1(src)};
}
// A 29-bit physical address of a target.
ModuleAddr msLong(const char* k, int target, const char* src) {
    // Target 0x28 gives 18DA28F1 for the request and 18DAF128 for the answer: target and tester
    // swap places.
    return ModuleAddr{QString::fromLatin1(k), QStringLiteral("18DA") + hex2(target) + QStringLiteral("F1"),
                      QStringLiteral("18DAF1") + hex2(target), QString::fromLatin1(src)};
}
std::vector<ModuleAddr> msStandard11() { return {msShort("engine", 0x7E0, "std"), msShort("gearbox", 0x7E1, "std")}; }

// With standard set, the engine and gearbox pair comes before the make's own addresses. The honda
// entry passes false, so it holds 29-bit addresses alone.
ModuleTableEntry msEntry(std::vector<const char*> makes, std::vector<ModuleAddr> more, bool standard = true) {
    ModuleTableEntry e;
    for (const char* m : makes) e.makes.push_back(QString::fromLatin1(m));
    if (standard) e.addrs = msStandard11();
    e.addrs.insert(e.addrs.end(), more.begin(), more.end());
    return e;
}

// The printable text of an identifier's data; none when there is none.
std::optional<QString> msText(const std::optional<ObdBytes>& b) {
    if (!b) return std::nullopt;
    const QString t = asciiOf(*b);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

}  // namespace module_search_impl

const std::vector<ModuleTableEntry>& moduleTables() {
    using module_search_impl::msEntry;
    using module_search_impl::msLong;
    using module_search_impl::msShort;
    // Built once, on the first call, so the pointer moduleTable takes into it stays valid. A name
    // may occur twice in an entry, as with the two toyota hybrids; each address is asked on its
    // own.
    static const std::vector<ModuleTableEntry> tables{
        msEntry({"toyota", "lexus"},
                {msShort("engine", 0x700, "obdb"), msShort("gearbox", 0x701, "obdb"),
                 msShort("hybrid", 0x7E2, "opendbc"), msShort("hybrid", 0x7D2, "obdb"),
                 msShort("brakes", 0x7B0, "opendbc"), msShort("steering", 0x7A1, "opendbc"),
                 msShort("steering", 0x7A0, "opendbc"), msShort("steering_angle", 0x7B3, "opendbc"),
                 msShort("airbag", 0x780, "opendbc"), msShort("airbag", 0x784, "opendbc"),
                 msShort("cluster", 0x7C0, "opendbc"), msShort("climate", 0x7C4, "opendbc"),
                 msShort("radar", 0x791, "opendbc"), msShort("hv_battery", 0x747, "obdb"),
                 msShort("hv_battery", 0x713, "opendbc"), msShort("motor", 0x716, "opendbc"),
                 msShort("motor", 0x724, "opendbc"), msShort("parking_brake", 0x730, "opendbc")}),
        msEntry({"hyundai", "kia", "genesis"},
                {msShort("brakes", 0x7D1, "opendbc"), msShort("steering", 0x7D4, "opendbc"),
                 msShort("radar", 0x7D0, "opendbc"), msShort("camera", 0x7C4, "opendbc"),
                 msShort("cluster", 0x7C6, "obdb"), msShort("tpms", 0x7A0, "obdb"),
                 msShort("climate", 0x7B3, "opendbc"), msShort("parking", 0x7B1, "opendbc"),
                 msShort("corner_radar", 0x7B7, "opendbc"), msShort("adas", 0x730, "opendbc")}),
        msEntry({"nissan", "infiniti"},
                {msShort("brakes", 0x740, "opendbc", 0x20), msShort("steering", 0x742, "opendbc", 0x20),
                 msShort("cluster", 0x743, "obdb", 0x20), msShort("camera", 0x707, "opendbc", 0x20)}),
        msEntry({"ford", "lincoln"},
                {msShort("brakes", 0x760, "obdb"), msShort("steering", 0x730, "obdb"), msShort("cluster", 0x720, "obdb"),
                 msShort("body", 0x726, "obdb"), msShort("radar", 0x764, "obdb"), msShort("camera", 0x706, "opendbc")}),
        msEntry({"mazda"},
                {msShort("brakes", 0x760, "obdb"), msShort("steering", 0x730, "opendbc"),
                 msShort("cluster", 0x720, "obdb"), msShort("radar", 0x764, "opendbc"),
                 msShort("camera", 0x706, "opendbc")}),
        msEntry({"volkswagen", "audi", "skoda", "seat", "cupra"},
                {msShort("brakes", 0x713, "obdb", 0x6A), msShort("cluster", 0x714, "obdb", 0x6A),
                 msShort("airbag", 0x715, "opendbc", 0x6A), msShort("steering", 0x712, "opendbc", 0x6A),
                 msShort("radar", 0x757, "opendbc", 0x6A), msShort("camera", 0x74F, "opendbc", 0x6A)}),
        msEntry({"subaru"},
                {msShort("brakes", 0x7B0, "opendbc"), msShort("steering", 0x746, "opendbc"),
                 msShort("camera", 0x787, "opendbc"), msShort("engine", 0x7A2, "opendbc"),
                 msShort("gearbox", 0x7A3, "opendbc")}),
        msEntry({"honda", "acura"},
                {msLong("engine", 0x10, "obdb"), msLong("engine", 0x0E, "obdb"), msLong("gearbox", 0x1D, "obdb"),
                 msLong("gearbox", 0x1E, "opendbc"), msLong("brakes", 0x28, "opendbc"),
                 msLong("steering", 0x30, "opendbc"), msLong("airbag", 0x53, "opendbc"),
                 msLong("cluster", 0x60, "obdb"), msLong("hud", 0x61, "opendbc"), msLong("shifter", 0x0B, "opendbc"),
                 msLong("brake_booster", 0x2B, "opendbc"), msLong("radar", 0xB0, "opendbc"),
                 msLong("camera", 0xB5, "opendbc"), msLong("gateway", 0xEF, "opendbc")},
                false),
        msEntry({"chevrolet", "gmc", "cadillac", "buick"}, {msLong("body", 0x40, "obdb")}),
        msEntry({"mitsubishi"}, {ModuleAddr{QStringLiteral("cluster"), QStringLiteral("6A0"), QStringLiteral("514"),
                                            QStringLiteral("obdb")}}),
        msEntry({"dodge", "jeep", "chrysler", "ram"},
                {msLong("engine", 0x10, "obdb"), msLong("gearbox", 0x18, "opendbc"), msLong("brakes", 0x28, "opendbc"),
                 msLong("steering", 0x30, "opendbc"), msLong("cluster", 0x60, "opendbc"),
                 msLong("airbag", 0xC0, "opendbc")}),
        msEntry({"renault", "dacia"}, {msShort("cluster", 0x743, "obdb", 0x20)}),
        msEntry({"mg"}, {msShort("cluster", 0x710, "obdb")}),
    };
    return tables;
}

// The width filter runs before the count, so usability depends on the bus: dodge has six 29-bit
// addresses and is usable there, but has only the standard two on an 11-bit bus. An unlisted make
// gets those two on an 11-bit bus and an empty list on a 29-bit one.
std::pair<bool, std::vector<ModuleAddr>> moduleTable(const std::optional<QString>& key, bool wide) {
    // The makes in the tables are lower case, so the key is lowered before it is compared.
    const QString k = key.value_or(QString()).toLower();
    const ModuleTableEntry* found = nullptr;
    if (key)
        for (const auto& e : moduleTables())
            if (std::find(e.makes.begin(), e.makes.end(), k) != e.makes.end()) {
                found = &e;
                break;
            }
    std::vector<ModuleAddr> list;
    // The conditional yields a temporary vector, a copy of the table's addresses or the standard
    // pair, which the range loop keeps alive.
    for (const auto& a : found ? found->addrs : module_search_impl::msStandard11())
        if (a.wide() == wide) list.push_back(a);
    const bool usable = found && list.size() >= 3;
    return {usable, std::move(list)};
}

// An answer with neither prefix gives an empty list, and an incomplete record at the end is
// dropped by the loop bounds.
std::vector<ModuleDtc> moduleDtcsOf(const ObdBytes& bytes) {
    std::vector<ModuleDtc> out;
    if (bytes.size() >= 3 && bytes[0] == 0x59 && bytes[1] == 0x02) {
        // Records of four bytes start after 59 02 and the status mask. 59 02 FF 01 23 00 08 has
        // seven bytes, so i = 3 gives one record, 01 23 00 with status 08, and i = 7 ends the
        // loop.
        for (std::size_t i = 3; i + 4 <= bytes.size(); i += 4) {
            const int b0 = bytes[i], b1 = bytes[i + 1], type = bytes[i + 2], status = bytes[i + 3];
            const auto code = decodeDtc(b0, b1);
            // A record with status zero is skipped. One whose code does not decode is kept when
            // its type byte is not zero, under P0000 with the raw bytes beside it.
            if ((!code && type == 0) || status == 0) continue;
            out.push_back(ModuleDtc{code.value_or(QStringLiteral("P0000")), hex2(type), status, false,
                                    {b0, b1, type, status}});
        }
    } else if (bytes.size() >= 2 && bytes[0] == 0x58) {
        // Three-byte records follow 58 and one more byte, which is not read here; the length of
        // the answer decides how many there are. 58 01 01 23 60 yields one code.
        for (std::size_t i = 2; i + 3 <= bytes.size(); i += 3) {
            const int b0 = bytes[i], b1 = bytes[i + 1], status = bytes[i + 2];
            const auto code = decodeDtc(b0, b1);
            if (!code) continue;
            out.push_back(ModuleDtc{*code, std::nullopt, status, true, {b0, b1, status}});
        }
    }
    return out;
}

// ---- the engine's module reading ----

rt::Task<ModulesScan> VadUze::modules(std::optional<QString> make, ModuleProgress onProgress, bool deep,
                                      std::optional<QString> vin) {
    ModulesScan scan;
    // Module addressing needs CAN, so attach must have set can_ before this. Another bus ends here
    // with oldBus set and nothing asked.
    if (!can_) {
        scan.oldBus = true;
        co_return scan;
    }
    // Control modules are never addressed while the car moves.
    const auto speed = co_await value(0x0D);
    // A missing speed does not stop the reading; only a first byte above zero does.
    if (speed && !speed->empty() && (*speed)[0] > 0)
        throw ObdException(QStringLiteral("moving"));

    if (!vin) {
        const auto identity = co_await carRequest(QStringLiteral("0902"));
        if (const auto& answer = identity) {
            const auto split = proAnswers(*answer, true);
            for (const auto& [sender, a] : split.entries()) {
                // A full answer is 49 02, a count byte and the 17 characters of a VIN, hence 20
                // bytes; the text starts at the fourth.
                if (a.bytes.size() < 20 || !a.startsWith({0x49, 0x02})) continue;
                if (auto v = vinOf(ObdBytes(a.bytes.begin() + 3, a.bytes.end()))) {
                    vin = v;
                    break;
                }
            }
        }
    }
    // The VIN decides the make, and the caller's make is used only when the VIN yields no key.
    std::optional<QString> key = merMakeOfVin(vin);
    if (!key) key = merMake(make);
    const auto [usable, list] = moduleTable(key, bits29_);

    std::exception_ptr failure;
    try {
        scan.m = co_await readModules(list, usable, deep, onProgress, vin, scan);
    } catch (...) {
        // co_await is not allowed inside a handler, so the exception is stored and the adapter is
        // restored outside it.
        failure = std::current_exception();
    }
    // The adapter goes back to its ordinary settings however the reading ended.
    try {
        co_await putAdapterBack();
    } catch (const ObdException&) {
        // The reading's own failure is the one to report, so an ObdException from restoring is
        // dropped when there already is one.
        if (!failure) throw;
    }
    if (failure) std::rethrow_exception(failure);

    scan.make = usable ? key : std::nullopt;
    scan.oldBus = false;
    scan.noTable = !usable;
    // An unset address_ means that no header was tried, and does not compare equal to false.
    scan.noAddress = address_ == false;
    scan.cut = cut_;
    co_return scan;
}

// Asks the listed addresses first and then those the search finds. Only the search flags of scan
// are set here; modules fills in the rest.
rt::Task<std::vector<ModuleResult>> VadUze::readModules(const std::vector<ModuleAddr>& list, bool usable, bool deep,
                                                        const ModuleProgress& onProgress,
                                                        const std::optional<QString>& vin, ModulesScan& scan) {
    std::vector<ModuleResult> results;
    co_await adapterCommand(QStringLiteral("ATST64"));
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        const ModuleAddr& addr = list[static_cast<std::size_t>(i)];
        if (onProgress) onProgress(addr.k, i, count);
        auto r = co_await module(addr, vin);
        if (!r) break;  // the adapter refused the header: no point asking further
        results.push_back(std::move(*r));
    }
    // A refused header has left address_ false in module, so the search, which needs headers too,
    // is skipped. A usable table is enough unless deep is set.
    if (address_ == false || (!deep && usable)) co_return results;

    std::set<QString> asked;
    // Probing the listed addresses again would report the same modules twice.
    for (const auto& a : list) asked.insert(a.tx);
    const SearchOutcome outcome = co_await search(onProgress, asked);
    scan.noSearch = outcome.cannot;
    scan.stopped = outcome.stopped;
    const int found = static_cast<int>(outcome.found.size());
    // A find only shows that something answers there. Its codes and identification are read now,
    // under the time-out that search has put back.
    for (int i = 0; i < found; ++i) {
        const ModuleAddr& addr = outcome.found[static_cast<std::size_t>(i)];
        if (onProgress) onProgress(addr.k, i, found);
        auto r = co_await module(addr, vin);
        if (r) results.push_back(std::move(*r));
    }
    scan.searched = true;
    co_return results;
}

// Returns to the broadcast header with automatic reception and flow control. Refusals are ignored,
// so one unsupported setting does not keep the rest from being sent; a lost link still throws.
// header_ is emptied so that the log stops naming the last module.
rt::Task<void> VadUze::putAdapterBack() {
    header_.clear();
    QStringList commands{QStringLiteral("ATFCSM0"), QStringLiteral("ATCRA"), QStringLiteral("ATAR"),
                         QStringLiteral("ATST32")};
    // A 29-bit header goes in two parts: ATCP18 sets its first byte and ATSH the other three.
    if (bits29_) commands << QStringLiteral("ATCP18") << QStringLiteral("ATSHDB33F1");
    else commands << QStringLiteral("ATSH7DF");
    for (const QString& c : commands) co_await adapterCommand(c);
}

rt::Task<VadUze::SearchOutcome> VadUze::search(ModuleProgress onProgress, std::set<QString> asked) {
    SearchOutcome out;
    // Taken before the filters are set, so the time they need counts towards the budget.
    const rt::Instant deadline = clock_->now() + kSearchBudget;
    header_.clear();
    // The mask chooses which bits must match. With filter 700 and mask 700 an answer from 7E8
    // passes, as 7E8 & 700 is 700; the wide pair lets through 18DAF1 followed by any byte.
    const QStringList filters = bits29_ ? QStringList{QStringLiteral("ATCP18"), QStringLiteral("ATCF18DAF100"),
                                                      QStringLiteral("ATCM1FFFFF00")}
                                        : QStringList{QStringLiteral("ATCF700"), QStringLiteral("ATCM700")};
    for (const QString& f : filters) {
        const bool accepted = co_await adapterSet(f);
        // One refused filter ends the search before an address is probed, with found empty.
        if (!accepted) {
            out.cannot = true;
            co_return out;
        }
    }
    // An earlier module call may have left flow control tied to its own address, so it goes back
    // to automatic.
    co_await adapterCommand(QStringLiteral("ATFCSM0"));
    co_await adapterCommand(QStringLiteral("ATST19"));
    // The probe time-out must not outlive the search, however it ends: the
    // modules found are read with the module time-out again.
    out = co_await probe(std::move(onProgress), std::move(asked), deadline);
    co_await adapterCommand(QStringLiteral("ATST64"));
    co_return out;
}

// Tries the candidates in turn with a tester-present request and notes who answers. The deadline
// or a refused header ends the loop early, and what was found up to then is still returned.
rt::Task<VadUze::SearchOutcome> VadUze::probe(ModuleProgress onProgress, std::set<QString> asked,
                                              rt::Instant deadline) {
    SearchOutcome out;

    QStringList candidates;
    if (bits29_) {
        // F1 is the tester's own address; leaving it out gives 255 candidates.
        for (int t = 0x00; t <= 0xFF; ++t)
            if (t != 0xF1) candidates << QStringLiteral("18DA") + hex2(t) + QStringLiteral("F1");
    } else {
        // Stops at 7DE because 7DF is the broadcast address, which several units could answer at
        // once.
        for (int h = 0x700; h <= 0x7DE; ++h) candidates << QString::number(h, 16).toUpper();
    }
    static const QRegularExpression wideReply(QStringLiteral("^18DAF1[0-9A-F]{2}$"));
    static const QRegularExpression shortReply(QStringLiteral("^7[0-9A-F]{2}$"));
    const QRegularExpression& reply = bits29_ ? wideReply : shortReply;

    const int total = static_cast<int>(candidates.size());
    for (int i = 0; i < total; ++i) {
        const QString& candidate = candidates[i];
        // Checked before the clock, so running out of time counts as stopped only if an address is
        // left to ask.
        if (asked.count(candidate)) continue;
        if (clock_->now() >= deadline) {
            out.stopped = true;
            co_return out;
        }
        if (i % 16 == 0 && onProgress) onProgress(QStringLiteral("search"), i, total);
        // 18DA28F1 becomes ATSHDA28F1; the leading 18 was set by ATCP18 in search.
        const QString setHeader = QStringLiteral("ATSH") + (bits29_ ? candidate.mid(2) : candidate);
        const bool headerSet = co_await adapterSet(setHeader);
        if (!headerSet) {
            address_ = false;
            out.cannot = true;
            co_return out;
        }
        header_ = candidate;
        const auto answer = co_await carRequest(QStringLiteral("3E00"), true, rt::seconds(2));
        if (!answer) continue;
        const auto split = proAnswers(*answer, true);
        for (const auto& [sender, a] : split.entries()) {
            if (a.bytes.empty()) continue;
            // 7E accepts the request and 7F 3E with a reason refuses it; either way a module is
            // there.
            const bool alive = a.bytes[0] == 0x7E || (a.bytes.size() >= 3 && a.startsWith({0x7F, 0x3E}));
            // The sender must have the form of an answer address and differ from the candidate, so
            // an echo of the request is not taken for a module.
            if (!alive || !reply.match(sender).hasMatch() || sender == candidate) continue;
            bool known = false;
            // If the same module answers at several request addresses, the first of them is kept.
            for (const auto& f : out.found)
                if (f.rx == sender) known = true;
            if (known) continue;
            out.found.push_back(ModuleAddr{QStringLiteral("unknown"), candidate, sender, QStringLiteral("found")});
        }
    }
    co_return out;
}

// Asks one module and files the raw exchange in its result. The pointers borrow from the coroutine
// frame of module, so an ask must finish before module returns.
struct VadUze::ModuleAsk {
    VadUze* engine;
    const ModuleAddr* addr;
    ModuleResult* result;

    rt::Task<std::optional<ProAnswer>> ask(QString request, bool keep = true, rt::Micros timeout = rt::seconds(5)) {
        const auto answer = co_await engine->carRequest(request, keep, timeout);
        // Filed before the answer is checked, so silence and failures show in raw too, as
        // lastAnswer_ words them.
        result->raw.emplace_back(request, engine->lastAnswer_);
        if (!answer) co_return std::nullopt;
        const ProAnswers answers = proAnswers(*answer, true);
        // Only the answer from the module's own rx counts. This matters when the receive filter
        // was refused and other units can be heard.
        const ProAnswer* own = answers.find(addr->rx);
        if (!own) co_return std::nullopt;
        if (!own->complete) engine->cut_ = true;
        co_return *own;
    }

    // The data of a ReadDataByIdentifier answer after 62 and the identifier.
    rt::Task<std::optional<ObdBytes>> id(QString identifier, bool keep = true) {
        const auto a = co_await ask(QStringLiteral("22") + identifier, keep);
        // More than three bytes are required, 62 and the two identifier bytes plus data, so an
        // identifier without data gives none.
        if (!a || a->refused() || !a->complete || a->bytes.size() <= 3 || a->bytes[0] != 0x62) co_return std::nullopt;
        co_return ObdBytes(a->bytes.begin() + 3, a->bytes.end());
    }
};

// Points the adapter at one module, reads its codes and then its identification. None means that
// the header was refused; a module that does not answer still gives a result, with state silent.
rt::Task<std::optional<ModuleResult>> VadUze::module(ModuleAddr addr, std::optional<QString> vin) {
    bool headerSet = false;
    if (!addr.wide()) {
        headerSet = co_await adapterSet(QStringLiteral("ATSH") + addr.tx);
    } else {
        headerSet = co_await adapterSet(QStringLiteral("ATCP18"));
        if (headerSet) headerSet = co_await adapterSet(QStringLiteral("ATSH") + addr.tx.mid(2));
    }
    // Once false, address_ stays false, even if a later header is accepted.
    if (address_ != false) address_ = headerSet;
    if (!headerSet) co_return std::nullopt;

    header_ = addr.tx;
    // An unset filter_ is still to be tried; after one refusal the step is skipped for later
    // modules, and ATAR leaves the adapter on automatic reception.
    if (filter_ != false) {
        filter_ = co_await adapterSet(QStringLiteral("ATCRA") + addr.rx);
        if (!*filter_) co_await adapterCommand(QStringLiteral("ATAR"));
    }
    if (flow_ != false) {
        // The three settings count as one: the first refusal skips the rest and marks flow_ false
        // for the modules that follow.
        bool all = co_await adapterSet(QStringLiteral("ATFCSH") + addr.tx);
        if (all) all = co_await adapterSet(QStringLiteral("ATFCSD300000"));
        if (all) all = co_await adapterSet(QStringLiteral("ATFCSM1"));
        flow_ = all;
    }

    ModuleResult r;
    r.addr = addr;
    ModuleAsk m{this, &addr, &r};
    // The requests form a ladder in which each step looks at the latest answer, so a refusal of
    // the second form can still lead to the older request.
    auto a = co_await m.ask(QStringLiteral("1902AF"));
    if (a && a->reason() == 0x78) {  // busy: once more with the longest waits
        co_await adapterCommand(QStringLiteral("ATSTFF"));
        a = co_await m.ask(QStringLiteral("1902AF"), true, rt::seconds(8));
        co_await adapterCommand(QStringLiteral("ATST64"));
    }
    if (a && a->reason() == 0x31) {  // the mask is out of range: confirmed codes only
        auto b = co_await m.ask(QStringLiteral("190208"));
        // No answer to the narrower request leaves the earlier refusal in place, so the module is
        // reported as refused rather than silent.
        if (b) a = b;
    }
    if (a && a->reason()) {
        const int why = *a->reason();
        // These reasons say that the service or its sub-function is not supported, in general or
        // in the present session, so the older KWP2000 request is tried. It replaces the refusal
        // only when its answer is positive.
        if (why == 0x11 || why == 0x12 || why == 0x7E || why == 0x7F) {
            auto k = co_await m.ask(QStringLiteral("1800FF00"));
            if (k && !k->refused() && k->startsWith({0x58})) a = k;
        }
    }
    if (!a) {
        r.state = QStringLiteral("silent");
        co_return r;
    }
    const bool kwp = a->startsWith({0x58});
    const bool positive = !a->refused() && !a->bytes.empty() && (kwp || a->startsWith({0x59}));

    if (!kwp) {
        // own stays unset when the car's VIN is unknown, when the module gives no readable one,
        // and for the standard engine address. keep is false so that the VIN itself stays out of
        // the log and raw.
        if (vin && !(addr.k == QLatin1String("engine") && addr.src == QLatin1String("std"))) {
            const auto theirs = co_await m.id(QStringLiteral("F190"), false);
            if (theirs)
                if (const auto v = vinOf(*theirs)) r.own = *v == *vin;
        }
        using module_search_impl::msText;
        r.part = msText(co_await m.id(QStringLiteral("F187")));
        r.serial = msText(co_await m.id(QStringLiteral("F18C")));
        r.sw = msText(co_await m.id(QStringLiteral("F195")));
    }
    // A positive answer that broke off is cut, and its whole records are still decoded below. A
    // reply that is neither 58 nor 59 counts as refused.
    r.state = positive ? (a->complete ? QStringLiteral("answered") : QStringLiteral("cut")) : QStringLiteral("refused");
    if (!positive) r.why = a->reason();
    if (positive) {
        r.p = kwp ? QStringLiteral("kwp") : QStringLiteral("uds");
        r.codes = moduleDtcsOf(a->bytes);
    }
    co_return r;
}

}  // namespace mer::obd
