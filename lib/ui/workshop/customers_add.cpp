// Adding a customer who has no app yet: name, phone, car, plate and model
// year. The service keeps the customer; when that person later signs up with
// the same number and joins, their repairs here appear in their app.
#include "lib/core/workshop/lenient.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/workshop/customers_screens.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <map>

namespace mer {
namespace shop_customers_add {

// Shows a form of five text fields and turns it into one request that creates a customer. The
// enter key in a field and the save button both lead to save(), which starts saving() unless a
// save is already under way. saving() checks the name and phone, builds a JSON body from the
// filled fields and waits for the service. The controllers in fields_ are shared by build() and
// saving(), so typed text lasts through rebuilds. On success the page closes with the new
// PlacePerson as its result; on failure it stays open with its text untouched.
class AddPersonState : public tk::State<AddPersonScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> column{tk::Text(l.gwAddHint(), {.style = text.bodyMedium, .key = "add-hint"}), tk::SizedBox({.height = 14})};
        // Adds one labelled field and the gap below it. The key picks the controller and also ends
        // the widget key, so "phone" becomes "add-phone"; at() throws for a name that has no entry
        // in fields_.
        const auto field = [&](const char* key, const QString& label, std::optional<tk::TextInputType> type = std::nullopt) {
            const QString name = QString::fromLatin1(key);
            tk::TextFieldArgs a{.controller = fields_.at(name),
                                .decoration = {.labelText = label},
                                .onSubmitted = [this](const QString&) { save(); },
                                .key = tk::Key(QStringLiteral("add-") + name)};
            // The phone is the one field passed with a keyboard type, and it is then also laid out
            // left to right, so its digits keep their order in a right-to-left language.
            if (type) {
                a.keyboardType = *type;
                a.textDirection = tk::TextDirection::ltr;
            }
            column.push_back(tk::TextField(std::move(a)));
            column.push_back(tk::SizedBox({.height = 12}));
        };
        field("name", l.gwName());
        field("phone", l.gwPhone(), tk::TextInputType::phone);
        field("car", l.gwCarName());
        field("plate", l.gwPlate());
        column.push_back(NumberField({.controller = fields_.at(QStringLiteral("year")),
                                      .label = l.gwYear(),
                                      .maxLength = 4,
                                      .field = {.onSubmitted = [this](const QString&) { save(); }},
                                      .key = "add-year"}));
        column.push_back(tk::SizedBox({.height = 12}));
        // While saving_ is set the button gets an empty callback. The fields keep their enter
        // handler during that time, which is why save() tests the flag as well.
        column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                    .child = tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback{} : [this] { save(); },
                                                               .child = tk::Text(l.save()),
                                                               .key = "add-save"})}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwAddPerson())}),
                             .body = tk::ListView({.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 8, .end = 16, .bottom = 28},
                                                   .children = djPageColumn(ctx, std::move(column))})});
    }

private:
    // The field's text trimmed; none when nothing is left.
    std::optional<QString> v(const char* key) const {
        const QString t = fields_.at(QString::fromLatin1(key))->text().trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }

    void save() {
        if (saving_) return;
        run(saving());
    }

    // Both checks return before saving_ is set, so a refused form can be corrected and sent again
    // at once.
    rt::Task<void> saving() {
        const auto& l = L10nX::l(context());
        const std::optional<QString> name = v("name");
        if (!name) {
            showSnack(context(), l.gwNeedName());
            co_return;
        }
        const std::optional<QString> phone = v("phone");
        // The phone may be left empty; only a filled one has to pass isPhone().
        if (phone && !isPhone(*phone)) {
            showSnack(context(), l.gwPhoneBad());
            co_return;
        }
        setState([&] { saving_ = true; });
        // When yearOf() gives no value, the body is sent without a "year" entry.
        const std::optional<qint64> year = yearOf(fields_.at(QStringLiteral("year"))->text());
        rt::Json body = rt::Json::object();
        body["name"] = rt::fromQString(*name);
        // Optional values are left out of the body rather than sent empty. The number is sent as
        // latinDigits() returns it, not as typed.
        if (phone) body["phone"] = rt::fromQString(latinDigits(*phone));
        if (const auto car = v("car")) body["car"] = rt::fromQString(*car);
        if (const auto plate = v("plate")) body["plate"] = rt::fromQString(*plate);
        if (year) body["year"] = *year;
        std::optional<PlacePerson> added;
        std::exception_ptr failure;
        try {
            added = co_await addPlacePersonOf(context(), std::move(body));
        } catch (const std::exception&) {
            // Only failures derived from std::exception are kept here; added then stays empty,
            // which leads to the message below the success branch.
            failure = std::current_exception();
        }
        // saving_ stays true on this path, so the save button does not come back to life while the
        // page closes.
        if (added) {
            tk::Navigator::pop<PlacePerson>(context(), std::move(*added));
            co_return;
        }
        showSnack(context(), shopErrorText(L10nX::l(context()), failure));
        setState([&] { saving_ = false; });
    }

    bool saving_ = false;
    // The controllers live as long as the state. Their keys are the names that build(), v() and
    // saving() look up, so a renamed key has to change in all of them.
    std::map<QString, std::shared_ptr<tk::TextEditingController>> fields_{
        {QStringLiteral("name"), std::make_shared<tk::TextEditingController>()},
        {QStringLiteral("phone"), std::make_shared<tk::TextEditingController>()},
        {QStringLiteral("car"), std::make_shared<tk::TextEditingController>()},
        {QStringLiteral("plate"), std::make_shared<tk::TextEditingController>()},
        {QStringLiteral("year"), std::make_shared<tk::TextEditingController>()},
    };
};

}  // namespace shop_customers_add

std::unique_ptr<tk::StateBase> AddPersonScreen::createState() const { return std::make_unique<shop_customers_add::AddPersonState>(); }

}  // namespace mer
