/*
 * Runs a walk-round check of a car: the user marks guide items as fine or as an issue, adds notes
 * and scanned codes, and shares the result as a PDF or as text. One draft holds all answers; the
 * handlers change it and write it to the draft store at once, and initState reads it back, so the
 * check continues where it was left. The three main text fields hold their own text until save()
 * copies it into the draft, so save() has to run before a report is built. shareReportPdf stands
 * outside the page state and reports progress back through a callback, because the page may be
 * gone before the PDF is done.
 */
#include "lib/ui/carcheck/inspection_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/carlog/form_drafts.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/obd/obd_screen.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringList>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace mer {

// Gathers the translated texts the report needs into one plain structure, so that building the
// report does not need the localization table itself.
InspectionWords inspectionWords(const AppLocalizations& l) {
    InspectionWords w;
    w.title = l.hubInspection();
    // The function keeps a reference to l, not a copy, so the returned words must not be used
    // after the table is gone. report() uses them up within a single call.
    w.summary = [&l](qint64 ok, qint64 issues, qint64 unchecked) { return l.inspSummary(ok, issues, unchecked); };
    w.car = l.inspCar();
    w.odometer = l.inspMer();
    w.ok = l.inspOk();
    w.issue = l.inspIssue();
    w.unchecked = l.inspUnchecked();
    w.codesTitle = l.inspCodesTitle();
    w.noCodes = l.obdNoCodes();
    w.pending = l.obdStatusPending();
    w.permanent = l.obdStatusPermanent();
    w.stored = l.obdStatusStored();
    w.notes = l.inspNotes();
    w.disclaimer = l.inspDisclaimer();
    return w;
}

// The parameters are taken by value because the coroutine can be suspended long after the caller's
// own variables have ended. The before future is optional: when it is valid, it is waited for
// ahead of the PDF work.
rt::Task<void> shareReportPdf(tk::ContextRef context, rt::LiveToken alive, QString name, rt::Json report, std::function<void(bool)> busy,
                              rt::SharedFuture<void> before) {
    co_await rt::ownedBy(alive);
    // Checked before busy is called, since that callback reaches into the page that started the
    // work.
    if (!context || !alive) co_return;
    busy(true);
    // Both services are fetched while the context is known to be live, so the work after the first
    // wait does not have to look them up through it.
    DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(*context);
    const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(*context).share;
    // Two kinds of failure are kept apart: a false result from sharing shows a message here, while
    // an exception is passed on to the caller without one.
    bool failed = false;
    std::exception_ptr other;
    try {
        // Waited for inside the try, so that a failure while storing the draft still reaches the
        // code that turns busy off.
        if (before.valid()) co_await before;
        // The report is copied into the function, so making the PDF does not depend on what the
        // page does to its draft meanwhile.
        auto sharing = sharePdfFrom(share, std::move(name), [app, report] { return app->inspectionPdf(report); }, alive);
        failed = !co_await std::move(sharing);
    } catch (...) {
        // Held back until busy has been turned off; letting it escape here would leave the button
        // showing progress for good.
        other = std::current_exception();
    }
    // The page can close during the waits, so the context is tested again before a message is
    // shown or the page state is touched.
    if (context) {
        if (failed) showSnack(*context, L10nX::l(*context).inspPdfFailed());
        busy(false);
    }
    if (other) std::rethrow_exception(other);
}

