#include "lib/ui/wiring/wiring_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/carlog/expenses.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_choices.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/vehicle/make_grid.h"
#include "lib/ui/vehicle/vin_field.h"
#include "lib/ui/wiring/book_wait.h"
#include "lib/ui/wiring/car_diagrams_screen.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/fix_report_screen.h"
#include "runtime/time.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>
#include <set>

namespace mer {
namespace wiring_screen_detail {

using wiring::CircuitBook;
using wiring::WiringBook;
using wiring::WiringMap;
using wiring::WiringModule;
using wiring::WiringPart;
using wiring::WiringSymptom;
using wiring::WiringSystem;

char32_t groupGlyph(const QString& group) {
    static const std::map<QString, char32_t> glyphs = {
        {QStringLiteral("power"), glyph::battery_full},  {QStringLiteral("security"), glyph::security}, {QStringLiteral("engine"), glyph::speed},
        {QStringLiteral("drive"), glyph::settings},  {QStringLiteral("comfort"), glyph::air},  {QStringLiteral("lights"), glyph::bolt},
        {QStringLiteral("body"), glyph::directions_car},   {QStringLiteral("network"), glyph::hub},  {QStringLiteral("safety"), glyph::stacked_bar_chart},
        {QStringLiteral("hv"), glyph::warning}};
    const auto it = glyphs.find(group);
    return it == glyphs.end() ? glyph::power : it->second;
}

int currentYear(GarageFacade& app) { return rt::localDate(app.clock().now()).year; }

const CatalogBundle& catalogOf(GarageFacade& app) { return app.catalog().bundle(); }

QString variantKey(const Variant* v) { return v ? v->id : QString(); }

// The host of a source address without "www.", isolated left to right.
QString hostOf(const QString& source) {
    const QUrl url(source);
    QString host = url.isValid() && !url.host().isEmpty() ? url.host() : source;
    if (host.startsWith(u"www.")) host = host.mid(4);
    return ltrIsolate(host);
}

enum class PickKind { part, system, symptom, module };

struct Pick {
    PickKind kind = PickKind::part;
    QString id;
    std::optional<QString> system;  // symptom: its open system
    std::optional<QString> code;    // module: the code it was opened for
    std::optional<QString> focus;
    double offset = 0;
    int serial = 0;
};

// A chip that runs an action.
tk::WidgetPtr actionChip(const QString& label, tk::WidgetPtr icon, std::function<void()> fn, const QString& key) {
    return tk::FilterChip({.label = label,
                           .avatar = std::move(icon),
                           .selected = false,
                           .onSelected = [fn](bool) { fn(); },
                           .showCheckmark = false,
                           .key = tk::Key(key)});
}

bool same(const Pick& a, const Pick& b) { return a.kind == b.kind && a.id == b.id; }

bool has(const WiringMap& map, const Pick& p) {
    switch (p.kind) {
        case PickKind::part: return map.part(p.id) != nullptr;
        case PickKind::system: return map.system(p.id) != nullptr;
        case PickKind::symptom:
            return std::any_of(map.symptoms.begin(), map.symptoms.end(), [&](const WiringSymptom& s) { return s.id == p.id; });
        case PickKind::module:
            return std::any_of(map.modules.begin(), map.modules.end(), [&](const WiringModule& m) { return m.id == p.id; });
    }
    return false;
}

// The step signature of a system in a map, none when either is missing.
std::optional<QString> signature(const WiringMap* map, const QString& system) {
    if (!map) return std::nullopt;
    const WiringSystem* s = map->system(system);
    if (!s) return std::nullopt;
    QStringList lines;
    for (const auto& step : s->steps) lines << QStringList{step.part.id, step.label.value_or(QStringLiteral("\x01")), step.check}.join(u'|');
    return lines.join(u'\n');
}

// ------------------------------------------------------------------ the car sheet

struct CarRow {
    QString title;
    Variant variant;
};

struct CarSheetArgs {
    const CatalogBundle* catalog = nullptr;
    std::vector<CarRow> garage;
    std::vector<CarRow> recent;
    QString hint;
    QString empty;
    QString lang;
    int year = 2025;
};

class CarSheet : public tk::StatefulWidget {
public:
    explicit CarSheet(CarSheetArgs a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarSheetArgs args;
};

class CarSheetState : public tk::State<CarSheet> {
public:
    QString fullName(const CarModel& m) const {
        const CatalogBundle& c = *widget().args.catalog;
        const Make* make = c.make(m.makeId);
        const QString lang = widget().args.lang;
        return ((make ? make->names.of(lang) : QString()) + u' ' + m.names.of(lang)).trimmed();
    }

    QStringList terms() const {
        QStringList out;
        for (const QString& t : query_.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) out << t;
        return out;
    }

    tk::WidgetPtr row(tk::IconData icon, const QString& title, const QString& sub, tk::VoidCallback onTap, const QString& key, bool chevron = false) {
        return tk::ListTile({.leading = icon.codePoint ? tk::WidgetPtr(tk::Icon(icon)) : tk::WidgetPtr(),
                             .title = tk::Text(title),
                             .subtitle = sub.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(sub)),
                             .trailing = chevron ? tk::WidgetPtr(tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true})) : tk::WidgetPtr(),
                             .onTap = std::move(onTap),
                             .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const CarSheetArgs& a = widget().args;
        const CatalogBundle& c = *a.catalog;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto close = [this](const Variant& v) { return [this, v] { tk::Navigator::pop<Variant>(context(), v); }; };
        std::vector<tk::WidgetPtr> items;

        if (model_) {
            const CarModel* m = c.model(*model_);
            items.push_back(row(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}, m ? fullName(*m) : QString(), {}, [this] { setState([this] { model_.reset(); }); }, QStringLiteral("wir-model-back")));
            for (const Variant* v : c.variantsOf(*model_)) {
                const QString years = wiringYears(*v, a.year);
                const QString power = powertrainLabel(l, v->powertrain);
                QStringList sub;
                if (!v->trim.of(a.lang).isEmpty()) sub << v->trim.of(a.lang);
                if (!years.isEmpty() && !power.isEmpty()) sub << power;
                items.push_back(row({}, years.isEmpty() ? power : ltrIsolate(years), sub.join(QStringLiteral(" · ")), close(*v), QStringLiteral("wir-var-") + v->id));
            }
        } else if (make_) {
            const Make* mk = c.make(*make_);
            std::vector<tk::WidgetPtr> models;
            models.push_back(tk::ListTile({.leading = tk::Icon(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}),
                                           .title = tk::Row({.spacing = 12,
                                                             .children = {mk ? tk::WidgetPtr(MakeLogo({.makeId = mk->id, .name = mk->names.of(a.lang), .size = 40})) : tk::SizedBox({}),
                                                                          tk::Text(mk ? mk->names.of(a.lang) : QString(), {.style = theme.textTheme.titleMedium})}}),
                                           .onTap = [this] { setState([this] { make_.reset(); }); },
                                           .key = "wir-make-back"}));
            for (const CarModel* m : c.modelsOf(*make_))
                models.push_back(row({}, m->names.of(a.lang), {}, [this, id = m->id] { setState([this, id] { model_ = id; }); }, QStringLiteral("wir-model-") + m->id, true));
            items.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(models), .key = "wir-make-models"}));
        } else {
            std::set<QString> garageIds;
            for (const CarRow& r : a.garage) {
                garageIds.insert(r.variant.id);
                items.push_back(row(merIcon(glyph::directions_car), r.title, {}, close(r.variant), QStringLiteral("wir-garage-") + r.variant.id));
            }
            int recentShown = 0;
            for (const CarRow& r : a.recent) {
                if (garageIds.count(r.variant.id)) continue;
                ++recentShown;
                items.push_back(row(merIcon(glyph::history), r.title, {}, close(r.variant), QStringLiteral("wir-recent-") + r.variant.id));
            }
            items.push_back(VinField({.onRead = [this](const VinRead& read) { vinRead(read); }}));
            items.push_back(tk::Divider({.height = 17}));
            items.push_back(tk::TextField({.controller = search_,
                                           .decoration = {.hintText = a.hint, .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                           .textInputAction = tk::TextInputAction::search,
                                           .onChanged = [this](const QString& t) { setState([this, t] { query_ = t; }); },
                                           .key = "wir-search"}));
            const QStringList words = terms();
            if (a.garage.empty() && recentShown == 0 && words.isEmpty())
                items.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 16},
                                             .child = tk::Text(a.empty, {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()}),
                                                                         .textAlign = tk::TextAlign::center,
                                                                         .key = "wir-car-empty"})}));
            if (!MakeGrid::matching(c.makes(), query_, 1).empty())
                items.push_back(MakeGrid({.makes = c.makes(),
                                          .query = query_,
                                          .onPick = [this](const Make& m) { setState([this, id = m.id] { make_ = id; }); },
                                          .collapsedCount = 12,
                                          .searchLimit = 6,
                                          .keyPrefix = QStringLiteral("wir-make"),
                                          .key = "wir-make-grid"}));
            if (!words.isEmpty()) {
                int shown = 0;
                for (const CarModel& m : c.models()) {
                    if (shown >= 40) break;
                    const Make* mk = c.make(m.makeId);
                    const QString hay = (fullName(m) + u' ' + m.names.of(u"en") + u' ' + (mk ? mk->names.of(u"en") : QString()) + u' ' +
                                         m.names.all().join(u' '))
                                            .toLower();
                    if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return hay.contains(w); })) continue;
                    ++shown;
                    items.push_back(row({}, fullName(m), {}, [this, id = m.id] { setState([this, id] { model_ = id; }); }, QStringLiteral("wir-model-") + m.id));
                }
            }
        }
        return tk::SizedBox({.height = tk::MediaQuery::of(ctx).height * 0.8,
                             .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .right = 16, .bottom = 12 + tk::MediaQuery::of(ctx).padding.bottom},
                                                    .children = std::move(items)}),
                             .key = "wir-car-sheet"});
    }

    void vinRead(const VinRead& read) {
        const CatalogBundle& c = *widget().args.catalog;
        if (const Variant* v = read.variant(c)) {
            tk::Navigator::pop<Variant>(context(), *v);
            return;
        }
        if (!read.makeId && !read.makeName) return;
        const QString words = read.makeWords(c, widget().args.lang).value_or(QString());
        search_->setText(words);
        setState([this, words] { query_ = words; });
    }

private:
    QString query_;
    std::optional<QString> make_, model_;
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> CarSheet::createState() const { return std::make_unique<CarSheetState>(); }

// ------------------------------------------------------------------ the socket view

struct PinsArgs {
    std::shared_ptr<const WiringBook> book;
    std::optional<QString> symptom;  // the name of the "obd_no_talk" symptom
    tk::VoidCallback onFault;
    tk::Key key;
};

