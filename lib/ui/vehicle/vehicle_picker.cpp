/*
 * Lets the user choose a car from the catalog step by step, or describe one by hand, and saves it
 * as a new vehicle. One state object holds the current step and the choices so far; build takes
 * the current catalog and draws the matching step, the pick methods store a choice and move
 * forward, and stepBack undoes one. The catalog steps also offer a way to the hand-typed form.
 * Both ways end in the same details form, whose save method validates, builds the vehicle and
 * starts the storing task, then closes the screen or shows the error.
 */
#include "lib/ui/vehicle/vehicle_picker.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/units.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/catalog/model_search.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/car_art.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/vehicle/make_grid.h"
#include "lib/ui/vehicle/odometer_field.h"
#include "runtime/time.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/forms.h"
#include "toolkit/controls/layout.h"
#include "toolkit/pictures/pictures.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace mer {
namespace {

// The first five follow each other in this order; unknown stands outside it and can be entered
// from any of the catalog steps. Both details and unknown are drawn by detailsForm.
enum class Step { make, model, year, variant, details, unknown };

// Upper limit handed to the model search of the make step, where the results come from the whole
// catalog instead of one make.
constexpr int kModelResults = 60;
constexpr int kModelSearchFrom = 13;  // the model step searches from this many models on
constexpr int kYearsPerVariant = 60;

// The codes appear in the country dropdown in this order. The starting value and the fallback of
// country_ are among them, so a change here has to keep that code or change both.
const QStringList& usageCountries() {
    static const QStringList codes{"IQ", "JO", "SA", "AE", "KW", "TR", "IR", "SY"};
    return codes;
}

// Takes the time from the context's clock and reads the year in local time, so around New Year the
// result follows the local date.
int currentYear(tk::BuildContext& context) { return rt::localParts(context.clock().now()).year; }

// A variant's first and last model year (each end stands in for the other
// when missing); none without any year.
std::optional<std::pair<qint64, qint64>> yearSpan(const Variant& v) {
    // A variant with only an end year of 2012 gives 2012 to 2012. Because each end falls back on
    // the other, start and end are either both set or both empty here.
    const std::optional<qint64> start = v.yearFrom ? v.yearFrom : v.yearTo;
    const std::optional<qint64> end = v.yearTo ? v.yearTo : v.yearFrom;
    if (!start || !end) return std::nullopt;
    return std::make_pair(*start, *end);
}

// The years a model is offered in, newest first: every year of every
// variant, at most 60 from one variant's start.
std::vector<qint64> offeredYears(const CatalogBundle& bundle, const QString& modelId) {
    // The set drops years shared by several variants and keeps them sorted: 2015 to 2018 and 2017
    // to 2020 give six years, not eight.
    std::set<qint64> years;
    for (const Variant* v : bundle.variantsOf(modelId)) {
        const auto span = yearSpan(*v);
        if (!span) continue;
        // Both ends count, hence the minus one: a span starting in 1950 stops at 2009 at the
        // latest. This keeps a far-off end year from filling the set and the page with chips.
        const qint64 last = std::min(span->second, span->first + kYearsPerVariant - 1);
        for (qint64 y = span->first; y <= last; ++y) years.insert(y);
    }
    // The set is ascending, so reading it backwards gives the newest year first. The braces pick
    // the vector's constructor from two iterators, as these do not convert to numbers.
    return {years.rbegin(), years.rend()};
}

// The variants of a model for a chosen year (variants without years always),
// newest generation first.
std::vector<const Variant*> variantsForYear(const CatalogBundle& bundle, const QString& modelId, std::optional<qint64> year) {
    std::vector<const Variant*> kept;
    for (const Variant* v : bundle.variantsOf(modelId)) {
        // Tested before the span, since yearSpan gives none for such a variant and the test below
        // would drop it.
        if (!v->yearFrom && !v->yearTo) {
            kept.push_back(v);
            continue;
        }
        const auto span = yearSpan(*v);
        // Both ends are inclusive, so a changeover year lists both generations: 2016 keeps a
        // variant of 2012 to 2016 and one of 2016 to 2020. Without a chosen year no dated variant
        // passes.
        if (span && year && *year >= span->first && *year <= span->second) kept.push_back(v);
    }
    return newestFirst(kept);
}

// The years text of a model tile: the smallest start and the largest end over
// its variants, an end after this year written "…"; none without any start.
std::optional<QString> modelYears(const CatalogBundle& bundle, const QString& modelId, int thisYear) {
    // The two ends are gathered independently and may come from different variants: 2010 to 2014
    // and 2013 to 2018 give 2010–2018. A variant that lacks one end still counts for the other.
    std::optional<qint64> from, to;
    for (const Variant* v : bundle.variantsOf(modelId)) {
        if (v->yearFrom && (!from || *v->yearFrom < *from)) from = v->yearFrom;
        if (v->yearTo && (!to || *v->yearTo > *to)) to = v->yearTo;
    }
    if (!from) return std::nullopt;
    // With no end, or an end equal to the start, a single year is written instead of a range such
    // as 2015–2015.
    if (!to || *to == *from) return ltrIsolate(QString::number(*from));
    // If this year is 2024, an end of 2026 gives "2010–…", while an end of 2024 is still written
    // out.
    const QString end = *to > thisYear ? QString(QChar(0x2026)) : QString::number(*to);
    return ltrIsolate(QString::number(*from) + QChar(0x2013) + end);
}

// The search text must already have gone through foldSearch, because the names and aliases are
// folded here and compared as substrings. An unfolded text could miss models that do match. An
// empty one matches any model that has a text, so modelStep tests for that case itself.
bool modelMatches(const CarModel& m, const QString& folded) {
    QStringList texts = m.names.all();
    texts += m.aliases;
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return foldSearch(t).contains(folded); });
}