namespace inspection_page {
namespace {

constexpr tk::Color kFine{0xFF2E9E5B};
constexpr tk::Color kIssue{0xFFC2410C};

// Turns a scan status into the word kept in the draft. The stored case breaks out to the last
// return, which also catches a value outside the listed ones. These words become part of saved
// drafts, so changing one affects drafts already kept.
QString statusName(obd::ObdCodeStatus status) {
    switch (status) {
    case obd::ObdCodeStatus::pending: return QStringLiteral("pending");
    case obd::ObdCodeStatus::permanent: return QStringLiteral("permanent");
    case obd::ObdCodeStatus::stored: break;
    }
    return QStringLiteral("stored");
}

// The state behind the page. draft_ is the record that is saved and reported; the text controllers
// are the editing side of it, and sections_ is the guide list last drawn.
class InspectionState : public tk::State<InspectionScreen> {
public:
    void initState() override {
        // With no stored draft a null JSON value is passed on, and the fields are then filled from
        // whatever draft that gives.
        const std::optional<rt::Json> stored = AppScope::read<DiagnosisFacade>(context()).drafts().read(FormDraft::inspection);
        draft_ = InspectionDraft::fromJson(stored.value_or(rt::Json()));
        car_->setText(draft_.car);
        odometer_->setText(draft_.odometer);
        notes_->setText(draft_.notes);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const DiagGuide& guide = app.guide();
        // Kept as a copy because the summary count and the report need the same sections as the
        // ones on screen. It is set before the cards are made, since summaryCard reads it during
        // this same build.
        sections_ = guide.inspection;

        auto appBar = tk::AppBar({.title = tk::Text(l.hubInspection()),
                                  .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::refresh)),
                                                              .onPressed = [this] { run(reset()); },
                                                              .tooltip = l.inspReset(),
                                                              .key = "insp-reset"})}});
        // An empty guide leaves nothing to check, so the form is replaced by a message. The app
        // bar with the reset button stays, and the stored draft is not touched.
        if (sections_.empty())
            return tk::Scaffold({.appBar = std::move(appBar),
                                 .body = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                                                 .child = tk::Text(l.guideEmpty(), {.textAlign = tk::TextAlign::center, .key = "guide-empty"})}))});

        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.inspIntro()));
        // Every change is stored as the check's draft: leaving loses nothing
        // typed, so it asks nothing.
        list.push_back(tk::TextField({.controller = car_,
                                      .decoration = {.labelText = l.inspCar()},
                                      .maxLength = 120,
                                      .keepsInput = false,
                                      .onChanged = [this](const QString&) { save(); },
                                      .key = "insp-car"}));
        list.push_back(NumberField({.controller = odometer_,
                                    .label = l.inspMer(),
                                    .maxLength = 20,
                                    .onChanged = [this](const QString&) { save(); },
                                    .field = {.keepsInput = false},
                                    .key = "insp-mer"}));
        // One card for each guide section, in guide order, followed by the codes, the notes and
        // the summary, which counts what the cards above have set.
        for (const InspectionSection& s : sections_) list.push_back(sectionCard(ctx, s));
        list.push_back(codesCard(ctx));
        list.push_back(tk::TextField({.controller = notes_,
                                      .decoration = {.labelText = l.inspNotes()},
                                      .keyboardType = tk::TextInputType::multiline,
                                      .textInputAction = tk::TextInputAction::newline,
                                      .maxLines = 5, .minLines = 2,
                                      .maxLength = 1500,
                                      .keepsInput = false,
                                      .onChanged = [this](const QString&) { save(); },
                                      .key = "insp-notes"}));
        list.push_back(summaryCard(ctx));
        list.push_back(tk::Text(l.inspDisclaimer(), {.style = text.bodySmall}));
        // Shown only while the guide is not marked as reviewed.
        if (!guide.reviewed) list.push_back(tk::Text(l.guideDraftNote(), {.style = text.bodySmall, .key = "guide-draft-note"}));

        return tk::Scaffold({.appBar = std::move(appBar),
                             .body = tk::ListView({.padding = historyPagePadding(ctx),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // An item without an entry gives an empty string, which matches neither "ok" nor "issue", so
    // both of its buttons are drawn unselected.
    QString stateOf(const QString& key) const {
        const auto it = draft_.states.find(key);
        return it == draft_.states.end() ? QString() : it->second;
    }

    // Draws one section with a row for each item. Section titles and item labels come from the
    // guide in the page's language, so they take their direction from guideDirection and not from
    // the surrounding layout.
    tk::WidgetPtr sectionCard(tk::BuildContext& ctx, const InspectionSection& s) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const tk::TextDirection dir = guideDirection(lang);
        std::vector<tk::WidgetPtr> rows{tk::Text(s.title(lang), {.style = tk::Theme::of(ctx).textTheme.titleMedium, .textDirection = dir})};
        for (const auto& [key, label] : s.itemsIn(lang)) {
            const QString state = stateOf(key);
            // Builds one of the two buttons of an item. It may capture by reference because it is
            // used within this turn of the loop, but the press handler inside it holds copies of
            // the key and value, as it runs long after the loop is over.
            const auto toggle = [&, key = key](const char* value, char32_t icon, tk::Color colour, const QString& tip) {
                // For an item in state "issue" this is false for the "ok" button and true for the
                // "issue" button, so at most one of the pair is lit and coloured.
                const bool on = state == QLatin1String(value);
                return tk::IconButton({.icon = tk::Icon(merIcon(icon), {.color = on ? std::optional<tk::Color>(colour) : std::nullopt}),
                                       .onPressed = [this, key, v = QString::fromLatin1(value)] { mark(key, v); },
                                       .tooltip = tip,
                                       .isSelected = on,
                                       .color = on ? std::optional<tk::Color>(colour) : std::nullopt,
                                       .key = QStringLiteral("insp-") + key + u'-' + QLatin1String(value)});
            };
            rows.push_back(tk::Row({.spacing = 4,
                                    .children = {tk::Expanded({.child = tk::Text(label, {.textDirection = dir})}),
                                                 toggle("ok", state == u"ok" ? glyph::check_circle : glyph::check, kFine, l.inspOk()),
                                                 toggle("issue", state == u"issue" ? glyph::error : glyph::error_outline, kIssue, l.inspIssue())}}));
            // The note field exists only while the item is an issue. Switching to "ok" hides it
            // but leaves the note in the draft and in its controller, so marking the issue again
            // brings the text back.
            if (state == u"issue")
                rows.push_back(tk::TextField({.controller = noteField(key),
                                              .decoration = {.hintText = l.inspNoteHint()},
                                              .maxLength = 300,
                                              .keepsInput = false,
                                              .onChanged = [this, key = key](const QString& t) {
                                                  // Only this note has changed, so it goes straight
                                                  // into the draft and store() is enough; save() would
                                                  // just copy the other three fields again. No rebuild
                                                  // is asked for, as the controller already shows the
                                                  // typed text.
                                                  draft_.itemNotes[key] = t;
                                                  store();
                                              },
                                              .key = QStringLiteral("insp-") + key + QStringLiteral("-note")}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(rows)}),
                            .padding = tk::EdgeInsets::symmetric(12, 16),
                            .key = QStringLiteral("insp-section-") + s.key});
    }

    // The note field of an item, made once with the stored note.
    std::shared_ptr<tk::TextEditingController> noteField(const QString& key) {
        // For a new key the map makes an empty pointer, and the reference lets the controller be
        // put in that place. Later builds get the same controller, so typed text is not
        // overwritten from the draft on a rebuild.
        auto& field = notes_by_item_[key];
        if (!field) {
            field = std::make_shared<tk::TextEditingController>();
            const auto it = draft_.itemNotes.find(key);
            if (it != draft_.itemNotes.end()) field->setText(it->second);
        }
        return field;
    }

    // Tells three cases apart: no scan yet shows a hint, a scan without codes says so, and
    // otherwise the codes are listed on one line. The scan button is there in each case, so a scan
    // can be repeated.
    tk::WidgetPtr codesCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> heading{tk::Icon(merIcon(glyph::cable), {.size = 20}),
                                           tk::Expanded({.child = tk::Text(l.inspCodesTitle(), {.style = text.titleMedium})})};
        if (draft_.simulated) heading.push_back(SimBadge());
        std::vector<tk::WidgetPtr> rows{tk::Row({.spacing = 8, .children = std::move(heading)})};
        // An unset list means nothing was scanned, which is not the same as a scan that found
        // nothing. Merging the two would claim a clean result for a car that was never read.
        if (!draft_.codes) {
            rows.push_back(tk::Text(l.inspScanHint(), {.style = text.bodySmall}));
        } else if (draft_.codes->empty()) {
            rows.push_back(tk::Text(l.obdNoCodes(), {.key = "insp-codes"}));
        } else {
            QStringList codes;
            // The line shows the codes alone; their statuses stay in the draft along with them.
            for (const InspectionCode& c : *draft_.codes) codes << c.code;
            rows.push_back(LtrText(codes.join(QStringLiteral(" · ")), {.style = text.titleMedium, .key = "insp-codes"}));
        }
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::TextButton({.onPressed = [this] { run(scan()); },
                                                           .icon = tk::Icon(merIcon(glyph::cable), {.size = 18}),
                                                           .child = tk::Text(l.inspScan()),
                                                           .key = "insp-scan"})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(rows)})});
    }

    tk::WidgetPtr summaryCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // Counted from the draft on each build, against the sections now on screen, so the totals
        // follow every mark without being stored.
        const InspectionCounts n = draft_.tally(sections_);
        // The icon turns into a progress ring while a PDF is being made. Both sides are wrapped as
        // WidgetPtr because the two branches of the conditional need a common type. The PDF button
        // also gets an empty callback while busy; sharing as text stays available.
        tk::WidgetPtr icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 18, .height = 18, .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                                   : tk::WidgetPtr(tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18}));
        return SectionCard(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = {tk::Text(l.inspSummary(n.ok, n.issues, n.unchecked),
                                                        {.style = tk::Theme::of(ctx).textTheme.titleMedium, .key = "insp-summary"}),
                                               tk::Wrap({.spacing = 8,
                                                         .runSpacing = 8,
                                                         .children = {tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(pdf()); },
                                                                                        .icon = std::move(icon),
                                                                                        .child = tk::Text(l.inspPdf()),
                                                                                        .key = "insp-pdf"}),
                                                                      tk::OutlinedButton({.onPressed = [this] { run(shareText()); },
                                                                                          .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                                          .child = tk::Text(l.inspShareText()),
                                                                                          .key = "insp-text"})}})}})});
    }

    // Pressing the button of the state the item has unmarks it.
    void mark(const QString& key, const QString& value) {
        // Pressing "ok" on an unmarked item sets "ok", pressing "ok" again removes the entry, and
        // pressing "issue" on an "ok" item replaces it. Removing the entry, rather than storing an
        // empty value, is what stateOf treats as unmarked.
        setState([&] {
            const auto it = draft_.states.find(key);
            if (it != draft_.states.end() && it->second == value) draft_.states.erase(it);
            else draft_.states[key] = value;
        });
        // Comes after the change, so that the stored draft includes the new mark.
        save();
    }

    // The field texts into the draft, then the draft into the store.
    rt::SharedFuture<void> save() {
        // These copies are made before the function returns, so a caller can build a report right
        // after it without waiting for the store.
        draft_.car = car_->text();
        draft_.odometer = odometer_->text();
        draft_.notes = notes_->text();
        return store();
    }

    // Writes the whole draft under one form key, replacing what was there. The returned future
    // tells when the write has ended: typing and marking ignore it, while sharing, scanning and
    // resetting wait for it.
    rt::SharedFuture<void> store() {
        return AppScope::read<DiagnosisFacade>(context()).drafts().keep(FormDraft::inspection, draft_.toJson());
    }

    // Built from the draft and not from the text fields, so save() has to come first or the latest
    // typing would be missing. It also relies on sections_ from the last build.
    rt::Json report() {
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        return inspectionReport(draft_, sections_, inspectionWords(L10nX::l(context())), app.localeCode());
    }

    // Stores the draft before the share sheet can take over, then builds the text from it. Without
    // a share service it ends after saving.
    rt::Task<void> shareText() {
        auto saving = save();
        co_await saving;
        const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        if (!share) co_return;
        co_await share->shareText(inspectionText(report()));
    }

    // Busy from the press on, so a second press cannot start another PDF.
    rt::Task<void> pdf() {
        if (busy_) co_return;
        // Not awaited here: the future is handed on, so waiting for the store happens under the
        // busy mark and its failure is handled with the rest. The report argument below is already
        // complete, since save() has copied the fields.
        const rt::SharedFuture<void> saving = save();
        // The context reference and the token let the shared coroutine find out that this page is
        // gone, which matters because the callback uses this.
        auto sharing = shareReportPdf(context().ref(), token(), QStringLiteral("Mervane-inspection.pdf"), report(),
                                      [this](bool on) { setState([&] { busy_ = on; }); }, saving);
        co_await std::move(sharing);
    }

    // Opens the scan page in its inspect mode and waits for it to return a result.
    rt::Task<void> scan() {
        auto page = pushRoute(context().ref(), ObdPage<ObdMode::inspect>{});
        const std::optional<obd::ObdScan> got = co_await std::move(page);
        // Coming back without a result leaves the earlier codes and their simulated mark as they
        // were.
        if (!got) co_return;
        // The new codes replace the old ones and are not merged with them. A scan that found none
        // still sets an empty list, which codesCard shows as no codes.
        std::vector<InspectionCode> codes;
        for (const obd::ObdCode& c : got->codes) codes.push_back({c.code, statusName(c.status)});
        // Both values change in one step, so the badge cannot describe codes from a different
        // scan.
        setState([&] {
            draft_.codes = std::move(codes);
            draft_.simulated = got->simulated;
        });
        auto saving = save();
        co_await saving;
    }

    // Empties the check after a confirmation; answering no changes nothing, on screen or in the
    // store.
    rt::Task<void> reset() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.inspReset(), l.inspResetConfirm());
        if (!sure) co_return;
        setState([this] {
            // A new draft drops the marks, item notes, codes and simulated mark, but the text
            // fields hold their own copies and have to be cleared as well, or the save below would
            // write the old texts back.
            draft_ = InspectionDraft();
            car_->clear();
            odometer_->clear();
            notes_->clear();
            // noteField fills a controller only when it creates one, so a kept controller would
            // show its old note once the item is marked as an issue again.
            notes_by_item_.clear();
        });
        // Overwrites the stored draft with the emptied one; without this the old answers would
        // return the next time the page opens.
        auto saving = save();
        co_await saving;
    }

    // The answers as they are saved: marks and notes by item key, the three field texts, and the
    // codes of the last scan if there was one.
    InspectionDraft draft_;
    // Empty until the first build, which fills it from the guide.
    std::vector<InspectionSection> sections_;
    std::shared_ptr<tk::TextEditingController> car_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> odometer_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> notes_ = std::make_shared<tk::TextEditingController>();
    // One controller per item whose note field has been shown, by item key. They outlive the field
    // itself, so hiding and showing it keeps the text.
    std::map<QString, std::shared_ptr<tk::TextEditingController>> notes_by_item_;
    // True while a PDF is being made. It is not part of the draft, so a page opened anew starts
    // out idle.
    bool busy_ = false;
};

}  // namespace
}  // namespace inspection_page

std::unique_ptr<tk::StateBase> InspectionScreen::createState() const { return std::make_unique<inspection_page::InspectionState>(); }

}  // namespace mer