class ObdPins : public tk::StatefulWidget {
public:
    explicit ObdPins(PinsArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PinsArgs args;
};

// The fill and number colours of a pin.
std::pair<tk::Color, tk::Color> pinColours(const WiringBook& book, const MerLook& look, int pin, bool labelled) {
    QString kind;
    if (pin == 4 || pin == 5) kind = QStringLiteral("gnd");
    if (pin == 6 || pin == 14) kind = QStringLiteral("can");
    if (pin == 16) kind = QStringLiteral("main");
    if (!kind.isEmpty()) {
        quint32 fill = look.accent().argb;
        try {
            const auto [light, night] = book.lineColour(kind);
            fill = look.dark() ? night : light;
        } catch (const std::exception&) {
        }
        return {tk::Color(fill), look.dark() ? tk::Color(0xFF000000u) : tk::Color(0xFFFFFFFFu)};
    }
    if (labelled) return {look.accent(), look.onAccent()};
    return {look.tile(), look.muted()};
}

class ObdPinsState : public tk::State<ObdPins> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const WiringBook& book = *widget().args.book;
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& l = L10nX::l(ctx);
        std::map<int, QString> labels;
        const auto pins = book.obdPins();
        for (const auto& [n, label] : pins) labels[n] = label;
        const auto labelOf = [&](int n) -> std::optional<QString> {
            const auto it = labels.find(n);
            return it == labels.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        const tk::Color faint = look.accent().withOpacity(0.25);

        const auto socket = tk::LayoutBuilder([this, look, faint, labels](tk::BuildContext& c, const tk::BoxConstraints& box) {
            const WiringBook& book = *widget().args.book;
            const auto& theme = tk::Theme::of(c);
            const auto& l = L10nX::l(c);
            const double d = std::clamp((box.maxWidth - 56) / 8, 22.0, 40.0);
            const auto pinRow = [&](int from) {
                std::vector<tk::WidgetPtr> cells;
                for (int n = from; n < from + 8; ++n) {
                    const auto it = labels.find(n);
                    const bool labelled = it != labels.end();
                    const auto [fill, ink] = pinColours(book, look, n, labelled);
                    const bool on = n == selected_;
                    tk::WidgetPtr disc = tk::Container({.decoration = tk::BoxDecoration{.color = fill,
                                                                                        .border = tk::BorderSide{.color = on ? look.ink() : faint, .width = on ? 3.0 : 1.0},
                                                                                        .shape = tk::BoxShape::circle},
                                                        .width = d,
                                                        .height = d,
                                                        .alignment = tk::Alignment::center(),
                                                        .child = std::make_shared<tk::TextScale>(1.0, tk::Text(QString::number(n), {.style = theme.textTheme.labelLarge.merge({.fontWeight = 700, .color = ink})}))});
                    const QString said = book.ui(QStringLiteral("pin")) + u' ' + QString::number(n) + l.labelColon() +
                                         (labelled ? it->second : book.ui(QStringLiteral("maker_pin")));
                    tk::WidgetPtr pin = labelled ? tk::WidgetPtr(tk::GestureDetector({.onTap = [this, n] { setState([this, n] { selected_ = n; }); }, .child = disc}))
                                                 : disc;
                    cells.push_back(tk::Padding({.padding = tk::EdgeInsets::all(2),
                                                 .child = tk::Semantics({.label = said, .button = labelled, .selected = labelled ? std::optional<bool>(on) : std::nullopt, .child = pin}),
                                                 .key = tk::Key(QStringLiteral("wir-pin-%1").arg(n))}));
                }
                return tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(cells)});
            };
            return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                       .child = tk::Center(tk::Container({.padding = tk::EdgeInsets::all(10),
                                                                          .decoration = tk::BoxDecoration{.border = tk::BorderSide{.color = faint, .width = 2},
                                                                                                          .borderRadius = tk::BorderRadius::circular(14)},
                                                                          .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = {pinRow(1), pinRow(9)}})}))});
        });

        std::vector<tk::WidgetPtr> info;
        const auto own = labelOf(selected_);
        info.push_back(tk::Text(book.ui(QStringLiteral("pin")) + u' ' + ltrIsolate(QString::number(selected_)) + l.labelColon() +
                                    own.value_or(book.ui(QStringLiteral("maker_pin"))),
                                {.style = theme.textTheme.titleSmall}));
        for (const QString& c : WiringBook::obdPinChecks(selected_))
            if (const QString check = book.word("checks", c); !check.isEmpty()) info.push_back(tk::Text(check, {.style = theme.textTheme.bodyLarge}));
        if (selected_ == 7 || selected_ == 15) info.push_back(tk::Text(book.ui(QStringLiteral("net_old")), {.style = theme.textTheme.bodyMedium}));

        std::vector<tk::WidgetPtr> col;
        col.push_back(socket);
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(info)}),
                                   .key = "wir-pin-info"}));
        if (widget().args.symptom)
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::OutlinedButton({.onPressed = widget().args.onFault,
                                                                  .icon = tk::Icon(merIcon(glyph::cable)),
                                                                  .child = tk::Text(*widget().args.symptom),
                                                                  .key = "wir-obd-fault"})}));
        for (const auto& [n, label] : pins) {
            const bool on = n == selected_;
            col.push_back(tk::GestureDetector({.onTap = [this, n = n] { setState([this, n] { selected_ = n; }); },
                                               .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                                                                     .child = tk::Text(book.ui(QStringLiteral("pin")) + u' ' + QChar(0x2066) + QString::number(n) + QChar(0x2069) +
                                                                                           l.labelColon() + label,
                                                                                       {.style = theme.textTheme.bodyMedium.merge({.fontWeight = on ? 600 : 400})})}),
                                               .key = tk::Key(QStringLiteral("wir-pin-row-%1").arg(n))}));
        }
        col.push_back(tk::Text(book.ui(QStringLiteral("pin")) + u' ' + ltrIsolate(QStringLiteral("1, 3, 8, 9, 11, 12, 13")) + l.labelColon() +
                                   book.ui(QStringLiteral("maker_pin")),
                               {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "wir-pin-foot"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)});
    }

private:
    int selected_ = 16;
};

std::unique_ptr<tk::StateBase> ObdPins::createState() const { return std::make_unique<ObdPinsState>(); }

// ------------------------------------------------------------------ the screen

class ScreenState : public tk::State<WiringScreen> {
public:
    void initState() override {
        if (widget().args.system) {
            picks_.push_back(Pick{.kind = PickKind::system, .id = *widget().args.system, .serial = ++serial_});
            base_ = 1;
        }
        chosen_ = widget().args.variant;
    }

    void didChangeDependencies() override {
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        if (app) usageOpen(usage_, &app->usage(), QStringLiteral("owner.wiring"));
        if (app && !chosen_ && widget().args.variantId && !variantLooked_) {
            variantLooked_ = true;
            if (const Variant* v = catalogOf(*app).variant(*widget().args.variantId)) chosen_ = *v;
        }
        if (app && !prefsRead_) {
            prefsRead_ = true;
            const wiring::WiringChoices choices = app->wiringChoices();
            rightHand_ = choices.rightHand();
            lines_ = choices.lines();
            // The community's placement fixes: the stored ones at once, new
            // ones from the service when they are due.
            app->useKeptWiringFixes();
            run(refreshFixes(token()));
        }
        const QString lang = L10nX::lang(context());
        books_.take(lang, *this);
        circuits_.take(lang, *this);
        bookArrived();
    }

    // Once both books are there: the module a code opens on (once), and at a
    // workshop with no car in effect the car chooser (once), after the frame.
    // Called where a build is due anyway (from didChangeDependencies, and
    // after the book's own setState), so the first pick needs none.
    void bookArrived() {
        if (!AppScope::maybeRead<WiringFacade>(context()) || !books_.book || !circuits_.book) return;
        const WiringAreas areas = wiringAreas(context());
        const Variant* variant = variantInEffect(areas);
        if (!variant && areas.shop.atShop() && !chooserOpened_) {
            chooserOpened_ = true;
            addPostFrameCallback([this] { chooseCar(); });
        }
        if (codeOpened_) return;
        codeOpened_ = true;
        const std::optional<QString> code = widget().args.code ? CircuitBook::plainCode(*widget().args.code) : std::nullopt;
        if (!code || widget().args.system || !picks_.empty()) return;
        const auto silent = mapFor(areas, *books_.book, variant)->silent(*code);
        if (silent.empty()) return;
        picks_.push_back(Pick{.kind = PickKind::module, .id = silent.front().id, .code = *code, .serial = ++serial_});
        base_ = 1;
    }

    // ---------------------------------------------------------- operations

    std::shared_ptr<const WiringMap> mapFor(const WiringAreas& areas, const WiringBook& book, const Variant* variant) {
        areas.wiring.useKeptWiringFixes();
        car_ = wiringCarOf(areas, variant, widget().args.other, rightHand_);
        if (const auto it = pendingDiesel_.find(variantKey(variant)); it != pendingDiesel_.end() && car_.powertrain == u"ice") car_ = car_.withDiesel(it->second);
        const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        const QString key = QStringList{QString::number(quintptr(&book)),
                                        variant ? variant->id : QStringLiteral("-"),
                                        car_.powertrain,
                                        QString::number(car_.yearFrom),
                                        QString::number(car_.yearTo),
                                        flag(car_.diesel),
                                        flag(rightHand_),
                                        QString::number(WiringBook::fixGeneration())}
                                .join(u' ');
        if (lastMap_ && lastMapKey_ == key) return lastMap_;
        lastMapKey_ = key;
        lastMap_ = book.forCar(car_);
        return lastMap_;
    }

    rt::Task<void> refreshFixes(rt::LiveToken alive) {
        auto work = AppScope::read<WiringFacade>(context()).refreshWiringFixes();
        const bool fresh = co_await std::move(work);
        if (alive && fresh) setState();
    }

    void keepOffset() {
        if (!picks_.empty() && detailScroll_) picks_.back().offset = detailScroll_->offset();
    }

    void pick(Pick p) {
        if (tk::FocusNode* focused = static_cast<tk::Element&>(context()).binding().focusManager().primary()) focused->unfocus();
        if (!picks_.empty() && same(picks_.back(), p)) return;
        keepOffset();
        p.serial = ++serial_;
        setState([this, p] { picks_.push_back(p); });
    }

    void back() {
        if (picks_.empty()) return;
        setState([this] {
            picks_.pop_back();
            if (int(picks_.size()) < base_) base_ = int(picks_.size());
        });
        if (!picks_.empty() && picks_.back().offset > 0) {
            const double offset = picks_.back().offset;
            addPostFrameCallback([this, offset] {
                if (detailScroll_ && detailScroll_->hasExtent()) detailScroll_->jumpTo(std::min(offset, detailScroll_->maxScrollExtent()));
            });
        }
    }

