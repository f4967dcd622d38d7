/*
 * Shows the car chooser one page at a time and closes it with the variant chosen. The optionals
 * make_ and model_ do the navigation: taps set or clear them inside setState, build() runs again
 * and picks the page from them, and no page is pushed on the navigator. A car row, a variant row
 * or a VIN that leads to a variant pops the sheet at once. A VIN that yields no more than a make
 * fills the name search, which the start page then answers with makes and models.
 */
#include "lib/ui/wiring/wiring_car_sheet.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/vehicle/make_grid.h"
#include "lib/ui/vehicle/vin_field.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace mer {
namespace wiring_car_sheet_detail {

// The search text and the chosen make and model live in the state, so they outlast each rebuild:
// going back from a make finds the search as it was left.
class CarSheetState : public tk::State<WiringCarSheet> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        std::vector<tk::WidgetPtr> items;
        // The model is tested first because a model picked from a make's list leaves make_ set
        // too. Clearing model_ alone then goes back to where it was picked: the make's models if
        // make_ is set, the start page if it came from the search.
        if (model_)
            variantsPage(ctx, items);
        else if (make_)
            modelsPage(ctx, items);
        else
            startPage(ctx, items);
        // The bottom inset of the device is added to the list's padding, so the last row can
        // scroll clear of it. A screen 800 high gives a sheet of 640.
        return tk::SizedBox({.height = tk::MediaQuery::of(ctx).height * 0.8,
                             .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .right = 16, .bottom = 12 + tk::MediaQuery::of(ctx).padding.bottom},
                                                    .children = std::move(items)}),
                             .key = "wir-car-sheet"});
    }

