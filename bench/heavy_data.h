#pragma once
// A heavy user's data for the benchmarks, at any multiple of it, and the
// process's memory as the kernel counts it.
//
// The heavy user: a workshop's busy year (3,650 jobs with 6 lines each,
// 10,000 kept repairs, 5,000 customers, 20,000 stock items, 2,000 offline
// writes queued over a bad week), an owner's forty years (20,000 expenses,
// 2,000 service records, 2,000 log entries, 400 documents) and the shipped
// wiring book taken 100 times over.
#include "runtime/json.h"
#include "tests/support/test_paths.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mer::bench::heavy {

inline constexpr int kKeptRepairs = 10000;
inline constexpr int kCustomers = 5000;
inline constexpr int kStockItems = 20000;
inline constexpr int kLogEntries = 2000;
inline constexpr int kExpenses = 20000;
inline constexpr int kServiceRecords = 2000;
inline constexpr int kDocuments = 400;
inline constexpr int kWiringTimes = 100;

// ---- memory

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"); 0 when unread.
inline long statusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long value = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

// Starts the peak (VmHWM) again from what the process holds now.
inline void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// ---- the workshop

inline std::string n(int i) { return std::to_string(i); }

// One kept repair of a report.
inline rt::Json reportJob(int i) {
    return {{"id", i + 1},
            {"no", "J-" + n(100000 + i)},
            {"car", "Kia Rio " + n(2010 + i % 15)},
            {"name", "Customer " + n(i % 5000)},
            {"technician", "Tech " + n(i % 7)},
            {"closedOn", "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + n(i % 28 + 1)},
            {"days", 1 + i % 9},
            {"total", 150000 + (i % 97) * 1000},
            {"cost", 90000 + (i % 89) * 1000},
            {"profit", (i % 11 == 0 ? -1 : 1) * (20000 + (i % 53) * 500)},
            {"blind", i % 17 == 0}};
}

// The report of a span whose first page holds `kept` repairs (as after
// "Show more" was pressed until that many were kept), more to come.
// The report of a span of `dayCount` days: 28 days of March (the month),
// or, longer, days from 1 January (365: the year) whose totals rise and fall.
inline rt::Json reportJson(int kept, int dayCount = 28) {
    rt::Json jobs = rt::Json::array();
    for (int i = 0; i < kept; ++i) jobs.push_back(reportJob(i));
    rt::Json days = rt::Json::array();
    const QDate first = dayCount <= 31 ? QDate(2026, 3, 1) : QDate(2026, 1, 1);
    for (int d = 0; d < dayCount; ++d) {
        const int total = dayCount <= 31 ? 100000 + (d + 1) * 7000 : 100000 + (d * 37 % 101) * 7000;
        days.push_back({{"day", first.addDays(d).toString(Qt::ISODate).toStdString()}, {"total", total}});
    }
    rt::Json iqd = {{"currency", "IQD"}, {"sales", 150000000}, {"cost", 90000000}, {"gross", 60000000}, {"spent", 10000000},
                    {"net", 50000000}, {"labor", 50000000}, {"parts", 100000000}, {"off", 0}, {"back", 25000},
                    {"in", 140000000}, {"out", 30000000}, {"bought", 20000000}, {"draw", 5000000}, {"count", kept + kept / 5},
                    {"jobs", kept}, {"blind", kept / 17}, {"laborShare", 33}, {"partsShare", 67}, {"daysAvg", 2.5}, {"daysMax", 9},
                    {"expenses", rt::Json::array({{{"category", "rent"}, {"amount", 1000000}}})},
                    {"byTech", rt::Json::array({{{"name", "Omar"}, {"cars", kept / 2}, {"days", 2}, {"labor", 300000}}})},
                    {"top", rt::Json::array({{{"name", "Oil filter"}, {"qty", 400}, {"sales", 6000000}, {"profit", 2000000}}})},
                    {"days", days},
                    {"jobsList", {{"data", jobs}, {"page", kept / 50}, {"total", kept + 50}, {"more", true}}}};
    const bool year = dayCount > 31;
    return {{"from", year ? "2026-01-01" : "2026-03-01"}, {"to", year ? "2026-12-31" : "2026-03-31"},
            {"before", {{"from", year ? "2025-01-01" : "2026-02-01"}, {"to", year ? "2025-12-31" : "2026-02-28"}}},
            {"currencies", rt::Json::array({iqd})}, {"owed", rt::Json::array({{{"currency", "IQD"}, {"amount", 250000}}})},
            {"owe", rt::Json::array()}};
}

// A further page of 50 repairs, after `page` pages.
inline rt::Json reportJobsPage(int page) {
    rt::Json jobs = rt::Json::array();
    for (int i = 0; i < 50; ++i) jobs.push_back(reportJob(page * 50 + i));
    return {{"data", jobs}, {"page", page}, {"total", page * 50 + 100}, {"more", true}};
}

// The workshop's customers as GET /shop/people gives them.
inline rt::Json peopleJson(int count) {
    rt::Json data = rt::Json::array();
    for (int i = 0; i < count; ++i)
        data.push_back({{"id", i + 1},
                        {"name", "Customer " + n(i)},
                        {"phone", "0780" + n(1000000 + i)},
                        {"linked", i % 3 == 0},
                        {"cars", rt::Json::array({{{"name", "Kia Rio " + n(2010 + i % 15)}}})}});
    return {{"data", data}};
}

// The name of stock item `i`: one in seven a filter, the rest belts.
inline std::string stockName(int i) { return "Part " + n(i) + (i % 7 == 0 ? " filter" : " belt"); }

// The workshop's stock as GET /shop/items gives it: `count` items, one in
// ten of them low (only those with `lowOnly`), all on one page.
inline rt::Json stockJson(int count, bool lowOnly) {
    rt::Json data = rt::Json::array();
    for (int i = 0; i < count; ++i) {
        const bool low = i % 10 == 0;
        if (lowOnly && !low) continue;
        data.push_back({{"id", i + 1},
                        {"name", stockName(i)},
                        {"brand", "Denso"},
                        {"barcode", std::to_string(4006000000000LL + i)},
                        {"qty", i % 13 - 2},
                        {"cost", 1000 + i},
                        {"price", 1500 + i},
                        {"low", low}});
    }
    return {{"page", 1}, {"low", count / 10}, {"more", false}, {"data", data}};
}

// ---- the owner

// The log of car "v1" as the device keeps it.
inline rt::Json logKept(int count) {
    rt::Json entries = rt::Json::array();
    for (int i = 0; i < count; ++i) {
        const int day = i % 28 + 1, month = i / 28 % 12 + 1, year = 1990 + i / 336;
        char at[32];
        std::snprintf(at, sizeof at, "%04d-%02d-%02dT09:00:00Z", year, month, day);
        rt::Json e = {{"id", "e" + n(i)}, {"vehicleId", "v1"}, {"type", i % 4 == 0 ? "maintenance" : "note"}, {"occurredAt", at},
                      {"title", "Entry " + n(i) + ": oil and filters changed at the workshop"}, {"origin", "manual"}, {"rev", 1}};
        if (i % 9 == 0) {
            e["type"] = "code_explanation";
            e["code"] = "P0" + n(300 + i % 9);
        }
        entries.push_back(e);
    }
    return {{"entries", entries}, {"cursor", 0}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()},
            {"refused", rt::Json::array()}};
}

