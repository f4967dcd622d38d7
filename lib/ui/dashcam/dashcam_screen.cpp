/*
 * Builds the dashcam page as a scrolling list of cards, with the clip lists last, and starts the
 * service work behind its buttons. DashCamState compares a snapshot of the service with the last
 * one at a notice and rebuilds when they differ. During a round that snapshot leaves the clip
 * lists out, and RoundLines and ProgressLine carry the live changes through listeners of their
 * own. Settings live in the service: an edit copies them, changes the copy and hands it back
 * through setCfg. The card builders use dc_ unchecked, so didChangeDependencies has to run before
 * the first build.
 */
#include "lib/ui/dashcam/dashcam_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/dashcam/dashcam_parts.h"
#include "lib/ui/dashcam/dashcam_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <utility>

namespace mer {
namespace dashcam_screen {

using Rows = std::vector<tk::WidgetPtr>;

// The driver id that gets the folder icon, the folder help text and a translated title. It is
// compared with DashCamDriver::id(), so the two spellings must stay equal.
const QString kFolder = QStringLiteral("folder");

// Two overloads, so that built names and plain literals both work. The literal one reads its bytes
// as Latin-1, so text beyond that range has to come in as a QString.
tk::Key key(const QString& k) { return tk::Key(k); }
tk::Key key(const char* k) { return tk::Key(QString::fromLatin1(k)); }

QString isolatedLtr(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

// A line with the accent icon before its text.
tk::WidgetPtr stateLine(tk::BuildContext& ctx, char32_t icon, const QString& text, tk::Key k = {}) {
    const MerLook look = MerLook::of(ctx);
    // Expanded gives the text the width left beside the icon, so a long line wraps; aligning to
    // the start keeps the icon level with the first of those lines.
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 10,
                    .children = {tk::Icon(merIcon(icon), {.size = 20, .color = look.accent()}), tk::Expanded(tk::Text(text))},
                    .key = std::move(k)});
}

tk::WidgetPtr muted(tk::BuildContext& ctx, const QString& text, tk::Key k = {}) {
    const auto& theme = tk::Theme::of(ctx);
    // The merge replaces the colour alone; size and weight still follow the theme's small body
    // style.
    return tk::Text(text, {.style = theme.textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()}), .key = std::move(k)});
}

tk::WidgetPtr card(Rows children, tk::Key k = {}) {
    // The column takes no more height than its children need, since the card sits in a scrolling
    // list. Stretching gives the children the full card width, which is why the buttons further
    // down are wrapped in an Align.
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 10,
                                             .children = std::move(children)}),
                        .key = std::move(k)});
}

// `done` goes to the disc beside the number. The callers derive it from the service at build time
// (driver chosen, account linked, feature on), so no progress through the steps is stored.
tk::WidgetPtr stepHead(tk::BuildContext& ctx, int number, bool done, const QString& title) {
    return tk::Row({.spacing = 12,
                    .children = {StepDisc({.number = number, .done = done}),
                                 tk::Expanded(tk::Text(title, {.style = tk::Theme::of(ctx).textTheme.titleMedium}))}});
}

// The title of a camera type: the web folder in words, the others by name.
QString typeTitle(const AppLocalizations& l, const DashCamDriver& d) { return d.id() == kFolder ? l.dcCamFolder() : isolatedLtr(d.label()); }

using dashcam_parts::ServiceRef;

// The bar and the bytes of the clip being copied: rebuilt when the bytes
// change, while the rest of the page stays as it is.
class ProgressLine : public tk::StatefulWidget {
public:
    explicit ProgressLine(ServiceRef service) : service(std::move(service)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    // FollowingState reads this field by the name `service` and compares it with the old widget's
    // to decide whether to listen anew, so the name and type are part of its contract.
    ServiceRef service;
};

// The bytes copied of the clip and its size, when known.
using ProgressBytes = std::pair<qint64, std::optional<qint64>>;
// The pair is compared by value, so a notice that leaves both numbers as they were does not
// rebuild the line.
ProgressBytes progressBytesOf(const DashCam& dc) { return {dc.done(), dc.total()}; }

// The base class fills facts_ in initState and refreshes it from its listener, so build reads
// facts_ and does not go to the service itself.
class ProgressLineState : public dashcam_parts::FollowingState<ProgressLine, ProgressBytes, &progressBytesOf> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto [done, total] = facts_;
        // An unknown size and a size of zero both count as not known: the bar then runs without a
        // value, and the division below is not reached with a zero divisor.
        const bool known = total && *total != 0;
        // With 50 of 200 bytes done the bar stands at 0.25. With 210 of 200, as when a clip turns
        // out longer than announced, the clamp holds it at 1.0. The text has a looser condition
        // than the bar: a total of zero is still printed as a total.
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 10,
                           .children = {tk::LinearProgressIndicator(
                                            {.value = known ? std::optional<double>(std::clamp(double(done) / double(*total), 0.0, 1.0)) : std::nullopt,
                                             .key = key("dc-progress")}),
                                        tk::Text(total ? l.dcProgress(dcSizeText(l, done), dcSizeText(l, *total)) : dcSizeText(l, done),
                                                 {.style = tk::Theme::of(ctx).textTheme.bodySmall, .key = key("dc-done")})}});
    }
};

