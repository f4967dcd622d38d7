/*
 * Builds the parts that show a service centre and turns its records into labels and links. A
 * ranked centre enters CenterCard, which lays out the thumbnail, the place line, the rating and
 * offer tags, up to three service chips and the contact buttons. Most widgets here keep nothing
 * between builds; the directory picture and the origin bar have states that start coroutines and
 * rebuild when these finish. The origin itself is held behind the facades, so the bar asks them to
 * change it and reads it back on build. Links are made at the press, from the context of that
 * moment.
 */
#include "lib/ui/centers/center_parts.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/shell/mer_icons.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/image.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <cmath>

namespace mer {
namespace center_parts_detail {

// Hands out a reference to one process-wide string, built on the first call, so that
// setMapSearchBase can assign through it and mapUri reads the new value next time. No lock guards
// it: reads and writes belong on one thread.
QString& mapBase() {
    static QString base = QStringLiteral("https://www.google.com/maps/search/");
    return base;
}

// The shortest text that reads back as the same double, without an exponent;
// whole numbers keep ".0".
QString shortestReal(double v) {
    // The 'f' format rules out an exponent, and the shortest precision gives just the digits
    // needed to read the value back. 24.5 becomes "24.5", while 24 comes out as "24" and gets its
    // ".0" on the next line.
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(u'.')) s += QStringLiteral(".0");
    return s;
}

// The number as the call link carries it: "+" and digits only.
QString dialString(const QString& phone) {
    // Digits are made Latin first, so that the link carries ASCII ones. "+1 (234) 56-78" becomes
    // "+12345678". A "+" is kept wherever it stands; CenterActions calls this only for numbers
    // that passed dialable(), which allows one at the front alone.
    QString out;
    for (const QChar c : toLatinDigits(phone))
        if (c.isDigit() || c == u'+') out += c;
    return out;
}

// A contact button, 44 pixels high; the link is made when it is pressed.
tk::WidgetPtr linkButton(tk::BuildContext& context, bool filled, char32_t icon, const QString& label, std::function<QUrl(tk::BuildContext&)> link,
                         const QString& key) {
    // The press comes long after this build, when the widget may be gone. The callback therefore
    // holds a reference that can be tested, not the context itself.
    const tk::ContextRef ref = context.ref();
    tk::ButtonArgs a{.onPressed =
                         [ref, link = std::move(link)] {
                             if (!ref) return;
                             // The link is worked out here and not in build, so it follows the
                             // language, directory and map address as they are at the press.
                             const QUrl uri = link(*ref);
                             runWhileMounted(ref, [&] { return openLink(*ref, uri); });
                         },
                     .icon = tk::Icon(merIcon(icon), {.size = 18}),
                     .child = tk::Text(label),
                     .style = {.minHeight = 44},
                     .key = key};
    // The two buttons are different types, so both are turned into WidgetPtr to give the
    // conditional one result type. Just one branch runs, so the arguments are moved once.
    return filled ? tk::WidgetPtr(tk::FilledButton(std::move(a))) : tk::WidgetPtr(tk::OutlinedButton(std::move(a)));
}

// Shows the placeholder until bytes_ holds a picture. load() decides what the current url needs:
// nothing, the cached bytes at once, or a fetch that calls setState when it ends. Both hooks below
// call load(), which returns early when the url has not changed.
class DirectoryImageState : public tk::State<DirectoryImage> {
public:
    void didChangeDependencies() override { load(); }
    void didUpdateWidget(const DirectoryImage&) override { load(); }

