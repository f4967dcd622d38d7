/*
 * Shows the trouble codes of a job as expandable sections with their meaning, checks, parts and
 * labour, records the results of checks and adds chosen stock items and labour to the job. The
 * page is drawn from guide_, which load() fills and which ticking a check replaces with the guide
 * that the call returns. Ticked items and labour gather in items_ and labor_ until add() turns
 * them into picks and sends them. Adding lines or asking for an AI note ends with a quiet refresh.
 * Ticks, notes and picks are offered only while the guide is open.
 */
#include "lib/ui/desk/job/fault_guide_screen.h"

#include "lib/core/desk/faults.h"
#include "lib/core/desk/job_calls.h"
#include "lib/ui/desk/job/car_faults_screen.h"
#include "lib/ui/desk/job/faults_bits.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringList>
#include <algorithm>

namespace mer {
namespace fault_guide_impl {

// The result words as a check stores them, in the order of the chips both in the note sheet and in
// the check rows. A word added here appears in both places, takes its label from fgResultWord and
// gets the skip icon in checkRow unless a branch is added there.
const QStringList& results() {
    static const QStringList r{QStringLiteral("ok"), QStringLiteral("fault"), QStringLiteral("skipped")};
    return r;
}

// Takes only the height its children need, so it can sit inside tiles, cards and the sheet, and
// stretches the children to the full width.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// What the note sheet closes with.
struct NoteAnswer {
    QString result;
    QString note;
};

// Holds its own copy of the check, so the sheet stays valid if the guide behind it is replaced. It
// sends nothing itself; noting() does that with the answer.
class NoteSheet : public tk::StatefulWidget {
public:
    NoteSheet(FaultCheck check) : tk::StatefulWidget(tk::Key(QStringLiteral("fg-sheet"))), check(std::move(check)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    FaultCheck check;
};

class NoteSheetState : public tk::State<NoteSheet> {
public:
    void initState() override {
        // A check without a result opens on "fault". So does one whose stored word is not in
        // results(): otherwise no chip would be selected, and saving would send the unknown word
        // back.
        result_ = widget().check.result.value_or(QStringLiteral("fault"));
        if (!results().contains(result_)) result_ = QStringLiteral("fault");
        note_ = std::make_shared<tk::TextEditingController>(widget().check.note.value_or(QString()));
    }
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        std::vector<tk::WidgetPtr> chips;
        // Tapping the selected chip leaves it selected, so the sheet has exactly one result at all
        // times. Clearing a result is done with the chips of checkRow instead.
        for (const QString& r : results())
            chips.push_back(tk::ChoiceChip({.label = fgResultWord(l, r),
                                            .selected = result_ == r,
                                            .onSelected = [this, r](bool) { setState([&] { result_ = r; }); },
                                            .key = tk::Key(QStringLiteral("fg-sheet-") + r)}));
        // The chosen word and the text stay local until the save button pops them together.
        // Closing the sheet in another way yields no NoteAnswer, and the check stays unchanged.
        return column({tk::Text(widget().check.todo, {.style = tk::Theme::of(context).textTheme.titleMedium}),
                       tk::Wrap({.spacing = 8, .runSpacing = 6, .children = std::move(chips)}),
                       tk::TextField({.controller = note_,
                                      .decoration = {.labelText = l.fgNoteLabel()},
                                      .maxLines = 3, .minLines = 1,
                                      .maxLength = 300,
                                      .inputFormatters = {tk::formatters::lengthLimit(300)},
                                      .key = tk::Key(QStringLiteral("fg-note"))}),
                       tk::FilledButton({.onPressed = [this] { tk::Navigator::pop(this->context(), NoteAnswer{result_, note_->text()}); },
                                         .child = tk::Text(l.fgSave()),
                                         .key = tk::Key(QStringLiteral("fg-note-save"))})},
                      12);
    }

private:
    QString result_;
    std::shared_ptr<tk::TextEditingController> note_;
};

std::unique_ptr<tk::StateBase> NoteSheet::createState() const { return std::make_unique<NoteSheetState>(); }

// A row with a box that is ticked or not; the box cannot change without `onChanged`.
tk::WidgetPtr boxRow(tk::Key key, bool ticked, std::function<void(bool)> onChanged, QString title, QString subtitle) {
    // Without onChanged both callbacks stay empty and the row is disabled, so a locked box cannot
    // be changed by tapping the row beside it. The tap uses the state at build time: an unticked
    // row reports true, and the rebuild that follows gives it a new callback that reports false.
    tk::VoidCallback tap;
    std::function<void(std::optional<bool>)> box;
    if (onChanged) {
        tap = [onChanged, ticked] { onChanged(!ticked); };
        box = [onChanged](std::optional<bool> on) { onChanged(on.value_or(false)); };
    }
    // The box is kept out of the focus order because the row already offers the same action.
    return tk::ListTile({.leading = tk::Checkbox({.value = ticked, .onChanged = std::move(box), .focusable = false}),
                         .title = tk::Text(std::move(title)),
                         .subtitle = subtitle.isEmpty() ? tk::WidgetPtr() : tk::Text(std::move(subtitle)),
                         .onTap = std::move(tap),
                         .enabled = bool(onChanged),
                         .dense = true,
                         .key = std::move(key)});
}

// The picks are kept apart from guide_, so a tick or a reload that replaces the guide does not
// drop them. They are cleared only after a successful add.
class FaultGuideState : public Loads<FaultGuideScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        const DeskFaultsCalls calls = deskFaults(context());
        // The answer is held in a local and moved into guide_ only once it is complete, so a call
        // that throws leaves the earlier guide on the page.
        FaultGuide guide = co_await calls.faultGuide(std::move(run), widget().args.job);
        setState([&] { guide_ = std::move(guide); });
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        tk::WidgetPtr bar;
        // Two stock items and one labour entry give "(3)" on the button. With nothing chosen, or
        // on a closed job, there is no bar at all; while busy the button stays in place with an
        // empty callback, which disables it.
        const int chosen = int(items_.size() + labor_.size());
        if (guide_ && guide_->open && chosen > 0)
            bar = tk::Padding({.padding = tk::EdgeInsets::all(12),
                               .child = tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : tk::VoidCallback([this] { add(); }),
                                                          .child = tk::Text(l.fgAdd() + QStringLiteral(" (") + fmtNumber(context, qint64(chosen)) + u')'),
                                                          .key = "fg-add"})});
        // The builder is passed together with guide_.has_value(), because sections() dereferences
        // guide_ without a test of its own and must not run before a guide is there.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.fgTitle())}),
                             .body = body([this, &context] { return djPageColumn(context, sections(context)); }, guide_.has_value()),
                             .bottomNavigationBar = bar});
    }

