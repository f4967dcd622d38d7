/*
 * Shows one scan of a job, module by module and code by code, and lets the user confirm, adjust or
 * drop it. JobScanState copies the scan from the args and holds the edits (ticks, moment, shown
 * switch, typed codes) beside it until save() sends them together; save() and drop() both pop the
 * page with true on success and put a message in error_ on failure. Ticks are tracked by a code's
 * position, so initialKeep(), the checkboxes and the request must share one numbering. A second
 * page loads the report's original file and picks a viewer from its bytes.
 */
#include "lib/ui/jobscan/job_scan_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/jobscan/job_scan_words.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/wiring_button.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <utility>

namespace mer {
namespace {
namespace jobscan_review {

const QString kDot = QStringLiteral(" · ");

// Turns a page's typed result into a plain void task, the form used by the callers that open a
// page and have no use for its result. The task is taken by value so that the coroutine frame owns
// it while it waits.
rt::Task<void> awaitPage(rt::Task<std::optional<tk::NoResult>> page) { co_await std::move(page); }

// Names a code by its position, not its text, so the same code reported by two modules can be
// ticked separately. The dot keeps positions apart: module 1, code 12 is "1.12" and module 11,
// code 2 is "11.2".
QString codeKey(int module, int code) { return QString::number(module) + u'.' + QString::number(code); }

// The review page. s_ is the scan as the service gave it, and the other fields are the user's
// pending choices. Those choices do not touch s_, so the head goes on showing the stored moment
// while another chip is selected.
class JobScanState : public tk::State<JobScanScreen> {
public:
    // The editable fields start from the scan's own values, so saving without a change sends back
    // the same moment and shown flag, with the ticks initialKeep() chose.
    void initState() override {
        const auto& a = widget().args;
        s_ = a.scan;
        keep_ = initialKeep(a.scan);
        moment_ = a.scan.moment;
        shown_ = a.scan.shown;
        extra_ = std::make_shared<tk::TextEditingController>();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& a = widget().args;
        const auto& text = tk::Theme::of(ctx).textTheme;
        const bool draft = s_.state == u"draft";

        std::vector<tk::WidgetPtr> list;
        // What the service's reading said about the report.
        if (a.message)
            list.push_back(SectionCard({.child = tk::Text(*a.message, {.key = QStringLiteral("js-reading-said")})}));

        list.push_back(SectionCard({.child = head(ctx), .key = QStringLiteral("js-head")}));

        if (s_.modules.empty()) list.push_back(tk::Text(l.jsNCodes(0), {.key = QStringLiteral("js-no-codes")}));
        // The indexes m and c are passed on to codeRow(), which builds the tick keys from them.
        // Skipping or sorting rows here must not change these numbers, or a tick would stand for
        // another code.
        for (int m = 0; m < int(s_.modules.size()); ++m) {
            const JobScanModule& module = s_.modules[size_t(m)];
            // A module's own name wins over the wording for its key. The name is data and may run
            // in either direction, so it is isolated from the state text appended after it.
            QString heading = module.name ? autoIsolate(*module.name) : jsModuleName(l, module.key);
            if (const auto state = jsStateText(l, module.state)) heading += kDot + *state;
            std::vector<tk::WidgetPtr> rows{tk::Text(heading, {.style = text.titleSmall})};
            for (int c = 0; c < int(module.codes.size()); ++c) {
                rows.push_back(tk::Divider());
                rows.push_back(codeRow(ctx, m, c, module.codes[size_t(c)]));
            }
            list.push_back(SectionCard({.child = column(std::move(rows)), .key = QStringLiteral("js-module-") + QString::number(m)}));
        }

        if (!s_.data.empty()) {
            std::vector<tk::WidgetPtr> readings;
            for (const rt::Json& d : s_.data) {
                // Value and unit are collected apart so that a missing one leaves no stray space:
                // 13.8 with "V" gives "13.8 V", and 13.8 with no unit gives "13.8".
                QStringList value;
                if (const auto v = jsonText(jField(d, "value"))) value << *v;
                if (const auto u = jNonEmpty(jField(d, "unit"))) value << *u;
                readings.push_back(tk::Padding(
                    {.padding = tk::EdgeInsets::symmetric(16, 4),
                     .child = tk::Row({.spacing = 12,
                                       .children = {tk::Expanded(tk::Text(autoIsolate(jsonText(jField(d, "name")).value_or(QString())))),
                                                    tk::Text(ltrIsolate(value.join(u' ')))}})}));
            }
            list.push_back(tk::ExpansionTile({.title = tk::Text(l.jsData() + QStringLiteral(" (") + QString::number(s_.data.size()) + u')'),
                                              .children = std::move(readings),
                                              .key = QStringLiteral("js-data")}));
        }

        // Without args.open there are no controls to save or drop, and no place where error_ is
        // drawn. With it, a scan past the draft state can still have its moment and shown flag
        // changed; the field for extra codes belongs to drafts alone.
        if (a.open) {
            std::vector<tk::WidgetPtr> confirm;
            if (draft) {
                confirm.push_back(tk::TextField({.controller = extra_,
                                                 .decoration = {.labelText = l.jsExtra(), .helperText = l.jsCodesHint()},
                                                 .textDirection = tk::TextDirection::ltr,
                                                 .autocorrect = false,
                                                 .enableSuggestions = false,
                                                 .inputFormatters = {upperCaseFormatter()},
                                                 .key = QStringLiteral("js-extra")}));
            }
            confirm.push_back(tk::Text(l.jsMoment(), {.style = text.titleSmall}));
            std::vector<tk::WidgetPtr> chips;
            for (const char* m : kJobScanMoments) {
                const QString value = QString::fromLatin1(m);
                chips.push_back(tk::ChoiceChip({.label = jsMomentText(l, value),
                                                .selected = moment_ == value,
                                                .onSelected = [this, value](bool) {
                                                    // save() hands copies of the choices to the request,
                                                    // so a change made while it runs would show on
                                                    // screen without being sent. The shown switch and
                                                    // the tick boxes refuse changes for the same reason.
                                                    if (busy_) return;
                                                    setState([&] { moment_ = value; });
                                                },
                                                .key = QStringLiteral("js-at-") + value}));
            }
            confirm.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
            confirm.push_back(tk::SwitchListTile({.value = shown_,
                                                  .onChanged = [this](bool on) {
                                                      if (busy_) return;
                                                      setState([&] { shown_ = on; });
                                                  },
                                                  .title = tk::Text(l.jsShown()),
                                                  .subtitle = tk::Text(l.jsShownHint()),
                                                  .key = QStringLiteral("js-shown")}));
            if (error_)
                confirm.push_back(tk::Text(*error_, {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                     .key = QStringLiteral("js-error")}));
            // This button keeps its callback during a request; the busy test at the top of save()
            // is what stops a second one.
            confirm.push_back(tk::FilledButton({.onPressed = [this] { save(); },
                                                .child = tk::Text(draft ? l.jsKeep() : l.save()),
                                                .key = QStringLiteral("js-keep")}));
            confirm.push_back(tk::TextButton({.onPressed = [this] { drop(); },
                                              .child = tk::Text(l.jsDrop()),
                                              .key = QStringLiteral("js-drop")}));
            list.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 12}, .child = column(std::move(confirm))}));
        }

