/*
 * Shows the details of a job as a read-only card and edits them on a pushed page. The page works
 * on a DetailsDraft made from the job: text fields keep their text in controllers until saving,
 * while the pickers write straight into the draft. Saving turns the draft into a JSON body and
 * pops the page with it; editJobDetails, which waits for that result, hands the sending call to
 * the JobPress it was given. The reminder buttons at the bottom of the card go through a JobPress
 * too. The card keeps no state, so its text changes only when it is built with another job.
 */
#include "lib/ui/desk/job/details_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace details_card_impl {

// Each step gets its own chip, and the number is part of that chip's key, as in "dj-d-km-5000", so
// the steps of one list must differ from each other.
constexpr qint64 kKmSteps[] = {5000, 10000};
constexpr int kMonthSteps[] = {3, 6};

// The parts of the next-visit line: the day, then the kilometres.
QStringList nextParts(tk::BuildContext& context, const DeskJob& job) {
    // Either part may be absent. An empty list means that no next visit is planned, and
    // JobDetailsCard relies on this twice: for the wording of its next-visit line and for whether
    // a reminder is offered.
    QStringList parts;
    if (job.nextOn) parts << fmtDay(context, job.nextOn);
    if (job.nextKm) parts << L10nX::l(context).unitKm(fmtNumber(context, *job.nextKm));
    return parts;
}

// The draft is filled once, in initState, so a rebuild does not fall back to the job and lose
// choices. Technician, promised time, category and next day live in d_ alone and need setState to
// show; the five texts live in their controllers and reach d_ in saved().
class DetailsState : public tk::State<JobDetailsScreen> {
public:
    void initState() override {
        d_ = DetailsDraft::of(widget().args.job);
        // The controllers must exist before the texts are set and before the first build, because
        // form() hands these same objects to the fields on every build. Making them in build()
        // would throw away what was typed at each rebuild.
        for (auto* c : {&complaint_, &warranty_, &nextKm_, &belongings_, &note_}) *c = std::make_shared<tk::TextEditingController>();
        complaint_->setText(d_.complaint);
        warranty_->setText(d_.warranty);
        nextKm_->setText(d_.nextKm);
        belongings_->setText(d_.belongings);
        note_->setText(d_.note);
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.logFieldBody())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(0, 8),
                                                   .children = djPageColumn(context, {SectionCard({.child = form(context), .key = "dj-d-form"}),
                                                                                     save(context)})})});
    }

