// The workshop's search of what was repaired on a car, here and at every
// workshop that shares its history, without prices: by a customer's name, a
// whole phone number, a customer number, a plate or a VIN. Staff members who
// handle money also get the workshop's own customers that match.
#include "lib/controller/facades/shop_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/workshop/customers_screens.h"
#include "toolkit/controls.h"
#include "toolkit/focus.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace shop_customers_history {

// Searches with one text and shows up to two lists below the field: the place's own people and the
// past repairs found. The search button and the keyboard's search action both run find(), which
// sets busy_, asks the service and stores the answers in one setState, while build() only reads
// that state. The two requests run one after the other, the first of them only for a place with
// the "money" permission. A caught failure sets problem_ and leaves both lists as they were, so
// earlier results stay below the message.
class PastRepairsState : public tk::State<PastRepairsScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        PageRows out;
        out.add({tk::Text(l.gwHistoryHint(), {.style = text.bodyMedium, .key = "history-hint"}), tk::SizedBox({.height = 10})});
        out.add(tk::TextField({.controller = query_,
                               .decoration = {.labelText = l.gwHistorySearch(),
                                              .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                            .onPressed = busy_ ? tk::VoidCallback{} : [this] { run(find()); },
                                                                            .tooltip = l.gwFind(),
                                                                            .key = "history-find"})},
                               .textInputAction = tk::TextInputAction::search,
                               .onSubmitted = [this](const QString&) { run(find()); },
                               .key = "history-q"}));
        // The lists further down do not depend on busy_, so the last results stay in view under
        // the spinner until new ones replace them.
        if (busy_) out.add(tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Center(tk::CircularProgressIndicator({.key = "history-busy"}))}));
        if (problem_) out.add(SectionCard({.child = tk::Text(*problem_, {.style = text.bodyMedium}), .key = "history-problem"}));
        if (!own_.empty()) {
            out.add(tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 12},
                                 .child = tk::Text(l.gwOwnPeople(), {.style = text.titleSmall, .key = "history-own"})}));
            out.each(int(own_.size()), [this](tk::BuildContext& c, int i) { return ownCard(c, own_[std::size_t(i)]); });
        }
        // This card needs a search that has succeeded: before the first one, empty lists mean
        // nothing yet. how_ picks the text, telling an answer that held no list from a list with
        // no rows.
        if (searched_ && !busy_ && rows_.empty() && own_.empty())
            out.add(SectionCard({.child = tk::Text(how_ ? l.gwHistoryHow() : l.gwNoHistory(), {.style = text.bodyMedium}), .key = "history-none"}));
        // The callback looks each row up in rows_ by its index, and the index also makes the key:
        // the first row is "history-row-0".
        out.each(int(rows_.size()), [this](tk::BuildContext& c, int i) {
            return pastRepairCard(c, rows_[std::size_t(i)], QStringLiteral("history-row-") + QString::number(i));
        });
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwHistory())}),
                             .body = lazyPage(ctx, std::move(out),
                                              {.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 4, .end = 16, .bottom = 28}, .maxWidth = kDeskPageWidth})});
    }

private:
    tk::WidgetPtr ownCard(tk::BuildContext& ctx, const PlacePerson& p) {
        const auto& text = tk::Theme::of(ctx).textTheme;
        QStringList parts{autoIsolate(p.name)};
        for (const PersonCar& car : p.cars) parts << autoIsolate(car.name);
        // The tap handler keeps a copy of the id, because p refers into own_, which the next
        // search replaces.
        const qint64 id = p.id;
        return SectionCard({.child = tk::Text(parts.join(QStringLiteral(" · ")), {.style = text.bodyLarge}),
                            .onTap = [this, id] { openRoute(context(), PlacePersonPage{.id = id}); },
                            .key = QStringLiteral("history-person-") + QString::number(id)});
    }

    // Blank text ends the search before any state changes, so the results on screen remain.
    rt::Task<void> find() {
        const QString q = query_->text().trimmed();
        if (q.isEmpty()) co_return;
        // Whatever holds the focus, usually the search field, gives it up, which lets an on-screen
        // keyboard close. The static_cast is unchecked and relies on the context being a
        // tk::Element.
        if (tk::FocusNode* focused = static_cast<tk::Element&>(context()).binding().focusManager().primary()) focused->unfocus();
        setState([&] {
            busy_ = true;
            problem_.reset();
        });
        const std::optional<MyPlace> place = AppScope::read<ShopFacade>(context()).place();
        // A place that is not known counts as one without the permission, and the people request
        // is then skipped.
        const bool money = place && place->may.contains(QStringLiteral("money"));
        // Both answers wait in locals until the two calls are done. If the second call throws, the
        // people already fetched are dropped too, so the lists never mix two searches.
        std::vector<PlacePerson> own;
        std::optional<std::vector<PastRepair>> rows;
        std::exception_ptr failure;
        try {
            if (money) {
                own = co_await placePeopleOf(context(), q);
            }
            rows = co_await pastRepairsOf(context(), q);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // Success and caught failure both end here, so busy_ is cleared in the same update that
        // shows the outcome.
        setState([&] {
            if (failure) {
                problem_ = shopErrorText(L10nX::l(context()), failure);
            } else {
                own_ = std::move(own);
                // No value and an empty list are different answers. Both leave rows_ empty, but
                // only the missing value sets how_.
                how_ = !rows.has_value();
                rows_ = rows ? std::move(*rows) : std::vector<PastRepair>{};
                searched_ = true;
            }
            busy_ = false;
        });
    }

    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
    std::vector<PastRepair> rows_;
    std::vector<PlacePerson> own_;
    std::optional<QString> problem_;
    bool busy_ = false;
    // Set by the first search that succeeds and never cleared afterwards.
    bool searched_ = false;
    bool how_ = false;
};

}  // namespace shop_customers_history

std::unique_ptr<tk::StateBase> PastRepairsScreen::createState() const { return std::make_unique<shop_customers_history::PastRepairsState>(); }

}  // namespace mer