private:
    QString fullName(const CarModel& m) const {
        const CatalogBundle& c = *widget().args.catalog;
        // A make missing from the catalog gives an empty first half, and trimmed() takes away the
        // space that would stand before the model's name.
        const Make* make = c.make(m.makeId);
        const QString lang = widget().args.lang;
        return ((make ? make->names.of(lang) : QString()) + u' ' + m.names.of(lang)).trimmed();
    }

    QStringList terms() const {
        QStringList out;
        // Runs of white space count as one break: " Foo  BAR " gives "foo" and "bar". Text of
        // spaces alone gives an empty list, which the start page takes as no search.
        for (const QString& t : query_.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) out << t;
        return out;
    }

    tk::WidgetPtr row(tk::IconData icon, const QString& title, const QString& sub, tk::VoidCallback onTap, const QString& key, bool chevron = false) {
        // An icon with code point 0, as `{}` gives, leaves the leading place empty. An empty sub
        // makes no subtitle, and an empty key the default key.
        return tk::ListTile({.leading = icon.codePoint ? tk::WidgetPtr(tk::Icon(icon)) : tk::WidgetPtr(),
                             .title = tk::Text(title),
                             .subtitle = sub.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(sub)),
                             .trailing = chevron ? tk::WidgetPtr(tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true})) : tk::WidgetPtr(),
                             .onTap = std::move(onTap),
                             .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
    }

    // A tap that closes the sheet with `v`.
    tk::VoidCallback close(const Variant& v) {
        // The variant is captured by value, since the tap comes long after the reference passed
        // in, often a loop variable of a page, has ended.
        return [this, v] { tk::Navigator::pop<Variant>(context(), v); };
    }

    // The variants of the chosen model.
    void variantsPage(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& items) {
        const WiringCarSheetArgs& a = widget().args;
        const CatalogBundle& c = *a.catalog;
        const auto& l = L10nX::l(ctx);
        // May be null for an id the catalog does not hold. The title is then empty, but the back
        // row still works.
        const CarModel* m = c.model(*model_);
        items.push_back(row(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}, m ? fullName(*m) : QString(), {}, [this] { setState([this] { model_.reset(); }); }, QStringLiteral("wir-model-back")));
        for (const Variant* v : c.variantsOf(*model_)) {
            // The years make the title and the powertrain joins the trim below. Without years the
            // powertrain moves up and is not repeated. With years 2015-2019, trim "Sport" and
            // power "Diesel" the row reads "2015-2019" over "Sport · Diesel"; without years,
            // "Diesel" over "Sport".
            const QString years = wiringYears(*v, a.year);
            const QString power = powertrainLabel(l, v->powertrain);
            QStringList sub;
            if (!v->trim.of(a.lang).isEmpty()) sub << v->trim.of(a.lang);
            if (!years.isEmpty() && !power.isEmpty()) sub << power;
            items.push_back(row({}, years.isEmpty() ? power : ltrIsolate(years), sub.join(QStringLiteral(" · ")), close(*v), QStringLiteral("wir-var-") + v->id));
        }
    }

    // The models of the chosen make.
    void modelsPage(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& items) {
        const WiringCarSheetArgs& a = widget().args;
        const CatalogBundle& c = *a.catalog;
        const auto& theme = tk::Theme::of(ctx);
        // Checked for null wherever it is used below: an unknown make gets an empty box for its
        // logo and an empty name.
        const Make* mk = c.make(*make_);
        std::vector<tk::WidgetPtr> models;
        models.push_back(tk::ListTile({.leading = tk::Icon(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}),
                                       .title = tk::Row({.spacing = 12,
                                                         .children = {mk ? tk::WidgetPtr(MakeLogo({.makeId = mk->id, .name = mk->names.of(a.lang), .size = 40})) : tk::SizedBox({}),
                                                                      tk::Text(mk ? mk->names.of(a.lang) : QString(), {.style = theme.textTheme.titleMedium})}}),
                                       .onTap = [this] { setState([this] { make_.reset(); }); },
                                       .key = "wir-make-back"}));
        // The tap keeps the model's id, not its pointer. make_ stays set, so the back row of the
        // variants page returns here.
        for (const CarModel* m : c.modelsOf(*make_))
            models.push_back(row({}, m->names.of(a.lang), {}, [this, id = m->id] { setState([this, id] { model_ = id; }); }, QStringLiteral("wir-model-") + m->id, true));
        items.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(models), .key = "wir-make-models"}));
    }

    // The garage's and the recent cars, the VIN, the name search and the makes.
    void startPage(tk::BuildContext& ctx, std::vector<tk::WidgetPtr>& items) {
        const WiringCarSheetArgs& a = widget().args;
        const CatalogBundle& c = *a.catalog;
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        // A car in both lists is offered once, in its garage row; the recent loop below skips the
        // ids gathered here.
        std::set<QString> garageIds;
        for (const WiringCarRow& r : a.garage) {
            garageIds.insert(r.variant.id);
            items.push_back(row(merIcon(glyph::directions_car), r.title, {}, close(r.variant), QStringLiteral("wir-garage-") + r.variant.id));
        }
        // Counts the recent rows really added, after the skip, for the test of the empty note
        // further down.
        int recentShown = 0;
        for (const WiringCarRow& r : a.recent) {
            if (garageIds.count(r.variant.id)) continue;
            ++recentShown;
            items.push_back(row(merIcon(glyph::history), r.title, {}, close(r.variant), QStringLiteral("wir-recent-") + r.variant.id));
        }
        items.push_back(VinField({.onRead = [this](const VinRead& read) { vinRead(read); }}));
        items.push_back(tk::Divider({.height = 17}));
        items.push_back(tk::TextField({.controller = search_,
                                       .decoration = {.hintText = a.hint, .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                       .textInputAction = tk::TextInputAction::search,
                                       .onChanged = [this](const QString& t) { setState([this, t] { query_ = t; }); },
                                       .key = "wir-search"}));
        const QStringList words = terms();
        // The note appears when there is neither a garage nor a recent row and no word is typed;
        // with the first word it gives way to the results.
        if (a.garage.empty() && recentShown == 0 && words.isEmpty())
            items.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 16},
                                         .child = tk::Text(a.empty, {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()}),
                                                                     .textAlign = tk::TextAlign::center,
                                                                     .key = "wir-car-empty"})}));
        // Without a matching make the grid is left out, and the models found follow the search
        // field directly.
        if (!MakeGrid::matching(c.makes(), query_, 1).empty())
            items.push_back(MakeGrid({.makes = c.makes(),
                                      .query = query_,
                                      .onPick = [this](const Make& m) { setState([this, id = m.id] { make_ = id; }); },
                                      .collapsedCount = 12,
                                      .searchLimit = 6,
                                      .keyPrefix = QStringLiteral("wir-make"),
                                      .key = "wir-make-grid"}));
        if (!words.isEmpty()) foundModels(words, items);
    }

    // The first 40 models whose names hold every word.
    void foundModels(const QStringList& words, std::vector<tk::WidgetPtr>& items) {
        const CatalogBundle& c = *widget().args.catalog;
        int shown = 0;
        for (const CarModel& m : c.models()) {
            // The limit counts matches, not models looked at, so a match late in the catalog is
            // still found while fewer than 40 are shown.
            if (shown >= 40) break;
            const Make* mk = c.make(m.makeId);
            // The English names are searched beside those of the interface language, and so is
            // every other name of the model. Words match as parts and in any order: "3 alp" finds
            // the model "Beta 3" of a make "Alpha".
            const QString hay = (fullName(m) + u' ' + m.names.of(u"en") + u' ' + (mk ? mk->names.of(u"en") : QString()) + u' ' +
                                 m.names.all().join(u' '))
                                    .toLower();
            if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return hay.contains(w); })) continue;
            ++shown;
            // make_ is empty whenever the start page is up, so setting the model alone makes the
            // back row return to this search.
            items.push_back(row({}, fullName(m), {}, [this, id = m.id] { setState([this, id] { model_ = id; }); }, QStringLiteral("wir-model-") + m.id));
        }
    }

    void vinRead(const VinRead& read) {
        const CatalogBundle& c = *widget().args.catalog;
        // A full match ends the sheet here, and the return keeps the search code below from
        // running after the pop.
        if (const Variant* v = read.variant(c)) {
            tk::Navigator::pop<Variant>(context(), *v);
            return;
        }
        // With neither an id nor a name for the make, the search stays as the user left it.
        if (!read.makeId && !read.makeName) return;
        const QString words = read.makeWords(c, widget().args.lang).value_or(QString());
        // The controller holds what the field shows and query_ what the lists are filtered by, so
        // both are set. If no words come back for the make, both become empty and the search is
        // cleared.
        search_->setText(words);
        setState([this, words] { query_ = words; });
    }

    QString query_;
    std::optional<QString> make_, model_;
    // Kept for the life of the state, so the text field built anew on return from another page
    // shows the same text that query_ filters by.
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace wiring_car_sheet_detail

std::unique_ptr<tk::StateBase> WiringCarSheet::createState() const { return std::make_unique<wiring_car_sheet_detail::CarSheetState>(); }

}  // namespace mer