private:
    std::vector<tk::WidgetPtr> sections(tk::BuildContext& context) {
        const FaultGuide& g = *guide_;
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> out;
        if (g.simulated) out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = std::make_shared<SimBadge>(tk::Key("fg-sim"))}));
        // The guide's own general text comes first; the built-in wording is the fallback.
        out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 6),
                                   .child = tk::Text(g.general.value_or(l.fgGeneral()), {.style = text.bodySmall, .key = "fg-general"})}));
        // The switch shows g.print and not the last tap, so it moves only when printing() has
        // stored the answer. With no codes there are no checks to print, and a note takes its
        // place.
        if (!g.codes.empty())
            out.push_back(tk::SwitchListTile({.value = g.print,
                                              .onChanged = busy ? std::function<void(bool)>() : std::function<void(bool)>([this](bool on) { print(on); }),
                                              .title = tk::Text(l.fgPrint()),
                                              .key = "fg-print"}));
        else
            out.push_back(EmptyNote(merIcon(glyph::settings), l.fgNoCodes(), "fg-none"));
        const std::optional<QString>& first = widget().args.code;
        for (const FaultCode& c : g.codes) {
            // A code given by the caller decides alone which section starts open; if the guide
            // does not list that code, all stay closed. Without one, a single code starts open,
            // while two or more start closed.
            const bool expanded = first ? *first == c.code : g.codes.size() == 1;
            out.push_back(codeSection(context, c, expanded));
        }
        if (g.carId || !g.earlier.empty()) {
            const tk::ContextRef ref = context.ref();
            out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                       .child = tk::OutlinedButton({.onPressed = [this, ref] { run(openCarFaults(ref, widget().args.job)); },
                                                                    .child = tk::Text(l.fgAllHistory()),
                                                                    .key = "fg-history"})}));
        }
        return out;
    }

    // The code, its title and the chips stay visible while the tile is closed; everything
    // collected in body is folded away. The widget keys end in the code, so the codes of one guide
    // must differ from each other.
    tk::WidgetPtr codeSection(tk::BuildContext& context, const FaultCode& c, bool expanded) {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});

        std::vector<tk::WidgetPtr> chips;
        // Only "ai" and "reviewed" have icons of their own; other sources, "none" included, get
        // the document icon. A reviewed source is also the one drawn as selected.
        const char32_t srcIcon = c.source == u"ai" ? glyph::auto_awesome : c.source == u"reviewed" ? glyph::verified_user : glyph::description;
        chips.push_back(TagChip({.label = fgSourceText(l, c),
                                 .icon = merIcon(srcIcon),
                                 .selected = c.source == u"reviewed",
                                 .key = tk::Key(QStringLiteral("fg-src-") + c.code)}));
        // An urgency that came with a code of source "none" is not shown, as there is no guidance
        // for it to belong to.
        if (c.urgency && c.source != u"none") chips.push_back(UrgencyChip({.urgency = *c.urgency}));
        if (c.simulated) chips.push_back(std::make_shared<SimBadge>());
        chips.push_back(TagChip({.label = l.fgDone(c.done(), qint64(c.checks.size())), .key = tk::Key(QStringLiteral("fg-done-") + c.code)}));

        std::vector<tk::WidgetPtr> body;
        if (!c.seen.isEmpty()) {
            QStringList words;
            for (const QString& w : c.seen) words << fgSeenWord(l, w);
            body.push_back(tk::Text(words.join(QStringLiteral(" · ")), {.style = muted, .key = tk::Key(QStringLiteral("fg-seen-") + c.code)}));
        }
        if (c.original) body.push_back(LtrText(*c.original, {.style = muted}));
        // A code without guidance gets a line about the state of its AI note, if fgAiText has
        // words for that state. Only "can_ask" adds the button. It is not greyed out while busy;
        // ask() drops the press instead.
        if (c.source == u"none") {
            if (const std::optional<QString> ai = fgAiText(l, c.aiState))
                body.push_back(tk::Text(*ai, {.style = small, .key = tk::Key(QStringLiteral("fg-ai-") + c.code)}));
            if (c.aiState == u"can_ask") {
                body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::OutlinedButton({.onPressed = [this, code = c.code] { ask(code); },
                                                                       .child = tk::Text(l.fgAiAsk()),
                                                                       .style = codeActionStyle(context),
                                                                       .key = tk::Key(QStringLiteral("fg-ask-") + c.code)})}));
                if (guide_->aiNote) body.push_back(tk::Text(*guide_->aiNote, {.style = muted}));
            }
        }
        // Heading and text are added together or not at all, so a missing value leaves no bare
        // heading. The lambda appends to body, which makes the order of these calls the order on
        // the page.
        const auto paragraph = [&](const QString& head, const std::optional<QString>& value) {
            if (!value) return;
            body.push_back(tk::Text(head, {.style = theme.textTheme.titleSmall}));
            body.push_back(tk::Text(autoIsolate(*value)));
        };
        paragraph(l.fgMeaning(), c.meaning);
        paragraph(l.fgProves(), c.proves);
        if (!c.causes.isEmpty()) {
            body.push_back(tk::Text(l.fgCauses(), {.style = theme.textTheme.titleSmall}));
            for (int i = 0; i < c.causes.size(); ++i) body.push_back(tk::Text(fmtNumber(context, i + 1) + QStringLiteral(". ") + autoIsolate(c.causes[i])));
        }
        paragraph(l.fgTip(), c.tip);
        body.push_back(tk::Text(l.fgChecks(), {.style = theme.textTheme.titleSmall}));
        // Positions are passed from 1, since checkRow prints them: the check at index 0 is shown
        // as number 1.
        for (std::size_t i = 0; i < c.checks.size(); ++i) body.push_back(checkRow(context, c, c.checks[i], int(i) + 1));

        if (!c.parts.empty()) {
            body.push_back(tk::Text(l.fgParts(), {.style = theme.textTheme.titleSmall}));
            for (const FaultPart& p : c.parts) {
                body.push_back(tk::Text(p.name, {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 600})}));
                // A part without matching stock keeps its name and gets a note, so it is still
                // clear that the repair may need it.
                if (p.stock.empty()) body.push_back(tk::Text(l.fgNoStock(), {.style = muted}));
                for (const FaultStockItem& s : p.stock) body.push_back(itemRow(context, c, s));
            }
        }
        // A code with a part but no labour still gets the heading, followed by a line saying there
        // is none. With neither, the labour block is left out.
        if (!c.labor.empty() || c.part) {
            body.push_back(tk::Text(l.fgLabor(), {.style = theme.textTheme.titleSmall}));
            if (c.labor.empty()) body.push_back(tk::Text(l.fgLaborNone(), {.style = muted}));
            for (const FaultLabor& w : c.labor) body.push_back(laborRow(context, c, w));
        }
        if (!c.parts.empty() || !c.labor.empty()) body.push_back(tk::Text(l.fgPricesNote(), {.style = muted}));

        std::vector<tk::WidgetPtr> head{CodeLabel(c.code)};
        // Flexible lets a long title wrap within the space left beside the code, where a plain
        // text could overflow the row.
        if (c.title) head.push_back(tk::Flexible({.child = tk::Text(*c.title, {.style = theme.textTheme.titleSmall})}));
        return SectionCard({.child = tk::ExpansionTile({.title = tk::Row({.spacing = 10, .children = std::move(head)}),
                                                        .subtitle = tk::Padding({.padding = tk::EdgeInsets{.top = 6},
                                                                                 .child = tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(chips)})}),
                                                        .children = {tk::Padding({.padding = tk::EdgeInsets::symmetric(12, 4), .child = column(std::move(body), 8)})},
                                                        .initiallyExpanded = expanded,
                                                        .key = tk::Key(QStringLiteral("fg-tile-") + c.code)}),
                            .padding = tk::EdgeInsets::all(4),
                            .key = tk::Key(QStringLiteral("fg-code-") + c.code)});
    }

    tk::WidgetPtr checkRow(tk::BuildContext& context, const FaultCode& c, const FaultCheck& k, int position) {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const auto& scheme = theme.colorScheme;
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = scheme.onSurfaceVariant});
        // Joined with the code so that the same check key under two codes still gives different
        // widget keys.
        const QString id = c.code + u'-' + k.key;

        tk::WidgetPtr mark;
        // The third branch takes every result other than "ok" and "fault", not just "skipped". The
        // empty circle is for a check with no result yet.
        if (k.result == u"ok")
            mark = tk::Icon(merIcon(glyph::check_circle), {.color = tk::Color(0xFF2E7D32)});
        else if (k.result == u"fault")
            mark = tk::Icon(merIcon(glyph::error), {.color = scheme.error});
        else if (k.result)
            mark = tk::Icon(merIcon(glyph::skip_next), {.color = scheme.onSurfaceVariant});
        else
            mark = tk::Icon(merIcon(glyph::radio_button_unchecked), {.color = scheme.onSurfaceVariant});

        // Costs 1 and 2 have their own wording; any other number falls to the third.
        std::vector<tk::WidgetPtr> lines{
            tk::Text(fmtNumber(context, position) + QStringLiteral(". ") + autoIsolate(k.todo), {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 600})}),
            tk::Text(l.fgShould() + l.labelColon() + autoIsolate(k.see)),
            tk::Text(k.cost == 1 ? l.fgCost1() : k.cost == 2 ? l.fgCost2() : l.fgCost3(), {.style = muted})};
        if (k.note || k.by) {
            QStringList noted;
            if (k.note) noted << autoIsolate(*k.note);
            if (k.by) noted << autoIsolate(*k.by);
            lines.push_back(tk::Text(noted.join(QStringLiteral(" · ")), {.style = muted.merge({.italic = true}), .key = tk::Key(QStringLiteral("fg-noted-") + id)}));
        }
        // An open job gets the result chips and the note button. A closed one shows the stored
        // result as plain text, or nothing if the check was not done.
        if (guide_->open) {
            std::vector<tk::WidgetPtr> chips;
            // The callbacks copy the code and the check, because c and k refer into guide_, which
            // ticking() replaces; references kept in a callback would then dangle.
            for (const QString& r : results())
                chips.push_back(tk::ChoiceChip({.label = fgResultWord(l, r),
                                                .selected = k.result == r,
                                                .onSelected = [this, code = c.code, k, r](bool) {
                                                    // Tapping the stored result again clears it: with
                                                    // "ok" stored, "ok" sends no result and "fault"
                                                    // sends "fault". The note goes along as it stands,
                                                    // because the call takes result and note together.
                                                    tick(code, k.key, k.result == r ? std::nullopt : std::optional<QString>(r), k.note);
                                                },
                                                .key = tk::Key(QStringLiteral("fg-tick-") + id + u'-' + r)}));
            chips.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                            .onPressed = [this, code = c.code, k] { noteSheet(code, k); },
                                            .tooltip = l.fgNoteLabel(),
                                            .key = tk::Key(QStringLiteral("fg-note-") + id)}));
            lines.push_back(tk::Wrap({.spacing = 6, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(chips)}));
        } else if (k.result) {
            lines.push_back(tk::Text(fgResultWord(l, *k.result), {.style = theme.textTheme.labelLarge, .key = tk::Key(QStringLiteral("fg-result-") + id)}));
        }
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 10,
                        .children = {mark, tk::Expanded(column(std::move(lines), 4))},
                        .key = tk::Key(QStringLiteral("fg-check-") + id)});
    }

    tk::WidgetPtr itemRow(tk::BuildContext& context, const FaultCode& c, const FaultStockItem& s) {
        const auto& l = L10nX::l(context);
        QString title = s.name;
        if (s.brand) title += QStringLiteral(" · ") + *s.brand;
        QStringList sub{l.fgInStock(fmtNumber(context, s.qty))};
        if (s.price) sub << fmtMoney(s.price, s.currency);
        if (s.onJob) sub << l.fgOnJob();
        // Items are chosen by stock id alone, so one listed under two codes appears ticked under
        // both and is sent once. That is also why the widget key carries the code.
        const bool chosen = std::find(items_.begin(), items_.end(), s.id) != items_.end();
        std::function<void(bool)> change;
        // An item already on the job is shown ticked and locked, so it cannot be picked a second
        // time from here. On a closed job every item is locked.
        if (guide_->open && !s.onJob)
            change = [this, id = s.id](bool on) {
                setState([&] {
                    // Removing the id first keeps it from being listed twice, and a fresh tick
                    // goes to the end. From 4, 9, unticking 4 leaves 9, and ticking it again gives
                    // 9, 4.
                    items_.erase(std::remove(items_.begin(), items_.end(), id), items_.end());
                    if (on) items_.push_back(id);
                });
            };
        return boxRow(tk::Key(QStringLiteral("fg-item-") + c.code + u'-' + QString::number(s.id)), s.onJob || chosen, std::move(change),
                      autoIsolate(title), sub.join(QStringLiteral(" · ")));
    }

    tk::WidgetPtr laborRow(tk::BuildContext& context, const FaultCode& c, const FaultLabor& w) {
        const auto& l = L10nX::l(context);
        QStringList sub;
        if (w.times) sub << l.fgLaborPast(*w.times, fmtDay(context, w.last));
        if (w.price) sub << fmtMoney(w.price, w.currency);
        // The code is part of the pick, so the same labour under two codes is chosen separately,
        // unlike a stock item. picks() builds the same "code|name" text to look it up, so both
        // places must change together.
        const QString pick = c.code + u'|' + w.name;
        const bool chosen = labor_.contains(pick);
        std::function<void(bool)> change;
        if (guide_->open)
            change = [this, pick](bool on) {
                setState([&] {
                    labor_.removeAll(pick);
                    if (on) labor_.push_back(pick);
                });
            };
        return boxRow(tk::Key(QStringLiteral("fg-labor-") + c.code + u'-' + w.name), chosen, std::move(change), autoIsolate(w.name),
                      sub.join(QStringLiteral(" · ")));
    }

    // ---- actions

    void tick(QString code, QString check, std::optional<QString> result, std::optional<QString> note) {
        // The result chips and the note sheet both end up here. Result and note are sent every
        // time, so a caller that changes one has to pass the other as it should remain.
        start([this, code, check, result, note](RunContext) { return ticking(code, check, result, note); }, true);
    }

    // The texts are taken by value so that they live in the coroutine's own frame while the call
    // is under way.
    rt::Task<void> ticking(QString code, QString check, std::optional<QString> result, std::optional<QString> note) {
        const DeskFaultsCalls calls = deskFaults(context());
        FaultGuide guide = co_await calls.tickFaultCheck(widget().args.job, std::move(code), std::move(check), std::move(result), std::move(note));
        // The whole guide is replaced by the one returned, so the done count, the note and its
        // writer all come from the answer and nothing is adjusted by hand.
        setState([&] { guide_ = std::move(guide); });
    }

    void noteSheet(QString code, FaultCheck check) {
        if (busy) return;
        run(noting(std::move(code), std::move(check)));
    }

    rt::Task<void> noting(QString code, FaultCheck check) {
        tk::WidgetBuilder make = [check](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<NoteSheet>(check); };
        const std::optional<NoteAnswer> answer = co_await djSheet<NoteAnswer>(context(), std::move(make));
        // A sheet closed without saving sends nothing.
        if (!answer) co_return;
        // A note field left empty is sent as an empty text, not as an absent note. The key comes
        // from the copy of the check made when the sheet was opened.
        tick(std::move(code), check.key, answer->result, answer->note);
    }

    void print(bool on) {
        start([this, on](RunContext) { return printing(on); }, true);
    }

    rt::Task<void> printing(bool on) {
        const DeskFaultsCalls calls = deskFaults(context());
        // What the call returns is stored, not what was asked for, so the switch shows the setting
        // that really holds. guide_ is tested first because writing through an empty optional is
        // undefined.
        const bool now = co_await calls.printFaultChecks(widget().args.job, on);
        if (!guide_) co_return;
        setState([&] { guide_->print = now; });
    }

    void ask(QString code) {
        if (busy) return;
        run(askThenReload(std::move(code)));
    }

    rt::Task<void> askThenReload(QString code) {
        // tried() reports only whether the work succeeded, so asking() leaves its answer in this
        // shared holder. The lambda has its own pointer to it, which keeps the holder alive for as
        // long as either side needs it.
        auto asked = std::make_shared<std::optional<QString>>();
        auto t = tried([this, code, asked](RunContext) { return asking(code, asked); }, true);
        const bool ok = co_await std::move(t);
        if (!ok) co_return;
        const auto& l = L10nX::l(context());
        // An answer that fgAiText has no words for is reported as waiting. The refresh comes after
        // the message, so the section can then show its new state.
        showSnack(context(), fgAiText(l, *asked).value_or(l.fgAiWaiting()));
        co_await quietly();
    }

    rt::Task<void> asking(QString code, std::shared_ptr<std::optional<QString>> asked) {
        const DeskFaultsCalls calls = deskFaults(context());
        *asked = co_await calls.askFaultNote(widget().args.job, std::move(code));
    }

    // The picks: the chosen stock items in the order chosen, then the chosen
    // labour by code and labour in the guide's order.
    std::vector<FaultPick> picks() const {
        std::vector<FaultPick> out;
        for (qint64 id : items_) out.push_back({.what = id});
        // The labour is looked up in the guide because its price is taken from there. A pick that
        // the present guide no longer lists is skipped, while stock ids are passed on as they are.
        for (const FaultCode& c : guide_->codes)
            for (const FaultLabor& w : c.labor)
                if (labor_.contains(c.code + u'|' + w.name)) out.push_back({.what = FaultPickLabor{.name = w.name, .price = w.price}});
        return out;
    }

    void add() {
        // picks() reads guide_ without a test, so it is tested here. The list can come out empty
        // even with labour chosen, if the guide has stopped listing it; then nothing is sent.
        if (busy || !guide_) return;
        std::vector<FaultPick> chosen = picks();
        if (chosen.empty()) return;
        // The key is made at the first press and kept until an add succeeds, so pressing again
        // after a failure sends the same key and not a new one.
        if (!clientKey_) clientKey_ = deskKey();
        run(addThenReload(std::move(chosen), *clientKey_));
    }

    rt::Task<void> addThenReload(std::vector<FaultPick> chosen, QString key) {
        auto added = std::make_shared<FaultLinesAdded>();
        auto t = tried([this, chosen, key, added](RunContext) { return adding(chosen, key, added); }, true);
        const bool ok = co_await std::move(t);
        // On failure the picks and the key both stay, which leaves everything ready for another
        // press.
        if (!ok) co_return;
        // From here on the lines are on the job: the next add must get a key of its own, and the
        // picks are emptied so that the same lines are not sent again.
        clientKey_.reset();
        // The callback is optional, and calling an empty std::function would throw.
        if (widget().args.reload) widget().args.reload();
        setState([&] {
            items_.clear();
            labor_.clear();
        });
        // The message starts with the number of lines added, followed by whatever added->warn
        // holds, joined by spaces.
        QStringList said{L10nX::l(context()).fgAdded(added->added)};
        said << added->warn;
        showSnack(context(), said.join(u' '));
        co_await quietly();
    }

    rt::Task<void> adding(std::vector<FaultPick> chosen, QString key, std::shared_ptr<FaultLinesAdded> added) {
        const DeskFaultsCalls calls = deskFaults(context());
        *added = co_await calls.addFaultLines(widget().args.job, std::move(chosen), std::move(key));
    }

    // Empty until the first load succeeds. The methods that draw sections and rows dereference it
    // directly and count on build() and body() for that.
    std::optional<FaultGuide> guide_;
    std::vector<qint64> items_;  // chosen stock items, in the order chosen
    QStringList labor_;          // chosen labour as "code|name", in the order chosen
    std::optional<QString> clientKey_;
};

}  // namespace fault_guide_impl

std::unique_ptr<tk::StateBase> FaultGuideScreen::createState() const { return std::make_unique<fault_guide_impl::FaultGuideState>(); }

// Ends when the page is closed, and takes no result from it. The arguments are held by value and
// moved into the screen, so the caller need not keep its own alive.
rt::Task<void> openFaultGuide(tk::ContextRef ref, FaultGuideScreenArgs args) {
    if (!ref) co_return;
    co_await tk::Navigator::push(*ref, tk::pageRoute(FaultGuideScreen(std::move(args)), QStringLiteral("FaultGuideScreen")));
}

}  // namespace mer
