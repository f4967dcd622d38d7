/*
 * Draws a contact's page with its two forms and a currency sheet, and sends the changes made
 * there. PersonState holds one DeskPerson in p_, filled by load and replaced whole by the answer
 * to a later change, so its cards are always drawn from a single answer. The contact form sends
 * its own save and pops with the saved contact, while the car form and the currency sheet only pop
 * with what was entered and leave the sending to the page. Most changes on the page go through
 * calling(), which binds the contact's id, and then press(), which runs the call and shows the
 * result. Closing a form or sheet without an answer ends the action with nothing sent.
 */
#include "lib/ui/desk/office/people_screens.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/office_people.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/money_card.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/desk/office/statement_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>
#include <algorithm>

namespace mer {
namespace office_people_view {

using Ctl = std::shared_ptr<tk::TextEditingController>;
// Each call makes a separate controller, already holding the text. The shared pointer lets the
// state and the text field built from it hold the same one, so typed text survives a rebuild.
Ctl ctlOf(const QString& text = {}) {
    auto c = std::make_shared<tk::TextEditingController>();
    c->setText(text);
    return c;
}

// Joins the short parts of a subtitle line, here and in the document, car and payment rows.
const QString kDot = QStringLiteral(" · ");

// Children are stretched to the full width and the column is only as tall as they are, so it can
// sit inside a card, a sheet or a list.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 10) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// A sheet's content at a reading width, whatever the content's own width.
tk::WidgetPtr sheetWidth(tk::BuildContext& ctx, tk::WidgetPtr child) {
    // Leaves 32 in all beside the sheet and stops at 560: a window 400 wide gives 368, one 1000
    // wide gives 560. The outer max keeps a window narrower than 32 from giving a negative width.
    return tk::SizedBox({.width = std::max(0.0, std::min(560.0, tk::MediaQuery::of(ctx).width - 32)), .child = std::move(child)});
}

// Without a trailing widget the bare title is returned. With one, the title is expanded to take
// the free width, which pushes the trailing widget to the far end of the row.
tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text, tk::WidgetPtr trailing = nullptr) {
    tk::WidgetPtr title = tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.titleMedium});
    if (!trailing) return title;
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .children = {tk::Expanded(title), trailing}});
}

// ---- the contact form

