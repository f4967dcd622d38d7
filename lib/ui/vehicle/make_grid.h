#pragma once
// The car makes of the catalog as a grid of tappable cards (featured makes
// first, filtered by a search text, a button that expands a long list), and
// one make's logo: the shipped picture on a white rounded square, or a
// coloured letter disc when there is no picture or logos are switched off.
#include "lib/core/catalog/catalog.h"
#include "toolkit/notifier.h"
#include "toolkit/tk.h"

#include <QSet>
#include <QString>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

// The make logos shipped with the program, listed in "assets/makes/index.json"
// (a JSON list of make ids). Read once per run, by the first logo drawn with
// logos on; shared by every logo.
class MakeLogos {
public:
    using Ids = std::optional<QSet<QString>>;  // none until the index is read
    static constexpr const char* kIndex = "assets/makes/index.json";

    // The ids of the makes with a logo; notifies when the index has been read.
    static std::shared_ptr<tk::ValueNotifier<Ids>> ids();
    // Reads the index from `assets` unless it was read before. A missing or
    // broken index gives the empty set; items that are not texts are ignored.
    static void load(const tk::AssetBundle& assets);
    // "assets/makes/" + id + ".webp".
    static QString path(const QString& makeId);
    // Forgets the index, so that the next logo reads it again (tests only).
    static void forget();
};

// True unless the service's remote control switches off the feature "logos";
// true when no controller is above the context. Listens to the controller.
bool makeLogosOn(tk::BuildContext& context);

// The letter of a make's disc: the first character of the trimmed name in
// capitals (a surrogate pair counts as one), "?" for a blank name.
QString makeLetter(const QString& name);

struct MakeLogoArgs {
    QString makeId;
    QString name;  // already in the screen's language
    double size = 52;
    std::optional<bool> logos;  // none: asks makeLogosOn
    tk::Key key;
};

class MakeLogo : public tk::StatelessWidget {
public:
    explicit MakeLogo(MakeLogoArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    MakeLogoArgs args;
};

struct MakeGridArgs {
    std::vector<Make> makes;  // in catalog order
    QString query;
    std::function<void(const Make&)> onPick;
    int collapsedCount = 12;  // makes shown before the list is expanded
    int searchLimit = 9;      // makes shown at most for a search text
    QString keyPrefix = QStringLiteral("make");
    tk::Key key;
};

class MakeGrid : public tk::StatefulWidget {
public:
    explicit MakeGrid(MakeGridArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;

    // The featured makes in their order, then the others; the others are
    // sorted by their folded names in `lang` only when a featured make exists.
    static std::vector<Make> ordered(const std::vector<Make>& makes, const QString& lang);
    // The makes whose names (all languages) or aliases hold the folded text;
    // all of them when the folded text is empty. At most the first `limit`
    // (a search shows a few; whether any matches needs one).
    static std::vector<Make> matching(const std::vector<Make>& makes, const QString& text,
                                      std::size_t limit = std::numeric_limits<std::size_t>::max());
    // The width divided by 108, rounded down, held between 3 and 6.
    static int columnsFor(double width);

    MakeGridArgs args;
};

}  // namespace mer
