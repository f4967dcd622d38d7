/*
 * Takes the user from a search to the fault outlook of a catalog model, in three stages held by
 * one state object. build() picks the stage from model_ and make_: a resolved model comes first,
 * then a make, and otherwise the search. Taps and VIN reads change those fields through setState,
 * and the next build shows the matching stage. In the model stage a chosen year allows fetch(),
 * which asks the facade for the outlook and stores either the answer or the error. generation_
 * ties a running fetch to the visit that started it.
 */
#include "lib/ui/diagnosis/any_car_faults_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/buyer/vin_read.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/catalog/model_search.h"
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/fault_links.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/vehicle/make_grid.h"
#include "lib/ui/vehicle/vin_field.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <exception>
#include <set>

namespace mer {

// The set both drops years shared by several variants and, ordered by greater, sorts them.
// Variants of 2005 to 2007 and of 2006 with no end year give 2007, 2006, 2005. A variant whose
// start lies after its end adds nothing.
std::vector<qint64> modelYears(const CatalogBundle& catalog, const QString& modelId) {
    std::set<qint64, std::greater<>> years;
    for (const Variant* v : catalog.variantsOf(modelId)) {
        // With both years missing, from and to are 1990 and the variant adds just that year.
        const qint64 from = v->yearFrom.value_or(1990);
        const qint64 to = v->yearTo.value_or(from);
        for (qint64 y = from; y <= to; ++y) years.insert(y);
    }
    return {years.begin(), years.end()};
}

// Trimming the joined text also removes the space left over when one of the two names is empty.
QString anyCarModelName(const CatalogBundle& catalog, const CarModel& model, const QString& lang) {
    const Make* make = catalog.make(model.makeId);
    if (!make) return model.names.of(lang).trimmed();
    return (make->names.of(lang) + u' ' + model.names.of(lang)).trimmed();
}

namespace {

// The flag lets the arrow mirror in right-to-left languages, where forward points left.
tk::IconData anyCarChevron() {
    tk::IconData i = merIcon(glyph::chevron_right);  // chevron_right
    i.matchTextDirection = true;
    return i;
}

// The text controllers live in the state, not in build(), so typed text outlasts rebuilds and
// changes of stage.
class AnyCarFaultsState : public tk::State<AnyCarFaultsScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const CatalogBundle& catalog = app.catalog().bundle();
        const auto& l = L10nX::l(ctx);

        std::vector<tk::WidgetPtr> list;
        // The state holds ids, and each build looks them up in the current bundle. An id that
        // finds nothing gives null, and the screen falls back to the make or the search.
        const CarModel* model = model_ ? catalog.model(*model_) : nullptr;
        const Make* make = make_ ? catalog.make(*make_) : nullptr;
        // The model is tested first because picking one from a make's list leaves make_ set.
        if (model)
            modelStage(ctx, catalog, *model, list);
        else if (make)
            makeStage(ctx, catalog, *make, list);
        else
            searchStage(ctx, catalog, list);

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.outAnyTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    // Offers three ways in: a VIN, the makes and the models. Makes and models both follow query_,
    // so one typed text narrows the two lists together.
    void searchStage(tk::BuildContext& ctx, const CatalogBundle& catalog, std::vector<tk::WidgetPtr>& list) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        list.push_back(VinField({.onRead = [this, ref = ctx.ref()](const VinRead& read) {
            // The read may come back after the screen is gone, so the context reference and the
            // mounted state are checked before the context is used.
            if (!ref || !mounted()) return;
            tk::BuildContext& c = *ref;
            const CatalogBundle& cat = AppScope::read<DiagnosisFacade>(c).catalog().bundle();
            // A VIN that leads to a model jumps straight to the model stage, with the year preset
            // where the read gives one. The old outlook and error may belong to another car, so
            // they go in the same setState.
            if (const CarModel* m = read.model(cat)) {
                setState([&] {
                    model_ = m->id;
                    year_ = read.yearOfModel(cat);
                    outlook_.reset();
                    error_ = nullptr;
                });
                return;
            }
            // Without a model, the make's words serve as the search. The field's text and query_
            // are set side by side because the lists are built from query_, not from the
            // controller.
            if (const auto words = read.makeWords(cat, L10nX::lang(c))) {
                const QString text = *words;
                search_->setText(text);
                setState([&] { query_ = text; });
            }
        }}));
        list.push_back(tk::Padding(
            {.padding = tk::EdgeInsets{.top = 4, .bottom = 12},
             .child = tk::TextField({.controller = search_,
                                     .decoration = {.hintText = l.outAnySearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                     .textInputAction = tk::TextInputAction::search,
                                     .autofocus = true,
                                     .onChanged = [this](const QString& text) { setState([this, text] { query_ = text; }); },
                                     .key = "any-search"})}));
        // With no make matching the query the grid is left out, and the models follow the field
        // directly.
        if (!MakeGrid::matching(catalog.makes(), query_, 1).empty())
            list.push_back(MakeGrid({.makes = catalog.makes(),
                                     .query = query_,
                                     .onPick = [this](const Make& m) { setState([this, id = m.id] { make_ = id; }); },
                                     .collapsedCount = 12,
                                     .searchLimit = 6,
                                     .keyPrefix = QStringLiteral("any-make"),
                                     .key = "any-make-grid"}));
        // Models of different makes mix here, so these rows carry the make's name too, while
        // makeStage() shows the model's name alone.
        for (const CarModel* m : searchModels(catalog, query_, 30)) list.push_back(modelRow(m->id, anyCarModelName(catalog, *m, lang)));
    }

