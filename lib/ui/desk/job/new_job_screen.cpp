/*
 * Takes a car in: loads the choices, gathers what is typed and picked, sends one job and then its
 * pictures, and closes with the new job's id. Texts live in controllers and picks in the state's
 * own fields; the card builders show them and form() gathers them into a TakeIn. takeIn() checks
 * that and starts send(), which hands over to carOpen() when the answer is a CarOpen, and
 * carOpen() may start send() again. sending_ guards this chain against a second tap. openNewJob()
 * wraps the screen and follows it with the job's page.
 */
#include "lib/ui/desk/job/new_job_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/job_page.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/image.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <map>

namespace mer {
namespace new_job_impl {

struct FieldSpec {
    const char* name;
    int max;
    tk::TextInputType keyboard;
    bool ltr;
    bool number = false;  // a whole number: the kit's number field
};
// Number rows take the NumberField branch of field(), which reads only their name and max, so
// their keyboard and ltr have no effect there. A name added here gets its controller in
// initState() and goes out with form(), but shows up only once a card calls field() for it.
constexpr FieldSpec kFields[] = {
    {"car", 80, tk::TextInputType::text, false},        {"plate", 30, tk::TextInputType::text, false},
    {"year", 4, tk::TextInputType::text, true, true},       {"color", 30, tk::TextInputType::text, false},
    {"name", 120, tk::TextInputType::name, false},      {"phone", 30, tk::TextInputType::phone, true},
    {"km", 8, tk::TextInputType::text, true, true},       {"complaint", 1000, tk::TextInputType::multiline, false},
    {"belongings", 300, tk::TextInputType::text, false},
};

// Travels through the dialog as an int. A dialog closed without a choice gives no value at all, so
// neither entry stands for that case.
enum class CarOpenChoice { see = 1, again = 2 };

// Holds the take-in until it is sent; apart from the search text, nothing typed or picked goes out
// before takeIn().
class NewJobState : public Loads<NewJobScreen> {
public:
    void initState() override {
        // Made once per screen, so each body built here carries the same clientKey, be it a first
        // try, a retry after a failure or a second job for an open car.
        key_ = deskKey();
        find_ = std::make_shared<tk::TextEditingController>();
        for (const FieldSpec& f : kFields) fields_[QString::fromLatin1(f.name)] = std::make_shared<tk::TextEditingController>();
        Loads<NewJobScreen>::initState();
    }

    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        NewJobForm form = co_await calls.newJobForm(std::move(run), widget().args.car);
        setState([&] {
            // A car or customer already chosen wins over the loaded one, so a repeated load does
            // not replace a pick. Both are read out of form before the last step moves it away.
            if (!car_ && form.car) car_ = form.car;
            if (!customer_ && form.car && form.car->contact) customer_ = *form.car->contact;
            form_ = std::move(form);
        });
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        // The page is handed over as a builder together with whether the form is there:
        // visitCard() reads form_ without a test, so the page must not be built before load() has
        // filled it.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwNewJob())}),
                             .body = body([this, &context] { return djPageColumn(context, page(context)); }, form_.has_value())});
    }

