/*
 * Draws a page with two parts: a chassis number to check, and a recall lookup by model year.
 * check() and loadRecalls() validate the fields, then hand a task to guard(), which marks the page
 * busy, awaits the DiagnosisFacade call and turns known failures into text. A finished check
 * stores facts_ and fills in the year, and for another car also the make and model, so the recall
 * lookup can follow without retyping. mine_ decides whether the garage's car or the typed fields
 * name the car, and switchTo() clears the results when the user changes it.
 */
#include "lib/ui/buyer/vin_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/vehicle/vin_field.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <QUrl>
#include <exception>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace mer {
namespace vin_page {
namespace {

constexpr tk::Color kWarnColour{0xFFC2410C};
// Marks a recall whose park flag is set, both on the notice inside the card and on the card's
// icon, so the urgency shows even with the tile closed.
constexpr tk::Color kParkColour{0xFFB42318};

// The message the controller raises when there is no current vehicle.
bool isNoVehicle(const ApiException& e) { return e.code() == u"not_found" && e.message() == u"no vehicle"; }

// Holds the typed text in four controllers and the outcome in optionals, where an empty optional
// means that nothing is shown for it. The check and the recall lookup share the one busy_ mark, so
// the two do not run at once.
class VinState : public tk::State<VinScreen> {
public:
    void initState() override {
        mine_ = widget().args.mine;
        if (mine_) vin_->setText(currentVin());
    }

    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<DiagnosisFacade>(context()).usage(), QStringLiteral("owner.vin")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::SegmentedButton<bool>({.segments = {{.value = true, .label = l.vinMine()}, {.value = false, .label = l.vinMineOrOther()}},
                                                  .selected = {mine_},
                                                  .onSelectionChanged = [this](const std::set<bool>& s) {
                                                      if (!s.empty()) switchTo(*s.begin());
                                                  },
                                                  .keyPrefix = QStringLiteral("vin-side-"),
                                                  .key = "vin-side"}));
        // The order of the formatters matters: digits are converted first, because the filter
        // keeps only Latin letters and digits; capitals follow, and the limit of 17 comes last, so
        // it counts only characters that stay. A pasted "1hg-cm" becomes "1HGCM". The empty
        // setState() in onChanged redraws the counter below, and submitting the field starts the
        // same check as the button.
        list.push_back(tk::TextField({.controller = vin_,
                                      .decoration = {.labelText = l.vinField(), .errorText = vinError_},
                                      .textDirection = tk::TextDirection::ltr,
                                      .autocorrect = false,
                                      .enableSuggestions = false,
                                      .inputFormatters = {latinDigitsFormatter(),
                                                          tk::formatters::allow(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))),
                                                          capitalsFormatter(), tk::formatters::lengthLimit(17)},
                                      .onChanged = [this](const QString&) { setState(); },
                                      .onSubmitted = [this](const QString&) { check(); },
                                      .key = "vin-field"}));
        // Takes the length from the controller at build time, so it keeps up only because typing
        // rebuilds the page; eleven characters read 11/17. The fixed direction keeps that order in
        // a right-to-left language.
        list.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                  .child = tk::Text(QStringLiteral("%1/17").arg(vin_->text().size()),
                                                    {.style = text.bodySmall, .textDirection = tk::TextDirection::ltr, .key = "vin-counter"})}));
        list.push_back(tk::Text(l.vinAgree(), {.style = text.bodySmall}));
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { check(); },
                                                             .icon = tk::Icon(merIcon(glyph::search), {.size = 18}),
                                                             .child = tk::Text(l.vinCheck()),
                                                             .key = "vin-check"})}));
        // check() clears both checkError_ and facts_ before it asks; then a failure sets the first
        // and a success the second, so the error and the card do not stand together.
        if (checkError_) list.push_back(tk::Text(*checkError_, {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                                .key = "vin-error"}));
        if (facts_) list.push_back(factsCard(ctx, *facts_));

        list.push_back(tk::Text(l.recallTitle(), {.style = text.titleLarge}));
        if (!mine_)
            list.push_back(tk::Directionality(
                {.textDirection = tk::TextDirection::ltr,
                 .child = tk::Row({.spacing = 12,
                         .children = {tk::Expanded({.child = tk::TextField({.controller = make_,
                                                                            .decoration = {.labelText = QStringLiteral("Make"), .hintText = QStringLiteral("Toyota")},
                                                                            .key = "recall-make"})}),
                                      tk::Expanded({.child = tk::TextField({.controller = model_,
                                                                            .decoration = {.labelText = QStringLiteral("Model"), .hintText = QStringLiteral("Camry")},
                                                                            .key = "recall-model"})})}})}));
        list.push_back(NumberField({.controller = year_,
                                    .label = l.recallYear(),
                                    .onChanged = [this](const QString&) { setState(); },
                                    .key = "recall-year"}));
        // The lookup needs a year on both sides. The year field's onChanged rebuilds the page,
        // which switches this button on once the text parses as a whole number; after a check that
        // found the year it is ready without typing.
        const bool canLoad = !busy_ && intOf(*year_).has_value();
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::OutlinedButton({.onPressed = canLoad ? tk::VoidCallback([this] { loadRecalls(); }) : tk::VoidCallback(),
                                                               .icon = tk::Icon(merIcon(glyph::schedule), {.size = 18}),
                                                               .child = tk::Text(l.recallLoad()),
                                                               .key = "recall-load"})}));
        if (recallError_)
            list.push_back(tk::Text(*recallError_, {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                    .key = "recall-error"}));
        if (recalls_) {
            std::vector<tk::WidgetPtr> part = recallList(ctx, *recalls_);
            list.insert(list.end(), part.begin(), part.end());
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.vinTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    QString currentVin() const {
        const std::optional<Vehicle> car = AppScope::read<DiagnosisFacade>(context()).currentVehicle();
        return car && car->vin ? *car->vin : QString();
    }

    // Everything that belongs to the former car goes in one setState(): results, errors and the
    // recall fields. If the year or make stayed, a lookup on the new side would ask about the car
    // just left. Going back to the garage's car reads its number afresh, so an edit made there
    // earlier is lost.
    void switchTo(bool mine) {
        setState([&] {
            mine_ = mine;
            facts_.reset();
            recalls_.reset();
            checkError_.reset();
            recallError_.reset();
            vinError_.reset();
            year_->clear();
            make_->clear();
            model_->clear();
            vin_->setText(mine ? currentVin() : QString());
        });
    }

    static tk::WidgetPtr warning(tk::BuildContext& ctx, const QString& line, const char* key) {
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 8,
                        .children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = kWarnColour}),
                                     tk::Expanded({.child = tk::Text(line, {.style = tk::Theme::of(ctx).textTheme.bodyMedium,
                                                                            .key = QString::fromLatin1(key)})})}});
    }

    // The decoded details depend on found, but the check-digit and difference lines further down
    // are tested on their own, so a number that was not found can still carry a warning.
    tk::WidgetPtr factsCard(tk::BuildContext& ctx, const VinFacts& f) const {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> lines;
        if (f.found) {
            lines.push_back(tk::Text(l.vinMakeModel(), {.style = text.bodySmall}));
            // Missing parts are skipped before joining, so no double spaces arise: make Toyota, no
            // model and trim LE give "Toyota LE". The joined name is then isolated left to right
            // as one run.
            QStringList name;
            for (const auto& part : {f.make, f.model, f.trim})
                if (part) name.push_back(*part);
            lines.push_back(tk::Text(ltrIsolate(name.join(u' ')), {.style = text.titleLarge, .key = "vin-name"}));
            const bool rtl = tk::Directionality::maybeOf(ctx) == tk::TextDirection::rtl;
            // A value reads left to right; the engine's is a sentence of the user's language.
            const auto row = [&](const QString& label, const std::optional<QString>& value, const char* key, bool sentence = false) {
                if (!value) return;
                lines.push_back(tk::Row({.spacing = 12,
                                         .children = {tk::Expanded({.child = tk::Text(label)}),
                                                      tk::Text(sentence ? *value : ltrIsolate(*value),
                                                               {.style = text.bodyLarge,
                                                                .textAlign = rtl ? tk::TextAlign::left : tk::TextAlign::right,
                                                                .key = QString::fromLatin1(key)})}}));
            };
            row(l.vinYear(), f.year ? std::optional(QString::number(*f.year)) : std::nullopt, "vin-year");
            // Litres and cylinders fill one sentence, so both must be known; with only one of them
            // the row is left out.
            row(l.vinEngine(),
                f.litres && f.cylinders ? std::optional(l.vinEngineValue(QString::number(*f.cylinders), f.litres->toString())) : std::nullopt,
                "vin-engine", true);
            row(l.vinFuel(), f.fuel, "vin-fuel");
            row(l.vinBody(), f.body, "vin-body");
            row(l.vinPlant(), f.plantCountry, "vin-plant");
        } else {
            lines.push_back(tk::Text(l.vinNotFound(), {.key = "vin-not-found"}));
        }
        // Two tests instead of an else: an empty optional equals neither false nor true, so a
        // check digit without a verdict adds no line at all.
        if (f.checkDigit == false) lines.push_back(warning(ctx, l.vinDigitBad(), "vin-digit-bad"));
        if (f.checkDigit == true) lines.push_back(tk::Text(l.vinDigitOk(), {.style = text.bodySmall, .key = "vin-digit-ok"}));
        if (f.differs.contains(QStringLiteral("make"))) lines.push_back(warning(ctx, l.vinDiffMake(f.make.value_or(QString())), "vin-diff-make"));
        // The warning lists the years in f.years, not the single f.year of the row above: 1993 and
        // 2023 read "1993 / 2023".
        if (f.differs.contains(QStringLiteral("year"))) {
            QStringList years;
            for (qint64 y : f.years) years.push_back(QString::number(y));
            lines.push_back(warning(ctx, l.vinDiffYear(years.join(QStringLiteral(" / "))), "vin-diff-year"));
        }
        lines.push_back(tk::Text(l.vinNote(), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(lines)}),
                            .key = "vin-facts"});
    }

    // Keeps apart two cases that both may have no cards: known is false when there is no answer
    // about the car, while known with no items is an answer of none. Merging them would tell the
    // user that a car has no recalls when that was not established. The note and the link to the
    // public page follow in either case.
    std::vector<tk::WidgetPtr> recallList(tk::BuildContext& ctx, const RecallList& list) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> out;
        if (!list.known) {
            out.push_back(tk::Text(l.recallUnknown(), {.key = "recall-unknown"}));
        } else if (list.items.empty()) {
            QStringList name;
            if (list.make) name.push_back(*list.make);
            if (list.model) name.push_back(*list.model);
            if (list.year) name.push_back(QString::number(*list.year));
            out.push_back(tk::Text(l.recallNone(ltrIsolate(name.join(u' '))), {.key = "recall-none"}));
        }
        for (const Recall& r : list.items) {
            std::vector<tk::WidgetPtr> body;
            if (r.park) body.push_back(tk::Text(l.recallPark(), {.style = text.titleSmall.merge({.color = kParkColour})}));
            for (const auto& part : {r.summary, r.consequence, r.remedy})
                if (part) body.push_back(tk::Text(*part, {.textDirection = tk::TextDirection::ltr}));
            // The component heads the card, with the campaign as fallback when it is absent. The
            // campaign also forms the key, so cards are told apart by it. The recall's own texts
            // are set left to right whatever the page's language.
            out.push_back(SectionCard(
                {.child = tk::ExpansionTile({.leading = tk::Icon(merIcon(glyph::report), {.color = r.park ? std::optional(kParkColour) : std::nullopt}),
                                             .title = tk::Text(r.component.value_or(r.campaign), {.maxLines = 2,
                                                                                                  .overflow = tk::TextOverflow::ellipsis,
                                                                                                  .textDirection = tk::TextDirection::ltr}),
                                             .subtitle = tk::Text(ltrIsolate(r.campaign) + QStringLiteral(" · ") + fmtDayIn(lang, r.date),
                                                                  {.style = text.bodySmall}),
                                             .children = std::move(body)}),
                 .padding = tk::EdgeInsets::symmetric(4, 8),
                 .key = QStringLiteral("recall-") + r.campaign}));
        }
        out.push_back(tk::Text(l.recallNote(), {.style = text.bodySmall, .key = "recall-note"}));
        out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::TextButton({.onPressed = [this] { run(openLink(context(), QUrl(QString::fromLatin1(kRecallsPage)))); },
                                                          .icon = tk::Icon(merIcon(glyph::open_in_new), {.size = 18}),
                                                          .child = tk::Text(QString::fromLatin1(kRecallsPageLabel), {.textDirection = tk::TextDirection::ltr}),
                                                          .key = "recall-page"})}));
        return out;
    }

    // Checks the typed number; a number that is not a VIN is never sent.
    void check() {
        // Needed although the button is off while busy, because submitting the text field also
        // leads here.
        if (busy_) return;
        const QString number = vin_->text().trimmed().toUpper();
        // Facts of the former number go even when the new one is invalid, or the card would
        // describe a number no longer in the field. vinError_ is set inside the callback and read
        // right after it, which relies on setState() running the callback at once.
        setState([&] {
            checkError_.reset();
            vinError_ = validVin(number) ? std::nullopt : std::optional(L10nX::l(context()).vinBad());
            facts_.reset();
        });
        if (vinError_) return;
        const bool compare = mine_;
        guard([this, number, compare] { return checkNumber(number, compare); },
              [this](QString error) { checkError_ = std::move(error); });
    }

    void loadRecalls() {
        if (busy_) return;
        const std::optional<qint64> year = intOf(*year_);
        if (!year) return;
        setState([&] {
            recallError_.reset();
            recalls_.reset();
        });
        // Turns a blank field into no value and trims the rest: " Camry " is sent as "Camry", and
        // spaces alone as nothing. For the garage's car neither field is read, even if the
        // controllers hold text.
        const auto given = [](const QString& s) { return s.trimmed().isEmpty() ? std::nullopt : std::optional(s.trimmed()); };
        const std::optional<QString> make = mine_ ? std::nullopt : given(make_->text());
        const std::optional<QString> model = mine_ ? std::nullopt : given(model_->text());
        guard([this, make, model, year] { return loadList(make, model, year); },
              [this](QString error) { recallError_ = std::move(error); });
    }

    // Stores the answer in one setState() so that the card and the filled fields appear together.
    // It catches nothing: a failure skips the update and travels to guarded(), which words it.
    rt::Task<void> checkNumber(QString number, bool compare) {
        auto checking = AppScope::read<DiagnosisFacade>(context()).checkVin(number, compare);
        const VinFacts facts = co_await std::move(checking);
        setState([&] {
            facts_ = facts;
            // Overwrites the field only with a known year, so a year typed by hand survives an
            // answer without one.
            if (facts.year) year_->setText(QString::number(*facts.year));
            if (!mine_) {
                if (facts.make) make_->setText(*facts.make);
                if (facts.model) model_->setText(*facts.model);
            }
        });
    }

    rt::Task<void> loadList(std::optional<QString> make, std::optional<QString> model, std::optional<qint64> year) {
        auto loading = AppScope::read<DiagnosisFacade>(context()).recalls(make, model, year);
        const RecallList list = co_await std::move(loading);
        setState([&] { recalls_ = list; });
    }

    // Runs a server action with the busy mark and turns its failures into a
    // text for `onError`; other failures pass on.
    void guard(std::function<rt::Task<void>()> action, std::function<void(QString)> onError) {
        // Set before the task starts, so that a second press finds the page busy. Callers must
        // have tested busy_ already, since nothing here refuses a second action.
        setState([this] { busy_ = true; });
        run(guarded(this, token(), std::move(action), std::move(onError)));
    }

    // The action, the handler and the token are taken by value because a coroutine keeps its
    // parameters in its frame; references to the locals of guard() would dangle once guard() has
    // returned.
    static rt::Task<void> guarded(VinState* self, rt::LiveToken alive, std::function<rt::Task<void>()> action,
                                  std::function<void(QString)> onError) {
        co_await rt::ownedBy(alive);
        std::optional<QString> failed;
        std::exception_ptr other;
        try {
            co_await action();
        } catch (const NetworkException&) {
            failed = L10nX::l(self->context()).dataDown();
        } catch (const ApiException& e) {
            const auto& l = L10nX::l(self->context());
            // An unavailable data service reads the same to the user as a lost connection. The
            // missing car has its own text, and for other codes the message of the exception is
            // shown as it came.
            if (e.code() == u"vehicle_data_unavailable") failed = l.dataDown();
            else if (isNoVehicle(e)) failed = l.vinNoCar();
            else failed = e.message();
        } catch (...) {
            // Held back instead of thrown on the spot, so that busy_ is cleared first; otherwise
            // an unexpected failure would leave both buttons switched off.
            other = std::current_exception();
        }
        // One update carries the error and the end of the busy state, so the button does not come
        // back on before its message. On success failed is empty and the handler is not called.
        self->setState([&] {
            if (failed) onError(*failed);
            self->busy_ = false;
        });
        if (other) std::rethrow_exception(other);
    }

    bool mine_ = true;
    std::shared_ptr<tk::TextEditingController> vin_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> make_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> model_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> year_ = std::make_shared<tk::TextEditingController>();
    std::optional<VinFacts> facts_;
    std::optional<RecallList> recalls_;
    std::optional<QString> checkError_;
    std::optional<QString> vinError_;
    std::optional<QString> recallError_;
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace
}  // namespace vin_page

std::unique_ptr<tk::StateBase> VinScreen::createState() const { return std::make_unique<vin_page::VinState>(); }

}  // namespace mer