// Defined down here because make_unique needs the complete ProgressLineState, which in turn needs
// ProgressLine.
std::unique_ptr<tk::StateBase> ProgressLine::createState() const { return std::make_unique<ProgressLineState>(); }

// The status card while a round runs: the phase, the clip being copied with
// its progress line, and the stop button. Rebuilt when the phase, the clip or
// the stop changes; the bytes go to the progress line alone.
class RoundLines : public tk::StatefulWidget {
public:
    explicit RoundLines(ServiceRef service) : service(std::move(service)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ServiceRef service;
};

// What the status card shows of a round, the bytes aside.
struct RoundFacts {
    // These defaults are also what the card shows when the reference has no service, as
    // FollowingState then uses an empty RoundFacts.
    DcPhase phase = DcPhase::idle;
    std::optional<QString> name;
    bool stopping = false;
    // Compares the fields one by one, so a field added here takes part in the rebuild decision by
    // itself. Something that changes as often as the bytes would make the whole card rebuild that
    // often.
    bool operator==(const RoundFacts&) const = default;
};
// The braces fill RoundFacts by position, so their order must follow the order of its fields.
RoundFacts roundFactsOf(const DashCam& dc) { return {dc.phase(), dc.name(), dc.stopping()}; }

class RoundLinesState : public dashcam_parts::FollowingState<RoundLines, RoundFacts, &roundFactsOf> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // The same reference is passed down to ProgressLine, which puts its own listener on the
        // service.
        const ServiceRef ref = widget().service;
        Rows c{tk::Text(dcPhaseText(l, facts_.phase), {.style = tk::Theme::of(ctx).textTheme.titleSmall, .key = key("dc-phase")})};
        // Between clips, or before the first, there is no name and so no byte count to show: a bar
        // without a value stands in. It may share the key dc-progress with the bar in ProgressLine
        // because the two branches exclude each other.
        if (!facts_.name) {
            c.push_back(tk::LinearProgressIndicator({.key = key("dc-progress")}));
        } else {
            c.push_back(tk::Text(*facts_.name, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .textDirection = tk::TextDirection::ltr,
                                                .key = key("dc-name")}));
            c.push_back(std::make_shared<ProgressLine>(ref));
        }
        const bool stopping = facts_.stopping;
        // The callback is empty once a stop was asked for, so a second press cannot call stop()
        // again while the round winds down. It is empty without a service too, as the lambda would
        // otherwise hold a null pointer.
        c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                               .child = tk::OutlinedButton({.onPressed = stopping || !ref.dc ? tk::VoidCallback() : tk::VoidCallback([d = ref.dc] { d->stop(); }),
                                                            .child = tk::Text(stopping ? l.dcStopping() : l.dcStop()),
                                                            .key = key("dc-stop")})}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 10, .children = std::move(c)});
    }
};

std::unique_ptr<tk::StateBase> RoundLines::createState() const { return std::make_unique<RoundLinesState>(); }

// What the page itself shows. The round's lines and the clip lists follow the
// service on their own, so while a round runs a new clip or more bytes do not
// rebuild the page; once it ends the page shows the lists' counts again.
struct PageFacts {
    // Part of the comparison, so the start and the end of a round each make the snapshot differ
    // and rebuild the page, even if nothing else changed.
    bool busy = false;
    QList<DcItem> queue;
    std::optional<DcRun> last;
    std::vector<DriveFile> drive;
    std::optional<DriveQuota> quota;
    DashCfg cfg;
    std::optional<QString> email;
    // Compares the lists element by element; the clip types therefore need an == of their own.
    bool operator==(const PageFacts&) const = default;
};

PageFacts factsOf(DashCam& dc) {
    // During a round queue, drive and quota stay at their empty defaults. When a fourth clip
    // arrives mid-round, the old and the new snapshot both hold an empty queue, compare equal, and
    // the page stands still. A field that changes constantly during a round must not be added to
    // this branch.
    if (dc.busy()) return {.busy = true, .last = dc.last(), .cfg = dc.cfg(), .email = dc.account().email()};
    // Filled by position: busy, queue, last, drive, quota, cfg, email. Reordering the fields of
    // PageFacts means reordering this line as well.
    return {false, dc.waiting(), dc.last(), dc.onDrive(), dc.quota(), dc.cfg(), dc.account().email()};
}