        const QString title = draft ? l.jsDraft() : jsSourceText(l, s_.source);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    static tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, tk::Key key = {}) {
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = std::move(children),
                           .key = std::move(key)});
    }

    // A reading's name or value as text: a string as it stands, a number as the service wrote it.
    static std::optional<QString> jsonText(const rt::Json& v) {
        // Types other than string and number, such as null, booleans or objects, give no text, and
        // the callers then leave that part out or show it empty.
        if (v.is_string()) return jNonEmpty(v);
        if (v.is_number()) return jStr(v);
        return std::nullopt;
    }

    // Upper-cases text while it is typed. The edit is copied whole and only its text replaced, so
    // the cursor stays where the user is working and is not thrown to the end.
    static tk::FormatterPtr upperCaseFormatter() {
        class Upper : public tk::TextInputFormatter {
        public:
            tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue&, const tk::TextEditingValue& v) const override {
                tk::TextEditingValue out = v;
                out.text = v.text.toUpper();
                return out;
            }
        };
        return std::make_shared<Upper>();
    }

    // Builds the top card from the stored scan: source and tool, moment, then the notes, car and
    // odometer that the scan has. Optional parts add no row when missing, so the card shrinks and
    // shows no blanks.
    tk::WidgetPtr head(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const bool draft = s_.state == u"draft";
        QString source = jsSourceText(l, s_.source);
        if (s_.tool) source += kDot + autoIsolate(*s_.tool);
        std::vector<tk::WidgetPtr> rows{tk::Text(source, {.style = text.titleMedium, .key = QStringLiteral("js-source")}),
                                        tk::Text(jsMomentText(l, s_.moment), {.key = QStringLiteral("js-moment")})};
        if (s_.simulated) rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        // The notes about reading a report, and the link to its original, concern scans whose
        // source is a tool report; other sources skip this whole block.
        if (s_.source == u"tool_report") {
            rows.push_back(tk::Text(draft ? l.jsDraftNote() : l.jsReadNote(), {.style = text.bodySmall, .key = QStringLiteral("js-read-note")}));
            if (s_.hasFile) {
                // Copied into locals so that the callback keeps the ids it was built with,
                // whatever s_ holds when the button is pressed.
                const qint64 job = widget().args.job;
                const qint64 scan = s_.id;
                rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::TextButton({.onPressed =
                                                                       [this, job, scan] {
                                                                           if (!mounted()) return;
                                                                           auto page = tk::Navigator::push(context(), tk::pageRoute(JobScanOriginalScreen({.job = job, .scan = scan})));
                                                                           run(awaitPage(std::move(page)));
                                                                       },
                                                                   .icon = tk::Icon(merIcon(glyph::description), {.size = 18}),
                                                                   .child = tk::Text(l.jsOriginal()),
                                                                   .key = QStringLiteral("js-original")})}));
            } else {
                rows.push_back(tk::Text(l.jsNoOriginal(), {.style = text.bodySmall, .key = QStringLiteral("js-no-original")}));
            }
        }
        if (s_.vehicle) {
            const rt::Json& v = *s_.vehicle;
            QStringList name;
            // The year may come as a number or a string, since jsonText() takes both. Missing
            // fields are skipped: a make and the year 2015 without a model give the make, a space
            // and 2015.
            for (const char* field : {"make", "model", "year"})
                if (const auto part = jsonText(jField(v, field))) name << *part;
            // Name and VIN are isolated separately, then joined with the dot, so a left-to-right
            // VIN does not disturb a right-to-left name. With neither present there is no car row.
            QStringList line;
            if (!name.isEmpty()) line << autoIsolate(name.join(u' '));
            if (const auto vin = jNonEmpty(jField(v, "vin"))) line << ltrIsolate(*vin);
            if (!line.isEmpty()) rows.push_back(tk::Text(line.join(kDot), {.key = QStringLiteral("js-car")}));
        }
        if (const auto odometer = s_.odometer())
            rows.push_back(tk::Text(l.jsOdometer(ltrIsolate(*odometer)), {.key = QStringLiteral("js-odometer")}));
        return column(std::move(rows));
    }

    // Builds the row of one code; m and c are its positions in s_ and give both the tick key and
    // the widget keys. What the row offers depends on the scan being a draft, the code's origin,
    // how sure its reading is, and whether it is a standard code.
    tk::WidgetPtr codeRow(tk::BuildContext& ctx, int m, int c, const JobScanCode& code) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const QString key = codeKey(m, c);
        const bool draft = s_.state == u"draft";
        const bool fromReport = code.origin == u"report";
        const tk::TextStyle semibold = text.bodyMedium.merge({.fontWeight = 600});

        tk::WidgetPtr tick;
        std::vector<tk::WidgetPtr> top;
        // Codes can be ticked on or off while the scan is a draft and the code came from the
        // report. Typed and adapter codes have no box, and initialKeep() leaves them out of the
        // ticks as well.
        if (draft && fromReport) {
            tick = (tk::Checkbox({.value = keep_.contains(key),
                                        .onChanged = [this, key](std::optional<bool> on) {
                                            if (busy_) return;
                                            setState([&] {
                                                if (on.value_or(false)) {
                                                    // Keeps each key in the list at most once, so a
                                                    // repeated "on" does not send a code twice.
                                                    if (!keep_.contains(key)) keep_.push_back(key);
                                                } else {
                                                    keep_.removeAll(key);
                                                }
                                            });
                                        },
                                        .key = QStringLiteral("js-tick-") + key}));
        }
        top.push_back(CodeLabel(code.full(), {.style = text.titleMedium}));
        if (const auto status = jsStatusText(l, code.status)) {
            QString pill = *status;
            // The tool's own status wording is added when it differs from the translated one,
            // which avoids a pill that says the same thing twice.
            if (code.statusText && *code.statusText != *status) pill += kDot + autoIsolate(*code.statusText);
            top.push_back(Pill({.text = pill, .key = QStringLiteral("js-status-") + key}));
        }
        tk::WidgetPtr line = tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(top)});
        if (tick) line = tk::Row({.spacing = 8, .children = {tick, tk::Expanded(line)}});
        std::vector<tk::WidgetPtr> rows{line};

        // Shows what was read next to what it was taken to be, so the user can compare them. Such
        // a code is not sure, so initialKeep() leaves it unticked and keeping it takes a
        // deliberate tick.
        if (!code.sure && code.readAs)
            rows.push_back(tk::Text(l.jsReadAs(ltrIsolate(*code.readAs), ltrIsolate(code.full())),
                                    {.style = text.bodyMedium.merge({.color = theme.colorScheme.error}),
                                     .key = QStringLiteral("js-readas-") + key}));
        const bool standard = code.standard();
        // A code that is not standard gets this note in place of the explanation and the code,
        // circuit and wiring buttons further down. The wording differs while the user can still
        // tick it.
        if (!standard)
            rows.push_back(tk::Text(fromReport && draft ? l.jsMakersTick() : l.jsMakersOwn(),
                                    {.style = text.bodySmall, .key = QStringLiteral("js-makers-") + key}));
        if (code.toolText) {
            const QString label = (s_.tool ? l.jsToolSays(autoIsolate(*s_.tool)) : l.jsToolSaysNone()) + l.labelColon();
            rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                    .children = {tk::Text(label, {.style = semibold}), tk::Expanded(tk::Text(autoIsolate(*code.toolText)))},
                                    .key = QStringLiteral("js-tool-") + key}));
        }
        if (code.origin == u"typed") rows.push_back(tk::Text(l.jsSrcTyped(), {.style = text.bodySmall, .key = QStringLiteral("js-typed-") + key}));
        if (code.origin == u"adapter")
            rows.push_back(tk::Text(l.jsAdapterCode(), {.style = text.bodySmall, .key = QStringLiteral("js-adapter-") + key}));
        // The tool's text and this reading stand in separate rows, each under its own label, so
        // the user can tell who says what. A standard code without a reading gets a line saying
        // so, and still has its buttons.
        if (standard) {
            if (!code.mervane) {
                rows.push_back(tk::Text(l.jsMervaneSilent(), {.style = text.bodySmall, .key = QStringLiteral("js-silent-") + key}));
            } else {
                const MervaneSays& says = *code.mervane;
                QString reading = autoIsolate(says.title);
                // The AI note takes precedence: a reading that is both AI-made and not reviewed
                // shows the AI note alone. The simulated badge is independent and can follow
                // either.
                if (says.ai) reading += QStringLiteral(" (") + l.jsAiNote() + u')';
                else if (!says.reviewed) reading += QStringLiteral(" (") + l.jsNotReviewed() + u')';
                if (says.simulated) reading += kDot + l.simBadge();
                rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                        .children = {tk::Text(l.jsMervaneSays() + l.labelColon(), {.style = semibold}),
                                                     tk::Expanded(tk::Text(reading))},
                                        .key = QStringLiteral("js-mervane-") + key}));
            }
            // The buttons get code.code, while the row's label shows code.full(). The copy is
            // captured by value because the callback runs long after this build has returned.
            const QString bare = code.code;
            rows.push_back(tk::Wrap({.spacing = 8,
                                     .runSpacing = 8,
                                     .children = {tk::OutlinedButton({.onPressed =
                                                                          [this, bare] {
                                                                              if (mounted()) openJobCodePage(context(), bare);
                                                                          },
                                                                      .icon = tk::Icon(merIcon(glyph::help_outline), {.size = 18}),
                                                                      .child = tk::Text(l.codeTitle()),
                                                                      .style = codeActionStyle(ctx),
                                                                      .key = QStringLiteral("js-explain-") + key}),
                                                  CircuitButton(bare),
                                                  WiringButton({.code = bare, .other = true, .variant = {}, .key = {}})}}));
        }
        return column(std::move(rows), QStringLiteral("js-code-") + key);
    }

    // Checks the typed codes first, then marks the screen busy, then starts the request. The order
    // matters: a bad code returns before busy_ is set, so the user can correct it and press again.
    void save() {
        if (busy_ || !mounted()) return;
        const auto& l = L10nX::l(context());
        const bool draft = s_.state == u"draft";
        // Outside a draft there is no field for extra codes, so an empty text is parsed in its
        // place.
        const TypedCodes typed = typedScanCodes(draft ? extra_->text() : QString());
        if (typed.bad) {
            // Names the offending entry and sends nothing, not even the typed codes that were
            // good.
            setState([&] { error_ = l.jsBadCode(*typed.bad); });
            return;
        }
        // Clears the previous message too, so an old error does not stand beside a running
        // request.
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        run(runSave(app.jobScans(), widget().args.job, s_.id, typed.codes, keep_, moment_, shown_));
    }

    // The choices are taken by value: the coroutine outlives the call in save(), and references to
    // its locals would dangle after the first suspension.
    rt::Task<void> runSave(JobScansApi api, qint64 job, qint64 scan, QStringList extra, QStringList keep, QString moment, bool shown) {
        std::optional<QString> failure;
        try {
            JobScan saved = co_await api.confirmScan(job, scan, std::move(extra), std::move(keep), std::move(moment), shown);
            // Shown before the pop, while this page's context is still in use.
            showSnack(context(), L10nX::l(context()).jsKept());
            s_ = std::move(saved);
            busy_ = false;
            // The result true tells whoever opened the page that the scan was changed; runDrop()
            // answers the same way.
            tk::Navigator::pop(context(), true);
            co_return;
        } catch (const std::exception& e) {
            failure = shopErrorText(L10nX::l(context()), e);
        }
        // Reached on failure alone, since success returns above. The page stays open with the
        // ticks and typed codes intact, and clearing busy_ lets the user try again.
        setState([&] {
            busy_ = false;
            error_ = failure;
        });
    }

    void drop() {
        if (busy_ || !mounted()) return;
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        // The question is opened here and its pending answer handed to runDrop(), which waits for
        // it before it contacts the service.
        auto ask = confirmDialog(context(), L10nX::l(context()).jsDrop(), L10nX::l(context()).jsDropSure());
        run(runDrop(std::move(ask), app.jobScans(), widget().args.job, s_.id));
    }

    rt::Task<void> runDrop(rt::Task<bool> ask, JobScansApi api, qint64 job, qint64 scan) {
        const bool yes = co_await std::move(ask);
        // Declining leaves the scan and the page as they were.
        if (!yes) co_return;
        std::optional<QString> failure;
        try {
            co_await api.dropScan(job, scan);
            tk::Navigator::pop(context(), true);
            co_return;
        } catch (const std::exception& e) {
            failure = shopErrorText(L10nX::l(context()), e);
        }
        // The page stays open when dropping fails, with the reason above the buttons.
        setState([&] { error_ = failure; });
    }

    JobScan s_;
    // codeKey() positions of the ticked codes, without duplicates. They refer to the order of
    // modules and codes in s_.
    QStringList keep_;
    QString moment_;
    bool shown_ = false;
    // Set by save() for the length of its request; while it is true, edits, a second save and a
    // drop are refused.
    bool busy_ = false;
    // Either a complaint about a typed code, made without a request, or the text for a failed one.
    std::optional<QString> error_;
    std::shared_ptr<tk::TextEditingController> extra_;
};

