#pragma once
// The car-ways guide: from a rule file delivered with the program
// ("assets/car_ways.json"), which kind of screen a car has, how sure that is,
// and the ways of showing the program that suit that kind.
//
// The file: {"default": [rule...], "makes": {make id: [rule...]},
// "models": {model id: [rule...]}, "kinds": {kind: [way key...]}}; a rule is
// [first model year, kind, sureness], tried in order, the first whose year
// is not after the car's wins.
#include "runtime/assets.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

struct CarWaysAnswer {
    QString kind;
    QString sure;  // "listed", "likely", or another word: a guess
    QStringList ways;
    bool operator==(const CarWaysAnswer&) const = default;
};

class CarWaysGuide {
public:
    static constexpr const char* kAsset = "car_ways.json";

    // The guide of a rule file's bytes; raises rt::Error (domain "car_ways")
    // when it is no JSON object with a "default" list.
    static CarWaysGuide parse(const QByteArray& bytes);
    // The guide of the program's assets, read once and kept for the life of
    // the process; a failed read or decode raises and keeps nothing, so the
    // next call tries again.
    static rt::Task<std::shared_ptr<const CarWaysGuide>> load(std::shared_ptr<const rt::AssetSource> assets = rt::AssetSource::standard());
    // The same at once (the file is small).
    static std::shared_ptr<const CarWaysGuide> loadNow(const rt::AssetSource& assets = *rt::AssetSource::standard());
    // The kept guide, if one was loaded.
    static std::shared_ptr<const CarWaysGuide> kept();
    // Forgets the kept guide (tests).
    static void forget();

    CarWaysAnswer of(const std::optional<QString>& makeId, const std::optional<QString>& modelId, int year) const;
    // The ways of a kind (empty when the file names none).
    QStringList waysOf(const QString& kind) const;

private:
    rt::Json json_;
};

// The model years to choose from, newest first: from the first year to the
// smaller of the last year (the first when none) and the coming year; none
// without a first year.
std::vector<int> carWaysYears(std::optional<qint64> firstYear, std::optional<qint64> lastYear, int currentYear);

}  // namespace mer
