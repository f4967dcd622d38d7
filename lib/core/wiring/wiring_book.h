#pragma once
// The wiring book: where electrical parts usually sit in a drawn car outline,
// which systems use them and how to test them, which symptoms point at which
// systems, which control modules sit on which data bus, how the main wires run,
// and the OBD socket's pins. Read once per language from
// "assets/wiring/wiring.json"; the map of one car is built from it on demand
// (forCar) and answers fault-code and text searches.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mer {
class CatalogBundle;
struct Variant;
}  // namespace mer

namespace mer::wiring {

class WiringBook;

// The identity of a car as the wiring book needs it.
struct WiringCar {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> body;
    QString powertrain = QStringLiteral("ice");
    qint64 yearFrom = 2015;
    qint64 yearTo = 2015;
    bool diesel = false;
    bool rightHand = false;

    // The car of a catalogue variant; a variant without years runs from 2015
    // (or its last year) to `currentYear`.
    static WiringCar of(const CatalogBundle& catalog, const Variant& variant, bool rightHand, qint64 currentYear);
    WiringCar withDiesel(bool value) const;
    bool operator==(const WiringCar&) const = default;
};

struct WiringPlace {
    QString zone;
    QString how;  // a key of the words "how"; "known" marks a place known for the car
    bool operator==(const WiringPlace&) const = default;
};

struct WiringPart {
    QString id;
    QString group;
    QString name;
    QString what;
    std::optional<QString> circuit;
    std::vector<WiringPlace> places;
    bool watch = false;
    QStringList watchSources;
    std::optional<QString> source;
    bool fixed = false;
    bool known() const;
    bool operator==(const WiringPart&) const = default;
};

struct WiringStep {
    WiringPart part;
    QString role;
    QString check;
    std::optional<QString> label;
    bool operator==(const WiringStep&) const = default;
};

struct WiringSystem {
    QString id;
    QString name;
    QString what;
    std::optional<QString> circuit;
    QStringList codes;
    std::vector<WiringStep> steps;
    // The parts of its steps, each once, in step order.
    std::vector<WiringPart> parts() const;
    bool covers(const QString& plainCode) const;
    bool operator==(const WiringSystem&) const = default;
};

struct WiringSymptom {
    QString id;
    QString name;
    QString what;
    std::vector<WiringSystem> systems;
    std::optional<QString> group;
};

struct WiringModule {
    QString id;
    QString bus;
    QString name;
    QString what;
    std::vector<WiringPlace> places;
    QStringList codes;
    bool operator==(const WiringModule&) const = default;
};

struct WiringLine {
    QString kind;
    QStringList zones;
};

struct WiringHonest {
    bool general = true;
    QString shape;
    std::optional<QString> school;
    QStringList known;
    QStringList absent;
};

struct WiringRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// What a set of fault codes shares: "buses", "bus", "part" or "watch".
struct WiringShared {
    QString kind;
    std::optional<QString> bus;
    std::vector<WiringModule> modules;
    std::vector<WiringPart> parts;
    std::vector<WiringSystem> systems;
    QStringList codes;
    const WiringPart* part() const { return parts.empty() ? nullptr : &parts.front(); }
    QString toString() const;
};

struct WiringFound {
    std::vector<WiringModule> modules;
    std::vector<WiringPart> parts;
    std::vector<WiringSymptom> symptoms;
    std::vector<WiringSystem> systems;
};

struct WiringPoint {
    double x = 0, y = 0;
    bool operator==(const WiringPoint&) const = default;
};

struct WiringView {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// A community placement correction: the part sits in `zone` on cars of the
// model in the years given, or is absent from them when there is no zone.
struct WiringFix {
    QString model;
    QString part;
    std::optional<qint64> yearFrom;
    std::optional<qint64> yearTo;
    std::optional<QString> zone;

    static std::optional<WiringFix> of(JsonView value);
    bool fits(const WiringCar& car) const;
    bool operator==(const WiringFix&) const = default;
};

class WiringMap {
public:
    double width = 0;
    double height = 0;
    rt::Json draw;
    std::vector<std::pair<QString, WiringRect>> zones;  // in the shape's order
    std::vector<WiringPart> parts;
    std::vector<WiringSystem> systems;
    std::vector<WiringSymptom> symptoms;
    std::vector<WiringModule> modules;
    std::vector<WiringLine> lines;
    bool rightHand = false;
    bool netOld = false;
    const WiringBook* book = nullptr;
    std::optional<WiringHonest> honest;

