/*
 * Draws the page that looks a car up by VIN, and the photo thumbnails inside its answer.
 * CarHistoryState holds the typed text, a flag for a running lookup and at most one answer: look()
 * checks the VIN, ask() sends it and stores the reply or an error text, and build() turns what is
 * stored into an owners' card and a provider's card. The flag, the answer and the error change
 * only inside setState(), as the widgets are made afresh from them. Photos load on their own: a
 * NetPhotoState fetches its picture when it starts, so the cards do not wait for it.
 */
#include "lib/ui/carhistory/car_history_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/car_history.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carhistory/car_history_api.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/vehicle/vin_field.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"
#include "toolkit/navigator.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

namespace car_history_screen_detail {

// Size of a thumbnail on the page. The waiting frame, the broken frame and the finished picture
// share it, so the layout does not shift when a photo arrives.
constexpr double kThumbWidth = 110;
constexpr double kThumbHeight = 84;
// 12,582,912 bytes, the limit handed to downloadFile() for one photo.
constexpr qint64 kPhotoMaxBytes = 12 * 1024 * 1024;
const tk::Color kWarnOrange = tk::Color(0xFFC2410C);

// Right to left when the text holds a Hebrew, Arabic or Syriac letter.
tk::TextDirection freeTextDirection(const QString& text) {
    // Compiled once and kept, because this runs for every accident note and auction value. One
    // letter in the range is enough: "Toyota" alone gives left to right, "Toyota" followed by a
    // Hebrew word gives right to left, and an empty text gives left to right.
    static const QRegularExpression rtl(QStringLiteral("[\\x{0590}-\\x{08FF}]"));
    return rtl.match(text).hasMatch() ? tk::TextDirection::rtl : tk::TextDirection::ltr;
}

// Two problem words have a text of their own; anything else, the empty string included, falls
// through to the length message, the only one that uses the length. The local check in look() and
// a refusal inside the answer both come here, so they read alike.
QString problemText(const AppLocalizations& l, const QString& problem, qint64 length) {
    if (problem == u"letters") return l.ahProblemLetters();
    if (problem == u"chars") return l.ahProblemChars();
    return l.ahProblemLength(length);
}

// The auction row's fields in the order they are shown ("odometerNote" goes
// with the odometer).
struct FieldLabel {
    // Serves twice: as the name asked of row.field() and as the tail of a widget key such as
    // "ah-row-0-lot".
    const char* name;
    // A pointer to a member function instead of a ready string, so the label comes from the
    // localizations of the current build and follows the language.
    QString (AppLocalizations::*label)() const;
};
// providerCard() walks this table and skips a name the row has no value for, so a new line here is
// enough to show one more field.
const FieldLabel kRowFields[] = {
    {"date", &AppLocalizations::ahFieldDate},         {"auction", &AppLocalizations::ahFieldAuction},
    {"lot", &AppLocalizations::ahFieldLot},           {"status", &AppLocalizations::ahFieldStatus},
    {"damage", &AppLocalizations::ahFieldDamage},     {"damage2", &AppLocalizations::ahFieldDamage2},
    {"odometer", &AppLocalizations::ahFieldOdometer}, {"title", &AppLocalizations::ahFieldTitle},
    {"location", &AppLocalizations::ahFieldLocation},
};

// The picture cut to fill the thumbnail, with round corners, at twice its size.
QByteArray roundedThumb(const QImage& picture) {
    // 220 x 168 pixels. The proportions equal those of the 110 x 84 widget, so drawing the result
    // with BoxFit::fill does not distort it.
    const QSize size(int(kThumbWidth * 2), int(kThumbHeight * 2));
    // Expanding covers the whole target and lets one side stick out: an 800 x 600 picture becomes
    // 224 x 168, which is 4 pixels too wide.
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The alpha channel is what makes the corners work: pixels outside the clip stay transparent
    // and let the page show through.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved below.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // A radius of 24 at double size shows as 12, the rounding of the frame it replaces.
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 24, 24);
        p.setClipPath(clip);
        // The offsets are zero or negative and centre the cut: a 224 x 168 picture starts at x =
        // -2 and loses 2 pixels on either side.
        p.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the transparent corners, which JPEG could not.
    out.save(&buffer, "PNG");
    return bytes;
}