    void wholeCar() {
        setState([this] {
            picks_.clear();
            base_ = 0;
        });
    }

    // The browser's kept choices, when a scope is above.
    std::optional<wiring::WiringChoices> choices() {
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        return app ? std::optional<wiring::WiringChoices>(app->wiringChoices()) : std::nullopt;
    }

    void keepTicks(const WiringMap* old, const WiringMap* now) {
        for (auto it = ticks_.begin(); it != ticks_.end();) {
            const auto a = signature(old, it->first), b = signature(now, it->first);
            if (!a || !b || *a != *b)
                it = ticks_.erase(it);
            else
                ++it;
        }
        for (Pick& p : picks_)
            if (p.focus && (!now || !now->part(*p.focus))) p.focus.reset();
    }

    // Applies a new map: picks it lacks leave the stack, ticks that no longer fit go.
    void changeMap(std::shared_ptr<const WiringMap> old, std::shared_ptr<const WiringMap> now) {
        std::vector<Pick> kept;
        for (const Pick& p : picks_)
            if (has(*now, p)) kept.push_back(p);
        picks_ = std::move(kept);
        if (int(picks_.size()) < base_) base_ = int(picks_.size());
        keepTicks(old.get(), now.get());
    }

    const Variant* variantInEffect(const WiringAreas& areas) {
        if (chosen_) return &*chosen_;
        if (widget().args.other) return nullptr;
        return wiringStartCar(areas);
    }

    void setDiesel(const Variant* variant, bool diesel) {
        const WiringAreas areas = wiringAreas(context());
        run(areas.wiring.wiringChoices().setDiesel(variantKey(variant), diesel));
        const auto old = lastMap_;
        // This screen's choice holds while the write is on its way.
        pendingDiesel_[variantKey(variant)] = diesel;
        setState([this, &areas, variant, old] {
            const auto now = mapFor(areas, *books_.book, variant);
            changeMap(old, now);
        });
    }

    void chooseCar() {
        WiringFacade& app = AppScope::read<WiringFacade>(context());
        const QString lang = L10nX::lang(context());
        const auto& l = L10nX::l(context());
        const CatalogBundle& catalog = catalogOf(app);
        CarSheetArgs a{.catalog = &catalog, .hint = l.outAnySearch(), .lang = lang, .year = currentYear(app)};
        a.empty = books_.book ? books_.book->ui(QStringLiteral("no_car")) : QString();
        for (const Vehicle& v : app.vehicles())
            if (v.variantId)
                if (const Variant* var = catalog.variant(*v.variantId)) a.garage.push_back({vehicleTitleIn(lang, l, catalog, v), *var});
        for (const Variant* v : wiringRecentCars(app)) a.recent.push_back({wiringCarName(catalog, *v, lang, currentYear(app)), *v});
        run(chosenCar(token(), std::move(a)));
    }

