/*
 * Runs the accident page: a checklist, photo slots and text fields that fill one draft, which can
 * be sent as text with pictures or as a PDF. The state restores the draft when it starts and
 * writes it back on every tick or edit, so the stored copy follows the page. Both ways of sharing
 * build their content through the same report method, which reads the text fields afresh. The
 * photos live in their own store under a fixed key, outside the draft, so sharing and clearing
 * handle them separately.
 */
#include "lib/ui/papers/accident_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/form_drafts.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carcheck/inspection_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <map>
#include <utility>
#include <vector>

namespace mer {

namespace accident_page {
namespace {

// The ids are those of kAccidentFields. The last return serves "what" and would also catch an id
// not listed above, so a new field needs its own line here.
QString fieldLabel(const AppLocalizations& l, const QString& id) {
    if (id == u"name") return l.accName();
    if (id == u"phone") return l.accPhone();
    if (id == u"plate") return l.accPlate();
    if (id == u"car") return l.accCar();
    if (id == u"insurer") return l.accInsurer();
    if (id == u"place") return l.accPlace();
    return l.accWhat();
}

// As with the field labels, the final return is the fallback: a step added to kAccidentSteps
// without a line here would show the wording for agreeing.
QString stepText(const AppLocalizations& l, const QString& id) {
    if (id == u"safe") return l.accStepSafe();
    if (id == u"hurt") return l.accStepHurt();
    if (id == u"warn") return l.accStepWarn();
    if (id == u"police") return l.accStepPolice();
    if (id == u"photos") return l.accStepPhotos();
    return l.accStepAgree();
}

// Holds the draft being edited and the controllers of its text fields. The text in the draft can
// lag behind the controllers until save() or report() copies it over.
class AccidentState : public tk::State<AccidentScreen> {
public:
    void initState() override {
        // When nothing is stored a default Json goes through fromJson, so a new report and a
        // resumed one take the same path.
        const std::optional<rt::Json> stored = AppScope::read<GarageFacade>(context()).drafts().read(FormDraft::accident);
        draft_ = AccidentDraft::fromJson(stored.value_or(rt::Json()));
        for (const char* id : kAccidentFields) {
            // Every id gets a controller even if the draft has no text for it, because build()
            // looks them up with fields_[id], which would insert a null pointer for a missing id.
            auto field = std::make_shared<tk::TextEditingController>();
            const auto it = draft_.fields.find(QString::fromLatin1(id));
            if (it != draft_.fields.end()) field->setText(it->second);
            fields_[QString::fromLatin1(id)] = std::move(field);
        }
    }

    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.accident")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> items;
        items.push_back(tk::FilledButton({.onPressed = [this] { openRoute(context(), EmergencyPage{}); },
                                          .icon = tk::Icon(merIcon(glyph::health_and_safety), {.size = 18}),
                                          .child = tk::Text(l.emergencyTitle()),
                                          .key = "acc-emergency"}));
        for (const char* step : kAccidentSteps) {
            const QString id = QString::fromLatin1(step);
            // The callback captures id by value, since it runs long after this loop's variable is
            // gone. A checkbox value that is absent counts as unticked.
            items.push_back(tk::CheckboxListTile({.value = draft_.done.contains(id),
                                                  .onChanged = [this, id](std::optional<bool> on) { tick(id, on.value_or(false)); },
                                                  .title = tk::Text(stepText(l, id)),
                                                  .key = QStringLiteral("acc-step-") + id}));
        }
        items.push_back(tk::Text(l.accNumbers(), {.style = text.bodySmall, .key = "acc-numbers"}));
        items.push_back(tk::Text(l.accPhotos(), {.style = text.titleMedium}));
        items.push_back(tk::Text(l.accPhotosHint(), {.style = text.bodySmall}));
        // The strip is tied to the draft only by the page: shareText() and clear() use this same
        // key and slot count to reach the pictures, so the three must change together.
        items.push_back(PhotoStrip({.storeKey = QString::fromLatin1(kAccidentPhotos), .max = kAccidentPhotoSlots, .key = "acc-photos"}));
        items.push_back(tk::Text(l.accOther(), {.style = text.titleMedium}));
        for (const char* field : kAccidentFields) {
            const QString id = QString::fromLatin1(field);
            const bool what = id == u"what";
            // Phone numbers and plates are laid out left to right even when the page's language
            // runs the other way; the other fields pass no direction of their own.
            const bool latin = id == u"phone" || id == u"plate";
            // Every change is stored as the report's draft: leaving loses
            // nothing typed, so it asks nothing.
            items.push_back(tk::TextField({.controller = fields_[id],
                                           .decoration = {.labelText = fieldLabel(l, id)},
                                           .keyboardType = what ? tk::TextInputType::multiline
                                                           : id == u"phone" ? tk::TextInputType::phone
                                                                            : tk::TextInputType::text,
                                           .textInputAction = what ? tk::TextInputAction::newline : tk::TextInputAction::next,
                                           .textDirection = latin ? std::optional<tk::TextDirection>(tk::TextDirection::ltr) : std::nullopt,
                                           .maxLines = what ? 5 : 1,
                                           .maxLength = what ? 1400 : 120,
                                           .keepsInput = false,
                                           .onChanged = [this](const QString&) { save(); },
                                           .key = QStringLiteral("acc-") + id}));
        }
        // While busy_ is set both buttons receive an empty callback, and the PDF button swaps its
        // icon for a progress ring of the same 18 by 18 size, so the layout stays still.
        items.push_back(tk::Wrap({.spacing = 8,
                                  .runSpacing = 8,
                                  .children = {tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(shareText()); },
                                                                 .icon = tk::Icon(merIcon(glyph::send), {.size = 18}),
                                                                 .child = tk::Text(l.techSend()),
                                                                 .key = "acc-share"}),
                                               tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(pdf()); },
                                                                   .icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 18,
                                                                                                               .height = 18,
                                                                                                               .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                                                                                 : tk::WidgetPtr(tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18})),
                                                                   .child = tk::Text(QStringLiteral("PDF")),
                                                                   .key = "acc-pdf"})}}));
        items.push_back(tk::Text(l.accPrivacy(), {.style = text.bodySmall}));
        return paperPage(l.accTitle(), std::move(items), 12,
                         {tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)), .onPressed = [this] { run(clear()); }, .tooltip = l.accClear(), .key = "acc-clear"})});
    }