// Moves once from waiting to either broken or ready. A good load sets thumb_ and picture_ together
// and a bad one sets failed_ alone, so build() can tell the three cases apart from failed_ and
// thumb_.
class NetPhotoState : public tk::State<NetPhoto> {
public:
    void initState() override { run(load(widget().args.url)); }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& scheme = tk::Theme::of(context).colorScheme;
        const auto frame = [&](tk::WidgetPtr child, const char* key) -> tk::WidgetPtr {
            return tk::Container({.decoration = tk::BoxDecoration{.color = scheme.surfaceContainerHighest,
                                                                  .borderRadius = tk::BorderRadius::circular(12)},
                                  .width = kThumbWidth,
                                  .height = kThumbHeight,
                                  .alignment = tk::Alignment::center(),
                                  .child = std::move(child),
                                  .key = tk::Key(QString::fromLatin1(key))});
        };
        // Tested before thumb_, because a failed load leaves thumb_ empty too and would otherwise
        // look like one that is still waiting.
        if (failed_) return frame(tk::Icon(merIcon(glyph::broken_image), {.color = scheme.onSurfaceVariant}), "ah-photo-broken");
        if (!thumb_)
            return frame(tk::SizedBox({.width = 18, .height = 18, .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}),
                         "ah-photo-wait");
        return tk::GestureDetector({.onTap = [this] { run(showWhole()); },
                                    .child = tk::Image::memory(*thumb_, {.width = kThumbWidth, .height = kThumbHeight, .fit = tk::BoxFit::fill}),
                                    .key = "ah-photo-ready"});
    }

private:
    // Fetched once per thumbnail; rebuilds keep the result.
    rt::Task<void> load(QString url) {
        // Fetched before the wait, so the context is not needed again for it. The address is a
        // by-value parameter for a similar reason: the coroutine keeps its own copy while it is
        // suspended.
        GarageFacade* app = &AppScope::read<GarageFacade>(context());
        std::shared_ptr<const QImage> picture;
        try {
            const QByteArray bytes = co_await app->downloadFile(url, kPhotoMaxBytes);
            // Decoded with no width given, because this same picture is later shown enlarged by
            // showWhole().
            picture = tk::decodeAtWidth(bytes, std::nullopt);
        } catch (const std::exception&) {
            // A failed download and a decoder that throws end the same way, as a null picture; the
            // error goes no further than the broken mark.
            picture = nullptr;
        }
        setState([&] {
            // The pointer is null after a caught error, while isNull() finds an image without
            // pixels. Neither may reach roundedThumb().
            if (!picture || picture->isNull()) {
                failed_ = true;
                return;
            }
            picture_ = picture;
            thumb_ = roundedThumb(*picture);
        });
    }

    rt::Task<void> showWhole() {
        // A share of its own, which the dialog captures as well, so the pixels stay alive while
        // the dialog is open even if the thumbnail is gone by then.
        std::shared_ptr<const QImage> picture = picture_;
        if (!picture) co_return;
        const QString close = L10nX::l(context()).close();
        auto dialog = tk::showDialog(context(), [picture, close](tk::BuildContext& ctx) -> tk::WidgetPtr {
            const tk::ContextRef ref = ctx.ref();
            return tk::AlertDialog({.content = tk::SizedBox({.width = 560,
                                                             .height = 420,
                                                             .child = tk::ZoomView(picture, {.maxScale = 6, .key = "ah-photo-zoom"})}),
                                    .actions = {tk::TextButton({.onPressed = [ref] {
                                                                    // The reference is tested at the time of the tap,
                                                                    // since the dialog's element may no longer exist;
                                                                    // then there is nothing to close.
                                                                    if (ref) tk::Navigator::pop(*ref);
                                                                },
                                                                .child = tk::Text(close),
                                                                .key = "ah-photo-close"})}});
        });
        co_await std::move(dialog);
    }

    std::optional<QByteArray> thumb_;
    std::shared_ptr<const QImage> picture_;
    bool failed_ = false;
};