    tk::WidgetPtr build(tk::BuildContext&) override {
        // Without a given placeholder an empty box stands in, so there is always a widget to
        // return and to hand to the error builder.
        const tk::WidgetPtr placeholder = widget().args.placeholder ? widget().args.placeholder : tk::WidgetPtr(tk::SizedBox({}));
        if (!bytes_) return placeholder;
        // Bytes that arrived but cannot be shown as a picture end at the same placeholder as a
        // failed download. The builder keeps its own copy of the pointer because it runs after
        // this method has returned.
        tk::WidgetPtr picture = tk::Image::memory(*bytes_, {.fit = tk::BoxFit::cover, .errorBuilder = [placeholder](tk::BuildContext&) { return placeholder; }});
        const tk::ShapeBorder& shape = widget().args.shape;
        // A plain rectangle needs no cutting, so the picture goes out without the clipping box.
        if (shape.kind == tk::ShapeBorder::Kind::rectangle) return picture;
        return tk::ShapedBox({.shape = shape, .clip = true, .child = std::move(picture)});
    }

private:
    void load() {
        const std::optional<QString> url = widget().args.url;
        // Rebuilds with the same url stop here. Without this check each one would look up the
        // cache again and could start another fetch.
        if (loaded_ && *loaded_ == url) return;
        // Noted before the fetch starts, so a second call during the download does not start
        // another. It also stays set after a failure: this state tries the same url again only
        // once a different one has come between.
        loaded_ = url;
        DirectoryImages* images = &AppScope::read<AssistantFacade>(context()).directoryImages();
        // Replaces the old bytes even when nothing is cached, so the picture of the previous url
        // is never left standing under the new one.
        bytes_ = url ? images->cached(*url) : std::nullopt;
        if (!url || bytes_) return;
        run(fetch(images, *url));
    }

    // Takes the url by value: the coroutine goes on after load() has returned, and a reference to
    // load()'s local would then dangle.
    rt::Task<void> fetch(DirectoryImages* images, QString url) {
        std::optional<QByteArray> got;
        try {
            auto load = images->load(url);
            got = co_await std::move(load);
        } catch (...) {
            // An exception counts as having no picture; it goes no further and the placeholder
            // stays.
            got.reset();
        }
        // The widget may have been given another url during the wait. If it went from A to B, the
        // late bytes of A are dropped here; otherwise they would cover the picture of B.
        if (!got || widget().args.url != std::optional<QString>(url)) co_return;
        setState([&] { bytes_ = std::move(got); });
    }

    // Two levels with different meanings: the outer one is empty until load() has run once, the
    // inner one is empty when the widget has no url. With a single level, "never loaded" and
    // "loaded without a url" would look the same.
    std::optional<std::optional<QString>> loaded_;
    std::optional<QByteArray> bytes_;
};

// Draws the two origin chips from what the facades report and starts the coroutine behind each. Of
// its own it keeps just busy_; the chosen city and the use of the position are read afresh on
// every build.
class OriginBarState : public tk::State<OriginBar> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const DirectoryRepo& repo = AppScope::of<DiagnosisFacade>(ctx).directory();
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const bool near = app.holdsMyLocation();
        const Directory& directory = repo.directory();
        // The device position wins over a stored city. While it is held, city stays null, so the
        // city chip is unselected and invites a choice. Otherwise the chip shows the city's name,
        // or "all cities" when no city is found for the key.
        const CityRef* city = near ? nullptr : directory.city(repo.cityKey());
        const QString cityLabel = city ? city->names.of(lang) : (near ? l.centersChooseCity() : l.centersAllCities());
        tk::WidgetPtr nearIcon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 16, .height = 16, .child = tk::CircularProgressIndicator({.strokeWidth = 2})}))
                                       : tk::WidgetPtr(tk::Icon(near ? merIconFill(glyph::my_location) : merIcon(glyph::my_location), {.size = 18}));
        // While a position is being taken the first chip gets an empty callback, so a second
        // request cannot start from it. Both callbacks ignore the chip's new value: tapping a
        // selected "near me" takes the position again and does not switch it off, and the city
        // chip opens its sheet either way.
        std::vector<tk::WidgetPtr> col{tk::Wrap(
            {.spacing = 8,
             .runSpacing = 8,
             .children = {tk::FilterChip({.label = l.centersNearMe(),
                                          .avatar = nearIcon,
                                          .selected = near,
                                          .onSelected = busy_ ? std::function<void(bool)>() : [this](bool) { run(takePosition()); },
                                          .showCheckmark = false,
                                          .key = "centers-near-me"}),
                          tk::FilterChip({.label = cityLabel,
                                          .avatar = tk::Icon(merIcon(glyph::location_city), {.size = 18}),
                                          .selected = city != nullptr,
                                          .onSelected = [this](bool) { run(pickCity()); },
                                          .showCheckmark = false,
                                          .key = "centers-city"})}})};
        if (near)
            col.push_back(tk::Text(l.locationPrivacy(), {.style = theme.textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()}),
                                                        .key = "centers-privacy"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6,
                           .children = std::move(col)});
    }