    rt::Task<void> chosenCar(rt::LiveToken alive, CarSheetArgs a) {
        auto shown = tk::showModalBottomSheet<Variant>(context(), [a](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<CarSheet>(a); },
                                                         tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-car-sheet")});
        const std::optional<Variant> answer = co_await std::move(shown);
        if (!alive || !answer) co_return;
        WiringFacade* app = AppScope::maybeRead<WiringFacade>(context());
        if (!app) co_return;
        const QStringList recent = wiringRecentAfter(*app, answer->id);
        auto write = app->wiringChoices().keepRecentCars(recent);
        co_await std::move(write);
        if (!alive || !books_.book) co_return;
        const auto old = lastMap_;
        setState([this, answer, old] {
            chosen_ = *answer;
            const auto now = mapFor(wiringAreas(context()), *books_.book, &*chosen_);
            changeMap(old, now);
        });
    }

    // ---------------------------------------------------------- shared rows

    tk::WidgetPtr row(tk::BuildContext& ctx, const QString& key, tk::VoidCallback onTap, const QString& title, const QString& sub = {}, tk::WidgetPtr trailing = {}) {
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> text{tk::Text(title, {.style = theme.textTheme.bodyLarge})};
        if (!sub.isEmpty()) text.push_back(tk::Text(sub, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
        std::vector<tk::WidgetPtr> cells{tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 2, .children = std::move(text)}))};
        if (trailing) cells.push_back(trailing);
        cells.push_back(tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}, {.size = 18, .color = look.muted()}));
        return tk::GestureDetector({.onTap = std::move(onTap),
                                    .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 12), .child = tk::Row({.spacing = 8, .children = std::move(cells)})}),
                                    .key = tk::Key(key)});
    }

    // A card of `count` rows made by `row` as they come into view, under a
    // divider each, below an optional head.
    void listCard(PageRows& out, int count, RowMaker row, tk::WidgetPtr head = {}, bool headTaps = false, const QString& key = {}) {
        const bool headed = bool(head);
        std::vector<tk::WidgetPtr> above;
        if (head) above.push_back(headTaps ? head : tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 4}, .child = head}));
        out.card({.head = std::move(above),
                  .count = count,
                  .row = [row = std::move(row), headed](tk::BuildContext& c, int i) -> tk::WidgetPtr {
                      tk::WidgetPtr r = row(c, i);
                      if (i == 0 && !headed) return r;
                      const MerLook look = MerLook::of(c);
                      return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                         .children = {tk::Divider({.height = 1, .indent = 16, .endIndent = 16, .color = look.divider().withOpacity(0.4)}), r}});
                  },
                  .padding = tk::EdgeInsets{},
                  .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
    }

    tk::WidgetPtr systemTile(tk::BuildContext& ctx, const WiringSystem& s, const QString& at = QStringLiteral("sys")) {
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        return SectionCard({.child = tk::Row({.spacing = 8,
                                              .children = {tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                    .spacing = 2,
                                                                                    .children = {tk::Text(s.name, {.style = theme.textTheme.titleSmall}),
                                                                                                 tk::Text(s.what, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}})),
                                                           tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}, {.size = 18, .color = look.muted()})}}),
                            .onTap = [this, id = s.id] { pick(Pick{.kind = PickKind::system, .id = id}); },
                            .padding = tk::EdgeInsets::all(14),
                            .key = tk::Key(QStringLiteral("wir-%1-%2").arg(at, s.id))});
    }

    QString zoneNames(const WiringMap& map, const std::vector<wiring::WiringPlace>& places) {
        QStringList names;
        for (const auto& p : places) names << map.zoneName(p.zone);
        return names.join(QStringLiteral(" · "));
    }

    tk::WidgetPtr partRow(tk::BuildContext& ctx, const WiringMap& map, const WiringPart& part) {
        const MerLook look = MerLook::of(ctx);
        const WiringBook& book = *books_.book;
        tk::WidgetPtr mark;
        if (part.watch)
            mark = tk::Icon(merIcon(glyph::warning), {.size = 18, .color = look.accent(), .semanticLabel = book.ui(QStringLiteral("watch"))});
        else if (part.known())
            mark = tk::Icon(merIcon(glyph::place), {.size = 18, .color = look.accent(), .semanticLabel = book.how(QStringLiteral("known"))});
        return row(ctx, QStringLiteral("wir-part-") + part.id, [this, id = part.id] { pick(Pick{.kind = PickKind::part, .id = id}); }, part.name,
                   zoneNames(map, part.places), mark);
    }

    tk::WidgetPtr moduleRow(tk::BuildContext& ctx, const WiringMap& map, const WiringModule& m) {
        const auto& theme = tk::Theme::of(ctx);
        tk::WidgetPtr code;
        if (!m.codes.isEmpty()) code = tk::Text(ltrIsolate(m.codes.front()), {.style = theme.textTheme.labelSmall});
        return row(ctx, QStringLiteral("wir-mod-") + m.id, [this, id = m.id] { pick(Pick{.kind = PickKind::module, .id = id}); }, m.name,
                   m.what + u' ' + zoneNames(map, m.places), code);
    }

    tk::WidgetPtr symptomRow(tk::BuildContext& ctx, const WiringSymptom& s) {
        return row(ctx, QStringLiteral("wir-sym-") + s.id, [this, id = s.id] { pick(Pick{.kind = PickKind::symptom, .id = id}); }, s.name);
    }

    QString places(const WiringMap& map, const std::vector<wiring::WiringPlace>& list) {
        QStringList items;
        for (const auto& p : list) items << map.zoneName(p.zone) + QStringLiteral(" (") + books_.book->how(p.how) + u')';
        return items.join(listSeparator());
    }

    QString listSeparator() const { return mer::listSeparator(books_.lang); }

    // ---------------------------------------------------------- the map

    tk::WidgetPtr carMap(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> map, const WiringScene& scene, std::optional<wiring::WiringView> view,
                         std::optional<double> height) {
        return std::make_shared<CarMap>(CarMapArgs{.map = map,
                                                   .scene = scene,
                                                   .lines = lines_,
                                                   .view = view,
                                                   .front = books_.book->ui(QStringLiteral("front")),
                                                   .direction = textDirectionOf(L10nX::lang(ctx)),
                                                   .onTap = [this, map](QStringList parts, QString zone) { tapMap(map, parts, zone); },
                                                   .height = height});
    }

    void tapMap(std::shared_ptr<const WiringMap> map, QStringList parts, QString zone) {
        if (parts.size() == 1) {
            pick(Pick{.kind = PickKind::part, .id = parts.front()});
            return;
        }
        run(mapSheet(token(), map, parts, zone));
    }

    rt::Task<void> mapSheet(rt::LiveToken alive, std::shared_ptr<const WiringMap> map, QStringList parts, QString zone) {
        std::vector<const WiringModule*> modules;
        for (const WiringModule& m : map->modules)
            if (std::any_of(m.places.begin(), m.places.end(), [&](const wiring::WiringPlace& p) { return p.zone == zone; })) modules.push_back(&m);
        auto builder = [this, map, parts, zone, modules](tk::BuildContext& c) -> tk::WidgetPtr {
            const auto& theme = tk::Theme::of(c);
            const MerLook look = MerLook::of(c);
            const WiringBook& book = *books_.book;
            std::vector<tk::WidgetPtr> items;
            items.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .right = 16, .bottom = 8},
                                         .child = tk::Text(map->zoneName(zone), {.style = theme.textTheme.titleMedium, .key = "wir-near"})}));
            for (const QString& id : parts) {
                const WiringPart* part = map->part(id);
                if (!part) continue;
                items.push_back(tk::ListTile({.title = tk::Text(part->name),
                                              .subtitle = tk::Text(places(*map, part->places)),
                                              .trailing = part->watch ? tk::WidgetPtr(tk::Icon(merIcon(glyph::warning), {.color = look.accent(), .semanticLabel = book.ui(QStringLiteral("watch"))}))
                                                                      : tk::WidgetPtr(),
                                              .onTap = [&c, id] { tk::Navigator::pop<Pick>(c, Pick{.kind = PickKind::part, .id = id}); },
                                              .key = tk::Key(QStringLiteral("wir-near-") + id)}));
            }
            if (!modules.empty()) {
                items.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16},
                                             .child = tk::Text(book.ui(QStringLiteral("modules")), {.style = theme.textTheme.titleSmall})}));
                for (const WiringModule* m : modules)
                    items.push_back(tk::ListTile({.title = tk::Text(m->name),
                                                  .subtitle = tk::Text(book.busName(m->bus)),
                                                  .onTap = [&c, id = m->id] { tk::Navigator::pop<Pick>(c, Pick{.kind = PickKind::module, .id = id}); },
                                                  .key = tk::Key(QStringLiteral("wir-near-mod-") + m->id)}));
            }
            return tk::ConstrainedBox({.maxHeight = tk::MediaQuery::of(c).height * 0.7,
                                       .child = tk::ListView({.padding = tk::EdgeInsets{.bottom = 12}, .children = std::move(items)})});
        };
        auto shown = tk::showModalBottomSheet<Pick>(context(), builder, tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-near-sheet")});
        const std::optional<Pick> answer = co_await std::move(shown);
        if (!alive || !answer) co_return;
        pick(*answer);
    }

    // ---------------------------------------------------------- legend

    void legend(std::shared_ptr<const WiringMap> map) {
        auto builder = [this, map](tk::BuildContext& c) -> tk::WidgetPtr {
            const auto& l = L10nX::l(c);
            const auto& theme = tk::Theme::of(c);
            const MerLook look = MerLook::of(c);
            const WiringBook& book = *books_.book;
            const tk::TextStyle body = theme.textTheme.bodyMedium;
            const auto sample = [&](tk::WidgetPtr s, const QString& text, const QString& key = {}) {
                return tk::Row({.spacing = 10,
                                .children = {tk::SizedBox({.width = 40, .child = tk::Center(std::move(s))}), tk::Expanded(tk::Text(text, {.style = body}))},
                                .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
            };
            const auto disc = [&](double size, tk::Color fill, std::optional<tk::Color> ring, const QString& digit, tk::Color digitColour,
                                  const char* key = nullptr) {
                return tk::Container({.decoration = tk::BoxDecoration{.color = fill,
                                                                      .border = ring ? std::optional<tk::BorderSide>(tk::BorderSide{.color = *ring, .width = 2}) : std::nullopt,
                                                                      .shape = tk::BoxShape::circle},
                                      .width = size,
                                      .height = size,
                                      .alignment = tk::Alignment::center(),
                                      // The digit's line is centred in the disc in either
                                      // direction, never set against its start edge.
                                      .child = digit.isEmpty() ? tk::WidgetPtr()
                                                               : tk::WidgetPtr(std::make_shared<tk::TextScale>(
                                                                     1.0, tk::Text(digit, {.style = theme.textTheme.labelSmall.merge({.fontWeight = 700, .color = digitColour}),
                                                                                           .textAlign = tk::TextAlign::center,
                                                                                           .textDirection = tk::TextDirection::ltr}))),
                                      .key = key ? tk::Key(QString::fromLatin1(key)) : tk::Key()});
            };
            std::vector<tk::WidgetPtr> items;
            items.push_back(tk::Text(l.wirLegend(), {.style = theme.textTheme.titleMedium}));
            items.push_back(sample(disc(12, look.ink().withOpacity(0.62), std::nullopt, {}, look.ink()), l.wirLegendPart()));
            items.push_back(sample(disc(20, look.accent(), std::nullopt, QStringLiteral("1"), look.onAccent(), "wir-legend-step"), l.wirLegendStep()));
            items.push_back(sample(disc(20, look.ground(), look.accent(), QStringLiteral("1"), look.accent(), "wir-legend-other"), l.wirLegendOther()));
            items.push_back(sample(tk::CustomPaint({.painter = std::make_shared<WiringLinePainter>(look.accent().withOpacity(0.5)), .width = 34, .height = 2}),
                                   l.wirLegendRoute()));
            items.push_back(tk::Text(l.wirLegendZone(), {.style = theme.textTheme.titleSmall}));
            for (const bool sure : {true, false}) {
                const QString text = sure ? book.how(QStringLiteral("usual")) + QStringLiteral(" · ") + book.how(QStringLiteral("known"))
                                          : book.how(QStringLiteral("often")) + QStringLiteral(" · ") + book.how(QStringLiteral("some"));
                items.push_back(tk::Row({.spacing = 10,
                                         .children = {tk::SizedBox({.width = 40,
                                                                    .child = tk::Center(tk::CustomPaint({.painter = std::make_shared<WiringZonePainter>(look.accent(), sure),
                                                                                                         .width = 24,
                                                                                                         .height = 18}))}),
                                                      tk::Container({.decoration = tk::BoxDecoration{.color = look.ink().withOpacity(sure ? 0.62 : 0.34), .shape = tk::BoxShape::circle},
                                                                     .width = 10,
                                                                     .height = 10,
                                                                     .key = tk::Key(QStringLiteral("wir-legend-dot-") + (sure ? QStringLiteral("true") : QStringLiteral("false")))}),
                                                      tk::Expanded(tk::Text(text, {.style = body}))}}));
            }
            items.push_back(tk::Text(book.ui(QStringLiteral("lines")), {.style = theme.textTheme.titleSmall}));
            QStringList kinds;
            for (const auto& line : map->lines)
                if (!kinds.contains(line.kind)) kinds << line.kind;
            for (const QString& kind : kinds) {
                quint32 colour = look.ink().argb;
                try {
                    const auto [light, night] = book.lineColour(kind);
                    colour = look.dark() ? night : light;
                } catch (const std::exception&) {
                }
                items.push_back(sample(tk::Container({.color = tk::Color(colour).withAlpha(255), .width = 26, .height = 4}), book.lineName(kind),
                                       QStringLiteral("wir-legend-line-") + kind));
            }
            items.push_back(sample(tk::Icon(merIcon(glyph::warning), {.color = look.accent()}), book.ui(QStringLiteral("watch"))));
            items.push_back(sample(tk::Icon(merIcon(glyph::place), {.color = look.accent()}), book.how(QStringLiteral("known"))));
            items.push_back(sample(tk::Icon(merIcon(glyph::health_and_safety), {.color = look.accent()}), book.ui(QStringLiteral("safety"))));
            items.push_back(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
            return tk::ConstrainedBox({.maxHeight = tk::MediaQuery::of(c).height * 0.85,
                                       .child = tk::ListView({.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
                                                              .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(items)})},
                                                              .key = "wir-legend-sheet"})});
        };
        auto shown = tk::showModalBottomSheet(context(), builder, tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("wir-legend")});
        run([](rt::Task<std::optional<tk::NoResult>> t) -> rt::Task<void> { co_await std::move(t); }(std::move(shown)));
    }

    // ---------------------------------------------------------- browse

    std::vector<QString> groupOrder(const WiringMap& map) {
        std::vector<QString> order{QStringLiteral("power")};
        for (const WiringPart& p : map.parts)
            if (std::find(order.begin(), order.end(), p.group) == order.end()) order.push_back(p.group);
        return order;
    }

    std::shared_ptr<tk::ScrollController> listScroll(int tab) {
        auto& c = tabScroll_[std::size_t(tab)];
        if (!c) c = std::make_shared<tk::ScrollController>();
        return c;
    }

    tk::WidgetPtr tabList(tk::BuildContext& ctx, int tab, const char* key, PageRows rows) {
        return lazyPage(ctx, std::move(rows),
                        {.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24}, .spacing = 8, .controller = listScroll(tab), .key = key});
    }

    // What the browse tabs list of a map, in their groups: worked out once per map.
    struct Groups {
        std::vector<QString> order;  // of the parts' and symptoms' groups
        std::map<QString, std::vector<int>> symptoms, parts, modules;  // indexes by group, and modules by bus
    };
    std::shared_ptr<const Groups> groupsOf(const std::shared_ptr<const WiringMap>& map) {
        if (groups_ && groupsMap_ == map) return groups_;
        auto g = std::make_shared<Groups>();
        g->order = groupOrder(*map);
        for (int i = 0; i < int(map->symptoms.size()); ++i) g->symptoms[WiringMap::faultGroup(map->symptoms[std::size_t(i)])].push_back(i);
        for (int i = 0; i < int(map->parts.size()); ++i) g->parts[map->parts[std::size_t(i)].group].push_back(i);
        for (int i = 0; i < int(map->modules.size()); ++i) g->modules[map->modules[std::size_t(i)].bus].push_back(i);
        groups_ = std::move(g);
        groupsMap_ = map;
        return groups_;
    }

    tk::WidgetPtr browse(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> mapPtr, const WiringScene& scene, const Variant* variant,
                         const std::optional<QString>& carName, const std::optional<QString>& code, const std::vector<WiringSystem>& codeSystems) {
        const WiringMap& map = *mapPtr;
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = look.muted()});

        // The car card.
        std::vector<tk::WidgetPtr> carCells{LeadingTile({.icon = merIcon(glyph::directions_car), .size = 32}),
                                            tk::Expanded(tk::Text(carName ? book.ui(QStringLiteral("for_car"), {{QStringLiteral("car"), *carName}}) : book.ui(QStringLiteral("no_car"))))};
        if (carName)
            carCells.push_back(tk::Icon(merIcon(glyph::arrow_drop_down), {.size = 18, .color = look.accent(), .semanticLabel = book.ui(QStringLiteral("pick_car"))}));
        else
            carCells.push_back(tk::Text(book.ui(QStringLiteral("pick_car")), {.style = theme.textTheme.labelLarge.merge({.color = look.accent()})}));
        tk::WidgetPtr carCard = SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(carCells)}),
                                             .onTap = [this] { chooseCar(); },
                                             .padding = tk::EdgeInsets::symmetric(14, 10),
                                             .key = "wir-car"});

        tk::WidgetPtr find = tk::TextField({.controller = search_,
                                            .decoration = {.hintText = book.ui(QStringLiteral("search")),
                                                           .prefixIcon = tk::Icon(merIcon(glyph::search)),
                                                           .suffixIcon = search_->text().isEmpty()
                                                                             ? tk::WidgetPtr()
                                                                             : tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                                               .onPressed = [this] {
                                                                                                   setState([this] {
                                                                                                       search_->setText(QString());
                                                                                                       searchMoved();
                                                                                                   });
                                                                                               },
                                                                                               .tooltip = tk::ToolkitLabels::of(ctx).closeButtonTooltip,
                                                                                               .key = "wir-find-clear"})},
                                            .textInputAction = tk::TextInputAction::search,
                                            .onChanged = [this](const QString&) { setState([this] { searchMoved(); }); },
                                            .key = "wir-find"});
        std::vector<tk::WidgetPtr> column{tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16}, .child = carCard}),
                                          tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = 4}, .child = find})};
        const QString query = search_->text().trimmed();

        // Map tab.
        PageRows mapTab;
        if (carName)
            if (const auto honest = WiringBook::honestLine(map, *carName)) {
                const bool general = map.honest && map.honest->general;
                mapTab.add(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                    .spacing = 8,
                                    .children = {tk::Icon(merIcon(general ? glyph::info : glyph::place), {.size = 18, .color = general ? look.muted() : look.accent()}),
                                                 tk::Expanded(tk::Text(*honest, {.style = small.merge({.color = general ? look.muted() : look.ink()})}))},
                                    .key = "wir-honest"}));
            }
        mapTab.add(carMap(ctx, mapPtr, scene, std::nullopt, std::nullopt));
        std::vector<tk::WidgetPtr> chips;
        chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("lines")),
                                        .selected = lines_,
                                        .onSelected = [this](bool on) {
                                            setState([this, on] { lines_ = on; });
                                            if (auto c = choices()) run(c->setLines(on));
                                        },
                                        .key = "wir-lines"}));
        chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("rhd")),
                                        .selected = rightHand_,
                                        .onSelected = [this](bool on) {
                                            setState([this, on] { rightHand_ = on; });
                                            if (auto c = choices()) run(c->setRightHand(on));
                                        },
                                        .key = "wir-rhd"}));
        chips.push_back(actionChip(l.wirLegend(), tk::Icon(merIcon(glyph::info), {.size = 18}), [this, mapPtr] { legend(mapPtr); }, QStringLiteral("wir-legend")));
        if (car_.powertrain == u"ice")
            chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("diesel")),
                                            .selected = car_.diesel,
                                            .onSelected = [this, variant](bool on) { setDiesel(variant, on); },
                                            .key = "wir-diesel"}));
        mapTab.add(tk::Wrap({.spacing = 8, .runSpacing = 8, .alignment = tk::MainAxisAlignment::center, .children = std::move(chips)}));
        mapTab.add(tk::Text(book.ui(QStringLiteral("tap_part")), {.style = muted, .textAlign = tk::TextAlign::center}));
        mapTab.add(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = muted, .textAlign = tk::TextAlign::center}));
        mapTab.add(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                  .spacing = 10,
                                                  .children = {tk::Icon(merIcon(glyph::health_and_safety), {.color = look.accent()}), tk::Expanded(tk::Text(book.ui(QStringLiteral("safety"))))}}),
                                .key = "wir-safety"}));

        const std::shared_ptr<const Groups> groups = groupsOf(mapPtr);
        const auto in = [](const std::map<QString, std::vector<int>>& by, const QString& g) -> const std::vector<int>* {
            const auto it = by.find(g);
            return it == by.end() || it->second.empty() ? nullptr : &it->second;
        };

        // Symptoms tab.
        PageRows symptomsTab;
        for (const QString& g : groups->order) {
            const std::vector<int>* rows = in(groups->symptoms, g);
            if (!rows) continue;
            listCard(symptomsTab, int(rows->size()),
                     [this, mapPtr, groups, rows](tk::BuildContext& c, int i) { return symptomRow(c, mapPtr->symptoms[std::size_t((*rows)[std::size_t(i)])]); },
                     CardTitle({.icon = merIcon(groupGlyph(g)), .title = book.groupName(g)}), false, QStringLiteral("wir-symgroup-") + g);
        }

        // Systems tab.
        PageRows systemsTab;
        if (code) {
            systemsTab.add(tk::Text(book.ui(QStringLiteral("for_code"), {{QStringLiteral("code"), ltrIsolate(*code)}}), {.style = theme.textTheme.titleMedium}));
            if (codeSystems.empty()) systemsTab.add(tk::Text(book.ui(QStringLiteral("no_code")), {.style = muted, .key = "wir-no-code"}));
            auto forCode = std::make_shared<const std::vector<WiringSystem>>(codeSystems);
            systemsTab.each(int(forCode->size()), [this, forCode](tk::BuildContext& c, int i) { return systemTile(c, (*forCode)[std::size_t(i)], QStringLiteral("code")); });
            systemsTab.add(tk::Padding({.padding = tk::EdgeInsets{.top = 12}, .child = tk::Text(book.ui(QStringLiteral("systems")), {.style = theme.textTheme.titleMedium})}));
        }
        systemsTab.each(int(map.systems.size()), [this, mapPtr](tk::BuildContext& c, int i) { return systemTile(c, mapPtr->systems[std::size_t(i)]); });

        // Parts tab.
        PageRows partsTab;
        partsTab.add(tk::Text(book.ui(QStringLiteral("parts")), {.style = muted}));
        for (const QString& g : groups->order) {
            const std::vector<int>* parts = in(groups->parts, g);
            if (!parts) continue;
            const bool open = openGroups_.count(g) > 0;
            tk::WidgetPtr head = tk::GestureDetector(
                {.onTap = [this, g] {
                     setState([this, g] {
                         if (!openGroups_.erase(g)) openGroups_.insert(g);
                     });
                 },
                 .child = tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 8},
                                       .child = CardTitle({.icon = merIcon(groupGlyph(g)),
                                                           .title = book.groupName(g),
                                                           .trailing = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                                                                .spacing = 4,
                                                                                .children = {tk::Text(QChar(0x2066) + QString::number(parts->size()) + QChar(0x2069),
                                                                                                      {.style = theme.textTheme.labelLarge.merge({.color = look.muted()})}),
                                                                                             tk::Icon(merIcon(open ? glyph::expand_less : glyph::expand_more), {.color = look.muted()})}})})}),
                 .key = tk::Key(QStringLiteral("wir-group-") + g)});
            listCard(partsTab, open ? int(parts->size()) : 0,
                     [this, mapPtr, groups, parts](tk::BuildContext& c, int i) {
                         return partRow(c, *mapPtr, mapPtr->parts[std::size_t((*parts)[std::size_t(i)])]);
                     },
                     head, true);
        }

        // Modules tab.
        PageRows modulesTab;
        modulesTab.add(tk::Text(book.ui(QStringLiteral("modules_sub")), {.style = muted}));
        if (map.netOld) modulesTab.add(tk::Text(book.ui(QStringLiteral("net_old")), {.style = small, .key = "wir-net-old"}));
        QStringList buses = book.buses();
        buses << QStringLiteral("all");
        for (const QString& bus : buses) {
            const std::vector<int>* modules = in(groups->modules, bus);
            if (!modules) continue;
            tk::WidgetPtr head = tk::Row({.spacing = 8,
                                          .children = {tk::Container({.color = look.accent(), .width = 4, .height = 18}),
                                                       tk::Expanded(tk::Text(book.busName(bus) + l.labelColon() + book.busWhat(bus), {.style = theme.textTheme.titleSmall}))}});
            listCard(modulesTab, int(modules->size()),
                     [this, mapPtr, groups, modules](tk::BuildContext& c, int i) {
                         return moduleRow(c, *mapPtr, mapPtr->modules[std::size_t((*modules)[std::size_t(i)])]);
                     },
                     head, false, QStringLiteral("wir-bus-") + bus);
        }

        // Socket tab.
        std::optional<QString> noTalk;
        for (const WiringSymptom& s : map.symptoms)
            if (s.id == u"obd_no_talk") {
                noTalk = s.name;
                break;
            }
        PageRows socketTab;
        socketTab.add({tk::Text(book.ui(QStringLiteral("obd_pins")), {.style = theme.textTheme.titleMedium}),
                       tk::Text(book.ui(QStringLiteral("obd_sub")), {.style = muted}),
                       // A new key each time the tab is shown anew: the view
                       // starts on pin 16 again.
                       std::make_shared<ObdPins>(PinsArgs{.book = books_.book,
                                                          .symptom = noTalk,
                                                          .onFault = [this] { pick(Pick{.kind = PickKind::symptom, .id = QStringLiteral("obd_no_talk")}); },
                                                          .key = tk::Key(QStringLiteral("wir-pins-") + QString::number(socketShown_))})});

        if (!tabs_) {
            tabs_ = std::make_shared<tk::TabController>(6, code && !widget().args.system ? 2 : 0);
            // The socket tab shown again after another tab is its page built anew.
            tabs_->addListener([this, alive = token()] {
                if (alive && tabs_->index() == kSocketTab) setState([this] { ++socketShown_; });
            });
        }
        std::vector<tk::WidgetPtr> tabbed;
        tabbed.push_back(tk::TabBar({.controller = tabs_,
                                     .tabs = {{.text = l.wirTabMap(), .key = "wir-tab-map"},
                                              {.text = book.ui(QStringLiteral("symptoms")), .key = "wir-tab-faults"},
                                              {.text = book.ui(QStringLiteral("systems")), .key = "wir-tab-systems"},
                                              {.text = l.wirTabParts(), .key = "wir-tab-parts"},
                                              {.text = l.wirTabModules(), .key = "wir-tab-modules"},
                                              {.text = l.wirTabSocket(), .key = "wir-tab-socket"}}}));
        tabbed.push_back(tk::Expanded(tk::TabBarView({.controller = tabs_,
                                                      .children = {tabList(ctx, 0, "wir-list-map", std::move(mapTab)),
                                                                   tabList(ctx, 1, "wir-list-faults", std::move(symptomsTab)),
                                                                   tabList(ctx, 2, "wir-list-systems", std::move(systemsTab)),
                                                                   tabList(ctx, 3, "wir-list-parts", std::move(partsTab)),
                                                                   tabList(ctx, 4, "wir-list-modules", std::move(modulesTab)),
                                                                   tabList(ctx, 5, "wir-list-socket", std::move(socketTab))}})));
        // While a search shows what it found, the tabs stay made below it,
        // out of sight: emptying the field shows them again as they were,
        // without making every tab's rows and views anew.
        // The results of the last search stay made the same way once the
        // field is emptied, so the next search patches them.
        const bool searching = !query.isEmpty();
        tk::WidgetPtr results = tk::SizedBox({});
        if (const auto f = foundFor(mapPtr, searching ? query : lastQuery_)) {
            if (searching) lastQuery_ = query;
            results = tk::Offstage({.offstage = !searching, .child = found(ctx, mapPtr, searching ? query : lastQuery_, f)});
        }
        column.push_back(tk::Expanded(tk::IndexedStack(
            {.index = searching ? 1 : 0,
             .children = {tk::Offstage({.offstage = searching,
                                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(tabbed)})}),
                          std::move(results)}})));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(column)});
    }

    // What the map finds for the words, kept while the map and the words
    // stay; null for no words.
    std::shared_ptr<const wiring::WiringFound> foundFor(const std::shared_ptr<const WiringMap>& map, const QString& query) {
        if (query.isEmpty()) return nullptr;
        if (!found_ || foundMap_ != map || foundQuery_ != query) {
            found_ = std::make_shared<const wiring::WiringFound>(map->find(query));
            foundMap_ = map;
            foundQuery_ = query;
        }
        return found_;
    }

    // `f`: what the map found for `query`, held by the rows, which are made
    // as they come into view.
    tk::WidgetPtr found(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> map, const QString& query,
                        std::shared_ptr<const wiring::WiringFound> f) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        PageRows items;
        if (f->parts.empty() && f->systems.empty() && f->symptoms.empty() && f->modules.empty()) {
            items.add(tk::Text(CircuitBook::plainCode(query) ? book.ui(QStringLiteral("no_code")) : l.cirNone(), {.key = "wir-none"}));
        } else {
            const auto title = [&](const char* key) { return tk::Text(book.ui(QString::fromLatin1(key)), {.style = theme.textTheme.titleSmall}); };
            if (!f->parts.empty()) {
                items.add(title("parts"));
                listCard(items, int(f->parts.size()), [this, map, f](tk::BuildContext& c, int i) { return partRow(c, *map, f->parts[std::size_t(i)]); });
            }
            if (!f->systems.empty()) {
                items.add(title("systems"));
                items.each(int(f->systems.size()), [this, f](tk::BuildContext& c, int i) { return systemTile(c, f->systems[std::size_t(i)]); });
            }
            if (!f->symptoms.empty()) {
                items.add(title("symptoms"));
                listCard(items, int(f->symptoms.size()), [this, f](tk::BuildContext& c, int i) { return symptomRow(c, f->symptoms[std::size_t(i)]); });
            }
            if (!f->modules.empty()) {
                items.add(title("modules"));
                listCard(items, int(f->modules.size()), [this, map, f](tk::BuildContext& c, int i) { return moduleRow(c, *map, f->modules[std::size_t(i)]); });
            }
        }
        return lazyPage(ctx, std::move(items), {.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}, .spacing = 8, .key = "wir-found"});
    }

    // ---------------------------------------------------------- detail pages

    tk::Color wire(const CircuitBook& circuits, const QString& role, const MerLook& look) {
        const auto it = circuits.roles().find(role);
        if (it == circuits.roles().end()) return look.ink();
        return tk::Color(look.dark() ? it->second.onDark : it->second.onLight);
    }

    tk::WidgetPtr drawingButton(tk::BuildContext& ctx, const wiring::Circuit* circuit, const QString& key = {}) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        auto circuits = circuits_.book;
        return tk::Align({.alignment = tk::Alignment::centerStart(),
                          .child = tk::TextButton({.onPressed =
                                                       [this, circuit, circuits] {
                                                           pushPage(context(), tk::pageRoute(CircuitScreen(circuit, circuits), QStringLiteral("CircuitScreen")));
                                                       },
                                                   .icon = tk::Icon(merIcon(glyph::schema)),
                                                   .child = tk::Text(book.ui(QStringLiteral("test_drawing")) + l.labelColon() + circuit->name),
                                                   .key = tk::Key(key.isEmpty() ? QStringLiteral("wir-draw-") + circuit->key : key)})});
    }

    std::vector<tk::WidgetPtr> fixSection(tk::BuildContext& ctx, const std::shared_ptr<const WiringMap>& map, const WiringPart& part,
                                          const std::optional<QString>& carName) {
        ShopFacade& app = AppScope::read<ShopFacade>(ctx);
        const WiringBook& book = *books_.book;
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& user = app.user();
        const bool member = user && !user->isGuest;
        if (app.atShop()) {
            const auto place = app.place();
            const bool may = member && place && place->may.contains(QStringLiteral("work"));
            if (!may) return {};
        }
        if (!car_.model || !carName)
            return {tk::Text(book.ui(QStringLiteral("fix_need_car")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "wir-fix-need-car"})};
        return {tk::Align({.alignment = tk::Alignment::centerStart(),
                           .child = tk::OutlinedButton({.onPressed = [this, map, part, name = *carName] { run(reportFix(token(), map, part, name)); },
                                                        .icon = tk::Icon(merIcon(glyph::flag)),
                                                        .child = tk::Text(book.ui(member ? QStringLiteral("fix_title") : QStringLiteral("fix_sign_in"))),
                                                        .key = "wir-fix"})})};
    }

    rt::Task<void> reportFix(rt::LiveToken alive, std::shared_ptr<const WiringMap> map, WiringPart part, QString carName) {
        auto asked = needAccount(context().ref());
        const bool yes = co_await std::move(asked);
        if (!alive || !yes) co_return;
        // The report needs the map and part as shown here, so it opens as this
        // screen's own page rather than from a name.
        auto shown = WiringFixScreen::open(context(), {.map = std::move(map), .part = std::move(part), .car = car_, .carName = std::move(carName)});
        co_await std::move(shown);
    }

    std::vector<tk::WidgetPtr> partDetail(tk::BuildContext& ctx, const std::shared_ptr<const WiringMap>& mapPtr, const WiringPart& part,
                                          const std::optional<QString>& carName) {
        const WiringMap& map = *mapPtr;
        const WiringBook& book = *books_.book;
        const auto& theme = tk::Theme::of(ctx);
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
        std::vector<tk::WidgetPtr> out;
        out.push_back(tk::Text(places(map, part.places), {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 700}), .key = "wir-places"}));
        if (part.source) out.push_back(tk::Text(book.ui(QStringLiteral("source")) + l.labelColon() + hostOf(*part.source), {.style = muted, .key = "wir-source"}));
        if (part.watch) {
            std::vector<tk::WidgetPtr> lines{tk::Row({.spacing = 8,
                                                      .children = {tk::Icon(merIcon(glyph::warning), {.color = look.accent()}),
                                                                   tk::Expanded(tk::Text(book.ui(QStringLiteral("watch")), {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 700})}))},
                                                      .key = "wir-watch"})};
            QStringList seen;
            for (const QString& s : part.watchSources) {
                if (seen.contains(s)) continue;
                seen << s;
                lines.push_back(tk::Text(book.ui(QStringLiteral("source")) + l.labelColon() + hostOf(s), {.style = muted}));
            }
            out.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 4, .children = std::move(lines)}));
        }
        if (part.fixed) out.push_back(tk::Text(book.ui(QStringLiteral("fixed")), {.style = muted, .key = "wir-fixed"}));
        if (part.circuit)
            if (const wiring::Circuit* c = (*circuits_.book)[*part.circuit]) out.push_back(drawingButton(ctx, c));
        std::vector<const WiringSystem*> users;
        for (const WiringSystem& s : map.systems)
            if (std::any_of(s.steps.begin(), s.steps.end(), [&](const wiring::WiringStep& st) { return st.part.id == part.id; })) users.push_back(&s);
        if (!users.empty()) {
            out.push_back(tk::Text(book.ui(QStringLiteral("also")), {.style = theme.textTheme.titleSmall}));
            for (const WiringSystem* s : users) out.push_back(systemTile(ctx, *s));
        }
        for (auto& w : fixSection(ctx, mapPtr, part, carName)) out.push_back(w);
        return out;
    }

    std::vector<tk::WidgetPtr> moduleDetail(tk::BuildContext& ctx, const WiringMap& map, const WiringModule& m, const std::optional<QString>& code) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> out;
        if (code && m.codes.contains(*code))
            out.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                         .spacing = 10,
                                                         .children = {tk::Icon(merIcon(glyph::lightbulb), {.color = look.accent()}),
                                                                      tk::Expanded(tk::Text(book.ui(QStringLiteral("silent_first"), {{QStringLiteral("code"), ltrIsolate(*code)}})))}}),
                                       .key = "wir-silent"}));
        out.push_back(tk::Text(places(map, m.places), {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 700}), .key = "wir-places"}));
        out.push_back(tk::Text(book.busName(m.bus) + l.labelColon() + book.busWhat(m.bus), {.style = theme.textTheme.bodySmall, .key = "wir-bus"}));
        if (!m.codes.isEmpty()) {
            out.push_back(tk::Text(book.ui(QStringLiteral("lost")), {.style = theme.textTheme.titleSmall}));
            std::vector<tk::WidgetPtr> chips;
            for (const QString& c : m.codes)
                chips.push_back(tk::Tooltip({.message = l.codeTitle(),
                                             .child = actionChip(ltrIsolate(c), tk::Icon(merIcon(glyph::code), {.size = 18}), [this, c] { openCode(c); }, QStringLiteral("wir-code-") + c)}));
            out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        std::vector<WiringSystem> systems;
        for (const QString& c : m.codes)
            for (const WiringSystem& s : map.forCode(c))
                if (std::none_of(systems.begin(), systems.end(), [&](const WiringSystem& x) { return x.id == s.id; })) systems.push_back(s);
        if (!systems.empty()) {
            out.push_back(tk::Text(book.ui(QStringLiteral("systems")), {.style = theme.textTheme.titleSmall}));
            for (const WiringSystem& s : systems) out.push_back(systemTile(ctx, s));
        }
        return out;
    }

    bool ownCar(ShopFacade& app) {
        if (app.atShop() || widget().args.other || !app.currentVehicle()) return false;
        if (!chosen_) return true;
        const Variant* mine = app.currentVariant();
        return mine && mine->id == chosen_->id;
    }

    void openCode(const QString& code) {
        const WiringAreas areas = wiringAreas(context());
        CodeTab::Args a{.code = code};
        if (!ownCar(areas.shop)) {
            a.otherCar = true;
            if (chosen_)
                a.variant = *chosen_;
            else if (!widget().args.other)
                if (const Variant* v = wiringStartCar(areas)) a.variant = *v;
        }
        pushPage(context(), tk::pageRoute(CodePage(a), QStringLiteral("CodePage")));
    }

    std::vector<tk::WidgetPtr> symptomDetail(tk::BuildContext& ctx, const WiringMap& map, const WiringSymptom& s, const WiringSystem* open, Pick& p) {
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> out;
        out.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .spacing = 10,
                                                     .children = {tk::Icon(merIcon(glyph::lightbulb), {.color = look.accent()}), tk::Expanded(tk::Text(s.what))}}),
                                   .key = "wir-tip"}));
        const bool several = s.systems.size() > 1;
        for (const WiringSystem& sys : s.systems) {
            const bool isOpen = open && open->id == sys.id;
            std::vector<tk::WidgetPtr> cells{tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                      .spacing = 2,
                                                                      .children = {tk::Text(sys.name, {.style = theme.textTheme.titleSmall}),
                                                                                   tk::Text(sys.what, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}}))};
            if (several) cells.push_back(tk::Icon(merIcon(isOpen ? glyph::expand_less : glyph::expand_more), {.color = look.muted()}));
            out.push_back(SectionCard({.child = tk::Row({.spacing = 8, .children = std::move(cells)}),
                                       .onTap = isOpen ? tk::VoidCallback() : [this, id = sys.id] { openCircuit(id); },
                                       .padding = tk::EdgeInsets::all(14),
                                       .key = tk::Key(QStringLiteral("wir-open-") + sys.id)}));
            if (isOpen) {
                const WiringSystem* inMap = map.system(sys.id);
                for (auto& w : systemBody(ctx, map, inMap ? *inMap : sys, p)) out.push_back(w);
            }
        }
        return out;
    }

    void openCircuit(const QString& system) {
        if (picks_.empty()) return;
        setState([this, system] {
            picks_.back().system = system;
            picks_.back().focus.reset();
        });
        if (detailScroll_ && detailScroll_->hasExtent()) detailScroll_->jumpTo(0);
    }

    std::vector<tk::WidgetPtr> systemBody(tk::BuildContext& ctx, const WiringMap& map, const WiringSystem& s, Pick& p) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
        std::vector<tk::WidgetPtr> out;
        if (s.circuit)
            if (const wiring::Circuit* c = (*circuits_.book)[*s.circuit]) out.push_back(drawingButton(ctx, c));
        const auto tickIt = ticks_.find(s.id);
        const std::size_t done = tickIt == ticks_.end() ? 0 : tickIt->second.size();
        out.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Icon(merIcon(glyph::timeline), {.color = look.accent()}),
                                            tk::Expanded(tk::Text(book.ui(QStringLiteral("path")), {.style = theme.textTheme.titleSmall})),
                                            tk::Text(ltrIsolate(QStringLiteral("%1/%2").arg(done).arg(s.steps.size())),
                                                     {.style = theme.textTheme.labelLarge.merge({.color = look.accent()}), .key = tk::Key(QStringLiteral("wir-done-") + s.id)})}}));
        out.push_back(tk::Text(l.wirStepTap(), {.style = muted}));
        QStringList weak;
        for (const WiringPart& part : s.parts())
            if (part.watch) weak << part.name;
        if (!weak.isEmpty())
            out.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Icon(merIcon(glyph::warning), {.color = look.accent()}),
                                                tk::Expanded(tk::Text(book.ui(QStringLiteral("watch")) + l.labelColon() + weak.join(listSeparator()),
                                                                      {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 700})}))},
                                   .key = tk::Key(QStringLiteral("wir-weak-") + s.id)}));
        for (std::size_t i = 0; i < s.steps.size(); ++i) out.push_back(stepCard(ctx, map, s, int(i), p));
        if (!s.codes.isEmpty()) out.push_back(tk::Text(book.ui(QStringLiteral("codes")) + l.labelColon() + ltrIsolate(s.codes.join(QStringLiteral(", "))), {.style = muted}));
        return out;
    }

    tk::WidgetPtr stepCard(tk::BuildContext& ctx, const WiringMap& map, const WiringSystem& s, int i, const Pick& p) {
        const WiringBook& book = *books_.book;
        const CircuitBook& circuits = *circuits_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const wiring::WiringStep& step = s.steps[std::size_t(i)];
        const auto tickIt = ticks_.find(s.id);
        const bool ticked = tickIt != ticks_.end() && tickIt->second.count(i);
        const bool focused = p.focus && *p.focus == step.part.id;
        const QString title = step.label ? step.part.name + l.labelColon() + *step.label : step.part.name;
        const QString sysId = s.id;
        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Row({.spacing = 10,
                               .children = {StepDisc({.number = i + 1, .done = ticked}),
                                            tk::Expanded(tk::Text(title, {.style = theme.textTheme.titleSmall})),
                                            tk::Semantics({.label = l.cirOk(),
                                                           .child = tk::Checkbox({.value = ticked,
                                                                                  .onChanged = [this, sysId, i](std::optional<bool>) { toggleTick(sysId, i); },
                                                                                  .key = tk::Key(QStringLiteral("wir-ok-%1-%2").arg(sysId).arg(i))})})}}));
        col.push_back(tk::Text(step.check, {.style = theme.textTheme.bodyLarge}));
        if (step.part.watch)
            col.push_back(tk::Row({.spacing = 6,
                                   .children = {tk::Icon(merIcon(glyph::warning), {.size = 18, .color = look.accent()}),
                                                tk::Text(book.ui(QStringLiteral("watch")), {.style = theme.textTheme.bodySmall.merge({.fontWeight = 700})})},
                                   .key = tk::Key(QStringLiteral("wir-step-watch-%1-%2").arg(sysId).arg(i))}));
        const WiringPart* part = map.part(step.part.id);
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Icon(merIcon(focused ? glyph::place : glyph::location_on), {.size = 18, .color = focused ? look.accent() : look.muted()}),
                                            tk::Expanded(tk::Text(places(map, part ? part->places : step.part.places),
                                                                  {.style = theme.textTheme.bodySmall.merge(focused ? tk::TextStyle{.fontWeight = 700} : tk::TextStyle{.color = look.muted()})}))}}));
        col.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Container({.color = wire(circuits, step.role, look), .width = 16, .height = 4}),
                                            tk::Text(circuits.role(step.role), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}}));
        if (step.part.circuit && step.part.circuit != s.circuit)
            if (const wiring::Circuit* c = circuits[*step.part.circuit]) col.push_back(drawingButton(ctx, c, QStringLiteral("wir-draw-%1-%2").arg(sysId).arg(i)));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .onTap = [this, partId = step.part.id] { toggleFocus(partId); },
                            .padding = tk::EdgeInsets::all(14),
                            .key = tk::Key(QStringLiteral("wir-step-%1-%2").arg(sysId).arg(i))});
    }

    void toggleTick(const QString& system, int i) {
        setState([this, system, i] {
            auto& set = ticks_[system];
            if (set.count(i))
                set.erase(i);
            else
                set.insert(i);
        });
    }

    void toggleFocus(const QString& part) {
        if (picks_.empty()) return;
        setState([this, part] {
            auto& f = picks_.back().focus;
            if (f && *f == part)
                f.reset();
            else
                f = part;
        });
    }

    // ---------------------------------------------------------- build

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<WiringFacade>(ctx);  // rebuilt with the controller
        const WiringAreas areas = wiringAreas(ctx);
        const auto& l = L10nX::l(ctx);
        if (!books_.book || !circuits_.book)
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.wirTitle())}), .body = tk::Center(tk::CircularProgressIndicator(tk::ProgressArgs{})), .key = "wir-loading"});
        const WiringBook& book = *books_.book;
        const CircuitBook& circuits = *circuits_.book;
        const MerLook look = MerLook::of(ctx);
        const QString lang = L10nX::lang(ctx);

        const Variant* variant = variantInEffect(areas);
        const auto map = mapFor(areas, book, variant);
        const std::optional<QString> carName =
            variant ? std::optional<QString>(wiringCarName(catalogOf(areas.wiring), *variant, lang, currentYear(areas.wiring))) : std::nullopt;
        const std::optional<QString> code = widget().args.code ? CircuitBook::plainCode(*widget().args.code) : std::nullopt;
        const std::vector<WiringSystem> codeSystems = code ? map->forCode(*code) : std::vector<WiringSystem>{};

        WiringScene scene;
        const auto light = [&](const WiringSystem& s) {
            for (std::size_t i = 0; i < s.steps.size(); ++i) {
                const auto& step = s.steps[i];
                scene.numbers.emplace(step.part.id, int(i) + 1);
                scene.route.emplace_back(step.part.id, wire(circuits, step.role, look));
            }
        };
        std::optional<QString> title, subline;
        std::vector<tk::WidgetPtr> sections;
        if (!picks_.empty()) {
            Pick& top = picks_.back();
            switch (top.kind) {
                case PickKind::part:
                    if (const WiringPart* part = map->part(top.id)) {
                        scene.lit.insert(part->id);
                        scene.named = part->id;
                        title = part->name;
                        subline = part->what;
                        sections = partDetail(ctx, map, *part, carName);
                    }
                    break;
                case PickKind::system:
                    if (const WiringSystem* s = map->system(top.id)) {
                        light(*s);
                        title = s->name;
                        subline = s->what;
                        sections = systemBody(ctx, *map, *s, top);
                    }
                    break;
                case PickKind::symptom:
                    for (const WiringSymptom& s : map->symptoms) {
                        if (s.id != top.id) continue;
                        const WiringSystem* open = nullptr;
                        for (const WiringSystem& sys : s.systems)
                            if (top.system && sys.id == *top.system) open = &sys;
                        if (!open && !s.systems.empty()) open = &s.systems.front();
                        if (open) light(*open);
                        title = s.name;
                        sections = symptomDetail(ctx, *map, s, open, top);
                        break;
                    }
                    break;
                case PickKind::module:
                    for (const WiringModule& m : map->modules) {
                        if (m.id != top.id) continue;
                        for (const auto& place : m.places) scene.setZone(place.zone, place.how);
                        title = m.name;
                        subline = m.what;
                        sections = moduleDetail(ctx, *map, m, top.code);
                        break;
                    }
                    break;
            }
            if (top.focus && scene.numbers.count(*top.focus)) scene.focus = scene.named = top.focus;
        } else if (!codeSystems.empty()) {
            light(codeSystems.front());
        }

        const bool mayClose = int(picks_.size()) <= base_;
        tk::WidgetPtr page;
        if (!title) {
            std::vector<tk::WidgetPtr> actions;
            if (variant)
                actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::schema)),
                                                  .onPressed = [this, name = *carName, id = variant->id] {
                                                      pushPage(context(), tk::pageRoute(CarDiagramsScreen({.carLabel = name, .variantId = id}), QStringLiteral("CarDiagramsScreen")));
                                                  },
                                                  .tooltip = l.dgTitle(),
                                                  .key = "dg-open"}));
            page = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(book.ui(QStringLiteral("title"))), .actions = std::move(actions)}),
                                 .body = browse(ctx, map, scene, variant, carName, code, codeSystems),
                                 .key = "wir-browse"});
        } else {
            page = detail(ctx, map, scene, *title, subline, std::move(sections));
        }
        return tk::PopScope({.canPop = mayClose,
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     if (!didPop) back();
                                 },
                             .child = page});
    }

    tk::WidgetPtr detail(tk::BuildContext& ctx, std::shared_ptr<const WiringMap> map, const WiringScene& scene, const QString& title,
                         const std::optional<QString>& subline, std::vector<tk::WidgetPtr> sections) {
        const WiringBook& book = *books_.book;
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const Pick& top = picks_.back();

        QStringList zones;
        const auto addPlaces = [&](const QString& id) {
            if (const WiringPart* p = map->part(id))
                for (const auto& place : p->places) zones << place.zone;
        };
        if (!scene.focus) {
            for (const QString& id : scene.lit) addPlaces(id);
            for (const auto& [id, n] : scene.numbers) addPlaces(id);
            for (const auto& [z, how] : scene.zones) zones << z;
        } else {
            addPlaces(*scene.focus);
        }
        std::optional<wiring::WiringView> view;
        bool known = false;
        for (const QString& z : zones)
            if (map->zone(z)) known = true;
        if (known) view = wiring::wiringView(*map, zones);

        const bool any = scene.any();
        const bool mapShown = any && (mapShown_ ? *mapShown_ : tk::MediaQuery::of(ctx).height >= 560);
        std::vector<tk::WidgetPtr> actions;
        if (any)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(mapShown ? glyph::expand_less : glyph::map)),
                                              .onPressed = [this, mapShown] { setState([this, mapShown] { mapShown_ = !mapShown; }); },
                                              .tooltip = mapShown ? l.wirMapHide() : book.ui(QStringLiteral("show")),
                                              .key = "wir-fold"}));
        actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::directions_car)), .onPressed = [this] { wholeCar(); }, .tooltip = book.ui(QStringLiteral("back_map")), .key = "wir-home"}));

        if (!detailScroll_ || detailSerial_ != top.serial) {
            detailScroll_ = std::make_shared<tk::ScrollController>();
            detailSerial_ = top.serial;
        }
        std::vector<tk::WidgetPtr> list;
        if (subline && !subline->isEmpty()) list.push_back(tk::Text(*subline, {.style = theme.textTheme.bodyMedium}));
        for (auto& s : sections) list.push_back(std::move(s));
        list.push_back(tk::SizedBox({.height = 10}));
        list.push_back(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));

        auto body = tk::LayoutBuilder([this, map, scene, view, mapShown, title, list, look](tk::BuildContext& c, const tk::BoxConstraints& box) {
            const auto& theme = tk::Theme::of(c);
            std::vector<tk::WidgetPtr> col;
            col.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 8},
                                       .child = tk::Text(title, {.style = theme.textTheme.titleLarge, .maxLines = 3, .overflow = tk::TextOverflow::ellipsis, .key = "wir-title"})}));
            if (mapShown) {
                const double available = box.maxHeight > 0 ? box.maxHeight : tk::MediaQuery::of(c).height;
                const double h = std::min(std::clamp(available * 0.4, 220.0, 420.0), available * 0.7);
                col.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .right = 16},
                                           .child = tk::SizedBox({.height = h, .child = carMap(c, map, scene, view, h)})}));
                col.push_back(tk::Container({.color = look.divider().withOpacity(0.6), .height = 1}));
            }
            col.push_back(tk::Expanded(tk::SizedBox({.child = tk::ListView({.controller = detailScroll_,
                                                                             .padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 28},
                                                                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                      .spacing = 10,
                                                                                                      .children = list})},
                                                                             .key = "wir-detail"}),
                                                     .key = tk::Key(QStringLiteral("wir-pick-%1").arg(detailSerial_))})));
            return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)});
        });
        return tk::Scaffold({.appBar = tk::AppBar({.leading = tk::IconButton({.icon = tk::Icon(tk::IconData{glyph::arrow_back, kMerIconsRegular, true}),
                                                                              .onPressed = [this] { tk::Navigator::maybePop(context()); },
                                                                              .tooltip = tk::ToolkitLabels::of(ctx).backButtonTooltip,
                                                                              .key = "wir-back"}),
                                                   .title = tk::Text(book.ui(QStringLiteral("title"))),
                                                   .actions = std::move(actions)}),
                             .body = body,
                             .key = "wir-detail-page"});
    }

    BookWait<WiringBook> books_;
    BookWait<CircuitBook> circuits_;
    bool rightHand_ = false;
    bool lines_ = true;
    bool prefsRead_ = false;
    bool codeOpened_ = false;
    bool chooserOpened_ = false;
    std::optional<Variant> chosen_;
    bool variantLooked_ = false;
    wiring::WiringCar car_;
    std::vector<Pick> picks_;
    int base_ = 0;
    int serial_ = 0;
    std::map<QString, std::set<int>> ticks_;
    std::set<QString> openGroups_;
    std::shared_ptr<const Groups> groups_;
    std::shared_ptr<const WiringMap> groupsMap_;  // the map the groups are of, kept while they are
    std::shared_ptr<const wiring::WiringFound> found_;  // of the words foundQuery_ in the map foundMap_
    std::shared_ptr<const WiringMap> foundMap_;
    QString foundQuery_;
    QString lastQuery_;  // the words of the last search shown
    // How often the socket tab was shown anew (after another tab or a
    // search): the key of its pin view, so each showing starts on pin 16.
    int socketShown_ = 0;
    bool searched_ = false;  // the search field held words
    static constexpr int kSocketTab = 5;
    // A search that ends shows the tabs' pages anew.
    void searchMoved() {
        const bool searching = !search_->text().trimmed().isEmpty();
        if (searched_ && !searching) ++socketShown_;
        searched_ = searching;
    }
    std::optional<bool> mapShown_;
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::ScrollController> detailScroll_;
    int detailSerial_ = -1;
    std::shared_ptr<tk::TabController> tabs_;
    std::array<std::shared_ptr<tk::ScrollController>, 6> tabScroll_;
    std::shared_ptr<const WiringMap> lastMap_;
    QString lastMapKey_;
    std::map<QString, bool> pendingDiesel_;
    UsageSlot usage_;
};

}  // namespace wiring_screen_detail