// A reply and a good reply are not the same here: answer_ may hold a refusal, with ok false, which
// is drawn as one message in place of the cards. Failures to get a reply go to error_ and appear
// under the field.
class CarHistoryState : public tk::State<CarHistoryScreen> {
public:
    void didChangeDependencies() override {
        // The opening is reported under a fixed name; the call is given the slot, the meter and
        // that name, but no VIN.
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.car_history"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const std::optional<Vehicle> car = app.currentVehicle();
        // None for no current car, for a car without a VIN and for an empty VIN, so one test of
        // myVin covers all three.
        const std::optional<QString> myVin = car && car->vin && !car->vin->isEmpty() ? car->vin : std::nullopt;
        const tk::TextStyle small = theme.textTheme.bodySmall;

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.ahLead()));
        // The limit of 24 goes beyond the 17 characters of a standard VIN, as spaces, hyphens and
        // dots may be typed too; look() passes the text through lookupVinOf() before checking it.
        // The empty setState() in onChanged is needed, because the counter and the "ah-mine"
        // button are drawn from the controller's text.
        list.push_back(tk::TextField({.controller = vin_,
                                      .decoration = {.labelText = l.ahVinField(), .errorText = error_},
                                      .textDirection = tk::TextDirection::ltr,
                                      .autocorrect = false,
                                      .enableSuggestions = false,
                                      .maxLength = 24,
                                      .inputFormatters = {tk::formatters::allow(QRegularExpression(QStringLiteral("[A-Za-z0-9 \\-.]"))),
                                                          capitalsFormatter()},
                                      .onChanged = [this](const QString&) { setState(); },
                                      .onSubmitted = [this](const QString&) { look(); },
                                      .key = "ah-vin"}));
        list.push_back(tk::Text(l.ahVinHint(), {.style = small, .maxLines = 3}));
        // Counts the text as typed, separators included: "WVW-123" reads 7/24. The 24 is written
        // out here and has to change together with maxLength. Left to right keeps the two numbers
        // in this order on a right-to-left page.
        list.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                  .child = tk::Text(QStringLiteral("%1/24").arg(vin_->text().size()),
                                                    {.style = small, .textDirection = tk::TextDirection::ltr, .key = "ah-vin-counter"})}));

        std::vector<tk::WidgetPtr> buttons;
        // The callback is empty while a lookup runs. The keyboard's submit can still reach look()
        // in that time, so look() tests loading_ itself.
        buttons.push_back(tk::FilledButton(
            {.onPressed = loading_ ? tk::VoidCallback() : tk::VoidCallback([this] { look(); }),
             .icon = loading_ ? tk::WidgetPtr(tk::SizedBox({.width = 18, .height = 18, .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                              : tk::WidgetPtr(tk::Icon(merIcon(glyph::search), {.size = 18})),
             .child = tk::Text(l.ahLook()),
             .key = "ah-look"}));
        // Offered while the field holds anything but the current car's VIN. A press fills the
        // field and sends nothing; the lookup still has to be started.
        if (myVin && vin_->text() != *myVin)
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, vin = *myVin] { setState([&] { vin_->setText(vin); }); },
                                                  .icon = tk::Icon(merIcon(glyph::directions_car), {.size = 18}),
                                                  .child = tk::Text(l.ahMine()),
                                                  .key = "ah-mine"}));
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
        list.push_back(tk::Text(l.ahPrivate(), {.style = small}));

        // A refusal without a problem word passes an empty string on and so gets the length
        // message.
        if (answer_ && !answer_->ok)
            list.push_back(tk::Text(problemText(l, answer_->problem.value_or(QString()), answer_->length),
                                    {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "ah-problem"}));
        // Both cards appear for a good answer even when one side found nothing, because each has
        // its own line for that.
        if (answer_ && answer_->ok) {
            list.push_back(ownersCard(ctx, *answer_));
            list.push_back(providerCard(ctx, *answer_));
            list.push_back(tk::Text(l.ahNote(), {.style = small, .key = "ah-note"}));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.ahTitle())}),
                             .body = tk::ListView({.padding = historyPagePadding(ctx),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    static tk::WidgetPtr card(std::vector<tk::WidgetPtr> children, const char* key) {
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(children)}),
                            .key = tk::Key(QString::fromLatin1(key))});
    }

    static tk::WidgetPtr photos(const QStringList& urls) {
        std::vector<tk::WidgetPtr> thumbs;
        // The address is part of the key, which ties a loaded thumbnail to its photo and not to
        // its place in the row.
        for (const QString& url : urls) thumbs.push_back(std::make_shared<NetPhoto>(NetPhotoArgs{.url = url, .key = tk::Key(QStringLiteral("ah-photo-") + url)}));
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(thumbs)});
    }

    tk::WidgetPtr ownersCard(tk::BuildContext& ctx, const HistoryLookup& a) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});
        const tk::TextStyle strong = theme.textTheme.bodyMedium.merge({.fontWeight = 600});
        const tk::TextStyle heading = theme.textTheme.titleSmall;

        std::vector<tk::WidgetPtr> out;
        out.push_back(tk::Text(l.ahOwnersTitle(), {.style = theme.textTheme.titleMedium}));
        out.push_back(tk::Text(l.ahOwnersAbout(), {.style = muted}));
        // The warning stands above the entries and does not replace them; disputed owners are
        // still listed below it.
        if (a.ownersDisputed)
            out.push_back(tk::Text(l.ahOwnersDisputed(), {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 600, .color = kWarnOrange}),
                                                          .key = "ah-owners-disputed"}));
        if (a.owners.empty()) out.push_back(tk::Text(l.ahOwnersEmpty(), {.key = "ah-owners-empty"}));
        int index = 0;
        for (const OwnerHistory& owner : a.owners) {
            // The count goes into the keys, giving "ah-owner-0" and "ah-records-0" for the first
            // entry; a car name could not serve, as it may be missing or occur twice.
            const QString at = QString::number(index++);
            out.push_back(tk::Divider(tk::DividerArgs{}));
            QString carName = owner.name.value_or(QStringLiteral("—"));
            // Isolated so that the years hold together as one left-to-right run inside a
            // right-to-left line.
            if (owner.years) carName += u' ' + ltrIsolate(*owner.years);
            out.push_back(tk::Text(l.ahCar(carName), {.style = strong, .key = tk::Key(QStringLiteral("ah-owner-") + at)}));
            out.push_back(tk::Text(l.ahSince(fmtDay(ctx, owner.since)) + QStringLiteral(" · ") + l.ahByOwner(), {.style = muted}));
            out.push_back(tk::Text(l.ahAccidents(), {.style = heading}));
            if (owner.accidents.empty()) out.push_back(tk::Text(l.ahNoAccidents()));
            for (const SharedAccident& accident : owner.accidents) {
                QStringList parts{l.ahAccidentOn(fmtDayIn(lang, accident.happenedOn))};
                if (accident.damage) parts << accidentDamageLabel(l, accident.damage);
                // Three cases: true and false have their words, and an absent value adds nothing,
                // so an unknown repair is not shown as a missing one.
                if (accident.repaired) parts << (*accident.repaired ? l.ahRepaired() : l.ahNotRepaired());
                out.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.style = strong}));
                if (accident.note) out.push_back(tk::Text(*accident.note, {.textDirection = freeTextDirection(*accident.note)}));
                if (!accident.photos.isEmpty()) {
                    out.push_back(photos(accident.photos));
                    out.push_back(tk::Text(l.ahPhotosNote(), {.style = small}));
                }
            }
            // Absent and empty differ. Without a list the whole section is left out; with an empty
            // list the heading stays and a line says there are no records.
            if (owner.records) {
                out.push_back(tk::Text(l.ahRecords(), {.style = heading, .key = tk::Key(QStringLiteral("ah-records-") + at)}));
                if (owner.records->empty()) out.push_back(tk::Text(l.ahNoRecords()));
                for (const SharedRecord& r : *owner.records) {
                    QStringList parts{fmtDayIn(lang, r.on)};
                    // Blank texts are skipped so that no separator stands alone: category "Oil"
                    // with a title of spaces gives the day, one dot and "Oil".
                    for (const QString& given : {r.categoryName, r.title})
                        if (!given.trimmed().isEmpty()) parts << given;
                    if (r.km) parts << l.ahKm(fmtNumberIn(lang, *r.km));
                    if (r.workshop) parts << l.ahWorkshop();
                    out.push_back(tk::Text(parts.join(QStringLiteral(" · "))));
                }
            }
        }
        return card(std::move(out), "ah-owners");
    }

    tk::WidgetPtr providerCard(tk::BuildContext& ctx, const HistoryLookup& a) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});

        std::vector<tk::WidgetPtr> out;
        out.push_back(tk::Text(l.ahProviderTitle(), {.style = theme.textTheme.titleMedium}));
        // This state ends the card after one line. Every other state, a word unknown here
        // included, goes on to the provider's name, the messages and the rows.
        if (a.state == u"off") {
            out.push_back(tk::Text(l.ahProviderOff(), {.key = "ah-provider-off"}));
            return card(std::move(out), "ah-provider");
        }
        const QString name = a.providerName.value_or(QString());
        // A missing time and one that cannot be parsed both come out as none, and the label then
        // shows a dash for the date.
        const std::optional<rt::Instant> at = a.at ? rt::parseIso(QStringView(*a.at)) : std::nullopt;
        const QString label = l.ahProviderLabel(at ? fmtDate(ctx, at) : QStringLiteral("—"), name);

        out.push_back(tk::Text(l.ahProviderAbout(name), {.style = muted}));
        if (a.providerSite)
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this, site = *a.providerSite] { run(openSite(site)); },
                                                              .icon = tk::Icon(merIcon(glyph::open_in_new), {.size = 18}),
                                                              .child = tk::Text(name),
                                                              .key = "ah-provider-site"})}));
        // The label with source and date goes with an actual result, and "none" counts as one. The
        // "down" and "busy" states get their message without it.
        if (a.state == u"found" || a.state == u"none")
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = Pill({.text = label, .key = "ah-provider-pill"})}));
        if (a.state == u"none") out.push_back(tk::Text(l.ahProviderNone(name), {.key = "ah-provider-none"}));
        if (a.state == u"down") out.push_back(tk::Text(l.ahProviderDown(name), {.key = "ah-provider-down"}));
        if (a.state == u"busy") out.push_back(tk::Text(l.ahProviderBusy(name), {.key = "ah-provider-busy"}));

        // Tests the shape alone: "2021-03-05" is rewritten as a day in the user's language, while
        // "March 2021" is shown as it came.
        static const QRegularExpression isoDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        int index = 0;
        for (const AuctionRow& row : a.rows) {
            const QString rowKey = QStringLiteral("ah-row-%1").arg(index++);
            out.push_back(tk::Divider(tk::DividerArgs{}));
            for (const FieldLabel& f : kRowFields) {
                const QString field = QString::fromLatin1(f.name);
                std::optional<QString> value = row.field(field);
                if (!value) continue;
                if (field == u"date" && isoDay.match(*value).hasMatch()) value = fmtDayIn(lang, *value);
                // The note joins the value, so "84000" with the note "actual" reads "84000
                // (actual)". A note without an odometer value is not shown, as the loop has
                // already moved on.
                if (field == u"odometer")
                    if (const std::optional<QString> note = row.field(QStringLiteral("odometerNote"))) *value += QStringLiteral(" (") + *note + u')';
                // The direction is taken from the finished text, so a Hebrew or Arabic note also
                // turns the odometer line.
                out.push_back(LabeledValue({.label = (l.*f.label)(),
                                            .value = tk::Text(*value, {.textDirection = freeTextDirection(*value)}),
                                            .key = tk::Key(rowKey + u'-' + field)}));
            }
            if (!row.photos.isEmpty()) {
                out.push_back(tk::Text(l.ahProviderPhotos(name), {.style = small}));
                out.push_back(photos(row.photos));
            }
            // Repeated under each row, so every sale names its source and date by itself.
            out.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = Pill({.text = label})}));
        }
        return card(std::move(out), "ah-provider");
    }

    // The provider's site opens only as a web page; any other address is
    // refused here, before the system sees it.
    rt::Task<void> openSite(QString site) {
        const std::optional<QUrl> link = webPageLink(site);
        if (!link) {
            showSnack(context(), L10nX::l(context()).ahSiteRefused());
            co_return;
        }
        co_await openLink(context(), *link);
    }

    void look() {
        const QString vin = lookupVinOf(vin_->text());
        // Comes before the check, so the focus is given up for a faulty VIN as well.
        if (tk::FocusNode* focused = static_cast<tk::Element&>(context()).binding().focusManager().primary()) focused->unfocus();
        const std::optional<QString> problem = lookupVinProblem(vin);
        const auto& l = L10nX::l(context());
        // The old answer goes first in either case, so results for one car never stand under a
        // message about another. The length in the message is that of the VIN after lookupVinOf(),
        // not of the raw text counted by the counter.
        setState([&] {
            answer_.reset();
            error_ = problem ? std::optional<QString>(problemText(l, *problem, vin.size())) : std::nullopt;
        });
        // Keeps lookups from overlapping: loading_ is set just below, before ask() starts, and
        // cleared when ask() ends.
        if (problem || loading_) return;
        setState([&] { loading_ = true; });
        run(ask(vin));
    }

    // Catches everything first and updates the state once afterwards, so loading_ is cleared on
    // every path; otherwise the button would stay without its action. Service and network errors
    // become a text under the field, and any other exception is kept and thrown again once the
    // state is in order.
    rt::Task<void> ask(QString vin) {
        const CarHistoryApi api = carHistoryApi(context());
        std::optional<HistoryLookup> got;
        std::optional<QString> failure;
        std::exception_ptr other;
        try {
            got = co_await api.lookup(std::move(vin));
        } catch (const ApiException& e) {
            failure = errorText(L10nX::l(context()), e);
        } catch (const NetworkException& e) {
            failure = errorText(L10nX::l(context()), e);
        } catch (...) {
            other = std::current_exception();
        }
        setState([&] {
            // Also stores a reply whose ok is false; build() tells the two apart.
            if (got) answer_ = std::move(got);
            if (failure) error_ = failure;
            loading_ = false;
        });
        // Must stay after setState(), since nothing below a throw would run.
        if (other) std::rethrow_exception(other);
    }

    // Shared with the text field and created with the state, so the typed text survives rebuilds.
    std::shared_ptr<tk::TextEditingController> vin_ = std::make_shared<tk::TextEditingController>();
    std::optional<HistoryLookup> answer_;
    // Set by look() for a faulty VIN or by ask() for a failed call. It stays while the user types
    // and is replaced at the next look().
    std::optional<QString> error_;
    bool loading_ = false;
    UsageSlot usage_;
};

}  // namespace car_history_screen_detail

std::unique_ptr<tk::StateBase> CarHistoryScreen::createState() const {
    return std::make_unique<car_history_screen_detail::CarHistoryState>();
}

std::unique_ptr<tk::StateBase> NetPhoto::createState() const { return std::make_unique<car_history_screen_detail::NetPhotoState>(); }

}  // namespace mer
