/*
 * Shows a modal sheet with one radio row per possible cause, an optional service centre and a
 * note, and stores the answer through DiagnosisFacade. The state object keeps the choices and
 * rebuilds the form from them after each pick. Saving runs as a coroutine: it copies the answer,
 * takes the handlers off the form while it waits, then either closes the sheet with a confirmation
 * or unlocks the form and shows the error.
 */
#include "lib/ui/diagnosis/repair_report_sheet.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>
#include <optional>
#include <vector>

namespace mer {

namespace {

using RepairCentreChoice = std::optional<qint64>;  // none: somewhere else, or the owner

class RepairReportState : public tk::State<RepairReportSheet> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const Explanation& ex = widget().args.explanation;
        const bool idle = !saving_;

        std::vector<tk::WidgetPtr> rows{
            tk::Text(l.fixedTitle(), {.style = theme.textTheme.titleLarge}),
            tk::Text(l.fixedHint(), {.style = theme.textTheme.bodySmall}),
        };
        const auto pick = [this](const qint64& v) { setState([this, v] { cause_ = v; }); };
        std::function<void(const qint64&)> onPick;
        if (idle) onPick = pick;
        // A row's value is the index of its cause, so the stored answer depends on the order of
        // `causes`: picking the second row sets cause_ to 1.
        for (qsizetype i = 0; i < ex.causes.size(); ++i)
            rows.push_back(tk::RadioListTile<qint64>({.value = qint64(i),
                                                      .groupValue = cause_,
                                                      .onChanged = onPick,
                                                      .title = tk::Text(ex.causes[i]),
                                                      .key = QStringLiteral("fixed-cause-") + QString::number(i)}));
        // -1 lies outside the index range, so this answer can't be mistaken for a listed cause;
        // with no causes it is the one row to pick.
        rows.push_back(tk::RadioListTile<qint64>({.value = -1,
                                                  .groupValue = cause_,
                                                  .onChanged = onPick,
                                                  .title = tk::Text(l.extraFixOther()),
                                                  .key = "fixed-cause-other"}));

        const Directory& directory = app.directory().directory();
        if (!directory.centers.empty()) {
            std::vector<tk::DropdownItem<RepairCentreChoice>> items{{.value = std::nullopt, .label = l.fixedCenterNone()}};
            const std::optional<QString> city = app.directory().cityKey();
            // Two passes put the centres of the city first, and their opposite conditions list
            // each centre once: with city A, the order B1, A1, B2 becomes A1, B1, B2. Without a
            // city the second pass takes them all.
            if (city)
                for (const ServiceCenter& c : directory.centers)
                    if (c.city == *city) items.push_back({.value = c.id, .label = c.names.of(lang)});
            for (const ServiceCenter& c : directory.centers)
                if (!city || c.city != *city) items.push_back({.value = c.id, .label = c.names.of(lang)});
            std::function<void(const RepairCentreChoice&)> onCentre;
            if (idle) onCentre = [this](const RepairCentreChoice& c) { setState([this, c] { centre_ = c; }); };
            // The outer optional says that a value is set, the inner one whether it is a centre.
            // With centre_ empty the field gets a set value holding none, which matches the first
            // item, instead of no value at all.
            rows.push_back(tk::DropdownField<RepairCentreChoice>({.items = std::move(items),
                                                            .value = std::optional<RepairCentreChoice>(centre_),
                                                            .onChanged = std::move(onCentre),
                                                            .label = l.fixedCenter(),
                                                            .key = "fixed-center"}));
        }

        rows.push_back(tk::TextField({.controller = note_,
                                      .decoration = {.labelText = l.fixedNote()},
                                      .keyboardType = tk::TextInputType::multiline,
                                      .textInputAction = tk::TextInputAction::newline,
                                      .enabled = idle,
                                      .maxLines = 3, .minLines = 1,
                                      .maxLength = 300,
                                      .inputFormatters = {tk::formatters::lengthLimit(300)},
                                      .key = "fixed-note"}));

        tk::VoidCallback save;
        if (cause_ && idle) save = [this] { run(store()); };
        rows.push_back(tk::FilledButton({.onPressed = std::move(save), .child = tk::Text(l.fixedSave()), .key = "fixed-save"}));

        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 10,
                                                               .children = std::move(rows)})});
    }

private:
    rt::Task<void> store() {
        // A tap can still reach the old handler before the form is rebuilt without it, so the
        // conditions are checked again here and a second save ends at once.
        if (saving_ || !cause_ || !mounted()) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        // Everything the call needs is copied before the wait, so later changes to the widget or
        // the fields don't reach a save under way.
        const Explanation ex = widget().args.explanation;
        const qint64 cause = *cause_;
        const RepairCentreChoice centre = centre_;
        const QString note = note_->text();
        setState([this] { saving_ = true; });
        std::exception_ptr failed;
        try {
            // The cause is just an index, so it goes out with the code and the definition id and
            // version it belongs to. A missing id is passed as an empty string, a missing version
            // as 0.
            co_await app->markRepaired(ex.code, cause, centre, ex.definitionId.value_or(QString()), ex.definitionVersion.value_or(0), note);
        } catch (...) {
            failed = std::current_exception();
        }
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        if (failed) {
            // Storing the mark on this device failed: the sheet stays with
            // everything chosen, so the owner can try again.
            setState([this] { saving_ = false; });
            showSnack(ctx, errorText(l, failed));
            co_return;
        }
        // The text and the messenger are fetched before the pop, because both are reached through
        // the context of the sheet being closed. Without a messenger the sheet closes with no
        // confirmation.
        const QString saved = l.fixedSaved();
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(ctx);
        tk::Navigator::pop(ctx);
        if (messenger) {
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(saved)}));
        }
    }

    std::optional<qint64> cause_;
    RepairCentreChoice centre_;
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    // Set in store() before the wait and cleared only on failure; after a success it stays set
    // while the sheet closes, so the same answer isn't stored twice.
    bool saving_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> RepairReportSheet::createState() const { return std::make_unique<RepairReportState>(); }

// The explanation is taken by value because a reference parameter could dangle once the coroutine
// is suspended; the builder holds its own copy for each time it runs.
rt::Task<void> showRepairReportSheet(tk::ContextRef context, Explanation explanation) {
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *context, [explanation](tk::BuildContext&) -> tk::WidgetPtr { return RepairReportSheet({.explanation = explanation}); },
        tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("RepairReportSheet")});
    co_await std::move(sheet);
}

}  // namespace mer