// Named one by one: a whole namespace brought in here would meet the names
// of the files built after this one in the same unity batch.
using wiring_screen_detail::catalogOf;
using wiring_screen_detail::currentYear;
using wiring_screen_detail::ScreenState;
using wiring_screen_detail::variantKey;

std::unique_ptr<tk::StateBase> WiringScreen::createState() const { return std::make_unique<ScreenState>(); }

// ------------------------------------------------------------------ car choice

WiringAreas wiringAreas(tk::BuildContext& context) {
    return {AppScope::read<WiringFacade>(context), AppScope::read<ShopFacade>(context), AppScope::read<LogFacade>(context)};
}

const Variant* wiringStartCar(const WiringAreas& app) {
    if (app.shop.atShop()) {
        const auto recent = wiringRecentCars(app.wiring);
        return recent.empty() ? nullptr : recent.front();
    }
    if (const Variant* v = app.wiring.currentVariant()) return v;
    if (!app.wiring.currentVehicle()) {
        const auto recent = wiringRecentCars(app.wiring);
        return recent.empty() ? nullptr : recent.front();
    }
    return nullptr;
}

std::vector<const Variant*> wiringRecentCars(WiringFacade& app) {
    std::vector<const Variant*> out;
    const CatalogBundle& catalog = catalogOf(app);
    for (const QString& id : app.wiringChoices().recentCars())
        if (const Variant* v = catalog.variant(id)) out.push_back(v);
    return out;
}