class PersonFormState : public tk::State<PersonFormScreen> {
public:
    // Copies the contact into controllers and plain fields, so nothing typed touches the contact
    // that was passed in. An absent phone or note starts as empty text.
    void initState() override {
        const DeskPerson& p = widget().p;
        name_ = ctlOf(p.name);
        phone_ = ctlOf(p.phone.value_or(QString()));
        note_ = ctlOf(p.note.value_or(QString()));
        // An absent opening amount leaves the field empty, while a stored zero is still passed to
        // djPlain; testing the optional and not the number keeps the two apart.
        iqd_ = ctlOf(p.openingIqd ? djPlain(*p.openingIqd) : QString());
        usd_ = ctlOf(p.openingUsd ? djPlain(*p.openingUsd) : QString());
        // A contact without a price counts as retail. Another stored value is kept as it is:
        // neither chip is then selected, and saving sends it back unless a chip is pressed.
        price_ = p.price.value_or(QStringLiteral("retail"));
        active_ = p.active;
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> rows;
        rows.push_back(tk::TextField({.controller = name_, .decoration = {.labelText = l.stName()}, .maxLength = 120,
                                      .key = tk::Key(QStringLiteral("dj-p-name"))}));
        rows.push_back(tk::TextField({.controller = phone_,
                                      .decoration = {.labelText = l.gwPhone()},
                                      .keyboardType = tk::TextInputType::phone,
                                      .textDirection = tk::TextDirection::ltr,
                                      .maxLength = 30,
                                      .key = tk::Key(QStringLiteral("dj-p-phone"))}));
        rows.push_back(tk::Text(l.djHisPrice(), {.style = tk::Theme::of(ctx).textTheme.labelLarge}));
        std::vector<tk::WidgetPtr> chips;
        // The first of each pair is the value stored in price_ and put into the form; only the
        // second is translated. The value also ends the chip's key, so it must not change with the
        // language.
        for (const auto& [value, label] : {std::pair{QStringLiteral("retail"), l.djRetail()}, std::pair{QStringLiteral("wholesale"), l.djWholesale()}})
            chips.push_back(tk::ChoiceChip({.label = label,
                                            .selected = price_ == value,
                                            .onSelected = [this, value](bool) { setState([&] { price_ = value; }); },
                                            .key = QStringLiteral("dj-p-") + value}));
        rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        rows.push_back(tk::TextField({.controller = note_, .decoration = {.labelText = l.gwNote()}, .maxLength = 500,
                                      .key = tk::Key(QStringLiteral("dj-p-note"))}));
        // The opening debts are shown only to someone with the setup right. Their controllers
        // exist either way and save() reads them either way, which is why the form also carries
        // maySetup.
        if (djMay(AppScope::read<ShopFacade>(ctx), QStringLiteral("setup"))) {
            rows.push_back(DjNumberField({.controller = iqd_, .label = l.djOldDebt() + QStringLiteral(" IQD"), .decimal = true,
                                          .key = QStringLiteral("dj-p-iqd")}));
            rows.push_back(DjNumberField({.controller = usd_, .label = l.djOldDebt() + QStringLiteral(" USD"), .decimal = true,
                                          .key = QStringLiteral("dj-p-usd")}));
        }
        rows.push_back(tk::SwitchListTile({.value = active_,
                                           .onChanged = [this](bool on) { setState([&] { active_ = on; }); },
                                           .title = tk::Text(l.djInUse()),
                                           .key = QStringLiteral("dj-p-active")}));
        // The button gets an empty callback while a save is on its way. The setState calls around
        // saving_ are what rebuild it in either state.
        rows.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback() : [this] { save(); },
                                         .child = tk::Text(l.save()),
                                         .key = QStringLiteral("dj-p-save")}));
        // The title is the name the form was opened with; it does not follow what is typed in the
        // name field.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(autoIsolate(widget().p.name))}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = djPageColumn(ctx, {column(std::move(rows))})})});
    }

private:
    void save() {
        // A second tap can arrive before the rebuild has taken the callback away, so the flag is
        // tested here as well; without it the contact could be sent twice.
        if (saving_) return;
        const auto& l = L10nX::l(context());
        PersonForm form{.name = name_->text(),
                        .phone = phone_->text(),
                        .note = note_->text(),
                        .price = price_,
                        .active = active_,
                        .openingIqd = iqd_->text(),
                        .openingUsd = usd_->text(),
                        .maySetup = djMay(AppScope::read<ShopFacade>(context()), QStringLiteral("setup"))};
        // A gap is reported before saving_ is set, so returning here leaves the form open, with
        // its text kept and its button still working.
        switch (personGap(form)) {
            case PersonGap::name: showSnack(context(), l.gwNeedName()); return;
            case PersonGap::phone: showSnack(context(), l.gwPhoneBad()); return;
            case PersonGap::none: break;
        }
        setState([&] { saving_ = true; });
        // The body is built from the form now and moved into the task, so typing while the call is
        // waiting does not change what is sent.
        run(send(personBody(form)));
    }

    // Sends the body and closes the form on success. A failure is stored and not handled inside
    // the catch, so both outcomes pass through the one place that clears saving_.
    rt::Task<void> send(rt::Json body) {
        const DeskJobsCalls calls = deskCalls(context());
        std::optional<DeskPerson> saved;
        std::exception_ptr failed;
        // Made outside the try block because the same run is asked after the call whether the
        // change was kept to be sent later.
        const RunContext run = RunContext::forLoad();
        try {
            saved = co_await calls.savePerson(run, widget().p.id, std::move(body));
        } catch (...) {
            failed = std::current_exception();
        }
        // Must come before the failure is looked at: the failure path returns with the form still
        // open, and its button would stay without a callback if the flag were left set.
        setState([&] { saving_ = false; });
        if (failed) {
            showSnack(context(), shopErrorText(L10nX::l(context()), failed));
            co_return;
        }
        if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
        // Reaching this line means nothing was thrown, so saved holds a value. The contact page
        // waits for this result and shows it without loading again.
        tk::Navigator::pop<DeskPerson>(context(), std::move(*saved));
    }

    Ctl name_, phone_, note_, iqd_, usd_;
    // Holds the untranslated price value, not the chip's label.
    QString price_;
    bool active_ = true;
    // True from an accepted save() until send() has its answer or its failure.
    bool saving_ = false;
};

