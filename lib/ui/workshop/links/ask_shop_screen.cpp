/*
 * Builds the page on which an owner writes a question and sends it to one linked workshop. The
 * link, the car and a first text are set once from the page's arguments and the shop facade; after
 * that only the fields change them. send() reads that state, waits for the call and then either
 * replaces the page with that of the new case or shows the error and leaves the input as it was.
 * Without a link nothing can be sent, so both the button and send() test for it.
 */
#include "lib/ui/workshop/links/ask_shop_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace ask_shop_impl {

// Given to the text field and to its mic button, so typed and spoken text share one limit.
constexpr int kMaxQuestion = 1500;
// The car field's entry for no car. A default QString is empty, which is what the field's
// onChanged tests to clear car_.
const QString kNoCar;

class AskShopState : public tk::State<AskShopScreen> {
public:
    void didChangeDependencies() override {
        // This method can run again when something the page depends on changes. The guard keeps
        // such a run from putting the first workshop, car and text back over what the owner has
        // chosen or typed since.
        if (setUp_) return;
        setUp_ = true;
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        // The current car is only a preset. With no current car car_ stays empty and the question
        // goes out without one.
        if (const std::optional<Vehicle> current = app.currentVehicle()) car_ = current->id;
        link_ = widget().args.link;
        // The link from the arguments wins, then the first linked workshop. When the shops are not
        // loaded or there are none, link_ stays empty and the send button has nothing to run.
        if (!link_ && app.myShops() && !app.myShops()->shops.empty()) link_ = app.myShops()->shops.front().id;
        // The codes are only written into the text here. send() passes args.codes on its own, so
        // they go along even if the owner rewrites the text.
        if (!widget().args.codes.isEmpty()) question_->setText(askAboutCodes(L10nX::l(context()), widget().args.codes));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column;
        // Shops that are not loaded count as none: then neither a name nor a choice is shown.
        const std::vector<ShopLink> links = app.myShops() ? app.myShops()->shops : std::vector<ShopLink>{};
        // One workshop leaves nothing to choose, so its name stands as plain text; from two on
        // there is a dropdown that writes link_.
        if (links.size() == 1) {
            column.push_back(tk::Text(autoIsolate(links.front().shop.name), {.style = text.titleLarge, .key = "ask-shop-name"}));
        } else if (links.size() > 1) {
            std::vector<tk::DropdownItem<qint64>> items;
            for (const ShopLink& link : links) items.push_back({.value = link.id, .label = autoIsolate(link.shop.name)});
            column.push_back(tk::DropdownField<qint64>({.items = std::move(items),
                                                        .value = link_,
                                                        .onChanged = [this](const qint64& id) { setState([&] { link_ = id; }); },
                                                        .label = l.gwWhichShop(),
                                                        .key = "ask-shop"}));
        }
        // An owner without vehicles gets no car field at all. Otherwise the entry for no car comes
        // first, so a preset car can be taken out again.
        if (!app.vehicles().empty()) {
            std::vector<tk::DropdownItem<QString>> cars{{.value = kNoCar, .label = l.gwNoCar()}};
            for (const Vehicle& v : app.vehicles()) cars.push_back({.value = v.id, .label = vehicleTitle(ctx, app.catalog().bundle(), v)});
            column.push_back(tk::DropdownField<QString>({.items = std::move(cars),
                                                         .value = car_.value_or(kNoCar),
                                                         .onChanged = [this](const QString& id) {
                                                             // The empty id is turned back into no value, so that
                                                             // the call gets no car instead of a car with an
                                                             // empty id.
                                                             setState([&] { car_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id); });
                                                         },
                                                         .label = l.sbWhich(),
                                                         .key = "ask-car"}));
        }
        column.push_back(tk::TextField({.controller = question_,
                                        .decoration = {.labelText = l.gwWhat(),
                                                       .suffixIcon = MicButton({.controller = question_, .maxLength = kMaxQuestion, .key = "ask-mic"})},
                                        .keyboardType = tk::TextInputType::multiline,
                                        .textInputAction = tk::TextInputAction::newline,
                                        .maxLines = 10, .minLines = 4,
                                        .maxLength = kMaxQuestion,
                                        .key = "ask-text"}));
        // The callback is empty while a question is on its way, so a second tap cannot make a
        // second case.
        column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                    .child = tk::FilledButton({.onPressed = sending_ || !link_ ? tk::VoidCallback{} : [this] { run(send()); },
                                                               .icon = tk::Icon(merIcon(glyph::send), {.size = 18}),
                                                               .child = tk::Text(l.gwSend()),
                                                               .key = "ask-send"})}));
        column.push_back(tk::Text(l.gwAskNote(), {.style = text.bodySmall}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwAsk())}),
                             .body = tk::ListView({.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 12, .end = 16, .bottom = 28},
                                                   .children = djPageColumn(ctx, {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                                            .spacing = 14,
                                                                                            .children = std::move(column)})})}),
                             .key = "ask-page"});
    }

private:
    rt::Task<void> send() {
        // Spaces and line breaks alone trim down to an empty text, which ends the call without a
        // message. What is sent is the trimmed text.
        const QString question = question_->text().trimmed();
        if (question.isEmpty() || !link_) co_return;
        // Set before the wait, so that the button is rebuilt without its callback while the call
        // runs.
        setState([&] { sending_ = true; });
        std::exception_ptr failure;
        std::optional<ShopCase> made;
        try {
            made = co_await askShopOf(context(), *link_, question, widget().args.codes, car_);
        } catch (const std::exception&) {
            // Kept past the catch so that sending_ is cleared in one place for both outcomes
            // before the error is shown.
            failure = std::current_exception();
        }
        setState([&] { sending_ = false; });
        // The text, the workshop and the car are untouched on this path, so the owner can press
        // send again.
        if (failure) {
            showSnack(context(), shopErrorText(L10nX::l(context()), failure));
            co_return;
        }
        // With no failure the call has returned, so made holds the case.
        auto shown = replaceRoute(context().ref(), CasePage{.caseId = made->id});
        co_await std::move(shown);
    }

    bool setUp_ = false;
    bool sending_ = false;
    std::optional<qint64> link_;
    std::optional<QString> car_;
    std::shared_ptr<tk::TextEditingController> question_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace ask_shop_impl

std::unique_ptr<tk::StateBase> AskShopScreen::createState() const { return std::make_unique<ask_shop_impl::AskShopState>(); }

}  // namespace mer