    // The way back clears only make_. query_ and the field's text stay, so the search appears as
    // the user left it.
    void makeStage(tk::BuildContext& ctx, const CatalogBundle& catalog, const Make& make, std::vector<tk::WidgetPtr>& list) {
        const QString lang = L10nX::lang(ctx);
        tk::IconData back = merIcon(glyph::arrow_back);  // arrow_back
        back.matchTextDirection = true;
        const QString name = make.names.of(lang);
        list.push_back(tk::ListTile({.leading = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 10,
                                                         .children = {tk::Icon(back), MakeLogo({.makeId = make.id, .name = name, .size = 40})}}),
                                     .title = tk::Text(name, {.style = tk::Theme::of(ctx).textTheme.titleMedium}),
                                     .onTap = [this] { setState([this] { make_.reset(); }); },
                                     .key = "any-make-back"}));
        for (const CarModel* m : catalog.modelsOf(make.id)) list.push_back(modelRow(m->id, m->names.of(lang)));
    }

    // Both lists of models use this row. The id is captured by value since the tap comes after
    // this call has returned.
    tk::WidgetPtr modelRow(const QString& id, const QString& name) {
        return tk::ListTile({.title = tk::Text(name),
                             .trailing = tk::Icon(anyCarChevron()),
                             .onTap = [this, id] {
                                 setState([this, id] {
                                     model_ = id;
                                     // The years on offer depend on the model, so a year from an
                                     // earlier choice is not carried over. The distance in km_
                                     // stays.
                                     year_.reset();
                                     outlook_.reset();
                                     error_ = nullptr;
                                 });
                             },
                             .key = QStringLiteral("any-") + id});
    }

    // The card with the inputs comes first; progress, error and outlook are added below it as far
    // as they exist. More than one can show at once, such as an error above the outlook of an
    // earlier request.
    void modelStage(tk::BuildContext& ctx, const CatalogBundle& catalog, const CarModel& model, std::vector<tk::WidgetPtr>& list) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const QString name = anyCarModelName(catalog, model, lang);
        const Make* make = catalog.make(model.makeId);
        const QString makeName = make ? make->names.of(lang) : QString();

        std::vector<tk::DropdownItem<qint64>> years;
        for (qint64 y : modelYears(catalog, model.id)) years.push_back({.value = y, .label = ltrIsolate(QString::number(y))});

        // The callback stays empty until a year is chosen, and again while a request runs, so the
        // show button then has no action.
        tk::VoidCallback show;
        if (year_ && !busy_) show = [this] { run(fetch()); };
        const QString diagramsLabel = year_ ? name + u' ' + ltrIsolate(QString::number(*year_)) : name;

        list.push_back(SectionCard(
            {.child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 12,
                  .children = {
                      tk::Row({.spacing = 12,
                               .children = {MakeLogo({.makeId = model.makeId,
                                                      .name = makeName.isEmpty() ? name : makeName,
                                                      .size = 40,
                                                      .key = "any-make-logo"}),
                                            tk::Expanded({.child = tk::Text(name, {.style = theme.textTheme.titleLarge})}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                            .onPressed = [this] { backToSearch(); },
                                                            .tooltip = l.outAnySearch(),
                                                            .key = "any-back-search"})}}),
                      tk::DropdownField<qint64>({.items = std::move(years),
                                                 .value = year_,
                                                 .onChanged = [this](const qint64& y) { setState([this, y] { year_ = y; }); },
                                                 .label = l.wayYear(),
                                                 .key = "any-year"}),
                      NumberField({.controller = km_, .label = l.outAnyKm(), .maxLength = 7, .key = "any-km"}),
                      tk::FilledButton({.onPressed = std::move(show), .child = tk::Text(l.outAnyShow()), .key = "any-show"}),
                      CarDiagramsButton({.modelId = model.id, .label = diagramsLabel, .year = year_}),
                  }}),
             .key = "any-model"}));
        if (busy_) list.push_back(tk::LinearProgressIndicator(tk::ProgressArgs{.key = "any-busy"}));
        // Rethrowing is how the type inside an exception_ptr is learned. A network failure gets
        // its own wording, and everything else goes to errorText(). The text is made at each
        // build, so it follows the current language.
        if (error_) {
            QString text;
            try {
                std::rethrow_exception(error_);
            } catch (const NetworkException&) {
                text = l.shareCarNeedsOnline();
            } catch (...) {
                text = errorText(l, error_);
            }
            list.push_back(SectionCard({.child = tk::Text(text), .key = "any-error"}));
        }
        if (outlook_)
            for (tk::WidgetPtr& w : outlookBody(ctx, *outlook_)) list.push_back(std::move(w));
    }

    // make_ is cleared along with model_, or the next build could show the make's list instead of
    // the search. Raising generation_ makes a request still running drop its result: started at 3,
    // it finds 4 on return.
    void backToSearch() {
        setState([this] {
            model_.reset();
            make_.reset();
            year_.reset();
            outlook_.reset();
            error_ = nullptr;
            ++generation_;
        });
    }

    // Nothing starts without a model or while another request runs, so at most one request is open
    // at a time.
    rt::Task<void> fetch() {
        if (busy_ || !model_ || !mounted()) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        // Copied before the wait, as the user may go back and pick another model while the request
        // runs; the members could then name a different car.
        const QString modelId = *model_;
        const std::optional<qint64> year = year_;
        const std::optional<qint64> km = intOf(*km_);
        const int generation = generation_;
        // outlook_ is left alone here, so the earlier result stays on screen during the request
        // and also if it fails.
        setState([this] {
            busy_ = true;
            error_ = nullptr;
        });
        std::optional<FaultOutlook> got;
        std::exception_ptr failed;
        // Tells an answer from a failure, so that a failed request does not overwrite outlook_
        // with an empty value.
        bool answered = false;
        try {
            got = co_await app->modelOutlook(modelId, km, year);
            answered = true;
        } catch (const ApiException&) {
            failed = std::current_exception();
        } catch (const NetworkException&) {
            failed = std::current_exception();
        }
        setState([&] {
            // Cleared before the generation check: if a stale request returned first, the flag
            // would stay set and the show button would have no action for the next model.
            busy_ = false;
            if (generation != generation_) return;  // the user left this model meanwhile
            if (answered) outlook_ = std::move(got);
            if (failed) error_ = failed;
        });
    }

    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> km_ = std::make_shared<tk::TextEditingController>();
    QString query_;
    std::optional<QString> model_;
    std::optional<QString> make_;
    std::optional<qint64> year_;
    // Empty until a request for the chosen model has been answered.
    std::optional<FaultOutlook> outlook_;
    std::exception_ptr error_;
    bool busy_ = false;
    // Counts the returns to the search, not the requests; two requests within one visit share a
    // number.
    int generation_ = 0;
};

}  // namespace

std::unique_ptr<tk::StateBase> AnyCarFaultsScreen::createState() const { return std::make_unique<AnyCarFaultsState>(); }

}  // namespace mer