// ---- the car form

class CarFormState : public tk::State<CarForm> {
public:
    // Fills one controller for each field, in the order name, plate, year, colour, VIN, km, note.
    // The labels and limits in build() and the names in kCarFields go by the same index, so a
    // field added or moved in one must be added or moved in all of them. A new car starts with
    // seven empty texts.
    void initState() override {
        const std::optional<DeskCar>& c = widget().car;
        // An absent number becomes empty text and not 0, so an unknown year is not shown as a
        // year; 2015 becomes "2015".
        auto whole = [](const std::optional<qint64>& n) { return n ? QString::number(*n) : QString(); };
        const CarTyped start{c ? c->name : QString(),
                             c ? c->plate.value_or(QString()) : QString(),
                             c ? whole(c->year) : QString(),
                             c ? c->color.value_or(QString()) : QString(),
                             c ? c->vin.value_or(QString()) : QString(),
                             c ? whole(c->km) : QString(),
                             c ? c->note.value_or(QString()) : QString()};
        for (std::size_t i = 0; i < start.size(); ++i) f_[i] = ctlOf(start[i]);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const std::optional<DeskCar>& c = widget().car;
        const std::array<QString, kCarFields.size()> labels{l.gwCarName(), l.gwPlate(), l.gwYear(), l.themeMakerColor(),
                                                            QStringLiteral("VIN"), l.djKm(), l.gwNote()};
        // Longest text for each field, by index. A VIN has 17 characters; eight digits for km
        // reach 99999999.
        const std::array<int, kCarFields.size()> limits{80, 30, 4, 30, 17, 8, 300};
        std::vector<tk::WidgetPtr> rows{heading(ctx, c ? autoIsolate(c->label) : l.djNewCar())};
        for (std::size_t i = 0; i < kCarFields.size(); ++i) {
            const QLatin1StringView name(kCarFields[i]);
            // The kind of field is chosen by its name in kCarFields, not by its index. Renaming
            // year or km there without changing this test would turn it into a plain text field.
            const bool number = name == u"year" || name == u"km";
            const bool ltr = number || name == u"vin";
            if (number) {
                rows.push_back(NumberField({.controller = f_[i], .label = labels[i], .maxLength = limits[i], .key = tk::Key(QStringLiteral("dj-car-") + name)}));
                continue;
            }
            // The VIN is fixed left to right because it is a Latin code that must read the same in
            // a right-to-left language. The other text fields get no direction of their own.
            rows.push_back(tk::TextField({.controller = f_[i],
                                          .decoration = {.labelText = labels[i]},
                                          .textDirection = ltr ? std::optional(tk::TextDirection::ltr) : std::nullopt,
                                          .maxLength = limits[i],
                                          .key = tk::Key(QStringLiteral("dj-car-") + name)}));
        }
        rows.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.save()), .key = QStringLiteral("dj-car-ok")}));
        return sheetWidth(ctx, column(std::move(rows)));
    }

private:
    // Checks the typed texts and closes the sheet with a finished body; no call to the server is
    // made here. When the name or the VIN is refused, the sheet stays open with everything typed
    // still in it.
    void save() {
        CarTyped typed;
        for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = f_[i]->text();
        const auto& l = L10nX::l(context());
        switch (carGap(typed)) {
            case CarGap::name: showSnack(context(), l.djCarNeeded()); return;
            case CarGap::vin: showSnack(context(), l.djVinBad()); return;
            case CarGap::none: break;
        }
        const std::optional<DeskCar>& c = widget().car;
        // The id comes from the car the form was opened with, and a new car passes none. That is
        // what tells carBody an edit from an addition.
        tk::Navigator::pop<rt::Json>(context(), carBody(c ? std::optional(c->id) : std::nullopt, typed));
    }

    // One controller for each entry of kCarFields, at the same index.
    std::array<Ctl, kCarFields.size()> f_;
};