private:
    void tick(const QString& id, bool on) {
        // Removing the id first keeps it in the list at most once. With "safe" and "hurt" done,
        // ticking "safe" again gives "hurt", "safe"; unticking it leaves "hurt".
        setState([&] {
            draft_.done.removeAll(id);
            if (on) draft_.done << id;
        });
        save();
    }

    // The accident's time: the stored one, else fixed now on first use.
    rt::Instant at() {
        // Opening the page doesn't set the time; the first save or report does. If the first tick
        // comes at 10:05, later edits and reports keep 10:05, not the moment of sharing.
        if (!draft_.at) draft_.at = context().clock().now();
        return *draft_.at;
    }

    // Copies all the fields, not just the edited one, so each stored draft is complete. The future
    // completes with the store's write: tick() and the text fields don't wait for it, while
    // shareText() does.
    rt::SharedFuture<void> save() {
        for (const auto& [id, field] : fields_) draft_.fields[id] = field->text();
        const rt::Instant when = at();
        return AppScope::read<GarageFacade>(context()).drafts().keep(FormDraft::accident, draft_.toJson(when));
    }

    // Gathers the report document for both the text message and the PDF. It reads the controllers
    // itself, so it doesn't depend on an earlier save.
    rt::Json report() {
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        for (const auto& [id, field] : fields_) draft_.fields[id] = field->text();
        std::optional<QString> car;
        // Without a current vehicle, car stays empty and is passed on that way; the report can
        // still be made.
        if (const std::optional<Vehicle> vehicle = app.currentVehicle()) car = vehicleModelLine(context(), app.catalog().bundle(), *vehicle);
        return accidentReport(draft_, accidentWords(L10nX::l(context())), app.localeCode(), fmtDateTime(context(), at()), car);
    }

    rt::Task<void> shareText() {
        // The document is built before the first wait, so the message holds what the fields said
        // when the button was pressed, even if they change while the pictures load.
        const rt::Json doc = report();
        const std::vector<QByteArray> pictures = co_await keptPhotos(context(), QString::fromLatin1(kAccidentPhotos), kAccidentPhotoSlots);
        // The draft is stored before anything is shared, and so also when the platform has no
        // share service and the method ends just below.
        auto saving = save();
        co_await saving;
        const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        if (!share) co_return;
        // The desktop's share sheet takes the text, then each picture.
        co_await share->shareText(accidentMessage(doc));
        // Each picture is awaited before the next is offered. File names count from 1: the picture
        // at index 0 becomes accident-1.jpg. With no pictures only the text is sent.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            auto file = share->shareFile(QStringLiteral("accident-%1.jpg").arg(i + 1), pictures[i], QStringLiteral("image/jpeg"));
            co_await std::move(file);
        }
    }

    // Busy from the press on: both share buttons are off until it ends.
    rt::Task<void> pdf() {
        // A second press that arrives before the buttons are rebuilt stops here. Later changes of
        // busy_ come through the callback given to shareReportPdf, inside setState so that the
        // buttons follow.
        if (busy_) co_return;
        auto sharing = shareReportPdf(context().ref(), token(), QStringLiteral("Mervane-accident.pdf"), report(),
                                      [this](bool on) { setState([&] { busy_ = on; }); });
        co_await std::move(sharing);
    }

    // Asks, then erases the draft and the pictures and leaves the page.
    rt::Task<void> clear() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.accClear(), l.accClearConfirm());
        // Declining leaves the draft, the pictures and the page as they are.
        if (!sure) co_return;
        GarageFacade* app = &AppScope::read<GarageFacade>(context());
        // Draft and pictures are in separate stores, so each needs its own removal. The page
        // closes only after both have finished.
        co_await app->drafts().drop(FormDraft::accident);
        co_await app->photoSlots().clear(QString::fromLatin1(kAccidentPhotos), kAccidentPhotoSlots);
        tk::Navigator::pop(context());
    }

    AccidentDraft draft_;
    // One controller per field id, kept for the life of the state so that rebuilding the page
    // doesn't lose the text.
    std::map<QString, std::shared_ptr<tk::TextEditingController>> fields_;
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace
}  // namespace accident_page

// Collects the translated wording that the report needs, so that accidentReport() takes its texts
// from here and not from the widgets.
AccidentWords accidentWords(const AppLocalizations& l) {
    AccidentWords w;
    w.title = l.accReport();
    w.when = l.accWhen();
    w.place = l.accPlace();
    w.car = l.inspCar();
    w.other = l.accOther();
    w.what = l.accWhat();
    w.disclaimer = l.accDisclaimer();
    // The lambda keeps a reference to l, so the returned words must not outlive the localizations
    // they were made from. report() uses them within a single call.
    w.label = [&l](const QString& id) { return accident_page::fieldLabel(l, id); };
    return w;
}

std::unique_ptr<tk::StateBase> AccidentScreen::createState() const { return std::make_unique<accident_page::AccidentState>(); }

}  // namespace mer
