#pragma once
// The desk's bill, contact, new-job form and picker records. They read their
// members as the job card does (job_read.h) and share its small records.
#include "lib/core/desk/jobs.h"
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// A row of a bill list, and the head of a bill.
struct DocRow {
    qint64 id = 0;  // a job's bill has the job's id
    QString no;
    QString kind;  // "job", "sale", "purchase", "return" or "back"
    QString status;
    QString currency = QStringLiteral("IQD");
    std::optional<rt::Instant> at;
    std::optional<QString> name, car;
    double total = 0;
    std::optional<double> left;
    bool closed = false;

    bool cancelled() const { return status == u"cancelled"; }
    static DocRow of(JsonView json);
};

struct DocsPage {
    std::vector<DocRow> data;
    std::optional<qint64> next;  // the next page, none at the end
};

// The document a bill refers to.
struct DocRef {
    qint64 id = 0;
    QString kind;
    QString no;
};

struct DeskDoc {
    DocRow row;
    bool job = false;
    bool moneyOut = false;
    bool mayReturn = false;
    bool mayCancel = false;
    std::optional<DeskWho> contact;
    std::optional<DocRef> ref;
    std::optional<QString> note, supplierNo, billUrl;
    std::vector<DeskLine> lines;
    double discount = 0, paid = 0;
    std::optional<double> profit;
    std::vector<DeskPayment> payments;
    std::vector<DeskAfter> after;
    std::optional<DeskMessage> message;
    QStringList accounts{QStringLiteral("cash")};

    static DeskDoc of(JsonView json);
};

// A contact's link with the owner app.
struct PersonApp {
    bool faults = false;
    bool linked = false;
    std::optional<QString> personNo;
};

struct DeskPerson {
    qint64 id = 0;
    QString kind = QStringLiteral("customer");  // or "supplier"
    QString name;
    std::optional<QString> phone, note, price, remind;
    bool active = true;  // false only for the literal false
    bool shareOff = false;
    bool untied = false;
    std::optional<double> openingIqd, openingUsd;
    std::vector<std::pair<QString, double>> balance;
    std::vector<DeskCar> cars;
    std::vector<DocRow> docs;
    std::vector<DeskPayment> payments;
    QStringList accounts{QStringLiteral("cash")};
    std::optional<PersonApp> app;

    bool customer() const { return kind == u"customer"; }
    static DeskPerson of(JsonView json);
};

struct StatementRow {
    std::optional<rt::Instant> at;
    QString what;
    double n = 0;
    double after = 0;
};

struct Statement {
    QString currency = QStringLiteral("IQD");
    QString name;
    double opening = 0;
    double end = 0;
    std::vector<StatementRow> rows;

    static Statement of(JsonView json);
};

struct NewJobForm {
    std::vector<DeskTech> techs;
    QStringList currencies{QStringLiteral("IQD"), QStringLiteral("USD")};
    QStringList fuels{QStringLiteral("0"), QStringLiteral("1/4"), QStringLiteral("1/2"), QStringLiteral("3/4"),
                      QStringLiteral("1")};
    std::optional<DeskCar> car;

    static NewJobForm of(JsonView json);
};

struct PickItem {
    qint64 id = 0;
    QString kind = QStringLiteral("part");
    QString name;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> brand, place;
    double qty = 0;
    std::optional<double> price, wholesale;

    static PickItem of(JsonView json);
};

}  // namespace mer