// ---- the currency sheet of a payment

class CurrencySheet : public tk::StatelessWidget {
public:
    // Offers the two currencies with start already chosen. Picking one closes the sheet at once,
    // without a separate button; closing it otherwise gives pay() no currency, and the payment
    // ends there.
    explicit CurrencySheet(QString start) : start(std::move(start)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        std::vector<tk::WidgetPtr> rows;
        for (const QString& code : {QStringLiteral("IQD"), QStringLiteral("USD")})
            rows.push_back(tk::RadioListTile<QString>({.value = code,
                                                       .groupValue = start,
                                                       .onChanged = [ref = ctx.ref()](const QString& v) {
                                                           // The callback runs after build() has returned, so
                                                           // it holds a ref and not the context itself, and
                                                           // does nothing once that ref is empty.
                                                           if (ref) tk::Navigator::pop<QString>(*ref, v);
                                                       },
                                                       .title = tk::Text(code),
                                                       .key = QStringLiteral("dj-cur-") + code}));
        return sheetWidth(ctx, column(std::move(rows), 0));
    }
    QString start;
};

// ---- the contact page

// The secure address of WhatsApp's short-link host and a slash.
bool isChatLink(const std::optional<QString>& link) { return link && link->startsWith(whatsappChatBase()); }

// Keeps the contact shown in p_ and runs everything its cards offer. Changes that answer with a
// contact go through press(); the invite, which answers with a link or a text, uses start()
// directly.
class PersonState : public Loads<DeskPersonScreen> {
public:
    // p_ is replaced only after the answer has arrived. If the call throws, an earlier contact
    // stays as it was.
    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        DeskPerson p = co_await calls.deskPerson(std::move(run), widget().args.id);
        setState([&] { p_ = std::move(p); });
    }

    // Until p_ is set there is no edit button, the title is empty and body() fills the page.
    // cards() dereferences p_ without a test, so it may be called only on the branch where p_
    // holds a contact.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        std::vector<tk::WidgetPtr> actions;
        if (p_)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                              .onPressed = [this] { run(edit()); },
                                              .tooltip = L10nX::l(ctx).djEdit(),
                                              .key = QStringLiteral("dj-person-edit")}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(p_ ? autoIsolate(p_->name) : QString()), .actions = std::move(actions)}),
                             .body = p_ ? lazyBody(cards(ctx), true, kDeskPageWidth) : body({}, false)});
    }