private:
    // The next-visit fields and the desk note are offered for open and closed jobs alike, the
    // others only while the job is open. On a closed job the hidden fields still have their
    // controllers, so saved() copies back the texts that initState put there and not blanks.
    tk::WidgetPtr form(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        const DeskJob& job = widget().args.job;
        std::vector<tk::WidgetPtr> out;
        if (!job.open) {
            out.push_back(tk::Text(l.djClosedDetails(), {.style = text.bodySmall, .key = "dj-d-closed"}));
        } else {
            out.push_back(tk::TextField({.controller = complaint_,
                                         .decoration = {.labelText = l.gwComplaint()},
                                         .keyboardType = tk::TextInputType::multiline,
                                         .textInputAction = tk::TextInputAction::newline,
                                         .maxLines = 5, .minLines = 2,
                                         .maxLength = 1000,
                                         .key = "dj-d-complaint"}));
            // The dropdown uses 0 for nobody, the draft an empty optional. value_or(0) maps one
            // way and the test id > 0 the other: picking technician 7 stores 7, picking the first
            // row clears the choice.
            std::vector<tk::DropdownItem<qint64>> techs{{0, l.djNobody()}};
            for (const DeskTech& t : job.techs) techs.push_back({t.id, t.name});
            out.push_back(tk::DropdownField<qint64>({.items = std::move(techs),
                                                     .value = d_.technician.value_or(0),
                                                     .onChanged = [this](const qint64& id) {
                                                         setState([&] { d_.technician = id > 0 ? std::optional<qint64>(id) : std::nullopt; });
                                                     },
                                                     .label = l.djTechnician(),
                                                     .key = "dj-d-tech"}));
            // The promised moment keeps its time of day, so the Instant goes into the draft
            // unconverted, unlike the next-visit day further down. An empty optional from the
            // field clears it.
            out.push_back(DjWhenField({.label = l.gwPromised(),
                                       .value = d_.promised,
                                       .withTime = true,
                                       .onChanged = [this](std::optional<rt::Instant> at) { setState([&] { d_.promised = at; }); },
                                       .key = "dj-d-promised"}));
            if (!job.categories.isEmpty()) {
                std::vector<tk::DropdownItem<QString>> kinds;
                for (const QString& c : job.categories) kinds.push_back({c, categoryLabel(l, c)});
                std::optional<QString> shown;
                // A stored category that the job's list does not contain is shown as no selection,
                // because the value has to match one of the rows. The draft still holds it, so
                // saving without picking another leaves it as it was.
                if (d_.category && job.categories.contains(*d_.category)) shown = d_.category;
                out.push_back(tk::DropdownField<QString>({.items = std::move(kinds),
                                                          .value = shown,
                                                          .onChanged = [this](const QString& c) { setState([&] { d_.category = c; }); },
                                                          .label = l.djCategory(),
                                                          .key = "dj-d-category"}));
            }
            out.push_back(DjNumberField({.controller = warranty_, .label = l.djWarrantyField(), .key = "dj-d-warranty"}));
            out.push_back(tk::TextField({.controller = belongings_,
                                         .decoration = {.labelText = l.djBelongings()},
                                         .textInputAction = tk::TextInputAction::next,
                                         .maxLength = 300,
                                         .key = "dj-d-belongings"}));
        }
        out.push_back(DjNumberField({.controller = nextKm_, .label = l.djNextKm(), .key = "dj-d-next-km"}));
        // The job's own kilometres come first, then those of the car, if the job has a car. With
        // neither there is nothing to add a step to, and the chips are left out.
        const std::optional<qint64> base = job.km ? job.km : (job.car ? job.car->km : std::nullopt);
        if (base) {
            const QString lang = L10nX::lang(context);
            std::vector<tk::WidgetPtr> chips;
            // The target is worked out while the chip is built: from 120000 km the two chips write
            // 125000 and 130000. A second tap writes the same number again and does not add
            // another step. The label is formatted for the language, but the field gets plain
            // digits.
            for (const qint64 step : kKmSteps)
                chips.push_back(tk::ChoiceChip({.label = QStringLiteral("+") + fmtNumberIn(lang, step),
                                                .onSelected = [this, at = *base + step](bool) { nextKm_->setText(QString::number(at)); },
                                                .key = tk::Key(QStringLiteral("dj-d-km-") + QString::number(step))}));
            out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        // The field deals in instants and the draft in calendar days. The day goes out as its
        // local start and comes back through localDate, local time both ways; using UTC on one
        // side could move the visit by a day.
        out.push_back(DjWhenField({.label = l.djNextOn(),
                                   .value = d_.nextOn ? std::optional<rt::Instant>(rt::localStartOfDay(*d_.nextOn)) : std::nullopt,
                                   .onChanged =
                                       [this](std::optional<rt::Instant> at) {
                                           setState([&] { d_.nextOn = at ? std::optional<rt::LocalDate>(rt::localDate(*at)) : std::nullopt; });
                                       },
                                   .key = "dj-d-next-on"}));
        std::vector<tk::WidgetPtr> months;
        for (const int step : kMonthSteps)
            months.push_back(tk::ChoiceChip({.label = l.djPlusMonths(fmtNumber(context, step)),
                                             .onSelected = [this, step](bool) { inMonths(step); },
                                             .key = tk::Key(QStringLiteral("dj-d-months-") + QString::number(step))}));
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(months)}));
        out.push_back(tk::TextField({.controller = note_,
                                     .decoration = {.labelText = l.djDeskNote()},
                                     .maxLength = 500,
                                     .key = "dj-d-note"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 12,
                           .children = std::move(out)});
    }

    // The button is enabled at all times here; the test for a missing complaint is made on press,
    // in saved().
    tk::WidgetPtr save(tk::BuildContext& context) {
        return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                            .child = tk::FilledButton({.onPressed = [this] { saved(); },
                                                       .child = tk::Text(L10nX::l(context).save()),
                                                       .key = "dj-d-save"})});
    }

    // Counts from today by the shop's clock, not from the day already chosen: pressing 3 and then
    // 6 gives six months from today, not nine. The kilometres are left alone.
    void inMonths(int step) {
        const rt::LocalDate today = rt::localDate(AppScope::read<ShopFacade>(context()).clock().now());
        setState([&] { d_.nextOn = monthsOn(today, step); });
    }

    void saved() {
        // The texts are copied first because both the check and the body read the draft. Checking
        // earlier would test the complaint as it was when the page opened.
        d_.complaint = complaint_->text();
        d_.warranty = warranty_->text();
        d_.nextKm = nextKm_->text();
        d_.belongings = belongings_->text();
        d_.note = note_->text();
        // A refused save leaves the page open with the input in place, so the complaint can be
        // added and the button pressed again.
        if (detailsComplaintMissing(d_)) {
            showSnack(context(), L10nX::l(context()).djComplaintNeeded());
            return;
        }
        // This value is what the co_await in editJobDetails receives, so its type has to match the
        // rt::Json that the route is declared with.
        tk::Navigator::pop(context(), detailsBody(d_));
    }

    DetailsDraft d_;
    std::shared_ptr<tk::TextEditingController> complaint_, warranty_, nextKm_, belongings_, note_;
};

}  // namespace details_card_impl

std::unique_ptr<tk::StateBase> JobDetailsScreen::createState() const { return std::make_unique<details_card_impl::DetailsState>(); }

