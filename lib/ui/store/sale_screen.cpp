/*
 * Collects a price, currency, city, phone and note for the current vehicle, has a share link made
 * from them and shows that link as a QR code and as text. The form's values live in text
 * controllers and a currency string; pressing the button starts a coroutine that packs them into a
 * JSON object and waits for the owner's log to create the share. Its outcome comes back through
 * setState as either a link or an error, and build draws whichever is set. A busy flag spans the
 * wait, so one request runs at a time.
 */
#include "lib/ui/store/sale_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/diagnosis/odometer_verdict.h"
#include "lib/core/records/passport.h"
#include "lib/core/service/calls/passport_api.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {
namespace sale_page_detail {

// Text colour of the odometer warning, fully opaque.
constexpr std::uint32_t kWarn = 0xFFC2410Cu;

// The form, the running request and its outcome share this one state, so the build method can draw
// every stage from its fields alone.
class SaleState : public tk::State<SaleScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto appBar = tk::AppBar({.title = tk::Text(l.saleTitle())});
        const std::optional<Vehicle> car = app.currentVehicle();
        // Without a current vehicle there is nothing to offer, so only the bar is shown. Past this
        // point the car can be dereferenced.
        if (!car) return tk::Scaffold({.appBar = appBar, .body = tk::SizedBox({})});
        // Returns early while the records or expenses are still loading, so the odometer check
        // below doesn't run on a partly loaded log.
        if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::records, CarLogPart::expenses}))
            return tk::Scaffold({.appBar = appBar, .body = std::move(loading)});
        std::vector<tk::WidgetPtr> col{tk::Text(l.saleIntro())};
        {
            // Counts the problems found among the car's odometer points. The warning only informs:
            // the form below works the same with or without it.
            const qint64 n = qint64(odometerProblems(app.ownerLog().odometerPoints(car->id)).size());
            if (n >= 1) {
                tk::TextStyle warn = text.bodyMedium;
                warn.color = tk::Color(kWarn);
                col.push_back(SectionCard({.child = tk::Text(l.saleMerProblem(n), {.style = warn}), .key = QStringLiteral("sale-mer")}));
            }
        }
        col.push_back(NumberField({.controller = price_, .label = l.salePrice(), .money = true, .key = QStringLiteral("sale-price")}));
        std::vector<tk::WidgetPtr> chips;
        // The code serves as chip label, as the value compared for selection and as the currency
        // sent. The callback ignores its bool, so pressing the chosen chip again leaves it chosen
        // and there is always one currency.
        for (const QString& c : {QStringLiteral("IQD"), QStringLiteral("USD")})
            chips.push_back(tk::ChoiceChip({.label = c,
                                            .selected = currency_ == c,
                                            .onSelected = [this, c](bool) { setState([&] { currency_ = c; }); },
                                            .key = QStringLiteral("sale-currency-") + c}));
        col.push_back(tk::Wrap({.spacing = 8, .children = std::move(chips)}));
        col.push_back(tk::TextField({.controller = city_, .decoration = {.labelText = l.saleCity()}, .maxLength = 60, .key = QStringLiteral("sale-city")}));
        // Typed and shown left to right whatever the app's language, since phone numbers read that
        // way in right-to-left scripts too.
        col.push_back(tk::TextField({.controller = phone_,
                                     .decoration = {.labelText = l.salePhone(), .helperText = l.salePhoneHint()},
                                     .keyboardType = tk::TextInputType::phone,
                                     .textDirection = tk::TextDirection::ltr,
                                     .maxLength = 24,
                                     .key = QStringLiteral("sale-phone")}));
        col.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = l.saleNote()},
                                     .keyboardType = tk::TextInputType::multiline,
                                     .textInputAction = tk::TextInputAction::newline,
                                     .maxLines = 5, .minLines = 2,
                                     .maxLength = 500,
                                     .key = QStringLiteral("sale-note")}));
        // Left empty while a request runs, which gives the button no handler and keeps a second
        // press from creating a second share.
        tk::VoidCallback make;
        if (!busy_) make = [this] { run(create()); };
        col.push_back(tk::FilledButton({.onPressed = std::move(make),
                                        .icon = tk::Icon(merIcon(glyph::sell), {.size = 18}),
                                        .child = tk::Text(l.saleCreate()),
                                        .key = QStringLiteral("sale-create")}));
        // Can appear together with the link card, because a failed attempt doesn't clear a link
        // made earlier.
        if (error_) col.push_back(tk::Text(ownerErrorText(ctx, error_), {.style = text.bodyMedium, .key = QStringLiteral("sale-error")}));
        // A link object may come without a url; then there is nothing to encode and no card is
        // shown.
        if (link_ && link_->url) {
            // Copied out of the state because the share button's callback captures it, so the text
            // sent is the one shown on this card.
            const QString url = *link_->url;
            const QString title = vehicleTitle(ctx, app.catalog().bundle(), *car);
            // The QR code is drawn without a quiet zone of its own. The white container's padding
            // of 12 supplies the light margin scanners need, also on a dark theme.
            col.push_back(SectionCard(
                {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                      .mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 10,
                                      .children = {tk::Container({.padding = tk::EdgeInsets::all(12),
                                                                  .color = tk::Color(0xFFFFFFFF),
                                                                  .child = tk::QrCode(url.toUtf8(), {.size = 190, .quietZone = 0, .key = QStringLiteral("sale-qr")})}),
                                                   tk::Text(url, {.style = text.bodySmall, .textAlign = tk::TextAlign::center, .textDirection = tk::TextDirection::ltr,
                                                                  .selectable = true, .key = QStringLiteral("sale-url")}),
                                                   tk::FilledButton({.onPressed = [this, title, url] { share(title + u'\n' + url); },
                                                                     .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                     .child = tk::Text(l.saleShare()),
                                                                     .key = QStringLiteral("sale-share")}),
                                                   tk::Text(l.saleCancel(), {.style = text.bodySmall, .textAlign = tk::TextAlign::center})}}),
                 .key = QStringLiteral("sale-link")}));
        }
        return tk::Scaffold({.appBar = appBar,
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(col)})}})});
    }

