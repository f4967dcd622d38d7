/*
 * Offers roadside help in two ways: a share button that sends the car's title with a link to its
 * position, and up to three towing services taken from the directory the app already holds. The
 * page's state rebuilds from the diagnosis facade, while send() runs as a coroutine that sets
 * busy_ during the location wait and then hands a text to the platform's share service. Without a
 * position it still goes on, using a text that has no link. positionLink() builds the link on the
 * host kept in mapHost(), so setMapHost() changes the links built after it. EmergencyEntry is a
 * separate tile that just opens the page's route.
 */
#include "lib/ui/papers/emergency_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrlQuery>

namespace mer {
namespace emergency_page {

// Holds one host string for the whole process. It is created at the first call and returned by
// reference, which is how setMapHost() replaces the value that positionLink() reads.
QString& mapHost() {
    static QString host = QStringLiteral("maps.mervane.app");
    return host;
}

class EmergencyState : public tk::State<EmergencyScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<DiagnosisFacade>(context()).usage(), QStringLiteral("owner.emergency"));
    }

    // Builds the safety note, the share button and the towing list from top to bottom. Apart from
    // the busy state, everything shown is read again from the facade and the localizations at each
    // build.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> items{
            tk::Container({.padding = tk::EdgeInsets::all(16),
                           .decoration = tk::BoxDecoration{.color = theme.colorScheme.secondaryContainer, .borderRadius = tk::BorderRadius::circular(16)},
                           .child = tk::Row({.spacing = 12,
                                             .children = {tk::Icon(merIcon(glyph::warning), {.color = theme.colorScheme.onSecondaryContainer}),
                                                          tk::Expanded(tk::Text(l.emergencySafety(), {.style = {.color = theme.colorScheme.onSecondaryContainer},
                                                                                                      .key = QStringLiteral("emergency-safety")}))}})}),
            tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(send()); },
                              .icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 18, .height = 18, .child = tk::CircularProgressIndicator()}))
                                            : tk::WidgetPtr(tk::Icon(merIcon(glyph::share), {.size = 18})),
                              .child = tk::Text(l.emergencyShare()),
                              .key = QStringLiteral("emergency-share")}),
            tk::Text(l.emergencyShareHint(), {.style = text.bodySmall}),
            tk::Text(l.emergencyTowing(), {.style = text.titleMedium}),
        };
        // Ranked from the kept directory: no connection is needed.
        std::vector<RankedCenter> towing;
        // Keeps the order of rankCenters() and takes the first three results of tier 0. If the
        // results have tiers 0, 1, 0, 0, 0, the first, third and fourth are shown and the fifth is
        // left out.
        for (RankedCenter& r : rankCenters(app.directory().directory(), app.origin(), {QStringLiteral("towing")}))
            if (r.tier == 0 && towing.size() < 3) towing.push_back(std::move(r));
        if (towing.empty()) items.push_back(EmptyNote(merIcon(glyph::local_shipping), l.emergencyNoTowing(), QStringLiteral("emergency-no-towing")));
        const tk::ContextRef ref = ctx.ref();
        for (const RankedCenter& r : towing) {
            QString line = r.center.names.of(lang);
            // The distance is optional, and without it the line is the name alone. It is rounded
            // to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
            if (r.km) line += QStringLiteral(" · ") + l.unitKm(fmtNumberIn(lang, std::round(*r.km * 10) / 10));
            std::vector<tk::WidgetPtr> row{LeadingTile({.icon = merIcon(glyph::local_shipping)}), tk::Expanded(tk::Text(line, {.style = text.titleSmall}))};
            // A center without a phone number still gets its card, just without the call button.
            if (r.center.phone) {
                const QUrl call = phoneUri(*r.center.phone);
                // The closure holds copies of the context reference and the link, because the tap
                // comes long after this build's locals are gone.
                row.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::call)),
                                              .onPressed = [ref, call] { runWhileMounted(ref, [&] { return openLink(*ref, call); }); },
                                              .tooltip = *r.center.phone,
                                              .key = QStringLiteral("emergency-call-") + QString::number(r.center.id)}));
            }
            items.push_back(SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}),
                                         .key = QStringLiteral("emergency-towing-") + QString::number(r.center.id)}));
        }
        return paperPage(l.emergencyTitle(), std::move(items));
    }

