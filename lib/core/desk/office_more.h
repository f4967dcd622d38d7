/*
 * Holds plain value records, most with a static of() that builds one from JSON. The member
 * initializers double as the values kept when a key of a field table reads as nothing, so changing
 * one changes what a missing key means. Records are declared inner before outer, because Report
 * holds ReportCurrency, which holds ReportJobs, which holds ReportJob.
 */
#pragma once
// The desk's report, settings, staff, search and till-setup records, read by
// the office rules of office_read.h.
#include "lib/core/desk/office.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// Car, name and technician are optional so that a missing text differs from a known one; the
// figures simply start at 0.
struct ReportJob {
    qint64 id = 0;
    QString no;
    QString closedOn;
    std::optional<QString> car, name, technician;
    double days = 0, total = 0, cost = 0, profit = 0;
    bool blind = false;  // a part without cost

    static ReportJob of(JsonView json);
};

// One page of jobs: total and more come from the JSON and are not worked out from data.size().
struct ReportJobs {
    std::vector<ReportJob> data;
    qint64 page = 0;
    qint64 total = 0;
    bool more = false;

    static ReportJobs of(JsonView json);
};

// This record and the three after it have no of(): ReportCurrency::of fills them by member
// position, so the order of their members is part of the contract.
struct ReportExpense {
    double amount = 0;
    QString category = QStringLiteral("other");
};

struct ReportTech {
    qint64 cars = 0;
    std::optional<double> days;
    double labor = 0;
    std::optional<QString> name;  // none: work without a technician
};

struct ReportTop {
    QString name;
    double profit = 0, qty = 0, sales = 0;
};

struct ReportDay {
    QString day;
    double total = 0;
};

struct ReportCurrency {
    QString currency = QStringLiteral("IQD");
    double sales = 0, cost = 0, gross = 0, spent = 0, net = 0, labor = 0, parts = 0, off = 0, back = 0;
    double moneyIn = 0, moneyOut = 0;  // "in" and "out"
    double bought = 0, draw = 0;
    qint64 count = 0, jobs = 0, blind = 0, laborShare = 0, partsShare = 0;
    // Empty means no figure was read, which a 0 could not show.
    std::optional<double> daysAvg, daysMax;
    std::optional<double> beforeSales, beforeNet;  // of the span before
    std::vector<ReportExpense> expenses;
    std::vector<ReportTech> byTech;
    std::vector<ReportTop> top;
    std::vector<ReportDay> days;
    std::optional<ReportJobs> jobsList;  // the first page of the repairs handed back

    static ReportCurrency of(JsonView json);
};

struct Report {
    QString from, to;
    QString beforeFrom, beforeTo;  // the span before
    std::vector<ReportCurrency> currencies;
    std::vector<Sum> owed;
    std::vector<Sum> owe;

    static Report of(JsonView json);
};

// The rights start as false, so a record read from incomplete JSON grants nothing.
struct StaffMember {
    qint64 id = 0;
    QString name;
    QString role = QStringLiteral("technician");
    std::optional<QString> login;
    bool active = false, me = false, owner = false, mayChange = false, maySetPassword = false;

    static StaffMember of(JsonView json);
};

struct ShopSettings {
    QString name;
    std::optional<QString> city, address, phone, footer;
    // Stays 0 when no rate is read; setupGap would refuse such a rate on a save.
    double usdRate = 0;
    qint64 warrantyDays = 0;
    bool listed = false, shareHistory = false, showName = false, logo = false, nameLocked = false, parts = false,
         owner = false;
    std::vector<StaffMember> staff;

    static ShopSettings of(JsonView json);
};

// Also filled by position in its of(), so a new member belongs at the end or needs a change there
// too.
struct FindHit {
    QString kind = QStringLiteral("job");  // "job", "customer", "car" or "item"
    qint64 id = 0;
    QString name;
    std::optional<QString> sub;
    std::optional<qint64> contactId;

    static FindHit of(JsonView json);
};

// The initializers give a usable till before any setup has been read: cash, in dinars or dollars,
// with no rate.
struct TillSetup {
    QStringList accounts{QStringLiteral("cash")};
    QStringList currencies{QStringLiteral("IQD"), QStringLiteral("USD")};
    double rate = 0;

    static TillSetup of(JsonView json);
};

}  // namespace mer