private:
    // Asks for the device position with the spinner showing. A refusal and an exception end alike,
    // as false, so busy_ is cleared on both paths and the same message is shown. On success
    // nothing is stored here; the facade does that work.
    rt::Task<void> takePosition() {
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        setState([this] { busy_ = true; });
        bool got = false;
        try {
            got = co_await app->useMyLocation();
        } catch (...) {
            got = false;
        }
        setState([this] { busy_ = false; });
        if (!got) showSnack(context(), L10nX::l(context()).locationDenied());
    }

    // Waits for the city sheet and passes its answer on. There are three outcomes: no value when
    // the sheet closes without a choice, an empty string for "all cities", and otherwise a city
    // key.
    rt::Task<void> pickCity() {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        DiagnosisFacade* diagnosis = &AppScope::read<DiagnosisFacade>(context());
        // The sheet is built with its own context, sc, and not this widget's, so the rows close it
        // through the navigator as seen from inside the sheet.
        auto sheet = tk::showModalBottomSheet<QString>(context(), [app, diagnosis](tk::BuildContext& sc) -> tk::WidgetPtr { return citySheet(sc, *app, *diagnosis); },
                                                       {.showDragHandle = true, .isScrollControlled = true, .name = "city-sheet"});
        const std::optional<QString> chosen = co_await std::move(sheet);
        // A dismissed sheet must leave the origin alone. It has to be told apart from "all
        // cities", which does change it.
        if (!chosen) co_return;
        // The empty string serves only between the sheet and this line; the facade is given
        // nullopt for "all cities".
        co_await app->chooseCity(chosen->isEmpty() ? std::nullopt : chosen);
    }

    static tk::WidgetPtr citySheet(tk::BuildContext& sc, AssistantFacade& app, DiagnosisFacade& diagnosis) {
        const auto& l = L10nX::l(sc);
        const QString lang = L10nX::lang(sc);
        const DirectoryRepo& repo = diagnosis.directory();
        const Directory& directory = repo.directory();
        // With the device position in use no city counts as stored, so no row is marked, in step
        // with the chip in build().
        const std::optional<QString> stored = app.holdsMyLocation() ? std::nullopt : repo.cityKey();
        const tk::ContextRef ref = sc.ref();
        // Makes the tap handler of one row. Popping with the key is what ends the wait in
        // pickCity(), and the key is copied because the handler outlives this call.
        const auto pick = [ref](QString key) {
            return [ref, key] {
                if (ref) tk::Navigator::pop(*ref, key);
            };
        };
        std::vector<tk::WidgetPtr> rows{tk::ListTile({.leading = tk::Icon(merIcon(glyph::location_city)),
                                                      .title = tk::Text(l.centersAllCities()),
                                                      .onTap = pick(QString()),
                                                      .key = "city-all"})};
        for (const CityRef& c : directory.citiesWithCenters()) {
            qint64 count = 0;
            // The comparison adds 1 or 0. The whole list of centres is walked once per city, so
            // the cost grows with cities times centres.
            for (const ServiceCenter& s : directory.centers) count += s.city == c.key;
            const std::optional<LocalizedText::Entry> name = c.names.resolve(lang);
            const QString shownName = name ? name->second : QString();
            rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::place)),
                                         .title = tk::Text(shownName),
                                         .trailing = tk::Text(QString::number(count)),
                                         .onTap = pick(c.key),
                                         .selected = stored == std::optional<QString>(c.key),
                                         .key = QStringLiteral("city-") + c.key}));
        }
        return tk::ListView({.padding = tk::EdgeInsets{.bottom = 16}, .children = std::move(rows)});
    }

    // True from the tap on "near me" until useMyLocation() has ended, by success, refusal or
    // exception.
    bool busy_ = false;
};

}  // namespace center_parts_detail