QStringList wiringRecentAfter(WiringFacade& app, const QString& variantId) {
    QStringList out{variantId};
    int n = 0;
    for (const Variant* v : wiringRecentCars(app)) {
        if (v->id == variantId) continue;
        if (n++ >= 4) break;
        out << v->id;
    }
    return out;
}

bool wiringDiesel(const WiringAreas& app, const Variant* variant, bool other) {
    if (const std::optional<bool> chosen = app.wiring.wiringChoices().diesel(variantKey(variant))) return *chosen;
    if (variant && QRegularExpression(QStringLiteral("\\bdiesel\\b"), QRegularExpression::CaseInsensitiveOption).match(variant->trim.of(u"en")).hasMatch())
        return true;
    if (other) return false;
    const auto vehicle = app.log.currentVehicle();
    if (app.shop.atShop() || !vehicle) return false;
    if (variant) {
        const Variant* mine = app.log.currentVariant();
        if (!mine || mine->id != variant->id) return false;
    }
    // The car's expenses are read off the window's thread the first time;
    // their landing notifies and the guess is made again.
    if (!app.log.carLogLoaded(vehicle->id, {CarLogPart::expenses})) return false;
    for (const Expense& e : app.log.ownerLog().expensesView().entries(vehicle->id)) {
        if (e.category != u"fuel" || !e.fuelType || e.simulated) continue;
        return *e.fuelType == u"diesel";
    }
    return false;
}