// The page with the report's original file. It fetches once per opening, and build() then derives
// its state from two fields: both empty means still loading, error_ means failed, bytes_ means
// there is a file to show.
class OriginalState : public tk::State<JobScanOriginalScreen> {
public:
    void initState() override {
        // The fetch starts after the first frame, so the page is first drawn with its spinner. The
        // page may be gone by the time the callback runs, hence the mounted test before context()
        // is used.
        addPostFrameCallback([this] {
            if (!mounted()) return;
            ShopFacade& app = AppScope::read<ShopFacade>(context());
            const JobScansApi api = app.jobScans();
            run<QByteArray>(api.scanFile(widget().args.job, widget().args.scan),
                            [this](QByteArray bytes) { setState([&] { bytes_ = std::move(bytes); }); },
                            [this](std::exception_ptr e) { setState([&] { error_ = std::move(e); }); });
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        tk::WidgetPtr body;
        // The order of the tests matters: the error comes first because bytes_ is also empty after
        // a failed fetch, and the spinner would then turn forever.
        if (error_) {
            body = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                           .child = tk::Text(shopErrorText(l, error_), {.textAlign = tk::TextAlign::center,
                                                                                         .key = QStringLiteral("js-original-error")})}));
        } else if (!bytes_) {
            body = tk::Center(tk::CircularProgressIndicator());
        } else if (isPdf(*bytes_)) {
            body = tk::PdfView(*bytes_, {.key = QStringLiteral("js-original-pdf")});
        } else if (auto image = tk::decodeAtWidth(*bytes_, std::nullopt)) {
            body = tk::Center(tk::ZoomView(std::move(image), {.maxScale = 6, .key = QStringLiteral("js-original-image")}));
        } else {
            body = tk::Center(tk::Text(l.errServer(), {.key = QStringLiteral("js-original-broken")}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.jsOriginal())}), .body = std::move(body)});
    }