// Ties the page to the service: didChangeDependencies attaches the listener, dispose takes it off.
// Work that waits can resume after dc_ was cleared, which is why choose() and unlink() look at dc_
// again after their dialogs.
class DashCamState : public tk::State<DashCamScreen> {
public:
    void initState() override {
        // Made once per state, so the typed text and the cursor outlive rebuilds. Its text is set
        // later, when the service is known.
        address_ = std::make_shared<tk::TextEditingController>();
    }

    void didChangeDependencies() override {
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        // Stands ahead of the early return below, so it runs on repeated calls too, not just when
        // the service is new.
        usageOpen(usage_, &app.usage(), QStringLiteral("owner.dashcam"));
        DashCam* now = &app.dashcam();
        // This method may run again for reasons that have nothing to do with the service.
        // Returning here keeps the one listener and leaves the address being typed alone.
        if (now == dc_) return;
        // Has to come before dc_ and appAlive_ are replaced: it uses the old pointer, the old
        // lifetime and the old listener id together.
        stopListening();
        dc_ = now;
        appAlive_ = app.appLifetime();
        // Taken before listening starts, so the first notice is compared with the real state and
        // not with an empty PageFacts.
        facts_ = factsOf(*dc_);
        listener_ = dc_->addListener([this] {
            // The round's lines and the clip lists follow notices themselves.
            PageFacts now = factsOf(*dc_);
            // Notices about bytes or new clips end here while a round runs.
            if (now == facts_) return;
            facts_ = std::move(now);
            setState();
        });
        // Done when the service is new, not at each notice. Otherwise storing a trimmed address
        // could write over what the user is still typing.
        address_->setText(dc_->cfg().address);
    }

    // The listener captures `this`, so it must be off the service before the state goes.
    void dispose() override { stopListening(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // The order of this list is the order on the page. The five builders run again with each
        // page build, while ClipLists gets a reference to the service and follows it alone.
        Rows rows{intro(ctx), status(ctx), stepCamera(ctx), stepGoogle(ctx), stepChoices(ctx),
                  std::make_shared<dashcam_parts::ClipLists>(ServiceRef{dc_, appAlive_})};
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dcTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = key("dc-list")})});
    }

