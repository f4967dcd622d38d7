/*
 * Collects one scan for a job and either sends a report to be read or stores typed codes. The body
 * shows the tiles, the paste form or the typed form depending on one string, while the chosen
 * moment, the message and the busy flag are shared by all three. Picked files and pasted text both
 * end in the same coroutine, which opens the review; typed codes take a shorter one that pops the
 * screen directly. Both raise the busy flag first, and on failure they lower it and show the error
 * above the form, so the input stays there for another try.
 */
#include "lib/ui/jobscan/add_job_scan_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_words.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <utility>

namespace mer {
namespace {
namespace jobscan_add {

// Both limits are compared with QString::size(), which counts UTF-16 units: a character outside
// the basic plane, such as an emoji, uses up two.
constexpr int kMaxPastedText = 300000;
constexpr int kMaxToolName = 60;

// Upper-cases what is typed (the codes field).
class UpperCase : public tk::TextInputFormatter {
public:
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue&, const tk::TextEditingValue& v) const override {
        // Starting from a copy of the new value carries over everything in it besides the text.
        tk::TextEditingValue out = v;
        out.text = v.text.toUpper();
        return out;
    }
};

// Keeps at most `max` characters.
class MaxChars : public tk::TextInputFormatter {
public:
    explicit MaxChars(int max) : max_(max) {}
    // An edit that would pass the limit is refused whole, not cut to fit. With a limit of 60 and
    // 58 characters in the field, pasting 5 more gives 63, so the field stays at 58; an edit that
    // ends at exactly 60 is taken.
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue& old, const tk::TextEditingValue& v) const override {
        return v.text.size() > max_ ? old : v;
    }

private:
    int max_;
};

// Holds the form's input and runs the one request that may be under way. The coroutines use this
// object and its context after they resume, so what a request needs is copied into its closure or
// parameters beforehand.
class AddJobScanState : public tk::State<AddJobScanScreen> {
public:
    void initState() override {
        // The proposed moment is a starting value: from here on the chips change the state's copy,
        // and the widget's arguments stay as they were.
        moment_ = widget().args.moment;
        pasted_ = std::make_shared<tk::TextEditingController>();
        codes_ = std::make_shared<tk::TextEditingController>();
        tool_ = std::make_shared<tk::TextEditingController>();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.jsMoment(), {.style = text.titleSmall}));
        std::vector<tk::WidgetPtr> chips;
        for (const char* m : kJobScanMoments) {
            // An owned QString, so the tap handler does not depend on the loop variable and the
            // comparison with moment_ is by content.
            const QString value = QString::fromLatin1(m);
            chips.push_back(tk::ChoiceChip({.label = jsMomentText(l, value),
                                            .selected = moment_ == value,
                                            .onSelected = [this, value](bool) { setState([&] { moment_ = value; }); },
                                            .key = QStringLiteral("js-moment-") + value}));
        }
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));

        // Message and spinner come before the form is chosen, so they appear in the same place
        // whichever form is open.
        if (message_) list.push_back(SectionCard({.child = tk::Text(*message_), .key = QStringLiteral("js-said")}));
        // Being busy adds a spinner but leaves the controls on screen. Taps on tiles and send
        // buttons are turned away by the busy_ tests in their handlers, so a new action that
        // starts a request needs that test too.
        if (busy_) list.push_back(tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(8), .child = tk::CircularProgressIndicator()})));

        // An empty way_ means the tiles, "paste" the text form, and anything else the typed form.
        // A further form needs its own branch here as well as a case in chooseWay.
        if (way_.isEmpty()) {
            std::vector<tk::WidgetPtr> report{tk::Text(l.jsSrcReport(), {.style = text.titleSmall}),
                                              tk::Text(l.jsPasteHint(), {.style = text.bodySmall}),
                                              wayTile(glyph::photo_camera, QStringLiteral("camera"), l.jsPhoto()),
                                              wayTile(glyph::image, QStringLiteral("gallery"), l.jsGallery()),
                                              wayTile(glyph::insert_drive_file, QStringLiteral("file"), l.jsFile()),
                                              wayTile(glyph::content_paste, QStringLiteral("paste"), l.jsPaste())};
            const AiAccess& access = app.aiAccess();
            // The switch is offered just while AI is available, but ai_ keeps its value when the
            // switch is not shown. That is why pickAndRead checks availability again.
            if (access.available) {
                // A missing name and an empty one both fall back to "AI", so the hint has
                // something to show in the provider's place.
                const QString provider = access.provider && !access.provider->isEmpty() ? *access.provider : QStringLiteral("AI");
                report.push_back(tk::SwitchListTile({.value = ai_,
                                                     .onChanged = [this](bool on) { setState([&] { ai_ = on; }); },
                                                     .title = tk::Text(l.jsAi()),
                                                     .subtitle = tk::Text(l.jsAiHint(autoIsolate(provider))),
                                                     .key = QStringLiteral("js-ai")}));
            }
            list.push_back(SectionCard({.child = column(std::move(report)), .key = QStringLiteral("js-report-card")}));
            list.push_back(SectionCard({.child = wayTile(glyph::keyboard, QStringLiteral("typed"), l.jsTyped()), .key = QStringLiteral("js-typed-card")}));
        } else if (way_ == u"paste") {
            list.push_back(SectionCard(
                {.child = column({tk::Text(l.jsPaste(), {.style = text.titleSmall}),
                                  tk::Text(l.jsPasteHint(), {.style = text.bodySmall}),
                                  tk::TextField({.controller = pasted_,
                                                 .keyboardType = tk::TextInputType::multiline,
                                                 .textInputAction = tk::TextInputAction::newline,
                                                 .textDirection = tk::TextDirection::ltr,
                                                 .maxLines = 14, .minLines = 6,
                                                 .inputFormatters = {std::make_shared<MaxChars>(kMaxPastedText)},
                                                 .key = QStringLiteral("js-text")}),
                                  tk::FilledButton({.onPressed = [this] { paste(); }, .child = tk::Text(l.jsRead()), .key = QStringLiteral("js-read")}),
                                  tk::TextButton({.onPressed = [this] { backToWays(); }, .child = tk::Text(l.cancel()), .key = QStringLiteral("js-cancel")})})}));
        } else {
            // Ticking the no-codes box disables the codes field but does not clear it, so the
            // codes are back in use once the box is unticked.
            list.push_back(SectionCard(
                {.child = column({tk::Text(l.jsTyped(), {.style = text.titleSmall}),
                                  tk::TextField({.controller = codes_,
                                                 .decoration = {.helperText = l.jsCodesHint()},
                                                 .textDirection = tk::TextDirection::ltr,
                                                 .autocorrect = false,
                                                 .enableSuggestions = false,
                                                 .enabled = !noCodes_,
                                                 .inputFormatters = {std::make_shared<UpperCase>()},
                                                 .key = QStringLiteral("js-codes")}),
                                  tk::CheckboxListTile({.value = noCodes_,
                                                        .onChanged = [this](std::optional<bool> on) { setState([&] { noCodes_ = on.value_or(false); }); },
                                                        .title = tk::Text(l.jsNoCodes()),
                                                        .key = QStringLiteral("js-none")}),
                                  tk::TextField({.controller = tool_,
                                                 .decoration = {.labelText = l.jsTool()},
                                                 .inputFormatters = {std::make_shared<MaxChars>(kMaxToolName)},
                                                 .key = QStringLiteral("js-tool")}),
                                  tk::FilledButton({.onPressed = [this] { typed(); }, .child = tk::Text(l.jsKeep()), .key = QStringLiteral("js-typed-keep")}),
                                  tk::TextButton({.onPressed = [this] { backToWays(); }, .child = tk::Text(l.cancel()), .key = QStringLiteral("js-cancel")})})}));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.jsAdd())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    // The shared layout of the cards: children stretched to full width, 8 apart, and no taller
    // than their content.
    static tk::WidgetPtr column(std::vector<tk::WidgetPtr> children) {
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = std::move(children)});
    }

    // The way string does two jobs: it is passed to chooseWay on a tap, and it ends the tile's
    // key, so it has to be distinct for each tile.
    tk::WidgetPtr wayTile(char32_t icon, const QString& way, const QString& label) {
        return tk::ListTile({.leading = tk::Icon(merIcon(icon)),
                             .title = tk::Text(label),
                             .trailing = tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}),
                             .onTap = [this, way] { chooseWay(way); },
                             .key = QStringLiteral("js-how-") + way});
    }

    // Clears the choice and nothing else. The text controllers, the no-codes tick and the message
    // belong to the state, so a form that is opened again shows what was entered before.
    void backToWays() {
        setState([&] { way_.clear(); });
    }

    // Pasting and typing just switch the form; camera, gallery and file leave the tiles on screen
    // and start the pick at once.
    void chooseWay(const QString& way) {
        if (busy_ || !mounted()) return;
        if (way == u"paste" || way == u"typed") {
            setState([&] { way_ = way; });
            return;
        }
        run(pickAndRead(way));
    }

    void say(QString message) {
        setState([&] { message_ = std::move(message); });
    }

    // A picked report: its bytes and its file name, or why it was not taken.
    rt::Task<std::optional<tk::ChosenFile>> pickReal(QString way) {
        // Held as a local across the wait, so the context is not needed again once the chooser is
        // open.
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        if (way == u"file") {
            const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("webp")};
            // The size limit goes to the chooser itself; a file it objects to comes back with a
            // problem set, which the caller turns into words.
            std::optional<tk::ChosenFile> file = co_await services.files->chooseFile(extensions, kMaxScanFileBytes);
            // No file, or an empty one without a stated problem, counts as nothing picked: a PDF
            // of zero bytes ends the pick without a message. A file with a problem has to pass
            // even without bytes, or its reason would be lost.
            if (!file || (!file->problem && file->bytes.isEmpty())) co_return std::nullopt;
            co_return file;
        }
        // Here way is "camera" or "gallery"; any value other than "camera" opens the gallery.
        auto choose = services.pictures->chooseOriginal(way == u"camera" ? tk::PictureSource::camera : tk::PictureSource::gallery,
                                                        kMaxScanFileBytes);
        co_return co_await std::move(choose);
    }

    // Takes a report from picker to review. There are three early ends: an exception and a refused
    // file each leave a message, while a cancelled pick changes nothing on screen. busy_ is not
    // raised during the pick, but later in run_.
    rt::Task<void> pickAndRead(QString way) {
        std::optional<tk::ChosenFile> picked;
        bool failed = false;
        try {
            picked = co_await pickReal(way);
        } catch (const std::exception&) {
            // Just noted here; the wording is chosen below, where it depends on whether the camera
            // or another source failed.
            failed = true;
        }
        const auto& l = L10nX::l(context());
        if (failed) {
            say(way == u"camera" ? l.impCameraUnavailable() : l.errUploadInvalid());
            co_return;
        }
        if (!picked) co_return;
        if (picked->problem) {
            say(documentProblemText(l, *picked->problem));
            co_return;
        }
        // Read after the pick, so it reflects access as it is when the file is sent. A switch left
        // on counts for nothing if AI is no longer available.
        const bool ai = ai_ && AppScope::read<DiagnosisFacade>(context()).aiAccess().available;
        const JobScansApi api = AppScope::read<ShopFacade>(context()).jobScans();
        const qint64 job = widget().args.job;
        // The closure owns the bytes, the name and the moment, so a chip tapped while the report
        // is being read does not alter the request.
        auto read = run_([api, job, bytes = picked->bytes, name = picked->name, ai, moment = moment_]() {
            return api.readScanFile(job, bytes, name, ai, moment);
        });
        co_await std::move(read);
    }

    // Text of nothing but spaces or line breaks is refused, but trimming serves that test alone:
    // what is sent is the text exactly as pasted.
    void paste() {
        if (busy_ || !mounted()) return;
        const QString text = pasted_->text();
        if (text.trimmed().isEmpty()) {
            say(L10nX::l(context()).jsEmpty());
            return;
        }
        const JobScansApi api = AppScope::read<ShopFacade>(context()).jobScans();
        const qint64 job = widget().args.job;
        run(run_([api, job, text, moment = moment_]() { return api.readScanText(job, text, moment); }));
    }

    // Checks the input in a fixed order: an unacceptable code is named first, then an empty field
    // is refused unless the no-codes box is ticked. Either way nothing is sent and the form stays
    // open.
    void typed() {
        if (busy_ || !mounted()) return;
        const auto& l = L10nX::l(context());
        const TypedCodes codes = typedScanCodes(codes_->text());
        if (codes.bad) {
            say(l.jsBadCode(*codes.bad));
            return;
        }
        // An empty list has two meanings, nothing entered yet or a scan that found no codes. The
        // tick box tells them apart, and its value travels with the request as well.
        if (codes.codes.isEmpty() && !noCodes_) {
            say(l.jsEmpty());
            return;
        }
        const JobScansApi api = AppScope::read<ShopFacade>(context()).jobScans();
        const qint64 job = widget().args.job;
        const QString tool = tool_->text().trimmed();
        // A tool name that is blank after trimming is sent as no name, not as an empty string.
        const std::optional<QString> toolName = tool.isEmpty() ? std::nullopt : std::optional<QString>(tool);
        // The tick wins over the field: with P0420 still in the disabled field and the box ticked,
        // an empty list goes out with none set to true.
        run(runTyped(api, job, noCodes_ ? QStringList() : codes.codes, moment_, noCodes_, toolName));
    }

    // Keeps typed codes at once: no review follows.
    rt::Task<void> runTyped(JobScansApi api, qint64 job, QStringList codes, QString moment, bool none, std::optional<QString> tool) {
        // Tested again inside the task, because it is started separately from the handler that
        // made the first test.
        if (busy_) co_return;
        // The old message goes in the same rebuild that shows the spinner, so an earlier error
        // does not stand beside a new attempt.
        setState([&] {
            busy_ = true;
            message_.reset();
        });
        try {
            co_await api.addTypedScan(job, std::move(codes), std::move(moment), none, std::move(tool));
            showSnack(context(), L10nX::l(context()).jsKept());
            // Lowered without setState: the screen is popped in the next line and needs no
            // rebuild. The true it closes with tells the opener that a scan was added.
            busy_ = false;
            tk::Navigator::pop(context(), true);
            co_return;
        } catch (const std::exception& e) {
            // The form is left untouched, so the codes can be corrected and kept again.
            const QString failure = shopErrorText(L10nX::l(context()), e);
            setState([&] { message_ = failure; });
        }
        // Reached after a failure alone, since success returns from inside the try block.
        setState([&] { busy_ = false; });
    }

    // Sends a report to be read, then opens the review of what was read; the
    // screen stays busy underneath and closes with true when the review closes.
    rt::Task<void> run_(std::function<rt::Task<ScanReading>()> read) {
        // Guards the shared path for files and text. A file pick can take a while with busy_ still
        // down, so another request may have started in the meantime; the later one then ends here
        // without being sent.
        if (busy_) co_return;
        setState([&] {
            busy_ = true;
            message_.reset();
        });
        try {
            // read is a by-value parameter, so the closure and all it captured live in this
            // coroutine's frame until the reading is done.
            ScanReading reading = co_await read();
            // The review gets the scan from the reading together with any notes on how the reading
            // went, which are put into words here because this screen is covered by then.
            auto review = tk::Navigator::push<bool>(context(),
                                                    tk::pageRoute<bool>(JobScanScreen({.job = widget().args.job,
                                                                                       .scan = reading.scan,
                                                                                       .open = true,
                                                                                       .message = readingMessage(L10nX::l(context()), reading)})));
            // The review's own result is not looked at: however it closes, this screen closes with
            // true. An exception from the reading skips the review and lands in the handler below,
            // with this screen still open.
            co_await std::move(review);
            busy_ = false;
            tk::Navigator::pop(context(), true);
            co_return;
        } catch (const std::exception& e) {
            const QString failure = shopErrorText(L10nX::l(context()), e);
            setState([&] { message_ = failure; });
        }
        setState([&] { busy_ = false; });
    }

    // One of the kJobScanMoments values once a chip is tapped; until then whatever the opener
    // passed in.
    QString moment_;
    QString way_;  // "", "paste" or "typed"
    // True from the start of a request until it fails or the screen is about to close. For a
    // report that includes the whole time the review is open on top.
    bool busy_ = false;
    bool noCodes_ = false;
    // Off at the start, so a report goes to AI just when the user has turned the switch on. Pasted
    // text does not use it.
    bool ai_ = false;
    // The last error or hint. It stays until another message replaces it or a request starts.
    std::optional<QString> message_;
    std::shared_ptr<tk::TextEditingController> pasted_;
    std::shared_ptr<tk::TextEditingController> codes_;
    std::shared_ptr<tk::TextEditingController> tool_;
};

}  // namespace jobscan_add
}  // namespace

// Builds at most two notes, one on the reading and one on AI. A reading of "unreadable" with ai
// "read" gives the unreadable note, a space, then the AI note; a recognised report read without AI
// gives none.
std::optional<QString> readingMessage(const AppLocalizations& l, const ScanReading& reading) {
    QStringList notes;
    // The order matters: whether the text is a report is looked at after the other two cases are
    // ruled out, so a file that could not be read is not also called something other than a
    // report.
    if (reading.read == u"unreadable") notes << l.jsUnreadable();
    else if (reading.read == u"not_run") notes << l.jsNoReader();
    else if (!reading.report) notes << l.jsNotReport();
    // An absent ai value means there is nothing to say about AI. Any value present other than
    // "read" is reported as a failure, so a new status would land there until it gets its own
    // case.
    if (reading.ai && *reading.ai == u"read") notes << l.jsAiDone();
    else if (reading.ai) notes << l.jsAiFailed();
    // No value rather than an empty string, so the receiver can tell that there is no message.
    if (notes.isEmpty()) return std::nullopt;
    return notes.join(u' ');
}

std::unique_ptr<tk::StateBase> AddJobScanScreen::createState() const { return std::make_unique<jobscan_add::AddJobScanState>(); }

}  // namespace mer
