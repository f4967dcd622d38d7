#pragma once
// Ways into the wiring screen from outside it: the button under a fault code,
// the card of what the codes of one scan share, and the car map of a variant
// (or of the car the wiring screen starts on) for cards that read it. The
// wiring screen is opened through the route table.
//
//   WiringButton({.code = code, .other = otherCar, .variant = variant})
//   WiringTogetherCard({.codes = codes, .variant = variant, .framed = true})
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

struct WiringAreas;

// What the wiring screen is opened on.
using WiringOpen = WiringPage;

// Pushes the wiring screen through the route table.
void openWiringScreen(tk::BuildContext& context, const WiringOpen& open);
// Tests watch what the wiring screen is opened with (the push still happens).
void watchWiringOpensForTests(std::function<void(const WiringOpen&)> watcher);

// The car map for a variant, else for the car the wiring screen would start
// on (the general map when there is none), with the stored community fixes
// in force.
std::shared_ptr<const wiring::WiringMap> wiringCarMap(const WiringAreas& app, const wiring::WiringBook& book,
                                                      const std::optional<Variant>& variant, bool other = false);

// The button that opens the wiring screen at a code on a map ("Wiring for
// P0123"): on the only system when no module lists the code; none when the
// map knows nothing of the code.
tk::WidgetPtr wiringCodeButton(tk::BuildContext& context, const wiring::WiringMap& map, const QString& code,
                               const std::optional<Variant>& variant, bool other, tk::Key key);

// What the diagnosis plan reads of a car map.
std::unique_ptr<WiringMapView> wiringPlanView(std::shared_ptr<const wiring::WiringMap> map);
// A shared group as the plan's texts take it.
WiringShared planShared(const wiring::WiringShared& group);

// Loads the wiring book of the interface language and hands the car map of
// the variant (or the start car) to the builder; none while the book loads
// or when it cannot be read.
class WiringMapBuilder : public tk::StatefulWidget {
public:
    using Builder = std::function<tk::WidgetPtr(tk::BuildContext&, std::shared_ptr<const wiring::WiringMap>)>;
    struct Args {
        std::optional<Variant> variant;
        Builder builder;
        tk::Key key;
    };
    explicit WiringMapBuilder(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// "Wiring for P0123" under a fault code; no room while the book loads or
// when the car map knows nothing of the code.
class WiringButton : public tk::StatefulWidget {
public:
    struct Args {
        QString code;
        bool other = false;
        std::optional<Variant> variant;
        tk::Key key;
    };
    explicit WiringButton(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// "What these codes share": the bus, fuse, ground or weak part the codes of
// one scan have in common, each with a way onto the map. Nothing when they
// share nothing.
class WiringTogetherCard : public tk::StatelessWidget {
public:
    struct Args {
        QStringList codes;
        std::optional<Variant> variant;
        bool framed = true;
        tk::Key key;
    };
    explicit WiringTogetherCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