wiring::WiringCar wiringCarOf(const WiringAreas& app, const Variant* variant, bool other, bool rightHand) {
    wiring::WiringCar car;
    if (variant) {
        car = wiring::WiringCar::of(catalogOf(app.wiring), *variant, rightHand, currentYear(app.wiring));
    } else {
        car.rightHand = rightHand;
        if (!app.shop.atShop() && !other) car.powertrain = app.wiring.currentPowertrain().value_or(QStringLiteral("ice"));
        if (car.powertrain.isEmpty()) car.powertrain = QStringLiteral("ice");
    }
    if (car.powertrain == u"ice") car = car.withDiesel(wiringDiesel(app, variant, other));
    return car;
}

std::shared_ptr<const wiring::WiringMap> wiringMapOf(const WiringAreas& app, const wiring::WiringBook& book, const Variant* variant) {
    if (!variant) variant = wiringStartCar(app);
    return book.forCar(wiringCarOf(app, variant, false, false));
}

QString wiringYears(const Variant& v, int currentYear) {
    if (!v.yearFrom) return {};
    if (v.yearTo && *v.yearTo == *v.yearFrom) return QString::number(*v.yearFrom);
    QString out = QString::number(*v.yearFrom) + QChar(0x2013);
    if (v.yearTo && *v.yearTo <= currentYear) out += QString::number(*v.yearTo);
    return out;
}

QString wiringCarName(const CatalogBundle& catalog, const Variant& variant, const QString& lang, int currentYear) {
    const CarModel* model = catalog.model(variant.modelId);
    const Make* make = model ? catalog.make(model->makeId) : nullptr;
    QStringList pieces;
    if (make) pieces << make->names.of(lang);
    if (model) pieces << model->names.of(lang);
    const QString years = wiringYears(variant, currentYear);
    if (!years.isEmpty()) pieces << ltrIsolate(years);
    pieces << variant.trim.of(lang);
    pieces.removeAll(QString());
    return pieces.join(u' ');
}

}  // namespace mer