// Steps, choices and typed texts live here together, and methods change the step and its choice
// inside one setState so that build does not see one without the other. Choices are stored as
// copies, not as pointers into the catalog, so they stay valid when build takes a newer one.
class PickerState : public tk::State<VehiclePickerScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        GarageFacade& app = AppScope::of<GarageFacade>(context);
        // This must come before anything that calls bundle(), which dereferences the pointer
        // unchecked. Sharing ownership keeps the catalog alive between builds too, for taps that
        // look something up in it.
        bundle_ = app.catalog().sharedBundle();
        const AppLocalizations& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);

        std::vector<tk::WidgetPtr> frame;
        const QString trail = breadcrumb(context);
        // Nothing is chosen on a fresh make step, so the row is left out there instead of leaving
        // an empty padded strip.
        if (!trail.isEmpty())
            frame.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 6),
                                         .child = tk::Text(trail, {.style = theme.textTheme.bodySmall,
                                                                   .key = QStringLiteral("picker-trail")})}));
        frame.push_back(tk::Expanded(stepBody(context)));

        // Leaving by the system's back action is allowed on the first step only. On the others the
        // pop is refused, the callback gets didPop as false and one step is undone; after a real
        // pop it must do nothing, or a second page could be closed.
        return tk::PopScope({.canPop = step_ == Step::make,
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     if (!didPop) stepBack();
                                 },
                             .child = tk::Scaffold(
                                 {.appBar = tk::AppBar({.leading = tk::BackButton([this] { stepBack(); }),
                                                        .title = tk::Text(l.pickVehicleTitle())}),
                                  .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                      .children = std::move(frame)})})});
    }

