/*
 * Carries plain value records, filled through static of() readers and compared field by field.
 * Smaller records nest in larger ones by value: a Garage sits in a ShopLink or a ShopCase, links
 * and looks gather in MyShops, and cases appear again in PlaceHome and PlacePerson. A nested type
 * must therefore be defined above the type that holds it. An empty optional is distinct from an
 * empty string or a zero, and equality keeps them apart.
 */
#pragma once
// Records of both sides of the owner-to-workshop link as the service's
// answers carry them (the user's own place is MyPlace, in
// lib/core/records/workshop_links.h). Every reader takes one decoded object
// and never fails on a missing or mistyped field; a list key whose value is
// present but not a list throws FormatError.
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct Garage {
    QString name;
    std::optional<QString> city;
    std::optional<QString> address;
    std::optional<QString> phone;
    bool verified = false;

    static Garage of(JsonView value);
    // Compares member by member, so a garage without a city and one whose city is an empty string
    // are unequal.
    bool operator==(const Garage&) const = default;
};

struct ShopCar {
    qint64 id = 0;
    qint64 jobs = 0;
    QString name;
    std::optional<QString> plate;
    std::optional<QString> vehicleId;

    static ShopCar of(JsonView object);
    bool operator==(const ShopCar&) const = default;
};

struct ShopLink {
    qint64 id = 0;
    Garage shop;
    bool faults = false;
    bool records = false;
    // Equality walks the list in order, so the same cars in another order make two links unequal.
    std::vector<ShopCar> cars;

    static ShopLink of(JsonView object);
    bool operator==(const ShopLink&) const = default;
};

struct ShopLook {
    QString shop;
    // Empty stands for no time, so code that sorts or shows looks has to test it first.
    std::optional<rt::Instant> at;
    bool operator==(const ShopLook&) const = default;
};

struct MyShops {
    // shownNo() returns its own string and leaves this field as it is, so the spaced form takes no
    // part in equality.
    QString personNo;
    std::optional<QString> phone;
    // Starts as true, so a MyShops made without reading anything reports sharing as on.
    bool shareRepairs = true;
    qint64 unread = 0;
    std::vector<ShopLink> shops;
    std::vector<ShopLook> looks;

    // An eight-character number as "1234 5678"; any other unchanged.
    QString shownNo() const;

    static MyShops of(JsonView object);
    bool operator==(const MyShops&) const = default;
};

struct ShopRepair {
    QString bill;
    QString no;
    QString status;
    QString shop;
    QString on;
    QString what;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> car;
    std::optional<QString> plate;
    std::optional<QString> vehicleId;
    std::optional<QString> url;
    std::optional<qint64> km;
    // An amount in the currency above. Empty means there is no total, which differs from a total
    // of zero.
    std::optional<Num> total;
    bool asked = false;

    static ShopRepair of(JsonView object);
    bool operator==(const ShopRepair&) const = default;
};

struct CaseOffer {
    qint64 id = 0;
    // Nothing in the struct orders low and high, so code that needs low not to exceed high has to
    // check it.
    Num low;
    Num high;
    QString currency = QStringLiteral("IQD");
    QString status;
    std::optional<QString> time;
    std::optional<QString> note;
    // Unless its keywords are switched off, Qt defines that word as a macro that expands to
    // nothing, so a member of that name would lose its name. The singular below is no macro and
    // can be used as it stands.
    std::vector<rt::Instant> slotTimes;  // "slots" (a Qt keyword)
    std::optional<rt::Instant> slot;

    static CaseOffer of(JsonView object);
    bool operator==(const CaseOffer&) const = default;
};

struct CaseCode {
    QString code;
    bool gone = false;
    std::optional<QString> title;
    std::optional<QString> urgency;
    bool operator==(const CaseCode&) const = default;
};

struct CaseMessage {
    qint64 id = 0;
    QString from = QStringLiteral("note");
    bool mine = false;
    QString text;
    std::optional<rt::Instant> at;
    bool operator==(const CaseMessage&) const = default;
};