private:
    std::optional<QByteArray> bytes_;
    std::exception_ptr error_;
};

}  // namespace jobscan_review
}  // namespace

// Picks the ticks a scan starts with: codes from the report whose reading is sure. If module 0 has
// a sure and an unsure report code and module 1 a typed one, the result is just "0.0". The
// position counts skipped codes too, so it matches the m and c that codeRow() uses.
QStringList initialKeep(const JobScan& scan) {
    QStringList keep;
    for (int m = 0; m < int(scan.modules.size()); ++m) {
        const auto& codes = scan.modules[size_t(m)].codes;
        for (int c = 0; c < int(codes.size()); ++c)
            if (codes[size_t(c)].sure && codes[size_t(c)].origin == u"report") keep.push_back(jobscan_review::codeKey(m, c));
    }
    return keep;
}

// Opens the page for one code and waits for it to close. The lambda refers to the local page task,
// so it must run before this function returns.
void openJobCodePage(tk::BuildContext& context, const QString& code) {
    auto page = tk::Navigator::push(context, tk::pageRoute(CodePage({.code = code})));
    runWhileMounted(context.ref(), [&] { return jobscan_review::awaitPage(std::move(page)); });
}

std::unique_ptr<tk::StateBase> JobScanScreen::createState() const { return std::make_unique<jobscan_review::JobScanState>(); }
std::unique_ptr<tk::StateBase> JobScanOriginalScreen::createState() const { return std::make_unique<jobscan_review::OriginalState>(); }

}  // namespace mer
