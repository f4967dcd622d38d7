#pragma once
// Small service answers about a car or the app's community: what a VIN
// decodes to, known recall campaigns, and the board of feature ideas. These
// readers are stricter than the shared records: blank texts read as absent,
// and numbers and flags are taken only when the JSON value has that type.
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct VinFacts {
    bool found = false;  // the service could decode the VIN
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> trim;
    std::optional<QString> body;
    std::optional<QString> fuel;
    std::optional<QString> drive;
    std::optional<QString> plantCountry;
    std::optional<QString> sent;
    std::optional<qint64> year;
    std::optional<qint64> cylinders;
    std::optional<Num> litres;        // engine displacement
    std::vector<qint64> years;        // model years the VIN can stand for
    std::optional<bool> checkDigit;   // absent: no verdict
    QStringList differs;              // facts that disagree with the garage car

    static VinFacts fromJson(JsonView value);
    bool operator==(const VinFacts&) const = default;
};

struct Recall {
    QString campaign;
    std::optional<QString> date;  // the campaign's day, as written
    std::optional<QString> component;
    std::optional<QString> summary;
    std::optional<QString> consequence;
    std::optional<QString> remedy;
    bool park = false;  // do not drive, or park away from buildings, until repaired

    // Absent unless the value is an object whose "campaign" is a text.
    static std::optional<Recall> tryParse(JsonView value);
    bool operator==(const Recall&) const = default;
};

struct RecallList {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<qint64> year;
    bool known = false;  // the service has recall data for this car
    std::vector<Recall> items;

    // Raises FormatError when "data" is present but not a list.
    static RecallList fromJson(JsonView value);
    bool operator==(const RecallList&) const = default;
};

struct Idea {
    qint64 id = 0;
    qint64 votes = 0;
    QString text;
    QString status = QStringLiteral("open");
    std::optional<QString> answer;  // the published reply
    bool voted = false;

    // Absent unless the value is an object with a JSON integer "id" and a
    // text "text".
    static std::optional<Idea> tryParse(JsonView value);
    bool operator==(const Idea&) const = default;
};

struct IdeaList {
    std::vector<Idea> items;
    bool canVote = false;

    // Raises FormatError when "data" is present but not a list.
    static IdeaList fromJson(JsonView value);
    bool operator==(const IdeaList&) const = default;
};

// 17 characters, each a digit or a letter other than I, O and Q (either
// case); nothing is trimmed and the check digit is not tested.
bool validVin(const QString& text);

}  // namespace mer
