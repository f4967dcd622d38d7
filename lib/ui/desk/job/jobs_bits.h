#pragma once
// The small shared pieces of the desk's job screens: a bottom sheet, a number
// field, a label-and-amount row, a date (and time) field, the texts of
// accounts, bill kinds and photo stages, the staff member's permission test,
// a sheet that asks for one number, the contact picker and the name-and-phone
// sheet. None keeps state of its own beyond what is on screen.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_forms.h"
#include "lib/core/desk/jobs.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/navigator.h"
#include "toolkit/text_field.h"
#include "toolkit/tk.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mer {

class ShopFacade;

// The sheet's content in a scroll view inside a full-height, draggable sheet;
// what the content pops it with, or none when it is dismissed.
tk::SheetOptions djSheetOptions();
tk::WidgetPtr djSheetFrame(tk::WidgetPtr content);
template <typename T>
rt::Task<std::optional<T>> djSheet(tk::BuildContext& context, tk::WidgetBuilder builder) {
    tk::WidgetBuilder framed = [builder = std::move(builder)](tk::BuildContext& c) { return djSheetFrame(builder(c)); };
    return tk::showModalBottomSheet<T>(context, std::move(framed), djSheetOptions());
}

struct DjNumberFieldArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    QString label;
    bool decimal = false;
    std::optional<QString> note;
    std::function<void(const QString&)> onChanged;
    bool autofocus = false;
    tk::Key key;
};
// A one-line number field written left to right: Latin digits, [0-9] (or
// [0-9.,] with decimals), at most 14 characters, and it says what it takes
// when something else is typed; it does not parse.
class DjNumberField : public tk::StatelessWidget {
public:
    explicit DjNumberField(DjNumberFieldArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DjNumberFieldArgs args;
};

struct DjSumRowArgs {
    QString label;
    QString value;
    bool strong = false;
    bool alarm = false;  // the error colour; wins over good
    bool good = false;   // the look's accent colour
    tk::Key key;
};
class DjSumRow : public tk::StatelessWidget {
public:
    explicit DjSumRow(DjSumRowArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DjSumRowArgs args;
};

struct DjWhenFieldArgs {
    QString label;
    std::optional<rt::Instant> value;
    bool withTime = false;
    std::function<void(std::optional<rt::Instant>)> onChanged;
    tk::Key key;
};
// A field showing a day (or a day and time) that opens the pickers when tapped.
class DjWhenField : public tk::StatefulWidget {
public:
    explicit DjWhenField(DjWhenFieldArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DjWhenFieldArgs args;
};

QString djAccount(const AppLocalizations& l, const QString& code);
QString djKind(const AppLocalizations& l, const QString& code);
QString djStage(const AppLocalizations& l, const std::optional<QString>& code);
// True for a refusal saying the job is not found or not the user's
// ("not_found", "forbidden"): the job's cards then take no space.
bool djJobGone(const std::exception_ptr& e);
// True only with a chosen workshop whose rights for the staff member hold `action`.
bool djMay(const ShopFacade& app, const QString& action);

// A sheet with one number field (decimals allowed); the trimmed text, or
// none when dismissed.
rt::Task<std::optional<QString>> djAskText(tk::BuildContext& context, QString title, QString initial);

// The contact picker; the picked contact, or none when dismissed.
rt::Task<std::optional<DeskWho>> djPickContact(tk::BuildContext& context);

struct NamePhone {
    QString name;
    std::optional<QString> phone;
};
// Asks a new customer's name and phone; none when dismissed.
rt::Task<std::optional<NamePhone>> djAskNamePhone(tk::BuildContext& context);

// The second line of a picked contact: the phone, then each car's label, joined by " · ".
QString contactLine(const DeskWho& who);

// The width of a desk page's column, centred in wide windows.
inline constexpr double kDeskPageWidth = 880;
// The cards of a desk page in one column of at most kDeskPageWidth pixels.
std::vector<tk::WidgetPtr> djPageColumn(tk::BuildContext& context, std::vector<tk::WidgetPtr> cards);

// The desk's job calls through the scope's controller.
class DeskJobsCalls;
DeskJobsCalls deskCalls(tk::BuildContext& context);

}  // namespace mer