QString serviceName(const AppLocalizations& l, const QString& key) {
    using L = AppLocalizations;
    // Pairs each key with a member function, not with a text, so the static table serves every
    // language: the text is fetched from l at the call. For "ac" the loop calls l.svcAc(). Keys
    // must match exactly, case included; a new service needs a row here, or its raw key is shown.
    static const std::pair<const char16_t*, QString (L::*)() const> kNames[] = {
        {u"diagnostics", &L::svcDiagnostics}, {u"engine", &L::svcEngine},       {u"transmission", &L::svcTransmission},
        {u"electrical", &L::svcElectrical},   {u"ac", &L::svcAc},               {u"brakes", &L::svcBrakes},
        {u"suspension", &L::svcSuspension},   {u"tires", &L::svcTires},         {u"battery", &L::svcBattery},
        {u"oil", &L::svcOil},                 {u"body", &L::svcBody},           {u"glass", &L::svcGlass},
        {u"hybrid_ev", &L::svcHybridEv},      {u"towing", &L::svcTowing},       {u"wash", &L::svcWash},
        {u"parts", &L::svcParts},             {u"inspection", &L::svcInspection},
    };
    for (const auto& [name, text] : kNames)
        if (key == QStringView(name)) return (l.*text)();
    return key;
}

std::optional<QString> distanceLabel(const AppLocalizations& l, const RankedCenter& ranked) {
    if (!ranked.km) return std::nullopt;
    const double km = *ranked.km;
    QString number;
    if (km >= 10) {
        const std::optional<qint64> whole = realToWhole(km);  // halves away from zero
        // A distance that does not convert to a whole number gives no label at all, and
        // placeLine() then shows the place alone.
        if (!whole) return std::nullopt;
        number = QString::number(*whole);
    } else {
        // Rounds to tenths before formatting: 2.34 becomes 23.4, then 23, then "2.3". The fixed
        // single decimal keeps a zero, so 3 reads "3.0".
        number = QString::number(std::round(km * 10) / 10, 'f', 1);
    }
    return ranked.approximate ? l.centerAboutKm(number) : l.centerKm(number);
}

QString placeLine(const AppLocalizations& l, const QString& lang, const Directory& directory, const RankedCenter& ranked) {
    const CityRef* city = directory.city(ranked.center.city);
    QString place = city ? city->names.of(lang) : ranked.center.city;
    // Covers a city that is known but has no name to show; the line above already covers an
    // unknown one. This has to come before the distance is added, since after that the text would
    // no longer be empty.
    if (city && place.isEmpty()) place = ranked.center.city;
    if (const std::optional<QString> km = distanceLabel(l, ranked)) place += QStringLiteral(" · ") + *km;
    return place;
}

QString mapSearchBase() { return center_parts_detail::mapBase(); }
void setMapSearchBase(QString base) { center_parts_detail::mapBase() = std::move(base); }

QUrl mapUri(const ServiceCenter& center, const Directory& directory, const QString& lang) {
    QString place;
    if (center.point) {
        // Written as latitude, comma, longitude, with a point in both whatever the language: 24
        // and 46.5 give "24.0,46.5".
        place = center_parts_detail::shortestReal(center.point->lat) + u',' + center_parts_detail::shortestReal(center.point->lng);
    } else {
        const CityRef* city = directory.city(center.city);
        // Trimming removes the space left at the end when the city is unknown, or at the front
        // when the centre has no name.
        place = (center.names.of(lang) + u' ' + (city ? city->names.of(lang) : QString())).trimmed();
    }
    // The place is encoded before it is joined, and fromEncoded takes the result as already
    // encoded, so nothing is escaped twice. The base goes in as it stands: it must be encoded
    // already and carry no query of its own, because "?api=1&query=" follows it directly. Strict
    // mode yields an invalid QUrl for malformed text instead of repairing it.
    return QUrl::fromEncoded((center_parts_detail::mapBase() + QStringLiteral("?api=1&query=")).toUtf8() + formEncoded(place), QUrl::StrictMode);
}

bool dialable(const QString& phone) {
    static const QRegularExpression shape(QStringLiteral("^\\+?[0-9 \\-.()]+$"));
    // Trimmed and made Latin before the match, because the pattern accepts only the digits 0 to 9
    // and no blank at the front.
    const QString latin = toLatinDigits(phone.trimmed());
    if (!shape.match(latin).hasMatch()) return false;
    // The pattern limits which characters appear, not how many digits: "(-)" matches it. Hence the
    // count, where "12-3" passes with three digits and "12" fails with two.
    int digits = 0;
    for (const QChar c : latin) digits += c.isDigit();
    return digits >= 3 && digits <= 20;
}