private:
    // Runs one share request from press to result. Everything taken from the context and the form
    // is read before the co_await, so edits made during the wait don't change what is sent.
    rt::Task<void> create() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = &app.ownerLog();
        if (!car) co_return;
        // Comes before the request so that the rebuild takes the button's handler away and clears
        // the previous error for the whole wait.
        setState([&] {
            busy_ = true;
            error_ = nullptr;
        });
        ShareArgs args;
        args.locale = app.localeCode();
        args.sale = saleObject(price_->text(), currency_, city_->text(), phone_->text(), note_->text());
        std::optional<ShareLink> made;
        // The exception is kept rather than handled in the catch block, so success and failure
        // both reach the single state update below.
        std::exception_ptr failed;
        try {
            made = co_await owner->createShare(car->id, 60, std::move(args));
        } catch (...) {
            failed = std::current_exception();
        }
        // A new link replaces the old one only on success, while the error is overwritten either
        // way and becomes null on success. The busy flag must be reset on both paths, or the
        // button would stay without a handler.
        setState([&] {
            if (made) link_ = std::move(made);
            error_ = failed;
            busy_ = false;
        });
    }

    void share(const QString& text) {
        const auto service = tk::PlatformScope::of(context()).share;
        // The platform may offer no share service; the press then does nothing.
        if (service) run(sendText(service, text));
    }
    // Takes both arguments by value so that the coroutine frame owns them. The caller's local
    // pointer and the text it refers to may be gone before the sharing ends.
    static rt::Task<void> sendText(std::shared_ptr<tk::ShareService> service, QString text) {
        co_await service->shareText(std::move(text));
    }

    // The controllers belong to the state, so typed text survives the rebuilds caused by chips,
    // errors and results.
    std::shared_ptr<tk::TextEditingController> price_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> city_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> phone_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    QString currency_ = QStringLiteral("IQD");
    bool busy_ = false;
    // Null means no error to show.
    std::exception_ptr error_;
    std::optional<ShareLink> link_;
};

}  // namespace sale_page_detail

// Builds the object from the raw field texts and adds a key only for a field with content. With
// all fields blank the result is an empty object, not null.
rt::Json saleObject(const QString& price, const QString& currency, const QString& city, const QString& phone, const QString& note) {
    rt::Json sale = rt::Json::object();
    if (const std::optional<double> p = numOf(price.trimmed())) {
        // Whole prices are stored as integers, others as they are: 15000000 becomes an integer,
        // 12.5 stays a double. The 9e15 limit lies just under 2^53, up to which a double holds
        // every whole number exactly, so the cast loses nothing.
        if (*p == std::floor(*p) && std::fabs(*p) < 9e15)
            sale["price"] = qint64(*p);
        else
            sale["price"] = *p;
        // Written only next to a price. If the price field is blank or not a number, the chosen
        // currency is left out as well.
        sale["currency"] = rt::fromQString(currency);
    }
    const auto put = [&](const char* key, const QString& value) {
        // Trimmed before the test, so a field of spaces counts as empty and " Basra " is stored as
        // "Basra".
        const QString t = value.trimmed();
        if (!t.isEmpty()) sale[key] = rt::fromQString(t);
    };
    put("city", city);
    put("phone", phone);
    put("note", note);
    return sale;
}

std::unique_ptr<tk::StateBase> SaleScreen::createState() const { return std::make_unique<sale_page_detail::SaleState>(); }

}  // namespace mer