// A day of the owner's forty years, `i` of `count` spread evenly over them.
inline std::string ownerDay(int i, int count) {
    const int days = 40 * 365;
    const int d = count > 0 ? int(qint64(i) * days / count) : 0;
    const int year = 1986 + d / 365, month = d % 365 / 31 % 12 + 1, day = d % 365 % 28 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The expenses of car "v1" as the device keeps them: a fuel fill in five,
// parking and the like between.
inline rt::Json expensesKept(int count) {
    rt::Json entries = rt::Json::array();
    int km = 10000;
    for (int i = 0; i < count; ++i) {
        rt::Json e = {{"id", "x" + n(i)}, {"vehicleId", "v1"}, {"simulated", false}, {"spentOn", ownerDay(i, count)},
                      {"category", "parking"}, {"amount", 1000 + i % 5000}, {"currency", "IQD"}, {"odometerKm", nullptr},
                      {"liters", nullptr}, {"fullTank", nullptr}, {"note", nullptr}, {"station", nullptr},
                      {"fuelType", nullptr}, {"quality", nullptr}, {"kwh", nullptr}, {"chargeSource", nullptr}};
        if (i % 5 == 0) {
            km += 450;
            e["category"] = "fuel";
            e["amount"] = 30000 + i % 900;
            e["odometerKm"] = km;
            e["liters"] = 30.5 + i % 7;
            e["fullTank"] = true;
            e["station"] = "Station " + n(i % 12);
            e["fuelType"] = "petrol";
        }
        entries.push_back(e);
    }
    return {{"entries", entries}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()}, {"refused", rt::Json::array()}};
}