tk::WidgetPtr ServiceChip::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    const auto& scheme = theme.colorScheme;
    const tk::Color fg = args.highlighted ? scheme.onSecondaryContainer : scheme.onSurface;
    const tk::Color bg = args.highlighted ? scheme.secondaryContainer : scheme.onSurface.withOpacity(0.06);
    // The row is only as wide as its content, while Flexible lets a long name give way and end in
    // an ellipsis when space is short.
    return tk::ShapedBox({.shape = MerStyle::of(context).pill(28),
                          .color = bg,
                          .padding = tk::EdgeInsets::symmetric(10, 5),
                          .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                            .spacing = 5,
                                            .children = {tk::Icon(MerIcons::service(args.service), {.size = 15, .color = fg}),
                                                         tk::Flexible({.child = tk::Text(serviceName(L10nX::l(context), args.service),
                                                                                         {.style = {.fontSize = 12.5, .fontWeight = 600, .color = fg},
                                                                                          .maxLines = 1,
                                                                                          .overflow = tk::TextOverflow::ellipsis})})}})});
}

// Collects the buttons that this centre's contacts allow. The map button is added without a
// condition, so the row is never empty. Each callback owns copies of what it needs, since it may
// run after this widget has been replaced.
tk::WidgetPtr CenterActions::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const ServiceCenter& c = args.center;
    const QString id = QString::number(c.id);
    std::vector<tk::WidgetPtr> buttons;
    if (c.phone && dialable(*c.phone))
        buttons.push_back(center_parts_detail::linkButton(
            context, args.prominent, glyph::call, l.centerCall(),
            [phone = *c.phone](tk::BuildContext&) { return phoneUri(center_parts_detail::dialString(phone)); }, QStringLiteral("center-call-") + id));
    if (c.whatsapp)
        buttons.push_back(center_parts_detail::linkButton(
            context, false, glyph::chat, l.centerWhatsapp(),
            [number = *c.whatsapp](tk::BuildContext&) { return whatsappUri(toLatinDigits(number)); }, QStringLiteral("center-whatsapp-") + id));
    // The map search is made from the directory as it is when the button is
    // pressed, from what it needs of the centre (its point, else its names and city).
    ServiceCenter place;
    // These three fields are the ones mapUri() reads. If it starts to use another, that field must
    // be copied here too, or the link will be made from its default value.
    place.names = c.names;
    place.city = c.city;
    place.point = c.point;
    buttons.push_back(center_parts_detail::linkButton(
        context, false, glyph::map, l.centerDirections(),
        [place = std::move(place)](tk::BuildContext& b) { return mapUri(place, AppScope::of<DiagnosisFacade>(b).directory().directory(), L10nX::lang(b)); },
        QStringLiteral("center-map-") + id));
    return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)});
}

std::unique_ptr<tk::StateBase> DirectoryImage::createState() const { return std::make_unique<center_parts_detail::DirectoryImageState>(); }

tk::WidgetPtr CenterThumb::build(tk::BuildContext& context) const {
    const auto& scheme = tk::Theme::of(context).colorScheme;
    const double side = args.size;
    // The outline and the icon scale with the side: at 64 they get 17.92 and 29.44. The same shape
    // goes to the placeholder and the picture, so the outline does not change when one replaces
    // the other.
    const tk::ShapeBorder shape = MerStyle::of(context).box(0.28 * side);
    // Fills the thumbnail's box, which already has its size, drawn in the
    // outline: only a picture has to be cut to it (a cut view weighs its
    // outline against all inside it on every paint).
    tk::WidgetPtr placeholder =
        tk::ShapedBox({.shape = shape,
                       .color = scheme.secondaryContainer,
                       .clip = false,
                       .child = tk::Center(tk::Icon(merIcon(glyph::storefront), {.size = 0.46 * side, .color = scheme.onSecondaryContainer}))});
    // Both sides are fixed here, so the layout around the thumbnail does not move when the picture
    // arrives.
    return tk::SizedBox({.width = side, .height = side, .child = DirectoryImage({.url = args.center.photoUrl, .placeholder = placeholder, .shape = shape})});
}