rt::Task<void> editJobDetails(tk::ContextRef ref, DeskJob job, JobPress press) {
    if (!ref) co_return;
    // Read before the job is moved into the page, since the moved-from job should not be used
    // afterwards.
    const qint64 id = job.id;
    auto page = tk::Navigator::push<rt::Json>(*ref, tk::pageRoute<rt::Json>(JobDetailsScreen({.job = std::move(job)}), QStringLiteral("JobDetailsScreen")));
    std::optional<rt::Json> body = co_await std::move(page);
    // Leaving by the back action gives no body, and then nothing is sent. The context may also
    // have gone while the page was open, so ref is tested again before it is dereferenced.
    if (!body || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    // The call is not awaited here, so the lambda owns its calls, id and body and does not depend
    // on this coroutine's frame. The body is passed on as a copy, which leaves the lambda able to
    // run again with the same content.
    press([calls, id, body = std::move(*body)](RunContext run) { return answeredJob(calls.jobDetails(std::move(run), id, body)); }, std::nullopt);
}

tk::WidgetPtr JobDetailsCard::build(tk::BuildContext& context) const {
    using namespace details_card_impl;
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const DeskJob& job = args.job;
    if (job.cancelled() || !djMay(app, QStringLiteral("jobs"))) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    // The button callbacks run after build() has returned, so they capture copies of ref, press,
    // id and calls and not references to local names.
    const tk::ContextRef ref = context.ref();
    const JobPress press = args.press;

    std::vector<tk::WidgetPtr> out{tk::Row({.spacing = 8,
                                            .children = {tk::Expanded(tk::Text(l.logFieldBody(), {.style = text.titleMedium})),
                                                         tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                                                         .onPressed = [ref, job, press] {
                                                                             runWhileMounted(ref, [&] { return editJobDetails(ref, job, press); });
                                                                         },
                                                                         .tooltip = l.djEdit(),
                                                                         .key = "dj-details-edit"})}})};
    // Lines are added only for values that are present. The card shows the fuel, which the form
    // does not edit, and leaves out the complaint and the promised time, which the form does.
    const auto line = [&](const QString& s, const char* key) { out.push_back(tk::Text(s, {.style = text.bodyMedium, .key = tk::Key(QString::fromLatin1(key))})); };
    if (job.technician) line(l.djTechnician() + l.labelColon() + autoIsolate(job.technician->name), "dj-details-tech");
    // A warranty of 0 days is treated like none: 30 gives a line, 0 does not.
    if (job.warrantyDays && *job.warrantyDays > 0) line(l.djWarrantyDays(fmtNumber(context, *job.warrantyDays)), "dj-details-warranty");
    if (job.category) line(l.djCategory() + l.labelColon() + categoryLabel(l, *job.category), "dj-details-category");
    if (job.belongings) line(l.djBelongings() + l.labelColon() + *job.belongings, "dj-details-belongings");
    if (job.fuel) line(l.monTank() + l.labelColon() + ltrIsolate(*job.fuel), "dj-details-fuel");
    const QStringList parts = nextParts(context, job);
    // This line stands even when nothing is planned, with its own wording for that case. With both
    // parts set it reads as the day, a dot and the kilometres.
    line(parts.isEmpty() ? l.djNextNone() : l.sbNext() + l.labelColon() + parts.join(QStringLiteral(" · ")), "dj-next-visit");
    if (job.note) out.push_back(tk::Text(l.gwNote() + l.labelColon() + *job.note, {.style = text.bodySmall, .key = "dj-details-note"}));

    // A reminder makes sense only once the car is handed over and there is a day or a mileage to
    // remind of. Until remindedAt is set there is a button to mark it; after that the time is
    // shown with an undo button.
    if (job.status == u"delivered" && !parts.isEmpty()) {
        const DeskJobsCalls calls = deskCalls(context);
        const qint64 id = job.id;
        if (!job.remindedAt) {
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::OutlinedButton(
                                         {.onPressed = [press, calls, id] { press([calls, id](RunContext run) { return answeredJob(calls.markReminded(std::move(run), id)); }, std::nullopt); },
                                          .icon = tk::Icon(merIcon(glyph::notifications)),
                                          .child = tk::Text(l.djMarkReminded()),
                                          .key = "dj-reminded"})}));
        } else {
            out.push_back(tk::Wrap({.spacing = 8,
                                    .runSpacing = 4,
                                    .crossAxisAlignment = tk::CrossAxisAlignment::center,
                                    .children = {tk::Text(l.djReminded(fmtDateTime(context, job.remindedAt)), {.style = text.bodyMedium, .key = "dj-reminded-at"}),
                                                 tk::TextButton({.onPressed = [press, calls, id] {
                                                                     // Undo uses the same call as marking, with true as
                                                                     // the extra argument that takes the mark back.
                                                                     press([calls, id](RunContext run) { return answeredJob(calls.markReminded(std::move(run), id, true)); }, std::nullopt);
                                                                 },
                                                                 .child = tk::Text(l.trUndo()),
                                                                 .key = "dj-reminded-off"})}}));
        }
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(out)}),
                        .key = "dj-details-card"});
}

}  // namespace mer