    const WiringPart* part(const QString& id) const;
    const WiringSystem* system(const QString& id) const;
    const WiringRect* zone(const QString& id) const;
    QString zoneName(const QString& zone) const;

    std::vector<WiringSystem> forCode(QStringView code) const;
    std::vector<WiringModule> silent(QStringView code) const;
    std::vector<WiringShared> together(const QStringList& codes) const;
    WiringFound find(const QString& query) const;
    static QString faultGroup(const WiringSymptom& symptom);

    // Label points of every placed part, one per place in a zone of the map.
    using Spots = std::vector<std::pair<QString, std::vector<WiringPoint>>>;
    Spots spots() const;
    // The same points, worked out once by keepSpots() when the map is
    // complete (each browse of the map draws them); a map whose parts or
    // zones changed since, or that was never kept, works them out again.
    std::shared_ptr<const Spots> keptSpots() const;
    void keepSpots();

    // The folded words that find() looks through, per record of each list:
    // its name, and its name with the other words it is found by. Kept by
    // keepSearchTexts() once the map is complete, so that a key of the
    // search folds only what was typed; a list whose size no longer matches
    // its kept texts is folded as it is searched.
    struct SearchTexts {
        std::vector<QString> names, wholes;
    };
    struct FoldedTexts {
        SearchTexts symptoms, systems, parts, modules;
    };
    std::shared_ptr<const FoldedTexts> folded;
    void keepSearchTexts();

private:
    std::shared_ptr<const Spots> spots_;
    std::size_t spotsParts_ = 0, spotsZones_ = 0;
};

// The view that shows a set of zones (the whole drawing when none is known).
WiringView wiringView(const WiringMap& map, const QStringList& zones);
// A view widened to at least 120 by 120 and to the aspect (width / height).
WiringView wiringFit(const WiringView& view, const WiringMap& map, double aspect);

class WiringBook {
public:
    using Ptr = std::shared_ptr<const WiringBook>;

    static Ptr parse(const QByteArray& text, const QString& lang);
    static rt::Task<Ptr> load(QString lang);
    static Ptr kept(const QString& lang);
    static void dropKeptForTests();

    const QString& language() const { return language_; }

    QString ui(const QString& key, const std::map<QString, QString>& fills = {}) const;
    // The word of `key` in `table`: in the book's language, else in English,
    // else empty (never the key itself).
    QString word(const char* table, const QString& key) const;
    std::optional<QString> wordOrNull(const QString& zone) const;  // zones_rhd
    QString how(const QString& key) const { return word("how", key); }
    QString busName(const QString& id) const;
    QString busWhat(const QString& id) const;
    QString groupName(const QString& group) const { return word("groups", group); }
    QString lineName(const QString& kind) const { return word("lines", kind); }
    QStringList buses() const;
    std::vector<std::pair<int, QString>> obdPins() const;
    // The keys of the words "checks" to make on a pin of the OBD socket.
    static QStringList obdPinChecks(int pin);
    bool hasWord(const char* table, const QString& key) const;

    // The map of a car, remembered (at most 12 per book, rebuilt when the
    // installed fixes change). Raises on a malformed book.
    std::shared_ptr<const WiringMap> forCar(const WiringCar& car) const;

    // The community fixes in force, shared by every book.
    static void setFixes(std::vector<WiringFix> fixes);
    static const std::vector<WiringFix>& fixes();
    static qint64 fixGeneration();

    static std::optional<QString> honestLine(const WiringMap& map, const QString& carText);

    static std::vector<WiringPoint> cells(int count, double width, double height);
    std::pair<quint32, quint32> lineColour(const QString& kind) const;

private:
    std::shared_ptr<const WiringMap> build(const WiringCar& car) const;

    rt::Json data_;      // the book without its words
    rt::Json words_;     // the words of its language
    rt::Json english_;   // English words a word of words_ falls back on (empty for English)
    QString language_;
    mutable std::map<QString, std::shared_ptr<const WiringMap>> maps_;
};

}  // namespace mer::wiring