// The service records of car "v1" as the device keeps them.
inline rt::Json recordsKept(int count) {
    rt::Json entries = rt::Json::array();
    for (int i = 0; i < count; ++i)
        entries.push_back({{"id", "r" + n(i)}, {"vehicleId", "v1"}, {"performedOn", ownerDay(i, count)}, {"odometerKm", 10000 + i * 450},
                           {"category", "oil"}, {"title", "Oil and filter " + n(i)}, {"totalAmount", 50000 + i}, {"currency", "IQD"},
                           {"rev", i + 1}});
    return {{"entries", entries}, {"cursor", count}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()},
            {"refused", rt::Json::array()}};
}

// The papers of car "v1" as the device keeps them.
inline rt::Json documentsKept(int count) {
    rt::Json entries = rt::Json::array();
    for (int i = 0; i < count; ++i)
        entries.push_back({{"id", "d" + n(i)}, {"vehicleId", "v1"}, {"photo", nullptr}, {"kind", "insurance"}, {"title", nullptr},
                           {"number", "N-" + n(i)}, {"issuedOn", ownerDay(i, count)}, {"expiresOn", ownerDay(i, count)}, {"note", nullptr}});
    return {{"entries", entries}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()}, {"pendingPhoto", rt::Json::array()},
            {"refused", rt::Json::array()}};
}

// ---- the wiring book

// A folder of the books with the shipped wiring book taken `times` over:
// every part, system, symptom and module again under its own key and name
// (copies point to the shipped ones), each copy as the screens show it.
inline QString wiringFolder(int times) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[times];
    if (dir) return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const auto read = [](const QString& name) {
        QFile f(mtest::sourcePath(QStringLiteral("assets/") + name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    rt::Json book = rt::parseJson(read(QStringLiteral("wiring/wiring.json")).toStdString());
    for (const char* list : {"parts", "systems", "symptoms", "modules"}) {
        const rt::Json shipped = book[list];
        for (int t = 1; t < times; ++t)
            for (const rt::Json& item : shipped) {
                rt::Json copy = item;
                const std::string key = item["key"].get<std::string>(), again = key + "_" + n(t);
                copy["key"] = again;
                book[list].push_back(copy);
                for (auto& [lang, words] : book["words"].items()) {
                    if (!words.contains(list) || !words[list].contains(key)) continue;
                    rt::Json w = words[list][key];
                    if (w.is_array() && !w.empty() && w[0].is_string()) w[0] = w[0].get<std::string>() + " " + n(t);
                    words[list][again] = w;
                }
            }
    }
    write(QStringLiteral("wiring/wiring.json"), QByteArray::fromStdString(book.dump()));
    write(QStringLiteral("circuits/circuits.json"), read(QStringLiteral("circuits/circuits.json")));
    return dir->path();
}

// The English names of what the wiring book `times` over lists (parts,
// systems, symptoms, modules), as its search looks through them.
inline std::vector<QString> wiringNames(int times) {
    QFile f(QDir(wiringFolder(times)).filePath(QStringLiteral("wiring/wiring.json")));
    f.open(QIODevice::ReadOnly);
    const rt::Json book = rt::parseJson(f.readAll().toStdString());
    std::vector<QString> out;
    for (const char* list : {"parts", "systems", "symptoms", "modules"})
        for (const auto& [key, w] : book["words"]["en"][list].items())
            if (w.is_array() && !w.empty() && w[0].is_string()) out.push_back(rt::toQString(w[0].get<std::string>()));
    return out;
}

}  // namespace mer::bench::heavy