private:
    void stopListening() {
        // An expired appAlive_ means the owner is gone and the service with it; dc_ then dangles
        // and must not be touched, not even to take the listener off.
        if (dc_ && !appAlive_.expired()) dc_->removeListener(listener_);
        // Makes a second call harmless, and tells change() and the resumed dialogs that there is
        // no service left to write to.
        dc_ = nullptr;
    }

    // ---- 1. what the feature does
    tk::WidgetPtr intro(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // Fixed texts that read nothing from the service, so this card looks the same in each
        // state of a round.
        return card({CardTitle({.icon = merIcon(glyph::videocam), .title = l.dcIntroTitle()}), tk::Text(l.dcIntro()),
                     tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                              .spacing = 8,
                              .children = {tk::Icon(merIcon(glyph::info), {.size = 18, .color = MerLook::of(ctx).muted()}),
                                           tk::Expanded(muted(ctx, l.dcUntried()))},
                              .key = key("dc-untried")})},
                    key("dc-intro"));
    }

    // ---- 2. where things stand
    tk::WidgetPtr status(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        DashCam& dc = *dc_;
        Rows c{CardTitle({.icon = merIcon(glyph::schedule), .title = l.dcStatus()})};
        // A running round replaces the whole body of the card: counts, quota and the two start
        // buttons are left out, so neither sync nor upload can be pressed from here until it ends.
        if (dc.busy()) {
            // The reference made here equals the one from the previous build as long as service
            // and lifetime are the same, so RoundLines keeps its listener across page builds.
            c.push_back(std::make_shared<RoundLines>(ServiceRef{dc_, appAlive_}));
            c.push_back(muted(ctx, l.dcOpenOnlyAndroid()));
            return card(std::move(c), key("dc-status"));
        }
        const DashCfg cfg = dc.cfg();
        const std::optional<DcRun> last = dc.last();
        const int waiting = int(dc.waiting().size());
        const qint64 waitingBytes = dc.waitingBytes();
        const bool configured = dc.account().configured();
        const std::optional<QString> email = dc.account().email();
        // From here the order is fixed but several lines are conditional: those about failures, a
        // recording check, removals and the last sync need a finished round in `last`, and the
        // first and third of these appear for counts above zero.
        c.push_back(stateLine(ctx, glyph::videocam, dcCamText(l, cfg, last), key("dc-cam-state")));
        if (last && last->failed > 0) c.push_back(stateLine(ctx, glyph::warning, l.dcFailed(ltrIsolate(QString::number(last->failed))), key("dc-failed")));
        if (last && last->rec) c.push_back(stateLine(ctx, glyph::warning, l.dcCheckRec(), key("dc-check-rec")));
        c.push_back(stateLine(ctx, glyph::smartphone, l.dcWaiting(ltrIsolate(QString::number(waiting)), dcSizeText(l, waitingBytes)), key("dc-waiting")));
        QString driveLine = l.dcOnDrive(ltrIsolate(QString::number(dc.onDrive().size())), dcSizeText(l, dc.driveBytes()));
        // Three outcomes: no quota known adds nothing, a quota with a limit adds limit and usage,
        // and a quota without a limit adds the usage alone on the second line.
        if (const std::optional<DriveQuota> q = dc.quota())
            driveLine += u'\n' + (q->limit ? l.dcQuota(dcSizeText(l, *q->limit), dcSizeText(l, q->usage)) : l.dcQuotaNoLimit(dcSizeText(l, q->usage)));
        c.push_back(stateLine(ctx, glyph::cloud, driveLine, key("dc-on-drive")));
        // The text may be absent, in which case the line below is skipped. `linked` and
        // `driveListed` are reduced to yes or no here, so the helper sees neither the address nor
        // the clips.
        const std::optional<QString> driveText = dcDriveText(l, {.configured = configured,
                                                                 .linked = email.has_value(),
                                                                 .last = last,
                                                                 .waiting = waiting,
                                                                 .driveListed = !dc.onDrive().empty(),
                                                                 .autoUpload = cfg.autoUpload});
        if (driveText) c.push_back(stateLine(ctx, glyph::cloud, *driveText, key("dc-drive-state")));
        if (last && last->removed > 0) c.push_back(stateLine(ctx, glyph::check, l.dcRemoved(ltrIsolate(QString::number(last->removed))), key("dc-removed")));
        if (last) c.push_back(muted(ctx, l.dcLastSync(fmtDateTime(ctx, last->at)), key("dc-last")));
        // A pointer for the callbacks to copy; capturing the reference `dc` by value would try to
        // copy the service itself.
        DashCam* d = &dc;
        // Sync needs a chosen camera type, upload needs a configured and linked account; lacking
        // that, the callback stays empty. With clips waiting, the upload label names their total
        // size, otherwise it is the plain one. The tasks go through run, which binds them to this
        // state.
        c.push_back(tk::Wrap(
            {.spacing = 8,
             .runSpacing = 8,
             .children = {tk::FilledButton({.onPressed = cfg.driver ? tk::VoidCallback([this, d] { run(d->sync()); }) : tk::VoidCallback(),
                                            .icon = tk::Icon(merIcon(glyph::videocam), {.size = 18}),
                                            .child = tk::Text(l.dcSyncNow()),
                                            .key = key("dc-sync")}),
                          tk::OutlinedButton({.onPressed = configured && email ? tk::VoidCallback([this, d] { run(d->uploadNow()); }) : tk::VoidCallback(),
                                              .icon = tk::Icon(merIcon(glyph::cloud), {.size = 18}),
                                              .child = tk::Text(waiting > 0 ? l.dcUploadNow(dcSizeText(l, waitingBytes)) : l.dcUpload()),
                                              .key = key("dc-upload")})}}));
        return card(std::move(c), key("dc-status"));
    }

    // ---- 3. step 1: the camera
    tk::WidgetPtr stepCamera(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        DashCam& dc = *dc_;
        const bool busy = dc.busy();
        // Null until a camera type is chosen. That one pointer decides the tick in the heading,
        // the text of the tile, and whether the address field and the test button exist at all.
        const DashCamDriver* drv = dc.driver();
        Rows c{stepHead(ctx, 1, drv != nullptr, l.dcStep1())};
        c.push_back(tk::ListTile({.leading = tk::Icon(merIcon(drv && drv->id() == kFolder ? glyph::folder : glyph::videocam)),
                                  .title = tk::Text(drv ? typeTitle(l, *drv) : l.dcChoose()),
                                  .subtitle = drv ? tk::WidgetPtr(tk::Text(dcTrustText(l, drv->trust()))) : tk::WidgetPtr(),
                                  .trailing = tk::Icon(merIcon(glyph::chevron_right)),
                                  .onTap = [this] { run(choose()); },
                                  .enabled = !busy,
                                  .contentPadding = tk::EdgeInsets::symmetric(4, 0),
                                  .key = key("dc-choose")}));
        if (drv) {
            const bool folder = drv->id() == kFolder;
            // The controller belongs to the state, so a rebuild does not reset the text. Each
            // change is stored at once, without a save button; the field is locked during a round,
            // so the address cannot change under it. The text direction is forced because
            // addresses read left to right in any language.
            c.push_back(tk::TextField({.controller = address_,
                                       .decoration = {.labelText = l.dcAddress(),
                                                      .hintText = drv->defaultAddress().isEmpty() ? QStringLiteral("192.168.1.254/DCIM") : drv->defaultAddress(),
                                                      .helperText = folder ? l.dcAddressFolder() : l.dcAddressHint()},
                                       .keyboardType = tk::TextInputType::url,
                                       .textDirection = tk::TextDirection::ltr,
                                       .autocorrect = false,
                                       .enableSuggestions = false,
                                       .enabled = !busy,
                                       .onChanged = [this](const QString& text) { storeAddress(text); },
                                       .key = key("dc-address")}));
            c.push_back(muted(ctx, l.dcJoinWifi()));
            if (drv->pausesRecording()) c.push_back(stateLine(ctx, glyph::warning, l.dcPausesNote(), key("dc-pauses")));
            c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                   .child = tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : tk::VoidCallback([this] { run(runTest()); }),
                                                                .child = tk::Text(l.dcTest()),
                                                                .key = key("dc-test")})}));
            // Shown beneath the chosen type alone; choose() clears the result, so a test of one
            // camera does not stand under another.
            if (lastTest_) c.push_back(testPanel(ctx, *lastTest_));
        }
        c.push_back(tk::Divider());
        c.push_back(muted(ctx, l.dcPickHint()));
        // Outside the driver block on purpose of use: picking files works without a camera type.
        // The callback runs long after this build, so it keeps a ContextRef in place of ctx, and
        // it reads dc_ at the time of the press.
        c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                               .child = tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback()
                                                                              : tk::VoidCallback([this, ref = ctx.ref()] { run(dashcam_parts::pickFiles(ref, dc_)); }),
                                                            .icon = tk::Icon(merIcon(glyph::folder), {.size = 18}),
                                                            .child = tk::Text(l.dcPick()),
                                                            .key = key("dc-pick")})}));
        return card(std::move(c), key("dc-step1"));
    }

    tk::WidgetPtr testPanel(tk::BuildContext& ctx, const DcTest& t) {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        // The verdict comes first, then whatever the test delivered. The count is tested for
        // presence, not for being above zero, so a camera that answered with 0 clips still gets
        // its line.
        QStringList lines{t.ok ? l.dcTestOk() : l.dcTestNo()};
        if (!t.detail.isEmpty()) lines << isolatedLtr(t.detail);
        if (t.count) lines << l.dcTestClips(ltrIsolate(QString::number(*t.count)));
        if (t.pauses) lines << l.dcCamPause();
        Rows c{tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 10,
                        .children = {tk::Icon(merIcon(t.ok ? glyph::check_circle : glyph::error), {.size = 22, .color = t.ok ? look.accent() : tk::Color(0xFFB42318)}),
                                     tk::Expanded(tk::Text(lines.join(u'\n')))},
                        .key = key("dc-test-result")})};
        // What the test noted down, one note per line. If that comes to nothing, both the box and
        // the copy button are left out.
        const QString said = t.notes.join(u'\n');
        if (!said.isEmpty()) {
            // Long notes scroll inside 180 units of height and do not push the rest of the page
            // away. They stay selectable, so a part can be copied by hand.
            c.push_back(tk::ConstrainedBox(
                {.maxHeight = 180,
                 .child = tk::DecoratedBox({.decoration = {.color = look.raised(), .borderRadius = tk::BorderRadius::circular(12)},
                                            .child = tk::SingleChildScrollView(
                                                {.padding = tk::EdgeInsets::all(10),
                                                 .child = tk::Text(said, {.style = tk::TextStyle{.fontSize = 12, .fontFamily = QStringLiteral("monospace")},
                                                                          .textDirection = tk::TextDirection::ltr,
                                                                          .selectable = true})})}),
                 .key = key("dc-test-said")}));
            // `said` is captured by value: the button copies the text shown beside it, even if
            // lastTest_ has been replaced by then.
            c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                   .child = tk::TextButton({.onPressed = [ref = context().ref(), said] {
                                                                if (!ref) return;
                                                                tk::PlatformScope::of(*ref).clipboard->setText(said);
                                                                // Looked at again after the clipboard call, because
                                                                // the message needs a context that still exists.
                                                                if (ref) showSnack(*ref, L10nX::l(*ref).dcTestCopied());
                                                            },
                                                            .child = tk::Text(l.dcTestCopy()),
                                                            .key = key("dc-test-copy")})}));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(c)});
    }

    // ---- 4. step 2: the Google account
    tk::WidgetPtr stepGoogle(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        DashCam& dc = *dc_;
        const bool busy = dc.busy();
        const bool configured = dc.account().configured();
        const std::optional<QString> email = dc.account().email();
        Rows c{stepHead(ctx, 2, email.has_value(), l.dcStep2()), tk::Text(l.dcGoogleWhy())};
        // Three states that exclude each other, tested in this order: no account setup, set up but
        // not linked, linked. Without the setup no link button is offered.
        if (!configured) {
            c.push_back(stateLine(ctx, glyph::info, l.dcGoogleUnset(), key("dc-google-unset")));
        } else if (!email) {
            // linking_ covers the wait for the sign-in, which busy() need not report; together
            // they keep a second link() from starting.
            c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                   .child = tk::FilledButton({.onPressed = linking_ || busy ? tk::VoidCallback() : tk::VoidCallback([this] { run(link()); }),
                                                              .child = tk::Text(l.dcLink()),
                                                              .key = key("dc-link")})}));
        } else {
            // The address may be written in either direction, so it is isolated with its own
            // detected direction, not forced to left-to-right like the network addresses.
            c.push_back(tk::Text(l.dcLinkedAs(autoIsolate(*email)), {.key = key("dc-linked")}));
            c.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                   .child = tk::TextButton({.onPressed = busy ? tk::VoidCallback() : tk::VoidCallback([this] { run(unlink()); }),
                                                            .child = tk::Text(l.dcUnlink()),
                                                            .key = key("dc-unlink")})}));
        }
        return card(std::move(c), key("dc-step2"));
    }

    // ---- 5. step 3: the choices
    template <typename T>
    tk::WidgetPtr chips(const QString& name, const std::vector<std::pair<T, QString>>& values, T current, bool busy, std::function<void(DashCfg&, T)> set) {
        Rows out;
        for (const auto& [value, label] : values) {
            // The key is made from the value and not from the label, so it is the same in each
            // language: dc-days-7 or dc-auto-true. Two entries with one value would therefore
            // share a key.
            QString text;
            if constexpr (std::is_same_v<T, bool>) text = value ? QStringLiteral("true") : QStringLiteral("false");
            else text = QString::number(value);
            // The flag passed by the chip is ignored, so pressing the selected chip stores the
            // same value again and does not clear it. `set` and `v` are copied because the
            // callback outlives this call; the inner lambda may use references, as change() runs
            // it before returning. A stored value missing from the list, say 5 days, leaves no
            // chip selected.
            out.push_back(tk::ChoiceChip({.label = label,
                                          .selected = value == current,
                                          .onSelected = busy ? std::function<void(bool)>()
                                                             : std::function<void(bool)>([this, set, v = value](bool) { change([&](DashCfg& c) { set(c, v); }); }),
                                          .key = tk::Key(QStringLiteral("dc-") + name + u'-' + text)}));
        }
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(out)});
    }

    tk::WidgetPtr toggle(const QString& name, const QString& title, const QString& body, bool value, bool busy, std::function<void(DashCfg&, bool)> set) {
        // `value` comes from the stored settings and the switch keeps no copy: a press merely
        // passes the wish to change(), and the shown position follows from a later build.
        return tk::SwitchListTile({.value = value,
                                   .onChanged = busy ? std::function<void(bool)>()
                                                     : std::function<void(bool)>([this, set](bool on) { change([&](DashCfg& c) { set(c, on); }); }),
                                   .title = tk::Text(title),
                                   .subtitle = tk::Text(body),
                                   .key = tk::Key(QStringLiteral("dc-") + name)});
    }

    tk::WidgetPtr stepChoices(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        DashCam& dc = *dc_;
        const bool busy = dc.busy();
        const DashCfg cfg = dc.cfg();
        const auto& theme = tk::Theme::of(ctx);
        auto title = [&](const QString& t) { return tk::Text(t, {.style = theme.textTheme.titleSmall}); };
        // The size choices are stored as plain counts, such as 500, and multiplied by
        // DashCam::kMiB for the label alone. The arithmetic is in qint64, so the largest entry
        // does not overflow.
        auto mib = [&](qint64 m) { return dcSizeText(l, m * DashCam::kMiB); };
        Rows c{stepHead(ctx, 3, cfg.on, l.dcStep3())};
        // In this setter and the ones below, `c` is the settings being edited and hides the list
        // of rows of the same name.
        c.push_back(toggle(QStringLiteral("on"), l.dcOn(), l.dcOnBody(), cfg.on, busy, [](DashCfg& c, bool v) { c.on = v; }));
        c.push_back(muted(ctx, l.dcOpenOnlyAndroid(), key("dc-open-only")));
        c.push_back(tk::Divider());
        c.push_back(title(l.dcDays()));
        std::vector<std::pair<qint64, QString>> days;
        for (qint64 d : {3, 7, 14, 30}) days.emplace_back(d, l.doDaysN(ltrIsolate(QString::number(d))));
        // Zero is stored for "never", not a very large number of days; code that reads cfg.days
        // has to treat it apart.
        days.emplace_back(0, l.dcNever());
        c.push_back(chips<qint64>(QStringLiteral("days"), days, cfg.days, busy, [](DashCfg& c, qint64 v) { c.days = v; }));
        c.push_back(muted(ctx, l.dcDaysBody()));
        c.push_back(toggle(QStringLiteral("forever"), l.dcForever(), l.dcForeverBody(), cfg.forGood, busy, [](DashCfg& c, bool v) { c.forGood = v; }));
        c.push_back(tk::Divider());
        c.push_back(title(l.dcUploadWhen()));
        c.push_back(chips<bool>(QStringLiteral("auto"), {{false, l.dcUploadManual()}, {true, l.dcUploadAuto()}}, cfg.autoUpload, busy,
                                [](DashCfg& c, bool v) { c.autoUpload = v; }));
        c.push_back(muted(ctx, l.dcUploadBody()));
        c.push_back(title(l.dcRound()));
        std::vector<std::pair<qint64, QString>> rounds;
        for (qint64 m : {200, 500, 1000, 2000}) rounds.emplace_back(m, mib(m));
        // Here zero stands for no limit, again a special value and not a size.
        rounds.emplace_back(0, l.dcNoLimit());
        c.push_back(chips<qint64>(QStringLiteral("round"), rounds, cfg.roundMb, busy, [](DashCfg& c, qint64 v) { c.roundMb = v; }));
        c.push_back(muted(ctx, l.dcRoundBody()));
        c.push_back(tk::Divider());
        c.push_back(title(l.dcCap()));
        std::vector<std::pair<qint64, QString>> caps;
        // Unlike the days and the round size this list has no zero entry, so a cap cannot be
        // switched off from this page.
        for (qint64 m : {512, 1024, 2048, 4096, 8192}) caps.emplace_back(m, mib(m));
        c.push_back(chips<qint64>(QStringLiteral("cap"), caps, cfg.capMb, busy, [](DashCfg& c, qint64 v) { c.capMb = v; }));
        c.push_back(muted(ctx, l.dcCapBody()));
        c.push_back(title(l.dcOrder()));
        // A yes-or-no setting shown as two named chips instead of a switch, as both sides need a
        // label of their own.
        c.push_back(chips<bool>(QStringLiteral("newest"), {{true, l.dcNewest()}, {false, l.dcOldest()}}, cfg.newestFirst, busy,
                                [](DashCfg& c, bool v) { c.newestFirst = v; }));
        c.push_back(toggle(QStringLiteral("locked"), l.dcLockedOnly(), l.dcLockedOnlyBody(), cfg.lockedOnly, busy, [](DashCfg& c, bool v) { c.lockedOnly = v; }));
        c.push_back(toggle(QStringLiteral("pause"), l.dcMayPause(), l.dcMayPauseBody(), cfg.mayPause, busy, [](DashCfg& c, bool v) { c.mayPause = v; }));
        return card(std::move(c), key("dc-step3"));
    }

    // ---- the operations

    // Stores the settings read afresh with one change.
    void change(const std::function<void(DashCfg&)>& edit) {
        // A late callback may arrive after stopListening() cleared dc_; the edit is then dropped.
        if (!dc_) return;
        // Read at the moment of the edit and not taken from the build that made the button, so a
        // setting stored in between is not written back to its old value.
        DashCfg c = dc_->cfg();
        edit(c);
        // The edit is complete by now and `c` is handed over, so nothing the caller passed by
        // reference is needed once this method returns. The storing itself goes on in the task.
        run(dc_->setCfg(c));
    }

    void storeAddress(const QString& text) {
        change([t = text.trimmed()](DashCfg& c) { c.address = t; });
    }

    rt::Task<void> choose() {
        // Read before the sheet opens and captured by value, so the builder needs nothing from the
        // page's context. The sheet may take 0.8 of it: at a height of 800 that is 640, and longer
        // content scrolls.
        const double height = tk::MediaQuery::of(context()).height;
        auto sheet = tk::showModalBottomSheet<QString>(
            context(),
            [height](tk::BuildContext& sc) -> tk::WidgetPtr {
                const auto& l = L10nX::l(sc);
                // The tiles are pressed after the builder has returned, so they hold this
                // reference and check it before popping the sheet.
                const tk::ContextRef ref = sc.ref();
                Rows tiles{tk::Text(l.dcChooseHint())};
                for (const DashCamDriver* d : dashCamDrivers()) {
                    QStringList second{dcTrustText(l, d->trust())};
                    if (!d->defaultAddress().isEmpty()) second << isolatedLtr(d->defaultAddress());
                    if (d->pausesRecording()) second << l.dcPausesShort();
                    tiles.push_back(tk::ListTile({.leading = tk::Icon(merIcon(d->id() == kFolder ? glyph::folder : glyph::videocam)),
                                                  .title = tk::Text(typeTitle(l, *d)),
                                                  .subtitle = tk::Text(second.join(QStringLiteral(" · "))),
                                                  .onTap = [ref, id = d->id()] {
                                                      // The driver's id becomes the result of the sheet,
                                                      // which the awaiting code below receives as
                                                      // `chosen`.
                                                      if (ref) tk::Navigator::pop(*ref, id);
                                                  },
                                                  .key = tk::Key(QStringLiteral("dc-cam-") + d->id())}));
                }
                tiles.push_back(tk::Text(l.dcNotYet(), {.style = tk::Theme::of(sc).textTheme.bodySmall}));
                return tk::ConstrainedBox({.maxHeight = height * 0.8,
                                           .child = tk::SingleChildScrollView(
                                               {.padding = tk::EdgeInsets::all(16),
                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                     .spacing = 6,
                                                                     .children = std::move(tiles)})})});
            },
            {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("dc-types")});
        const std::optional<QString> chosen = co_await std::move(sheet);
        // No value means the sheet was closed without a choice; the settings then stay as they
        // are. dc_ is looked at again because it may have been cleared while the sheet was open.
        if (!chosen || !dc_) co_return;
        // Address and test result belong to the former type, so both go. This also happens when
        // the same type is picked again.
        address_->setText(QString());
        setState([&] { lastTest_.reset(); });
        // Read after the wait, so changes stored while the sheet was open survive. Driver and
        // address are set in one setCfg, which avoids storing the new driver with the old address
        // in between.
        DashCfg c = dc_->cfg();
        c.driver = *chosen;
        c.address = QString();
        co_await dc_->setCfg(c);
    }

    rt::Task<void> runTest() {
        const std::optional<DcTest> result = co_await dc_->test();
        // Without a result the panel of the previous test stays as it was.
        if (!result) co_return;
        setState([&] { lastTest_ = result; });
    }

    rt::Task<void> link() {
        // Set before the first wait, so the rebuilt card has its link button disabled while the
        // sign-in runs.
        setState([&] { linking_ = true; });
        std::optional<QString> failed;
        try {
            const bool ok = co_await dc_->link();
            // A false result is the user backing out and gets its own message; failures arrive as
            // exceptions and are handled below.
            if (!ok) showSnack(context(), L10nX::l(context()).dcLinkCancelled());
        } catch (const DriveException& e) {
            // A failure without a code still needs something to show, so a dash takes its place.
            failed = e.code().isEmpty() ? QStringLiteral("—") : e.code();
        } catch (const std::exception&) {
            failed = QStringLiteral("—");
        }
        // The dash is passed as it is, while a real code is isolated so it reads left to right
        // within the translated sentence.
        if (failed) showSnack(context(), L10nX::l(context()).dcLinkFailed(*failed == u"—" ? *failed : isolatedLtr(*failed)));
        // Reached after success, cancelling and the exceptions caught above alike; without it the
        // link button would stay disabled.
        setState([&] { linking_ = false; });
    }

    rt::Task<void> unlink() {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.dcUnlink(), l.dcUnlinkAsk());
        // The dialog may stay open for long, so dc_ is checked again before the account is
        // unlinked.
        if (!yes || !dc_) co_return;
        co_await dc_->unlink();
    }

    std::shared_ptr<tk::TextEditingController> address_;
    // Kept by the page and not in the settings, so it is gone once the page's state is.
    std::optional<DcTest> lastTest_;
    bool linking_ = false;
    // Not owned. Null before didChangeDependencies has run and after stopListening().
    DashCam* dc_ = nullptr;
    // Set together with dc_ and describes the life of that same service. Being weak, it does not
    // keep the owner alive.
    std::weak_ptr<const void> appAlive_;
    // Has a meaning just while dc_ is set; it is the id that dc_ gave out.
    int listener_ = 0;
    // Serves the comparison in the listener; the card builders read the service directly, so
    // changing this field does not change what is shown.
    PageFacts facts_;
    UsageSlot usage_;
};

}  // namespace dashcam_screen

std::unique_ptr<tk::StateBase> DashCamScreen::createState() const { return std::make_unique<dashcam_screen::DashCamState>(); }

}  // namespace mer