private:
    // Puts the page together from top to bottom: header, money, cars, app, bills, payments. Cars
    // appear only for a customer, and the app card only when p.app is set, which appCard() relies
    // on when it dereferences it.
    PageRows cards(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const DeskPerson& p = *p_;
        PageRows out;
        // Header.
        std::vector<tk::WidgetPtr> head;
        // An absent phone and an empty one are treated alike. The number is isolated left to right
        // so that a leading plus and the digit groups keep their order inside right-to-left text.
        if (p.phone && !p.phone->isEmpty()) head.push_back(tk::Text(ltrIsolate(*p.phone), {.style = text.bodyLarge}));
        if (p.note && !p.note->isEmpty()) head.push_back(tk::Text(autoIsolate(*p.note), {.style = text.bodySmall}));
        if (p.price == u"wholesale") head.push_back(tk::Text(l.djWholesale(), {.style = text.labelLarge}));
        head.push_back(CallRow({.phone = p.phone}));
        out.add(SectionCard({.child = column(std::move(head), 6), .key = QStringLiteral("dj-person-head")}));
        out.add(moneyCard(ctx, p));
        if (p.customer()) out.add(carsCard(ctx, p));
        if (p.app) out.add(appCard(ctx, p));
        out.add(heading(ctx, l.djPapers()));
        if (p.docs.empty()) out.add(SectionCard({.child = tk::Text(l.djNoDocs())}));
        // The row builder reads p_ when it is called instead of holding the local reference. The
        // count, however, belongs to this build, so p_ must change only inside setState, which
        // builds the rows and the count anew; otherwise an index could run past a shorter list.
        // The payments below follow the same rule.
        out.each(int(p.docs.size()), [this](tk::BuildContext& c, int i) { return docCard(c, p_->docs[std::size_t(i)]); });
        out.add(heading(ctx, l.djPayments()));
        if (p.payments.empty()) out.add(SectionCard({.child = tk::Text(l.djNoPayments())}));
        out.each(int(p.payments.size()), [this](tk::BuildContext& c, int i) { return paymentCard(c, p_->payments[std::size_t(i)]); });
        return out;
    }

    tk::WidgetPtr docCard(tk::BuildContext& ctx, const DocRow& d) {
        const auto& l = L10nX::l(ctx);
        QStringList sub{djKind(l, d.kind), fmtMoney(d.total, d.currency)};
        // Put in front, so a dated document reads date, kind, total, and one without a date simply
        // starts with its kind.
        if (d.at) sub.prepend(fmtDate(ctx, d.at));
        const auto open = widget().args.openDoc;
        // The callback takes copies of the opener and the id, because d refers into p_, which may
        // have been replaced by the time of the tap.
        return SectionCard({.child = tk::ListTile({.title = tk::Text(ltrIsolate(d.no)),
                                                   .subtitle = tk::Text(sub.join(kDot)),
                                                   .onTap = open ? tk::VoidCallback([this, open, id = d.id] { open(context(), id); }) : tk::VoidCallback(),
                                                   .contentPadding = tk::EdgeInsets::all(0)}),
                            .key = QStringLiteral("dj-doc-") + QString::number(d.id)});
    }

    tk::WidgetPtr moneyCard(tk::BuildContext& ctx, const DeskPerson& p) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> rows{heading(ctx, p.customer() ? l.djHeOwes() : l.djWeOweHim())};
        const tk::Color good = MerLook::of(ctx).accent();
        if (p.balance.empty())
            rows.push_back(tk::Text(l.djNothingOwed(), {.style = theme.textTheme.bodyLarge.merge({.color = good}),
                                                        .key = QStringLiteral("dj-nothing-owed")}));
        // Each currency has its own line and nothing is added up across them. An amount above zero
        // is drawn in the error colour, zero or less in the accent colour: 50000 IQD and -20 USD
        // give one line of each. An empty code is handed to fmtMoney as no currency.
        for (const auto& [code, amount] : p.balance)
            rows.push_back(tk::Text(fmtMoney(amount, code.isEmpty() ? std::nullopt : std::optional(code)),
                                    {.style = theme.textTheme.headlineSmall.merge({.color = amount > 0 ? theme.colorScheme.error : good}),
                                     .key = QStringLiteral("dj-owes-") + code}));
        std::vector<tk::WidgetPtr> buttons;
        buttons.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(pay()); },
                                            .child = tk::Text(p.customer() ? l.djTakeMoney() : l.djGiveMoney()),
                                            .key = QStringLiteral("dj-person-pay")}));
        // The reminder button appears only for a link that passes isChatLink; an absent link or
        // another address gives no button.
        if (isChatLink(p.remind))
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, link = *p.remind] { run(openLink(context(), QUrl(link))); },
                                                  .child = tk::Text(l.djRemind()),
                                                  .key = QStringLiteral("dj-person-remind")}));
        // Both statements are offered whatever the balance holds, so a currency that is fully
        // settled can still be looked up.
        for (const QString& code : {QStringLiteral("IQD"), QStringLiteral("USD")})
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, code] { statement(code); },
                                                  .child = tk::Text(l.djStatement() + u' ' + code),
                                                  .key = QStringLiteral("dj-statement-") + code}));
        rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
        return SectionCard({.child = column(std::move(rows), 8), .key = QStringLiteral("dj-person-money")});
    }

    tk::WidgetPtr carsCard(tk::BuildContext& ctx, const DeskPerson& p) {
        const auto& l = L10nX::l(ctx);
        ShopFacade& app = AppScope::read<ShopFacade>(ctx);
        const std::optional<MyPlace> place = app.place();
        // A car can be taken in for a job only with the jobs right, at a known place whose type is
        // not parts. The place is tested before it is dereferenced, so the order of the conditions
        // matters.
        const bool takeIn = djMay(app, QStringLiteral("jobs")) && place && place->type != u"parts";
        std::vector<tk::WidgetPtr> rows{heading(ctx, l.gwCars(),
                                                tk::IconButton({.icon = tk::Icon(merIcon(glyph::add)),
                                                                .onPressed = busy ? tk::VoidCallback() : [this] { run(car(std::nullopt)); },
                                                                .tooltip = l.djNewCar(),
                                                                .key = QStringLiteral("dj-car-add")}))};
        if (p.cars.empty()) rows.push_back(tk::Text(l.djNoCars()));
        const QString lang = L10nX::lang(ctx);
        for (const DeskCar& c : p.cars) {
            QStringList sub;
            if (c.color && !c.color->isEmpty()) sub << autoIsolate(*c.color);
            // Tests whether km is present, not whether it is above zero, so a recorded 0 is still
            // shown.
            if (c.km) sub << l.unitKm(fmtNumberIn(lang, *c.km));
            if (c.linked) sub << l.gwLinked();
            const QString id = QString::number(c.id);
            // Stays null when no job can be started, and the row then has no trailing button.
            tk::WidgetPtr trailing;
            if (takeIn)
                trailing = tk::IconButton({.icon = tk::Icon(merIcon(glyph::build)),
                                           .onPressed = [this, carId = c.id] { run(openNewJob(context().ref(), carId)); },
                                           .tooltip = l.gwNewJob(),
                                           .key = QStringLiteral("dj-car-job-") + id});
            // U+2068 and U+2069 isolate the label, which takes its direction from its own first
            // strong letter and leaves the text around it alone. They must stay a pair. The tap
            // callback holds a copy of the car, since c refers into p_.
            rows.push_back(tk::ListTile({.title = tk::Text(QStringLiteral(u"\u2068") + c.label + QStringLiteral(u"\u2069")),
                                         .subtitle = sub.isEmpty() ? nullptr : tk::Text(sub.join(kDot)),
                                         .trailing = trailing,
                                         .onTap = [this, c] { run(car(c)); },
                                         .contentPadding = tk::EdgeInsets::all(0),
                                         .key = QStringLiteral("dj-car-") + id}));
        }
        return SectionCard({.child = column(std::move(rows), 4), .key = QStringLiteral("dj-person-cars")});
    }

    // A linked contact gets the fault setting and a button to unlink; any other gets the hint and
    // the invite. Sharing and history are below the divider in both cases.
    tk::WidgetPtr appCard(tk::BuildContext& ctx, const DeskPerson& p) {
        const auto& l = L10nX::l(ctx);
        const PersonApp& a = *p.app;
        std::vector<tk::WidgetPtr> rows{heading(ctx, l.djAppTitle())};
        if (a.linked) {
            rows.push_back(tk::Text(l.gwLinked() + kDot + (a.faults ? l.gwFaultsOn() : l.gwFaultsOff())));
            rows.push_back(tk::Wrap({.children = {tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(untie()); },
                                                                  .child = tk::Text(l.djUnlink()),
                                                                  .key = QStringLiteral("dj-unlink")})}}));
        } else {
            rows.push_back(tk::Text(l.gwInviteHint()));
            rows.push_back(tk::Wrap({.children = {tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this] { invite(); },
                                                                    .child = tk::Text(l.gwSendInvite()),
                                                                    .key = QStringLiteral("dj-invite")})}}));
        }
        rows.push_back(tk::Divider());
        rows.push_back(tk::Text(p.shareOff ? l.djCardPrivate() : l.djCardShared()));
        // The button offers the opposite of the present state, so shareOff is itself the new value
        // to send: when sharing is off, on is true and the call turns it on.
        std::vector<tk::WidgetPtr> buttons{tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this, on = p.shareOff] { share(on); },
                                                           .child = tk::Text(p.shareOff ? l.djShareOn() : l.djShareOff()),
                                                           .key = QStringLiteral("dj-share")})};
        buttons.push_back(tk::TextButton({.onPressed = [this, name = p.name] { history(name); },
                                          .child = tk::Text(l.gwHistory()),
                                          .key = QStringLiteral("dj-history")}));
        rows.push_back(tk::Wrap({.spacing = 8, .children = std::move(buttons)}));
        return SectionCard({.child = column(std::move(rows), 6), .key = QStringLiteral("dj-person-app")});
    }

    tk::WidgetPtr paymentCard(tk::BuildContext& ctx, const DeskPayment& pay) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // A payment without an account is shown as cash.
        QStringList start{fmtDay(ctx, pay.day), djAccount(l, pay.account.value_or(QStringLiteral("cash")))};
        if (pay.docNo && !pay.docNo->isEmpty()) start << ltrIsolate(*pay.docNo);
        if (pay.note && !pay.note->isEmpty()) start << autoIsolate(*pay.note);
        const std::optional<QString> cur = pay.currency && !pay.currency->isEmpty() ? pay.currency : std::nullopt;
        // A voided payment stays in the list, with both its details and its amount struck through.
        const tk::TextStyle style = text.bodyMedium.merge({.strikeOut = pay.voided});
        return SectionCard({.child = tk::Wrap({.spacing = 12,
                                               .runSpacing = 4,
                                               .alignment = tk::MainAxisAlignment::spaceBetween,
                                               .children = {tk::Text(start.join(kDot), {.style = style}),
                                                            tk::Text(fmtMoney(pay.amount, cur), {.style = style})}}),
                            .key = QStringLiteral("dj-payment-") + QString::number(pay.id)});
    }

    // Runs one contact call; its answer is the contact shown.
    using PersonCall = std::function<rt::Task<DeskPerson>(RunContext)>;
    // The common way to run a change and show its answer; done is the text for a change that went
    // through, if the action has one. The lambda passes copies of call and done and keeps its own,
    // so it is still whole if it is run again.
    void press(PersonCall call, std::optional<QString> done = std::nullopt) {
        start([this, call = std::move(call), done = std::move(done)](RunContext run) { return pressing(std::move(run), call, done); }, true);
    }
    // The parameters are taken by value because the task suspends: references to what the starting
    // lambda holds could outlive it.
    rt::Task<void> pressing(RunContext run, PersonCall call, std::optional<QString> done) {
        // The run is copied into the call and not moved, because shopDoneText needs it afterwards.
        // If the call throws, the lines below are skipped and p_ keeps the contact from before.
        DeskPerson p = co_await call(run);
        setState([&] { p_ = std::move(p); });
        // A change kept to send later says so.
        const QString said = shopDoneText(L10nX::l(context()), run, done.value_or(QString()));
        if (!said.isEmpty()) showSnack(context(), said);
    }
    // Turns a call that needs the desk calls and the contact's id into one that needs only a run.
    // Both are captured when the button is pressed, so the finished call no longer reads the
    // context or the widget.
    PersonCall calling(std::function<rt::Task<DeskPerson>(const DeskJobsCalls&, RunContext, qint64)> f) {
        return [calls = deskCalls(context()), id = widget().args.id, f = std::move(f)](RunContext run) { return f(calls, std::move(run), id); };
    }

    void statement(const QString& code) {
        openRoute(context(), StatementPage{.contact = widget().args.id, .currency = code});
    }

    void history(const QString& name) {
        openRoute(context(), DeskHistoryPage{.contact = widget().args.id, .name = name});
    }

    // Asks for the contact's invite; a WhatsApp link carries it to their
    // number, else the text goes to the share sheet. A link that is not a
    // WhatsApp chat link is never opened: the text is shared instead.
    void invite() {
        start([this](RunContext) { return inviting(); }, true);
    }
    // The answer is an invite and not a contact, so p_ is left alone and press() is not used.
    rt::Task<void> inviting() {
        auto ask = AppScope::read<ShopFacade>(context()).invitePerson(widget().args.id);
        const PersonInvite answer = co_await std::move(ask);
        if (isChatLink(answer.whatsapp)) {
            co_await openLink(context(), QUrl(*answer.whatsapp));
            co_return;
        }
        co_await shareTextTelling(context().ref(), answer.text);
    }

    void share(bool on) {
        press(calling([on](const DeskJobsCalls& c, RunContext run, qint64 id) { return c.sharePerson(std::move(run), id, on); }));
    }

    // The question is asked before press(), so only the unlinking itself runs through start(), and
    // a refusal sends nothing.
    rt::Task<void> untie() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.djUnlink(), l.djUnlinkSure());
        if (!sure) co_return;
        press(calling([](const DeskJobsCalls& c, RunContext run, qint64 id) { return c.unlinkPerson(std::move(run), id); }));
    }

    // The form receives a copy of the contact and sends the save itself. Going back without saving
    // gives no value, and the page stays as it was.
    rt::Task<void> edit() {
        auto page = tk::Navigator::push<DeskPerson>(context(), tk::pageRoute<DeskPerson>(std::make_shared<PersonFormScreen>(*p_)));
        std::optional<DeskPerson> saved = co_await std::move(page);
        if (!saved) co_return;
        // Read before saved is moved into p_; the message follows once the new contact is in
        // place.
        const bool untied = saved->untied;
        setState([&] { p_ = std::move(*saved); });
        if (untied) showSnack(context(), L10nX::l(context()).djUntied());
    }

    // Opens the form for a given car, or for a new one when c is empty, then sends the body it
    // returns. The builder holds its own copy of the car, so it does not depend on p_ while the
    // sheet is open.
    rt::Task<void> car(std::optional<DeskCar> c) {
        tk::WidgetBuilder make = [c](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<CarForm>(c); };
        std::optional<rt::Json> body = co_await djSheet<rt::Json>(context(), std::move(make));
        if (!body) co_return;
        press(calling([b = std::move(*body)](const DeskJobsCalls& calls, RunContext run, qint64 id) {
            return calls.savePersonCar(std::move(run), id, b);
        }));
    }

    // Asks two things in turn, first the currency and then the amount and account. Leaving either
    // one ends the payment with nothing sent.
    rt::Task<void> pay() {
        if (!p_) co_return;
        // A copy, because p_ may be replaced while the sheets are open. The suggested currency,
        // the accounts and the owed amount then all come from the same contact.
        const DeskPerson p = *p_;
        const auto& l = L10nX::l(context());
        const QString start = payCurrency(p);
        tk::WidgetBuilder make = [start](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<CurrencySheet>(start); };
        const std::optional<QString> currency = co_await djSheet<QString>(context(), std::move(make));
        if (!currency) co_return;
        // The owed amount is looked up for the currency just picked, not for the one first
        // suggested. Whether money is taken or given changes only the title here; personPayBody is
        // not told the direction.
        auto ask = djAskPay(context(), p.accounts, *currency, owedIn(p, *currency), p.customer() ? l.djTakeMoney() : l.djGiveMoney());
        const std::optional<PayAnswer> answer = co_await std::move(ask);
        if (!answer) co_return;
        rt::Json body = personPayBody(answer->amount, *currency, answer->account, answer->note);
        press(calling([body](const DeskJobsCalls& calls, RunContext run, qint64 id) { return calls.personPay(std::move(run), id, body); }),
              L10nX::l(context()).doSaved());
    }

    // Empty until the first load has answered; after that it is replaced as a whole and never
    // edited field by field.
    std::optional<DeskPerson> p_;
};

}  // namespace office_people_view

// The state classes are defined only in this source file, so the three createState functions have
// to be defined here, after them, and not in the header.
std::unique_ptr<tk::StateBase> DeskPersonScreen::createState() const { return std::make_unique<office_people_view::PersonState>(); }
std::unique_ptr<tk::StateBase> PersonFormScreen::createState() const { return std::make_unique<office_people_view::PersonFormState>(); }
std::unique_ptr<tk::StateBase> CarForm::createState() const { return std::make_unique<office_people_view::CarFormState>(); }

}  // namespace mer