tk::WidgetPtr CenterCard::build(tk::BuildContext& context) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    const auto& l = L10nX::l(context);
    const QString lang = L10nX::lang(context);
    const auto& theme = tk::Theme::of(context);
    const auto& text = theme.textTheme;
    const ServiceCenter& c = args.ranked.center;
    tk::WidgetPtr name = tk::Text(c.names.of(lang), {.style = text.titleSmall.merge({.fontWeight = 600}), .maxLines = 2, .overflow = tk::TextOverflow::ellipsis});
    // The name is made flexible so that a long one wraps or is cut short and the mark beside it
    // keeps its room.
    if (c.verified)
        name = tk::Row({.spacing = 4,
                        .children = {tk::Flexible({.child = name}),
                                     tk::Tooltip({.message = l.centerVerified(),
                                                  .child = tk::Icon(merIconFill(glyph::verified), {.size = 18, .color = theme.colorScheme.primary}),
                                                  .key = QStringLiteral("center-verified-") + QString::number(c.id)})}});
    const tk::Color muted = MerLook::of(context).muted();
    std::vector<tk::WidgetPtr> col{tk::Row(
        {.spacing = 12,
         .children = {CenterThumb({.center = c, .size = 64}),
                      tk::Expanded(tk::Column(
                          {.crossAxisAlignment = tk::CrossAxisAlignment::start,
                           .spacing = 4,
                           .children = {name,
                                        tk::Row({.spacing = 4,
                                                 .children = {tk::Icon(merIcon(glyph::place), {.size = 15, .color = muted}),
                                                              tk::Expanded(tk::Text(placeLine(l, lang, app.directory().directory(), args.ranked),
                                                                                    {.style = text.bodySmall.merge({.color = muted}),
                                                                                     .maxLines = 1,
                                                                                     .overflow = tk::TextOverflow::ellipsis}))}})}}))}})};
    // The row is added only when it has something in it; an empty one would still take the
    // column's spacing of 10.
    if (c.count > 0 || !c.offers.empty()) {
        std::vector<tk::WidgetPtr> tags;
        if (c.count > 0) tags.push_back(RatingBadge(RatingBadgeArgs::of(c)));
        if (!c.offers.empty()) tags.push_back(TagChip({.label = l.offerTag(), .icon = merIcon(glyph::local_offer), .selected = true}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 6, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(tags)}));
    }
    // Puts the service the owner asked for first, so the limit of three cannot hide it, and keeps
    // the others in their own order. With engine, ac, oil and tires and a request for oil, the
    // chips read oil, engine, ac and "+1". A service the centre does not list is not added, and
    // then no chip is highlighted.
    QStringList shown;
    if (args.service && c.services.contains(*args.service)) shown.push_back(*args.service);
    for (const QString& s : c.services)
        if (!args.service || s != *args.service) shown.push_back(s);
    std::vector<tk::WidgetPtr> chips;
    for (qsizetype i = 0; i < shown.size() && i < 3; ++i)
        chips.push_back(ServiceChip({.service = shown[i], .highlighted = args.service && shown[i] == *args.service}));
    // Counts what the loop left out: five services give three chips and "+2".
    if (shown.size() > 3) chips.push_back(TagChip({.label = QStringLiteral("+") + QString::number(shown.size() - 3)}));
    if (!chips.empty()) col.push_back(tk::Wrap({.spacing = 6, .runSpacing = 6, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(chips)}));
    col.push_back(CenterActions({.center = c}));
    // Tested again at the tap, as in linkButton(), because the card may have left the screen by
    // then.
    const tk::ContextRef ref = context.ref();
    // One copy of the centre for the tap, shared by the copies of the callback.
    auto center = std::make_shared<const ServiceCenter>(c);
    return TintCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)}),
                     .onTap = [ref, center] {
                         if (ref) openCenterPage(*ref, *center);
                     },
                     .radius = 22,
                     .key = key()});
}

std::unique_ptr<tk::StateBase> OriginBar::createState() const { return std::make_unique<center_parts_detail::OriginBarState>(); }

void openCenterPage(tk::BuildContext& context, const ServiceCenter& center) {
    openRoute(context, CenterDetailPage{.center = center});
}

void openCentersList(tk::BuildContext& context, const std::optional<QString>& service) {
    openRoute(context, CentersPage{.service = service});
}

}  // namespace mer