private:
    // ---- layout

    std::vector<tk::WidgetPtr> page(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        return {SectionCard({.child = column(carCard(context)), .key = "dj-new-car-card"}),
                SectionCard({.child = column(visitCard(context)), .key = "dj-new-visit-card"}),
                SectionCard({.child = column(photosCard(context)), .key = "dj-new-photos-card"}),
                tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                             .child = tk::FilledButton({.onPressed = sending_ ? tk::VoidCallback() : [this] { takeIn(); },
                                                        .child = tk::Text(l.djTakeCar()),
                                                        .key = "dj-new-send"})})};
    }

    static tk::WidgetPtr column(std::vector<tk::WidgetPtr> children) {
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 10,
                           .children = std::move(children)});
    }

    // Builds the input for one row of kFields. The name must be in that table: row is used without
    // a test after the lookup, and fields_ has controllers for those names only.
    tk::WidgetPtr field(const QString& name, const QString& label, int minLines = 1) {
        const FieldSpec* row = nullptr;
        for (const FieldSpec& f : kFields)
            if (name == QLatin1String(f.name)) row = &f;
        // A number the form cannot read is said at its field until it changes.
        std::optional<QString> error;
        if (unread_.contains(name)) error = name == u"year" ? L10nX::l(context()).djYearDigits() : L10nX::l(context()).djWholeNumber();
        // Typing clears the error of this field alone. The test comes first so that ordinary
        // typing does not rebuild the screen on each letter.
        const auto changed = [this, name](const QString&) {
            if (unread_.contains(name)) setState([&] { unread_.removeAll(name); });
        };
        if (row->number)
            return NumberField({.controller = fields_.at(name),
                                .label = label,
                                .maxLength = row->max,
                                .errorText = error,
                                .onChanged = changed,
                                .field = {.textInputAction = tk::TextInputAction::next},
                                .key = tk::Key(QStringLiteral("dj-new-") + name)});
        // minLines works as a switch here, not as a height: the complaint's 2 allows up to five
        // lines, the default 1 keeps the box to one. The multiline keyboard's action key adds a
        // line; elsewhere it moves on to the next field.
        tk::TextFieldArgs a{.controller = fields_.at(name),
                            .decoration = {.labelText = label, .errorText = error},
                            .keyboardType = row->keyboard,
                            .textInputAction = row->keyboard == tk::TextInputType::multiline ? tk::TextInputAction::newline
                                                                                            : tk::TextInputAction::next,
                            .maxLines = minLines > 1 ? 5 : 1,
                            .maxLength = row->max,
                            .onChanged = changed,
                            .key = tk::Key(QStringLiteral("dj-new-") + name)};
        // Of the rows that get this far only the phone asks for it, so that its digits and a
        // leading plus keep their order on a right-to-left screen.
        if (row->ltr) a.textDirection = tk::TextDirection::ltr;
        return tk::TextField(std::move(a));
    }

    // Name and phone are isolated one by one, since a right-to-left name beside a left-to-right
    // number could otherwise pull the separator and digits out of order. Without a phone the line
    // is the name alone.
    QString whoLine(const DeskWho& who) const {
        QString line = autoIsolate(who.name);
        if (who.phone) line += QStringLiteral(" · ") + ltrIsolate(*who.phone);
        return line;
    }

    // Call only while customer_ is set. Clearing it brings back the name and phone fields with
    // whatever was typed in them, as their controllers stay in fields_.
    tk::WidgetPtr customerRow(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        return tk::Row({.spacing = 8,
                        .children = {tk::Expanded(tk::Text(whoLine(*customer_), {.key = "dj-new-who"})),
                                     tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                     .onPressed = [this] { setState([&] { customer_.reset(); }); },
                                                     .tooltip = l.djClear(),
                                                     .key = "dj-new-who-clear"})}});
    }

    // Has two shapes. With a car picked it shows that car and returns early; without one it offers
    // the search, its hits and the fields for a new car. Both can use the key dj-new-who, and the
    // early return keeps them from meeting.
    std::vector<tk::WidgetPtr> carCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> out{tk::Text(l.gwCarName(), {.style = text.titleMedium})};
        if (car_) {
            out.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Icon(merIcon(glyph::directions_car)),
                                                tk::Expanded(tk::Text(autoIsolate(car_->label), {.style = text.titleSmall, .key = "dj-new-picked"}))}}));
            if (customer_) out.push_back(tk::Text(whoLine(*customer_), {.key = "dj-new-who"}));
            if (car_->km) out.push_back(tk::Text(l.djKmLast(fmtNumber(context, *car_->km)), {.style = text.bodySmall}));
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this] {
                                                                  // The customer goes too, since picking a car sets or
                                                                  // clears the customer along with it. found_ stays,
                                                                  // so the earlier hits are listed again for another
                                                                  // choice.
                                                                  setState([&] {
                                                                      car_.reset();
                                                                      customer_.reset();
                                                                  });
                                                              },
                                                              .child = tk::Text(l.djOtherCar()),
                                                              .key = "dj-new-unpick"})}));
            return out;
        }
        out.push_back(tk::TextField({.controller = find_,
                                     .decoration = {.labelText = l.djFindCar(),
                                                    .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                                  .onPressed = busy ? tk::VoidCallback() : [this] { search(); },
                                                                                  .tooltip = l.gwFind(),
                                                                                  .key = "dj-new-find-go"})},
                                     .textInputAction = tk::TextInputAction::search,
                                     .onSubmitted = [this](const QString&) { search(); },
                                     .key = "dj-new-find"}));
        // found_ tells three cases apart: no value before any hits are set, which shows nothing;
        // an empty list, which says nothing was found; and a filled list, which gives a tile per
        // car.
        if (found_ && found_->empty()) out.push_back(tk::Text(l.gwNoJobsFound(), {.style = text.bodySmall}));
        if (found_)
            for (const DeskCar& car : *found_) {
                QString sub;
                if (car.contact) {
                    sub = autoIsolate(car.contact->name);
                    if (car.contact->phone) sub += QStringLiteral(" · ") + ltrIsolate(*car.contact->phone);
                }
                // The tile holds its own copy of the car, because the next search replaces the
                // list the loop runs over.
                out.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::directions_car)),
                                            .title = tk::Text(autoIsolate(car.label)),
                                            .subtitle = sub.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(sub)),
                                            .onTap = [this, car] { pickCar(car); },
                                            .key = tk::Key(QStringLiteral("dj-new-car-") + QString::number(car.id))}));
            }
        out.push_back(tk::Text(l.djOrNewCar(), {.style = text.titleSmall}));
        out.push_back(field(QStringLiteral("car"), l.djCarHint()));
        out.push_back(field(QStringLiteral("plate"), l.gwPlate()));
        out.push_back(field(QStringLiteral("year"), l.gwYear()));
        out.push_back(field(QStringLiteral("color"), l.themeMakerColor()));
        if (customer_) {
            out.push_back(customerRow(context));
        } else {
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::OutlinedButton({.onPressed = [this] { run(pickCustomer()); },
                                                                  .child = tk::Text(l.djPickCustomer()),
                                                                  .key = "dj-new-pick-who"})}));
            out.push_back(field(QStringLiteral("name"), l.djCustomerName()));
            out.push_back(field(QStringLiteral("phone"), l.gwPhone()));
        }
        return out;
    }

    std::vector<tk::WidgetPtr> visitCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        std::vector<tk::WidgetPtr> out{field(QStringLiteral("complaint"), l.gwComplaint(), 2), field(QStringLiteral("km"), l.djKm()),
                                       tk::Text(l.monTank(), {.style = text.titleSmall})};
        std::vector<tk::WidgetPtr> fuels;
        // Tapping the marked level again clears it. The bool passed in is ignored and fuel_ itself
        // decides: with level A chosen, a tap on A gives none and a tap on B gives B.
        for (const QString& level : form_->fuels)
            fuels.push_back(tk::ChoiceChip({.label = ltrIsolate(level),
                                            .selected = fuel_ == level,
                                            .onSelected = [this, level](bool) { setState([&] { fuel_ = fuel_ == level ? std::nullopt : std::optional<QString>(level); }); },
                                            .key = tk::Key(QStringLiteral("dj-new-fuel-") + level)}));
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(fuels)}));

        // The menu needs a value for each row, so nobody is 0. On the way back only ids above 0
        // are kept: choosing 7 stores 7, choosing 0 stores no technician.
        std::vector<tk::DropdownItem<qint64>> techs{{0, l.djNobody()}};
        for (const DeskTech& t : form_->techs) techs.push_back({t.id, t.name});
        out.push_back(tk::DropdownField<qint64>({.items = std::move(techs),
                                                 .value = technician_.value_or(0),
                                                 .onChanged = [this](const qint64& id) { setState([&] { technician_ = id > 0 ? std::optional<qint64>(id) : std::nullopt; }); },
                                                 .label = l.djTechnician(),
                                                 .key = "dj-new-tech"}));
        out.push_back(DjWhenField({.label = l.gwPromised(),
                                   .value = promised_,
                                   .withTime = true,
                                   .onChanged = [this](std::optional<rt::Instant> at) { setState([&] { promised_ = at; }); },
                                   .key = "dj-new-promised"}));
        out.push_back(field(QStringLiteral("belongings"), l.djBelongingsHint()));
        out.push_back(tk::Text(l.expCurrency(), {.style = text.titleSmall}));
        std::vector<tk::WidgetPtr> currencies;
        // Unlike the fuel, a second tap on the marked currency just sets it again, so the currency
        // can be changed but not cleared.
        for (const QString& code : form_->currencies)
            currencies.push_back(tk::ChoiceChip({.label = code,
                                                 .selected = currency_ == code,
                                                 .onSelected = [this, code](bool) { setState([&] { currency_ = code; }); },
                                                 .key = tk::Key(QStringLiteral("dj-new-cur-") + code)}));
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(currencies)}));
        return out;
    }

    std::vector<tk::WidgetPtr> photosCard(tk::BuildContext& context) {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        std::vector<tk::WidgetPtr> thumbs;
        // Keys and drop buttons go by position. photos_ changes only inside setState, so the row
        // is built again with fresh positions after each change: dropping photo 0 of three makes
        // the former 1 and 2 the new 0 and 1.
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            const tk::Color fallback = theme.colorScheme.onSurfaceVariant;
            thumbs.push_back(tk::Stack(
                {.children = {tk::Container({.decoration = tk::BoxDecoration{.color = theme.colorScheme.surfaceContainerHighest,
                                                                             .borderRadius = tk::BorderRadius::circular(10)},
                                             .width = 80,
                                             .height = 80,
                                             .child = tk::Image::memory(photos_[i], {.width = 80,
                                                                                     .height = 80,
                                                                                     .fit = tk::BoxFit::cover,
                                                                                     .errorBuilder = [fallback](tk::BuildContext&) -> tk::WidgetPtr {
                                                                                         return tk::Center(tk::Icon(merIcon(glyph::image), {.color = fallback}));
                                                                                     }})}),
                              tk::Positioned({.top = 0,
                                              .end = 0,
                                              .child = tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                                       .onPressed = [this, i] { setState([&] { photos_.erase(photos_.begin() + qsizetype(i)); }); },
                                                                       .tooltip = l.delete_(),
                                                                       .key = tk::Key(QStringLiteral("dj-new-photo-drop-") + QString::number(i))})})},
                 .key = tk::Key(QStringLiteral("dj-new-photo-") + QString::number(i))}));
        }
        std::vector<tk::WidgetPtr> out{tk::Text(l.djPhotosIn(), {.style = theme.textTheme.titleMedium}),
                                       tk::Text(l.djPhotosInHint(), {.style = theme.textTheme.bodySmall})};
        if (!thumbs.empty()) out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(thumbs)}));
        out.push_back(tk::Wrap({.spacing = 8,
                                .runSpacing = 8,
                                .children = {tk::OutlinedButton({.onPressed = [this] { run(addPhoto(tk::PictureSource::camera)); },
                                                                 .icon = tk::Icon(merIcon(glyph::photo_camera)),
                                                                 .child = tk::Text(l.djTakePhoto()),
                                                                 .key = "dj-new-camera"}),
                                             tk::OutlinedButton({.onPressed = [this] { run(addPhoto(tk::PictureSource::gallery)); },
                                                                 .icon = tk::Icon(merIcon(glyph::image)),
                                                                 .child = tk::Text(l.jsGallery()),
                                                                 .key = "dj-new-gallery"})}}));
        return out;
    }

    // ---- actions

    void pickCar(const DeskCar& car) {
        // A car without a contact must clear customer_, or the customer of an earlier pick would
        // be sent with it.
        setState([&] {
            car_ = car;
            if (car.contact)
                customer_ = *car.contact;
            else
                customer_.reset();
        });
    }

    // Closing the picker without a choice changes nothing. A customer with cars also puts them in
    // the list of hits, so that one tap picks the car; a customer without cars leaves the list as
    // it was.
    rt::Task<void> pickCustomer() {
        std::optional<DeskWho> who = co_await djPickContact(context());
        if (!who) co_return;
        setState([&] {
            if (!who->cars.empty()) {
                std::vector<DeskCar> cars = who->cars;
                // The cars share one copy of the customer, made before the last step moves who
                // away. They need it because pickCar() takes the customer from the car and would
                // clear the one just chosen if contact were empty.
                const auto owner = std::make_shared<const DeskWho>(*who);
                for (DeskCar& c : cars) c.contact = owner;
                found_ = std::move(cars);
            }
            customer_ = std::move(who);
        });
    }

    rt::Task<void> addPhoto(tk::PictureSource source) {
        std::optional<QByteArray> bytes = co_await pickPhoto(context(), source);
        if (!bytes) co_return;
        setState([&] { photos_.push_back(std::move(*bytes)); });
    }

    // A blank query is ignored and leaves the present hits. The text is copied into the work, so
    // typing on does not change a search already started.
    void search() {
        const QString q = find_->text().trimmed();
        if (q.isEmpty()) return;
        start([this, q](RunContext run) { return searching(std::move(run), q); }, true);
    }

    rt::Task<void> searching(RunContext run, QString q) {
        const DeskJobsCalls calls = deskCalls(context());
        std::vector<DeskCar> cars = co_await calls.pickCars(std::move(run), q);
        setState([&] { found_ = std::move(cars); });
    }

    // Reads the whole screen without judging it: the texts go in as typed, even those of fields
    // now hidden behind a picked car or customer. takeInFault(), takeInUnread() and takeInBody()
    // work from this alone, so a new input reaches the job only if it is copied here.
    TakeIn form() const {
        TakeIn in;
        in.car = car_;
        in.customer = customer_;
        for (const auto& [name, controller] : fields_) in.fields[name] = controller->text();
        in.fuel = fuel_;
        in.technician = technician_;
        in.currency = currency_;
        in.promised = promised_;
        in.clientKey = key_;
        return in;
    }

    void takeIn() {
        if (sending_) return;
        const auto& l = L10nX::l(context());
        const TakeIn in = form();
        switch (takeInFault(in)) {
            case TakeInFault::car: showSnack(context(), l.djCarNeeded()); return;
            case TakeInFault::complaint: showSnack(context(), l.djComplaintNeeded()); return;
            case TakeInFault::phone: showSnack(context(), l.gwPhoneBad()); return;
            case TakeInFault::none: break;
        }
        // What was typed and cannot be read is said beside its field, not
        // sent as nothing; it stays there to be put right.
        if (const QStringList unread = takeInUnread(in); !unread.isEmpty()) {
            setState([&] { unread_ = unread; });
            return;
        }
        // Set before the work starts, so that another tap finds it. send() takes the body and
        // pictures by value: what is changed on the screen meanwhile does not reach this job.
        setState([&] { sending_ = true; });
        run(send(takeInBody(in), photos_));
    }

    // Sends the job, then its pictures one by one. Once started it runs to its
    // end even when the screen has closed; it touches the screen only while shown.
    rt::Task<void> send(rt::Json body, std::vector<QByteArray> photos) {
        // Both are fetched before the first wait, while the screen is still there; ref can be
        // tested later to see whether it still is.
        const DeskJobsCalls calls = deskCalls(context());
        const tk::ContextRef ref = context().ref();
        std::optional<DeskJob> job;
        // The outcome is carried out of the try block in these, because C++ allows no co_await
        // inside a catch handler and the open-car dialog has to be waited for.
        std::optional<CarOpen> open;
        std::optional<QString> failure;
        const RunContext run = RunContext::forLoad();
        try {
            job = co_await calls.takeCar(run, body);
        } catch (const CarOpen& e) {
            // Handlers are tried in order, so this one stands before the general one, which could
            // otherwise turn an open car into a plain error text.
            open = e;
        } catch (const std::exception& e) {
            if (ref) failure = shopErrorText(L10nX::l(*ref), e);
        }
        // There is no job to add pictures to, so they are held back. sending_ stays set while the
        // dialog is up, and carOpen() clears it.
        if (open) {
            co_await carOpen(*open);
            co_return;
        }
        if (!job) {
            setState([&] { sending_ = false; });
            if (failure) showSnack(context(), *failure);
            co_return;
        }
        // The job stands by now, so a picture that fails does not undo it or stop the rest. With
        // three pictures and a failure on the second, the first and third are still sent, and the
        // screen still closes with the job's id.
        for (const QByteArray& photo : photos) {
            try {
                co_await calls.addJobPhoto(job->id, photo);
            } catch (const std::exception& e) {
                if (ref) showSnack(*ref, shopErrorText(L10nX::l(*ref), e));
            }
        }
        // At most one of these two is said, and the job's own warning goes before the notice that
        // the work is queued.
        if (job->warn) showSnack(context(), *job->warn);
        else if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
        sending_ = false;
        tk::Navigator::pop(context(), job->id);
    }

    rt::Task<void> carOpen(CarOpen open) {
        const auto& l = L10nX::l(context());
        const QString message = !open.message().isEmpty() ? open.message() : l.djCarOpen(ltrIsolate(open.no()));
        const QString see = l.djSeeOpen(ltrIsolate(open.no()));
        const QString again = l.djOpenAgain();
        const qint64 openId = open.id();
        // The builder gets copies of the texts and the id, so it does not lean on the state
        // object. Without an id above 0 there is no job to go to, and only opening again is
        // offered.
        auto dialog = tk::showDialog<int>(context(), [message, see, again, openId](tk::BuildContext& ctx) -> tk::WidgetPtr {
            const tk::ContextRef ref = ctx.ref();
            std::vector<tk::WidgetPtr> actions;
            if (openId > 0)
                actions.push_back(tk::TextButton({.onPressed = [ref] {
                                                      if (ref) tk::Navigator::pop(*ref, int(CarOpenChoice::see));
                                                  },
                                                  .child = tk::Text(see),
                                                  .key = "dj-car-open-see"}));
            actions.push_back(tk::FilledButton({.onPressed = [ref] {
                                                    if (ref) tk::Navigator::pop(*ref, int(CarOpenChoice::again));
                                                },
                                                .child = tk::Text(again),
                                                .key = "dj-car-open-again"}));
            return tk::AlertDialog({.content = tk::Text(message), .actions = std::move(actions), .key = "dj-car-open"});
        });
        // No value means the dialog was dismissed: neither branch below is taken, and the form is
        // there to be edited or sent again.
        const std::optional<int> choice = co_await std::move(dialog);
        setState([&] { sending_ = false; });
        if (choice == int(CarOpenChoice::see)) {
            // This screen goes: nothing of it is touched after the page replaced it.
            auto replaced = replaceRoute(context().ref(), PlaceJobPage{.id = openId});
            co_await std::move(replaced);
            co_return;
        } else if (choice == int(CarOpenChoice::again)) {
            // The body is built anew from the screen, now with the flag set that the first send
            // left out. Should the answer be a CarOpen once more, send() comes back to this
            // dialog.
            setState([&] { sending_ = true; });
            run(send(takeInBody(form(), true), photos_));
        }
    }

    QString key_;
    std::shared_ptr<tk::TextEditingController> find_;
    std::map<QString, std::shared_ptr<tk::TextEditingController>> fields_;
    std::optional<NewJobForm> form_;
    std::optional<DeskCar> car_;
    std::optional<DeskWho> customer_;
    std::optional<std::vector<DeskCar>> found_;
    std::optional<QString> fuel_;
    std::optional<qint64> technician_;
    QString currency_ = QStringLiteral("IQD");
    std::optional<rt::Instant> promised_;
    std::vector<QByteArray> photos_;
    bool sending_ = false;
    QStringList unread_;  // number fields whose text does not read
};

}  // namespace new_job_impl

std::unique_ptr<tk::StateBase> NewJobScreen::createState() const { return std::make_unique<new_job_impl::NewJobState>(); }

rt::Task<void> openNewJob(tk::ContextRef ref, std::optional<qint64> car) {
    if (!ref) co_return;
    auto taken = pushRoute(ref, NewJobPage{.car = car});
    const std::optional<qint64> id = co_await std::move(taken);
    // ref is tested again because the caller may have gone while the take-in was open. No id means
    // the screen was closed without a job, and then no page follows.
    if (!id || !ref) co_return;
    auto page = pushRoute(ref, PlaceJobPage{.id = *id});
    co_await std::move(page);
}

}  // namespace mer