private:
    // Finds the position, composes the text and opens the share sheet, in that order. The title
    // and the share service are fetched before the first wait, so the text names the car that was
    // current at the tap.
    rt::Task<void> send() {
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const auto& l = L10nX::l(context());
        const std::optional<Vehicle> vehicle = app->currentVehicle();
        // With no current vehicle the app's own name stands in for the title, so the text still
        // has a subject.
        const QString title = vehicle ? vehicleTitle(context(), app->catalog().bundle(), *vehicle) : QStringLiteral("Mervane");
        std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        setState([this] { busy_ = true; });
        bool located = false;
        // A thrown error counts the same as a false result. Catching it here lets the coroutine
        // reach the line that clears busy_; otherwise the button would stay disabled with its
        // spinner.
        try {
            located = co_await app->useMyLocation();
        } catch (...) {
            located = false;
        }
        setState([this] { busy_ = false; });
        // The origin is read only after a successful location. After a failure a position the
        // facade may still hold is ignored, so the text does not present it as the place where the
        // car stands now.
        const std::optional<Origin> at = located ? app->origin() : std::nullopt;
        QString message;
        // A missing position is reported but does not stop the share: the reader still gets a
        // message with the car's title.
        if (!at) {
            showSnack(context(), l.emergencyNoLocation());
            message = l.emergencyShareTextNoLink(title);
        } else {
            message = l.emergencyShareText(title, positionLink(at->point.lat, at->point.lng).toString());
        }
        const QString failed = l.centerOpenFailed();
        // Stays false when there is no share service as well as when shareText() reports false, so
        // both end in the same notice.
        bool shared = false;
        if (share) {
            shared = co_await share->shareText(message);
        }
        if (!shared) showSnack(context(), failed);
    }

    // True only while send() waits for the position. It is cleared before the share sheet opens.
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace emergency_page

std::unique_ptr<tk::StateBase> EmergencyScreen::createState() const { return std::make_unique<emergency_page::EmergencyState>(); }

tk::WidgetPtr EmergencyEntry::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    const auto& l = L10nX::l(context);
    // A copy of the theme's style, so that the heavier weight applies to this label alone.
    tk::TextStyle strong = theme.textTheme.titleSmall;
    strong.fontWeight = 600;
    const tk::ContextRef ref = context.ref();
    return tk::GestureDetector(
        {.onTap = [ref] {
             // The tile may have left the tree by the time the tap is handled, so the reference is
             // tested before it is used.
             if (ref) openRoute(*ref, EmergencyPage{});
         },
         .child = tk::Container({.padding = tk::EdgeInsets::symmetric(16, 12),
                                 .decoration = tk::BoxDecoration{.color = theme.colorScheme.surfaceContainer,
                                                                 .border = tk::BorderSide{.color = theme.colorScheme.outlineVariant.withOpacity(0.6)},
                                                                 .borderRadius = tk::BorderRadius::circular(16)},
                                 .child = tk::Row({.spacing = 12,
                                                   .children = {tk::Icon(merIcon(glyph::sos)),
                                                                tk::Expanded(tk::Text(l.emergencyButton(), {.style = strong})),
                                                                tk::Icon(tk::IconData{.codePoint = glyph::chevron_right,
                                                                                      .fontFamily = kMerIconsRegular,
                                                                                      .matchTextDirection = true})}})}),
         .key = QStringLiteral("centers-emergency")});
}

void setMapHost(QString host) { emergency_page::mapHost() = std::move(host); }

// Latitude comes first, then longitude, with a comma between them: 33.5 and 44 give the query
// value 33.5,44.0.
QUrl positionLink(double latitude, double longitude) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(emergency_page::mapHost());
    // With an empty path QUrl would put the question mark directly after the host; this gives the
    // slash in front of it.
    url.setPath(QStringLiteral("/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), rt::formatReal(latitude) + u',' + rt::formatReal(longitude));
    url.setQuery(q);
    return url;
}

}  // namespace mer
