#pragma once
// The workshop's job card as the desk answers it, with the small records that
// jobs share with bills and contacts. Members are read by the rules of
// job_read.h: never failing on a wrongly typed scalar, failing with a
// FormatError when a list member is neither a list nor null.
#include "lib/core/base/json_view.h"
#include "lib/core/workshop/shop_links.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct DeskWho;

struct DeskCar {
    qint64 id = 0;
    QString name;
    QString label;  // "name" when the answer has no label
    std::optional<QString> plate, color, vin, note;
    std::optional<qint64> year, km;
    bool linked = false;  // tied to an owner-app user
    std::shared_ptr<const DeskWho> contact;  // none when absent
    static DeskCar of(JsonView json);
};

struct DeskWho {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::vector<DeskCar> cars;

    static DeskWho of(JsonView json);
};

struct DeskTech {
    qint64 id = 0;
    QString name;

    static DeskTech of(JsonView json);
};

struct DeskLine {
    qint64 id = 0;
    QString kind = QStringLiteral("part");  // "part" or "labor"
    QString name;
    double qty = 1;
    std::optional<QString> technician;
    std::optional<double> price, total, cost;
    bool noPrice = false;
    bool belowCost = false;
    bool ownCost = false;

    static DeskLine of(JsonView json);
};

struct DeskPayment {
    qint64 id = 0;
    std::optional<QString> day, account, docNo, note, currency;
    double amount = 0;
    bool voided = false;

    static DeskPayment of(JsonView json);
};

struct DeskAfter {
    qint64 id = 0;
    QString no;
    QString kind;  // "job", "sale", "purchase", "return" or "back"
    QString status;
    double total = 0;

    static DeskAfter of(JsonView json);
};

struct DeskMessage {
    QString text;
    QString whatsapp;

    // Only an object with a non-empty "text" is a message.
    static std::optional<DeskMessage> of(JsonView json);
};

struct JobMoney {
    double discount = 0, total = 0, paid = 0, left = 0;
    std::optional<double> profit, agreedTotal, aboveAgreed;
    std::vector<std::pair<QString, double>> balance;  // currency -> amount
    std::vector<DeskPayment> payments;
    std::optional<rt::Instant> askedAt, agreedAt;
    std::optional<QString> agreedBy;
    QStringList accounts{QStringLiteral("cash")};
    std::vector<DeskAfter> after;

    static JobMoney of(JsonView json);
};

struct DeskPhoto {
    qint64 id = 0;
    QString stage = QStringLiteral("before");  // "before" or "after" the work

    static DeskPhoto of(JsonView json);
};

// An earlier card of the same car.
struct DeskBefore {
    qint64 id = 0;
    QString no;
    QString status;
    std::optional<QString> complaint;
    std::optional<QString> at;  // the server's text, not parsed

    static DeskBefore of(JsonView json);
};

struct DeskJob {
    qint64 id = 0;  // the job's bill has the same id
    QString no;
    QString status;
    QString currency = QStringLiteral("IQD");
    bool open = false;
    bool late = false;
    bool mine = false;
    bool simulated = false;
    std::optional<DeskCar> car;
    std::optional<qint64> km, nextKm, warrantyDays;
    std::optional<QString> fuel, complaint, found, waitingFor, belongings, note, category, nextOn, billUrl;
    std::optional<rt::Instant> promisedAt, remindedAt, closedAt;
    std::optional<DeskTech> technician;
    std::vector<DeskLine> lines;
    std::vector<DeskPhoto> photos;
    std::vector<DeskBefore> before;
    std::vector<DeskTech> techs;
    QStringList categories;
    QStringList sure;
    std::optional<DeskWho> customer;
    std::optional<JobMoney> money;
    std::optional<DeskMessage> message;
    std::optional<QString> warn;

    bool cancelled() const { return status == u"cancelled"; }
    // The job as a row of the phone's job lists; currency and total only
    // when the job has money.
    PlaceJob asPlaceJob() const;
    // Raises FormatError when a list member is neither a list nor null.
    static DeskJob of(JsonView json);
};

}  // namespace mer
