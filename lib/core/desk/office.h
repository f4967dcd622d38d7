#pragma once
// The desk's office records: the till of a day, earlier days and the
// customers due for a visit. Read by the office rules of office_read.h.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct TillAccount {
    QString account = QStringLiteral("cash");
    QString currency = QStringLiteral("IQD");
    double now = 0;     // the balance now
    double before = 0;  // the balance the night before

    static TillAccount of(JsonView json);
};

struct TillRow {
    qint64 id = 0;
    QString kind = QStringLiteral("expense");
    QString account = QStringLiteral("cash");
    QString currency = QStringLiteral("IQD");
    QString time;
    std::optional<QString> category, contact, member, note;
    std::optional<QString> docNo;  // "no" of the "doc" map
    double amount = 0;
    bool way = false;  // true: money came in
    bool voided = false;

    static TillRow of(JsonView json);
};

struct TillClosing {
    QString currency = QStringLiteral("IQD");
    double expected = 0, counted = 0, difference = 0;
    std::optional<QString> note;

    static TillClosing of(JsonView json);
};

struct TillStaff {
    qint64 id = 0;
    QString name;
};

struct TillDay {
    QString day;
    bool isToday = false;
    bool mayVoid = false;
    std::vector<TillAccount> accounts;
    std::vector<TillRow> rows;
    std::vector<TillClosing> closings;
    QStringList kinds, categories, accountsList;
    std::vector<TillStaff> staff;

    static TillDay of(JsonView json);
};

// A currency code and an amount.
struct Sum {
    QString currency = QStringLiteral("IQD");
    double amount = 0;
};

struct PastCurrency {
    qint64 count = 0;
    QString currency = QStringLiteral("IQD");
    double moneyIn = 0;
    double moneyOut = 0;
};

struct PastDay {
    QString day;
    std::vector<PastCurrency> currencies;
    std::vector<Sum> closings;  // the difference of each closing

    static PastDay of(JsonView json);
};

struct DueRow {
    qint64 jobId = 0;
    std::optional<qint64> contactId;
    std::optional<QString> name, phone, car;
    std::optional<QString> remindedOn;  // day key of the last mark
    std::optional<QString> text, whatsapp;
    QString when;

    // A copy with the mark set to `day` (none clears it).
    DueRow reminded(std::optional<QString> day) const;
    static DueRow of(JsonView json);
};

struct DueGroup {
    std::vector<DueRow> data;
    qint64 total = 0;
    qint64 page = 1;
    bool more = false;

    // Anything but an object gives the empty group (page 1).
    static DueGroup of(JsonView json);
};

struct DueList {
    DueGroup dated;  // the next visit has come
    DueGroup old;    // not seen for six months

    static DueList of(JsonView json);
};

}  // namespace mer
