/*
 * Shows one trouble code with its title, its state and buttons to the explanation, the circuit and
 * the wiring map. Values handed in by the caller come first, and the catalog fills in what they
 * leave open. Each build first calls lookUp, which keeps the last explanation under a key and
 * searches again only when that key changes, so frequent rebuilds stay cheap. The explanation
 * button pushes a page of its own.
 */
#include "lib/ui/workshop/code_row.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/wiring_button.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace shop_code_row_impl {

// What a row's explanation was looked up for.
struct LookupKey {
    // The variant is held by its id, empty when no car is given. The defaulted comparison covers
    // all three fields.
    QString code, variant, language;
    bool operator==(const LookupKey&) const = default;
};

// Code and variant are taken by value because a coroutine can outlive the caller's variables. The
// reference is checked first, as the widget behind it may already be gone.
rt::Task<void> explain(tk::ContextRef ref, QString code, std::optional<Variant> variant) {
    if (!ref) co_return;
    auto page = std::make_shared<TitledPage>(
        TitledPageArgs{.title = [](const AppLocalizations& l) { return l.codeTitle(); },
                       .body = std::make_shared<CodeTab>(CodeTab::Args{.code = code, .otherCar = true, .variant = std::move(variant)})});
    co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));
}

class RowState : public tk::State<ShopCodeRow> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const ShopCodeRowArgs& a = widget().args;
        // Has to come before the urgency and title below, which read the explanation it leaves.
        lookUp(app);
        // The caller's urgency wins. The catalog's is used only when the caller gave no title
        // either, so a title of the caller's own never stands beside an urgency that was looked
        // up.
        const std::optional<QString> urgency = a.urgency ? a.urgency : (!a.title && explanation_ ? std::optional<QString>(explanation_->urgency) : std::nullopt);
        const QString title = a.title ? *a.title : explanation_ ? explanation_->title : l.gwCodeUnknown();

        // The constructor makes sure there is a key. The keys of the inner parts are built on it:
        // for a row keyed code-row-P0301 the code's text becomes code-row-P0301-code.
        const QString rowKey = widget().key().value();
        tk::TextStyle codeStyle = theme.textTheme.titleSmall;
        if (a.gone) codeStyle = codeStyle.merge({.strikeOut = true});
        std::vector<tk::WidgetPtr> titleCol{tk::Text(autoIsolate(title), {.style = theme.textTheme.bodyMedium, .key = tk::Key(QStringLiteral("code-title-") + a.code)})};
        // A code that is gone shows the pill in place of its urgency, and is struck out above.
        if (a.gone)
            titleCol.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = Pill({.text = l.gwCodeGone(), .key = tk::Key(rowKey + QStringLiteral("-gone"))})}));
        else if (urgency)
            titleCol.push_back(tk::Text(urgencyLabel(l, *urgency), {.style = theme.textTheme.bodySmall}));

        return tk::Column(
            {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
             .mainAxisSize = tk::MainAxisSize::min,
             .spacing = 6,
             .children = {tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .spacing = 12,
                                   .children = {tk::Text(ltrIsolate(a.code), {.style = codeStyle, .key = tk::Key(rowKey + QStringLiteral("-code"))}),
                                                tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                                         .spacing = 2,
                                                                         .children = std::move(titleCol)}))}}),
                          tk::Wrap({.spacing = 8, .runSpacing = 4, .children = buttons(ctx, app)})}});
    }

private:
    // Explain, the circuit, and the wiring map at the code (for a given car,
    // or at a workshop for its car of the moment).
    std::vector<tk::WidgetPtr> buttons(tk::BuildContext& ctx, ShopFacade& app) {
        // The handlers take copies of the code and variant and a ContextRef rather than the
        // context, since they run long after this build has returned.
        const ShopCodeRowArgs& a = widget().args;
        const auto& l = L10nX::l(ctx);
        const tk::ContextRef ref = ctx.ref();
        const QString code = a.code;
        const std::optional<Variant> variant = a.variant;
        std::vector<tk::WidgetPtr> out{tk::OutlinedButton({.onPressed = [ref, code, variant] {
                                                               runWhileMounted(ref, [&] { return explain(ref, code, variant); });
                                                           },
                                                           .child = tk::Text(l.codeTitle()),
                                                           .style = codeActionStyle(ctx),
                                                           .key = tk::Key(QStringLiteral("code-open-") + a.code)}),
                                       CircuitButton(a.code)};
        // Without a given car the wiring map is offered only at a workshop; the builder then gets
        // an empty variant. While it has no map it returns null instead of a button.
        if (variant || app.atShop())
            out.push_back(WiringMapBuilder({.variant = variant,
                                            .builder = [code, variant](tk::BuildContext& c, std::shared_ptr<const wiring::WiringMap> map) -> tk::WidgetPtr {
                                                if (!map) return nullptr;
                                                return wiringCodeButton(c, *map, code, variant, false, tk::Key(QStringLiteral("code-map-") + code));
                                            },
                                            .key = {}}));
        return out;
    }

    // Looks the explanation up only when the code, the car or the language changed.
    void lookUp(ShopFacade& app) {
        // Called from build, so it stores its result directly without setState.
        const ShopCodeRowArgs& a = widget().args;
        const QString language = app.localeCode();
        LookupKey key{a.code, a.variant ? a.variant->id : QString(), language};
        // The key is stored after a search without a match as well, so an unknown code isn't
        // searched for again on each build.
        if (key_ && *key_ == key) return;
        const CatalogBundle& bundle = app.catalog().bundle();
        // Without a car the search runs on empty facts, by code and language alone.
        const VehicleContext facts = a.variant ? VehicleContext::fromVariant(bundle, a.variant->id) : VehicleContext{};
        const ExplainResult found = lookupCode(bundle, a.code, language, std::nullopt, std::nullopt, facts);
        // Any result but a match clears the explanation, so the text of an earlier code or
        // language can't linger in the row.
        explanation_ = found.result == u"matched" ? found.explanation : std::nullopt;
        key_ = std::move(key);
    }

    std::optional<LookupKey> key_;
    std::optional<Explanation> explanation_;
};

}  // namespace shop_code_row_impl

// The default key comes from the code alone, so two rows for the same code get equal keys unless
// the caller passes its own. The base is initialised before args, so the code is read before a is
// moved from.
ShopCodeRow::ShopCodeRow(ShopCodeRowArgs a)
    : tk::StatefulWidget(a.key.isNull() ? tk::Key(QStringLiteral("code-row-") + a.code) : a.key), args(std::move(a)) {}

std::unique_ptr<tk::StateBase> ShopCodeRow::createState() const { return std::make_unique<shop_code_row_impl::RowState>(); }

}  // namespace mer