private:
    const CatalogBundle& bundle() const { return *bundle_; }

    tk::WidgetPtr stepBody(tk::BuildContext& context) {
        switch (step_) {
        case Step::make: return makeStep(context);
        case Step::model: return modelStep(context);
        case Step::year: return yearStep(context);
        case Step::variant: return variantStep(context);
        case Step::details:
        case Step::unknown: return detailsForm(context);
        }
        // Reached only if step_ holds a value outside the enumerators; the switch has no default,
        // so a compiler can warn when a new step is not handled.
        return tk::SizedBox::shrink();
    }

    // --- the frame ------------------------------------------------------------

    // Make › model › year › trim, of what is chosen.
    QString breadcrumb(tk::BuildContext& context) const {
        const QString lang = L10nX::lang(context);
        QStringList pieces;
        if (make_) pieces << make_->names.of(lang);
        if (model_) pieces << model_->names.of(lang);
        if (year_) pieces << ltrIsolate(QString::number(*year_));
        if (variant_) {
            // A variant may have no trim text in this language; it is skipped so that the trail
            // does not end in a bare separator.
            const QString trim = variant_->trim.of(lang);
            if (!trim.isEmpty()) pieces << trim;
        }
        return pieces.join(QStringLiteral(" \u203A "));
    }

    // Going back clears the choice that was made on the step returned to, so the trail shrinks
    // with it: from the year step the model is cleared and the make stays. The form's controllers
    // are not touched, so a typed nickname or VIN is still there when the user comes forward
    // again.
    void stepBack() {
        switch (step_) {
        case Step::make:
            // When this page is the only one there is nothing to go back to, and the tap does
            // nothing.
            if (tk::Navigator::canPop(context())) tk::Navigator::pop(context());
            return;
        case Step::model:
            setState([this] {
                step_ = Step::make;
                make_.reset();
            });
            return;
        case Step::year:
            setState([this] {
                step_ = Step::model;
                model_.reset();
            });
            return;
        case Step::variant:
            setState([this] {
                step_ = Step::year;
                year_.reset();
            });
            return;
        case Step::details:
            setState([this] {
                step_ = Step::variant;
                variant_.reset();
            });
            return;
        case Step::unknown: setState([this] { step_ = Step::make; }); return;
        }
    }

    // The make and model steps share this field, its controller and query_. Typing copies the text
    // into query_ and rebuilds, and the steps filter by query_; code that empties one must empty
    // the other, or the list would be filtered by a text the user cannot see.
    tk::WidgetPtr searchField(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        return tk::TextField({.controller = search_,
                              .decoration = {.hintText = l.pickSearchHint(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                              .textInputAction = tk::TextInputAction::search,
                              .onChanged = [this](const QString& text) { setState([&] { query_ = text; }); },
                              .key = QStringLiteral("picker-search")});
    }

    tk::WidgetPtr heading(tk::BuildContext& context, const QString& text) const {
        return tk::Text(text, {.style = tk::Theme::of(context).textTheme.titleMedium});
    }

    // A scrolling column of the step's parts (every part built: the lists are short).
    static tk::WidgetPtr list(std::vector<tk::WidgetPtr> children) {
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .children = std::move(children)})});
    }

    static tk::WidgetPtr gap(double h) { return tk::SizedBox({.height = h}); }

    // The same column as a lazy list, for the steps whose model tiles grow
    // with the catalog: only the tiles in view are made.
    tk::WidgetPtr lazyList(tk::BuildContext& context, std::vector<tk::WidgetPtr> before, std::vector<const CarModel*> models, const QString& prefix,
                           bool withMake, std::vector<tk::WidgetPtr> after) {
        PageRows rows;
        rows.add(std::move(before));
        // Rows are built after this function has returned, so the list moves into shared storage
        // that the row builder owns. The builder also captures bundle_, because the list holds
        // bare pointers that would dangle once a later build replaced the catalog and the old one
        // was freed.
        auto shown = std::make_shared<const std::vector<const CarModel*>>(std::move(models));
        // The tiles hold the catalog their models are of.
        rows.each(int(shown->size()), [this, shown, prefix, withMake, catalog = bundle_](tk::BuildContext& c, int i) {
            (void)catalog;
            return modelTile(c, *(*shown)[std::size_t(i)], prefix, withMake);
        });
        rows.add(std::move(after));
        return lazyPage(context, std::move(rows), {.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}});
    }

    // --- make -----------------------------------------------------------------

    tk::WidgetPtr makeStep(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        std::vector<tk::WidgetPtr> children;
        children.push_back(searchField(context));
        children.push_back(gap(12));

        std::vector<const CarModel*> results;
        // Without makes there is nothing to search or pick, so a retry button takes the grid's
        // place. The way to the hand-typed form is still added below, so a car can be entered
        // without a catalog.
        if (bundle().makes().empty()) {
            children.push_back(tk::Text(l.pickCatalogEmpty(), {.style = theme.textTheme.bodyMedium}));
            children.push_back(gap(8));
            children.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::OutlinedButton({.onPressed = [this] { retrySync(); },
                                                                       .child = tk::Text(l.retry()),
                                                                       .key = QStringLiteral("picker-retry")})}));
        } else {
            // Blanks alone do not count as a search, so typing a space leaves the heading and the
            // full grid in place.
            const bool searching = !query_.trimmed().isEmpty();
            // Starts as true so that the grid is shown when no search is running; only a search
            // can turn it off.
            bool makesMatch = true;
            if (!searching) {
                children.push_back(heading(context, l.pickChooseMake()));
                children.push_back(gap(8));
            } else {
                results = searchModels(bundle(), query_, kModelResults);
                // A limit of one is enough, as just the question whether any make matches matters
                // here. The grid gets the same query and does its own filtering.
                makesMatch = !MakeGrid::matching(bundle().makes(), query_, 1).empty();
                if (results.empty() && !makesMatch)
                    children.push_back(tk::Text(l.pickNoResults(), {.key = QStringLiteral("picker-no-results")}));
            }
            if (makesMatch) {
                children.push_back(MakeGrid({.makes = bundle().makes(),
                                             .query = query_,
                                             .onPick = [this](const Make& m) { pickMake(m); },
                                             .collapsedCount = 12,
                                             .searchLimit = 9,
                                             .keyPrefix = QStringLiteral("make"),
                                             .key = QStringLiteral("make-grid")}));
            }
            if (!results.empty()) children.push_back(gap(8));
        }
        std::vector<tk::WidgetPtr> after;
        addUnknown(context, after);
        // Results span several makes, so their tiles are asked to show the make's name as well,
        // and the key prefix differs from that of the model step.
        return lazyList(context, std::move(children), std::move(results), QStringLiteral("result"), true, std::move(after));
    }

    // Starts the sync and does not wait for it. Whatever it brings is seen by the next build,
    // which takes the shared catalog again.
    void retrySync() {
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        run(app.syncAll());
    }

    // The search text is cleared along with the step change because the model step filters by the
    // same query_: the make name just typed would probably match none of its models.
    void pickMake(const Make& m) {
        setState([&] {
            make_ = m;
            query_.clear();
            search_->clear();
            step_ = Step::model;
        });
    }

    // --- model ----------------------------------------------------------------

    tk::WidgetPtr modelStep(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        const QString lang = L10nX::lang(context);
        if (!make_) return onlyUnknown(context);  // a model whose make left the catalog
        const auto& all = bundle().modelsOf(make_->id);
        const QString folded = foldSearch(query_);
        // The order of the catalog is kept; a filter only leaves models out. The pointers belong
        // to the catalog, which lazyList keeps alive for the tiles.
        std::vector<const CarModel*> models;
        for (const CarModel* m : all)
            if (folded.isEmpty() || modelMatches(*m, folded)) models.push_back(m);

        std::vector<tk::WidgetPtr> children;
        // Counts all models of the make, not the filtered ones. With 20 models and a search that
        // leaves two, the field has to stay, or the user could no longer change the text. With 12
        // models it is not shown.
        if (int(all.size()) >= kModelSearchFrom) {
            children.push_back(searchField(context));
            children.push_back(gap(12));
        }
        children.push_back(tk::Row(
            {.spacing = 12,
             .children = {MakeLogo({.makeId = make_->id, .name = make_->names.of(lang), .size = 40, .key = QStringLiteral("picked-make-logo")}),
                          tk::Expanded(heading(context, l.pickChooseModel() + QStringLiteral(" (") +
                                                            ltrIsolate(QString::number(all.size())) + QStringLiteral(")")))}}));
        children.push_back(gap(8));
        // Has to be tested before the list is moved into lazyList below.
        if (models.empty()) children.push_back(tk::Text(l.pickNoResults(), {.key = QStringLiteral("picker-no-results")}));
        std::vector<tk::WidgetPtr> after;
        addUnknown(context, after);
        return lazyList(context, std::move(children), std::move(models), QStringLiteral("model"), false, std::move(after));
    }

    tk::WidgetPtr modelTile(tk::BuildContext& context, const CarModel& m, const QString& prefix, bool withMake) {
        const QString lang = L10nX::lang(context);
        const QString name = m.names.of(lang);
        QString title = name;
        if (withMake) {
            // The make is looked up by the model's own id, since no make has been chosen yet when
            // results are shown on the make step.
            const Make* make = bundle().make(m.makeId);
            title = (make ? make->names.of(lang) : QString()) + QStringLiteral(" ") + name;
        }
        QStringList sub;
        if (const auto years = modelYears(bundle(), m.id, currentYear(context))) sub << *years;
        QStringList others;
        QStringList texts = m.names.all();
        texts += m.aliases;
        for (const QString& t : texts) {
            // Up to three other names or aliases follow the years, without the name in the title
            // and without repeats. For a title A and the texts A, B, B, C, D, E the line gets B, C
            // and D.
            if (others.size() == 3) break;
            if (t != name && !others.contains(t)) others << t;
        }
        sub += others;
        auto chevron = merIcon(glyph::chevron_right);
        // Lets the arrow point the other way in right-to-left languages, where forward is to the
        // left.
        chevron.matchTextDirection = true;
        // The tap comes long after this call, when the reference may no longer be valid, so the
        // handler carries its own copy.
        const CarModel picked = m;
        return tk::ListTile({.leading = CarArt({.bodyStyle = m.bodyStyle, .color = carBody(MerLook::of(context)), .width = 62, .height = 28}),
                             .title = tk::Text(title),
                             .subtitle = sub.isEmpty() ? tk::WidgetPtr()
                                                       : tk::WidgetPtr(tk::Text(sub.join(QStringLiteral(" \u00B7 ")),
                                                                                {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis})),
                             .trailing = tk::Icon(chevron),
                             .onTap = [this, picked] { pickModel(picked); },
                             .key = prefix + QStringLiteral("-") + m.id});
    }

    void pickModel(const CarModel& m) {
        // A model can be picked from the make step's search, with make_ still empty, so the make
        // is derived from the model. From there the step goes straight to the year, and going back
        // leads to the model list of that make. If the catalog lacks the make, make_ becomes empty
        // and modelStep offers the hand-typed way alone.
        const Make* make = bundle().make(m.makeId);
        setState([&] {
            model_ = m;
            make_ = make ? std::optional<Make>(*make) : std::nullopt;
            query_.clear();
            search_->clear();
            step_ = Step::year;
        });
    }

    // The model's photo from the catalog's assets, when it has one.
    tk::WidgetPtr modelImage(tk::BuildContext& context) {
        // Without a photo the result is an empty pointer, which the year and variant steps put
        // into their child lists as it is.
        if (!model_ || !model_->imageAssetId) return {};
        const QString assetId = *model_->imageAssetId;
        const QString label = L10nX::l(context).pickModelImage(model_->names.of(L10nX::lang(context)));
        GarageFacade* app = &AppScope::of<GarageFacade>(context);
        // The id and label are captured by value because loading and drawing happen after this
        // call. The key contains the asset id, so a model with another photo gets a loader of its
        // own instead of the previous picture.
        return tk::AsyncBuilder<std::optional<QByteArray>>(
            {.load = [app, assetId] { return app->assetBytes(assetId); },
             .builder = [label](tk::BuildContext&, const tk::AsyncSnapshot<std::optional<QByteArray>>& s) -> tk::WidgetPtr {
                 // Two levels of optional: the outer one is empty while there is no result, the
                 // inner one when the loaded result holds no bytes. Both take up no space, so the
                 // page has no gap where the photo would be.
                 if (!s.value || !*s.value) return tk::SizedBox::shrink();
                 const QByteArray bytes = **s.value;
                 return tk::Padding(
                     {.padding = tk::EdgeInsets{.bottom = 12},
                      .child = tk::LayoutBuilder([bytes, label](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
                          return tk::PictureBox(bytes, {.width = c.maxWidth,
                                                        .height = 160,
                                                        .fit = tk::BoxFit::cover,
                                                        .radius = 12,
                                                        .semanticLabel = label,
                                                        .key = QStringLiteral("model-image")});
                      })});
             },
             .key = QStringLiteral("model-image-load-") + assetId});
    }

    // --- year -----------------------------------------------------------------

    tk::WidgetPtr yearStep(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        if (!model_) return onlyUnknown(context);
        std::vector<tk::WidgetPtr> chips;
        // The comparison with year_ is false for each chip while no year is chosen. The flag
        // passed to the handler is ignored, so a tap on a chip picks that year whether or not it
        // was selected.
        for (const qint64 y : offeredYears(bundle(), model_->id))
            chips.push_back(tk::ChoiceChip({.label = QString::number(y),
                                            .selected = year_ == y,
                                            .onSelected = [this, y](bool) { pickYear(y); },
                                            .key = QStringLiteral("year-") + QString::number(y)}));
        std::vector<tk::WidgetPtr> children{modelImage(context), heading(context, l.pickChooseYear()), gap(8),
                                            tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})};
        addUnknown(context, children);
        return list(std::move(children));
    }

    void pickYear(qint64 y) {
        setState([&] {
            year_ = y;
            step_ = Step::variant;
        });
    }

    // --- variant --------------------------------------------------------------

    tk::WidgetPtr variantStep(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        if (!model_) return onlyUnknown(context);
        std::vector<tk::WidgetPtr> children{modelImage(context), heading(context, l.pickChooseVariant()), gap(8)};
        // Variants without any year are listed for whichever year was picked, next to those whose
        // span contains it.
        for (const Variant* v : variantsForYear(bundle(), model_->id, year_)) children.push_back(variantCard(context, *v));
        addUnknown(context, children);
        return list(std::move(children));
    }

    // Needs model_ to be set, because a variant without a trim text borrows the model's name as
    // its title; variantStep checks this before it makes any card.
    tk::WidgetPtr variantCard(tk::BuildContext& context, const Variant& v) {
        const AppLocalizations& l = L10nX::l(context);
        const QString lang = L10nX::lang(context);
        const auto& theme = tk::Theme::of(context);
        const QString trim = v.trim.of(lang);
        // If the catalog does not know the market, its raw code is shown in place of a name.
        const Market* market = bundle().marketOf(v.market);
        std::vector<tk::WidgetPtr> rows{
            tk::Text(trim.isEmpty() ? model_->names.of(lang) : trim, {.style = theme.textTheme.titleMedium}),
            gap(6),
            LabeledValue({.label = l.labelPowertrain(), .value = tk::Text(powertrainLabel(l, v.powertrain))}),
            LabeledValue({.label = l.labelMarket(), .value = tk::Text(market ? market->names.of(lang) : v.market)}),
            LabeledValue({.label = l.labelYears(), .value = LtrText(vehicleYearsText(v.yearFrom, v.yearTo))}),
        };
        // The version is read only when there is a system name, so a version alone does not
        // produce a row.
        if (v.infotainmentSystem) {
            QString system = *v.infotainmentSystem;
            if (v.infotainmentVersion) system += QStringLiteral(" ") + *v.infotainmentVersion;
            rows.push_back(LabeledValue({.label = l.labelInfotainment(), .value = LtrText(system)}));
        }
        const Variant picked = v;
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)}),
                            .onTap = [this, picked] { pickVariant(picked); },
                            .key = QStringLiteral("variant-") + v.id});
    }

    // Keeps a copy of the variant: the form shows a line made from it, and save needs its id even
    // if the catalog has changed by then.
    void pickVariant(const Variant& v) {
        setState([&] {
            variant_ = v;
            step_ = Step::details;
        });
    }

    // --- unknown --------------------------------------------------------------

    // The way out for a car the catalog lacks, at the end of the catalog steps.
    void addUnknown(tk::BuildContext& context, std::vector<tk::WidgetPtr>& children) {
        const AppLocalizations& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        children.push_back(gap(16));
        children.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = [this] { goUnknown(); },
                                                                   .child = tk::Text(l.pickUnknownVariant()),
                                                                   .key = QStringLiteral("unknown-variant")})}));
        children.push_back(gap(6));
        children.push_back(tk::Text(l.pickUnknownHint(), {.style = theme.textTheme.bodySmall}));
    }

    // Fallback page for a step whose earlier choice is missing, so the user still has a way on
    // instead of an empty screen.
    tk::WidgetPtr onlyUnknown(tk::BuildContext& context) {
        std::vector<tk::WidgetPtr> children;
        addUnknown(context, children);
        return list(std::move(children));
    }

    // Carries the choices made so far into the text fields, so a user who stops at the variant
    // step finds make, model and year filled in. Fields that already have text are left alone,
    // which protects what was typed on an earlier visit.
    void goUnknown() {
        const QString lang = L10nX::lang(context());
        if (make_ && makeText_->text().isEmpty()) makeText_->setText(make_->names.of(lang));
        if (model_ && modelText_->text().isEmpty()) modelText_->setText(model_->names.of(lang));
        if (year_ && yearText_->text().isEmpty()) yearText_->setText(QString::number(*year_));
        setState([this] {
            // A trim picked earlier does not belong to a car described by hand and would otherwise
            // remain in the trail.
            variant_.reset();
            step_ = Step::unknown;
        });
    }

    // --- details --------------------------------------------------------------

    struct FieldSpec {
        std::shared_ptr<tk::TextEditingController> controller;
        QString label;
        QString helper;
        tk::Validator<QString> validator;  // given the controller's text
        std::vector<tk::FormatterPtr> formatters;
        tk::TextInputType keyboard = tk::TextInputType::text;
        // When false, no direction is set on the field and the surrounding one applies.
        bool ltr = false;
        bool plain = false;  // no suggestions, no autocorrection
        std::optional<int> maxLength;
        tk::Key key;
    };

    // A text field of the form whose value is its controller's text.
    static tk::WidgetPtr formText(FieldSpec f) {
        auto controller = f.controller;
        tk::Validator<QString> check;
        // The wrapper is made only around a real validator. Wrapping an empty one would call an
        // empty function when the form is validated.
        if (f.validator) check = [controller, v = f.validator](const QString&) { return v(controller->text()); };
        return tk::FormField<QString>(
            {.validator = check,
             .builder = [f](tk::BuildContext&, tk::FormFieldState<QString>& field) -> tk::WidgetPtr {
                 return tk::TextField({.controller = f.controller,
                                       .decoration = {.labelText = f.label, .helperText = f.helper, .errorText = field.errorText()},
                                       .keyboardType = f.keyboard,
                                       .textAlign = tk::TextAlign::start,
                                       .textDirection = f.ltr ? std::optional<tk::TextDirection>(tk::TextDirection::ltr) : std::nullopt,
                                       .autocorrect = !f.plain,
                                       .enableSuggestions = !f.plain,
                                       .maxLength = f.maxLength,
                                       .inputFormatters = f.formatters});
             },
             .key = f.key});
    }

    // Draws one form for two steps. A catalog car gets a line naming the chosen variant, a
    // hand-typed one gets fields for make, model and year; the remaining fields are the same and
    // share their controllers.
    tk::WidgetPtr detailsForm(tk::BuildContext& context) {
        const AppLocalizations& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const bool unknown = step_ == Step::unknown;
        std::vector<tk::WidgetPtr> children;

        // 1. The title.
        children.push_back(heading(context, l.vehicleDetailsTitle()));
        children.push_back(gap(8));

        // 2. A car the catalog lacks: make, model and model year by hand.
        if (unknown) {
            // The message is copied into a string that the validator captures, because validation
            // runs at save time, after this build has ended.
            const QString required = l.validationRequired();
            const auto requiredCheck = [required](const QString& v) -> std::optional<QString> {
                if (v.trimmed().isEmpty()) return required;
                return std::nullopt;
            };
            const QString badYear = l.validationYear();
            // Next year is accepted, as model years run ahead of the calendar: in 2024 the range
            // is 1950 to 2025.
            const int maxYear = currentYear(context) + 1;
            children.push_back(tk::Text(l.pickUnknownHint(), {.style = theme.textTheme.bodySmall}));
            children.push_back(formText({.controller = makeText_,
                                         .label = l.fieldMakeText(),
                                         .validator = requiredCheck,
                                         .key = QStringLiteral("unknown-make")}));
            children.push_back(formText({.controller = modelText_,
                                         .label = l.fieldModelText(),
                                         .validator = requiredCheck,
                                         .key = QStringLiteral("unknown-model")}));
            children.push_back(NumberField({.controller = yearText_,
                                            .label = l.fieldYear(),
                                            .maxLength = 4,
                                            .validator = [badYear, maxYear](const QString& v) -> std::optional<QString> {
                                                // The year is optional, so a blank field passes and
                                                // save stores none. A text that is not blank must be
                                                // a whole number within the range.
                                                if (v.trimmed().isEmpty()) return std::nullopt;
                                                const std::optional<qint64> y = intOf(v);
                                                if (!y || *y < 1950 || *y > maxYear) return badYear;
                                                return std::nullopt;
                                            },
                                            .key = QStringLiteral("unknown-year")}));
        }

        // 3. The chosen variant.
        if (!unknown && variant_) children.push_back(tk::Text(variantLine(context, bundle(), *variant_), {.key = QStringLiteral("picked-variant-line")}));

        // 4. Nickname.
        children.push_back(formText({.controller = nickname_, .label = l.fieldNickname(), .key = QStringLiteral("vehicle-nickname")}));

        // 5. Country of use.
        std::vector<tk::DropdownItem<QString>> countries;
        for (const QString& code : usageCountries()) countries.push_back({code, countryLabel(l, code)});
        children.push_back(tk::DropdownField<QString>({.items = std::move(countries),
                                                       .value = country_,
                                                       .onChanged = [this](const QString& code) {
                                                           // An empty code falls back to the starting country,
                                                           // so country_ is not blank when save copies it.
                                                           setState([&] { country_ = code.isEmpty() ? QStringLiteral("IQ") : code; });
                                                       },
                                                       .label = l.fieldUsageCountry(),
                                                       .key = QStringLiteral("vehicle-country")}));

        // 6. Odometer, in whole kilometres.
        children.push_back(MerField({.controller = odometer_, .label = l.fieldOdometer(), .autofocus = false, .key = QStringLiteral("vehicle-odometer")}));

        // 7. VIN.
        children.push_back(formText({.controller = vin_,
                                     .label = l.fieldVin(),
                                     .helper = l.fieldVinHint(),
                                     .formatters = {latinDigitsFormatter(),
                                                    tk::formatters::allow(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))),
                                                    tk::formatters::lengthLimit(17)},
                                     .ltr = true,
                                     .plain = true,
                                     .maxLength = 17,
                                     .key = QStringLiteral("vehicle-vin")}));

        // 8. Save.
        children.push_back(gap(8));
        // While a save is running the button has no handler, so a second tap cannot store the car
        // twice. The failure handler in save sets it free again.
        children.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback() : [this] { save(); },
                                             .child = tk::Text(l.save()),
                                             .key = QStringLiteral("vehicle-save")}));

        std::vector<tk::WidgetPtr> spaced;
        for (auto& c : children) {
            spaced.push_back(std::move(c));
            spaced.push_back(gap(10));
        }
        // Automatic validation is off, so errors do not appear while the user is still typing but
        // when save calls validate. The key is how save reaches the state of this form.
        return tk::Form({.autovalidateMode = tk::AutovalidateMode::disabled, .child = list(std::move(spaced)), .key = form_});
    }

    static std::optional<qint64> wholeNumber(const QString& text) { return intOf(text); }

    // Turns blank input into none, so that an untouched field is not stored as an empty text: "  "
    // gives none, " Blue " gives "Blue".
    static std::optional<QString> nonBlank(const QString& text) {
        const QString t = text.trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }

    void save() {
        tk::FormState* form = form_.currentState();
        // There is no form state when the form is not on screen. validate runs the checks and
        // shows their messages, so nothing is built or marked as saving until the input passes.
        if (!form || !form->validate()) return;
        setState([this] { saving_ = true; });

        const bool unknown = step_ == Step::unknown;
        NewVehicle n;
        // The step decides which description the vehicle gets: the id of a catalog variant or the
        // typed make, model and year, not both.
        if (!unknown && variant_) n.variantId = variant_->id;
        if (unknown)
            n.unknownVariant = UnknownVariant{makeText_->text().trimmed(), modelText_->text().trimmed(), wholeNumber(yearText_->text())};
        n.nickname = nonBlank(nickname_->text());
        // The input accepts small letters too; they are made capitals here, so the stored VIN does
        // not depend on how it was typed.
        if (const auto vin = nonBlank(vin_->text())) n.vin = vin->toUpper();
        // The controller holds kilometres even when the user typed miles, because the odometer
        // field converts on each edit; converting again here would be wrong.
        n.odometerKm = wholeNumber(odometer_->text());
        n.usageCountry = country_;

        GarageFacade& app = AppScope::read<GarageFacade>(context());
        // On success the page closes and passes true to whoever opened it. saving_ stays set in
        // that case, which keeps the button off until the page is gone.
        run(store(&app, app.newVehicle(std::move(n))), [this] { tk::Navigator::pop(context(), true); },
            [this](std::exception_ptr e) {
                // Nothing was lost: the form keeps what was typed and can be saved again.
                setState([this] { saving_ = false; });
                const QString text = errorText(L10nX::l(context()), e);
                tk::ScaffoldMessenger::of(context()).showSnackBar(tk::SnackBar({.content = tk::Text(text)}));
            });
    }

    // Static, with the facade passed in, so the coroutine does not use this state while it waits.
    static rt::Task<void> store(GarageFacade* app, Vehicle vehicle) {
        // The save has to finish first, because adopt needs the id of the stored vehicle. If it
        // throws, adopt is skipped and the exception goes to the handler in save.
        const Vehicle saved = co_await app->saveVehicle(std::move(vehicle));
        auto adopt = app->units().adopt(saved.id);
        co_await std::move(adopt);
    }

    std::shared_ptr<const CatalogBundle> bundle_;
    Step step_ = Step::make;
    std::optional<Make> make_;
    std::optional<CarModel> model_;
    std::optional<qint64> year_;
    std::optional<Variant> variant_;
    // The text that the lists are filtered by; search_ holds the same text for the input, and
    // pickMake and pickModel clear the two together.
    QString query_;
    tk::FormKey form_;
    QString country_ = QStringLiteral("IQ");
    bool saving_ = false;
    // The controllers are created once with the state and not per build, so typed text survives
    // rebuilds and moves between steps.
    std::shared_ptr<tk::TextEditingController> makeText_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> modelText_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> yearText_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> nickname_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> vin_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> odometer_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace

std::unique_ptr<tk::StateBase> VehiclePickerScreen::createState() const { return std::make_unique<PickerState>(); }

}  // namespace mer