struct ShopCase {
    qint64 id = 0;
    QString kind = QStringLiteral("ask");
    QString status = QStringLiteral("new");
    QString title;
    std::optional<QString> carName;
    std::optional<QString> carPlate;
    std::optional<QString> carYears;
    std::optional<qint64> carKm;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> bill;
    std::optional<QString> billUrl;
    std::optional<QString> variantId;
    std::optional<qint64> contactId;
    std::optional<qint64> docId;
    std::vector<CaseCode> codes;
    bool simulated = false;
    bool unread = false;
    // A stored flag, unlike PlaceJob::open(), which works from the status. Changing the status of
    // a case in memory leaves this flag as it was.
    bool open = false;
    bool talk = false;
    std::optional<rt::Instant> bookedAt;
    std::optional<Garage> shop;
    std::vector<CaseMessage> messages;
    std::vector<CaseOffer> offers;

    static ShopCase of(JsonView object);
    bool operator==(const ShopCase&) const = default;
};

struct DayTakings {
    QString currency = QStringLiteral("IQD");
    qint64 n = 0;
    // Adding totals across entries makes sense only where their currency matches.
    Num total;
    bool operator==(const DayTakings&) const = default;
};

struct PlaceHome {
    qint64 asks = 0;
    qint64 inShop = 0;
    qint64 ready = 0;
    qint64 late = 0;
    std::vector<DayTakings> today;
    // Holds whole ShopCase values, not references into the list below, so changing a case in one
    // list leaves the other untouched.
    std::vector<ShopCase> booked;
    std::vector<ShopCase> cases;

    static PlaceHome of(JsonView object);
    bool operator==(const PlaceHome&) const = default;
};

struct RepairWork {
    QString name;
    // Starts at 1, so work made with only a name counts once and does not multiply to zero.
    Num qty = Num(1);
    bool operator==(const RepairWork&) const = default;
};

struct PastRepair {
    QString on;
    bool own = false;
    bool byOwner = false;
    std::optional<QString> shop;
    std::optional<QString> car;
    std::optional<QString> plate;
    std::optional<QString> complaint;
    std::optional<QString> found;
    // Held as text, unlike the rt::Instant fields of other records, so it compares by spelling and
    // needs parsing before it can be set against a time.
    std::optional<QString> warrantyUntil;
    std::optional<qint64> km;
    std::optional<qint64> docId;
    std::vector<RepairWork> work;

    static PastRepair of(JsonView object);
    bool operator==(const PastRepair&) const = default;
};

struct PersonCar {
    qint64 id = 0;
    bool linked = false;
    QString name;
    bool operator==(const PersonCar&) const = default;
};

// The invite a workshop sends a customer to tie them to its card: the text,
// its link, and a WhatsApp link that carries the text when the number has one.
struct PersonInvite {
    // This record has no operator==, so a record that held it would lose its own defaulted
    // comparison.
    QString text;
    QString url;
    std::optional<QString> whatsapp;
};

struct PlacePerson {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    bool linked = false;
    bool shares = true;
    std::vector<PersonCar> cars;
    std::vector<PastRepair> rows;
    std::vector<ShopCase> cases;

    static PlacePerson of(JsonView object);
    bool operator==(const PlacePerson&) const = default;
};

struct PlaceAsk {
    qint64 id = 0;
    QString card;
    std::optional<QString> name;
    std::optional<QString> phone;

    static PlaceAsk of(JsonView object);
    bool operator==(const PlaceAsk&) const = default;
};

struct PlaceJob {
    qint64 id = 0;
    QString no;
    // Empty in a job made without reading anything. That is none of the five open statuses, so
    // open() answers false for it.
    QString status;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> car;
    // codes() looks in this text and in found below. Either may be empty on its own.
    std::optional<QString> complaint;
    std::optional<QString> found;
    std::optional<QString> technician;
    // Has no default, unlike the currency of ShopRepair and CaseOffer, so code that shows the
    // total must handle an empty one.
    std::optional<QString> currency;
    std::optional<qint64> km;
    std::optional<Num> total;
    bool late = false;
    bool mine = false;
    std::optional<rt::Instant> promisedAt;
    std::optional<QString> tellText;
    std::optional<QString> tellWhatsapp;

    // "waiting", "inspecting", "approval", "working" or "ready".
    bool open() const;
    // The fault codes named in the complaint and the findings.
    QStringList codes() const;

    static PlaceJob of(JsonView object);
    bool operator==(const PlaceJob&) const = default;
};

}  // namespace mer
