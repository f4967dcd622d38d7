// The job tile of the workshop's job lists.
#include "lib/ui/desk/job_tile.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "toolkit/theme.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace mer {

// The comparison is exact and case-sensitive, so "Ready" or an empty status falls through to the
// closed text as well.
QString jobStatus(const AppLocalizations& l, const QString& status) {
    if (status == u"waiting") return l.gwJobWaiting();
    if (status == u"inspecting") return l.gwJobInspecting();
    if (status == u"approval") return l.gwJobApproval();
    if (status == u"working") return l.gwJobWorking();
    if (status == u"ready") return l.gwJobReady();
    if (status == u"delivered") return l.gwJobDelivered();
    return l.gwClosed();
}

QStringList jobCodes(GarageFacade& app, const PlaceJob& row) {
    // The pattern is anchored at the start only and tests the prefix: "P0301", "p2105" and "P3456"
    // match, while "P1234" and "P3300" do not and need the catalog to vouch for them. Being
    // static, it is built on the first call and shared by later ones.
    static const QRegularExpression generic(QStringLiteral("^(?:[PBCU]0|P2|P3[4-9])"),
                                            QRegularExpression::CaseInsensitiveOption);
    const CatalogBundle& catalog = app.catalog().bundle();
    QStringList out;
    for (const QString& code : row.codes()) {
        // The pattern is tried first, so the catalog is searched only for codes it does not match.
        // The language passed to the lookup is fixed because only the result kind is read, never a
        // text.
        if (generic.match(code).hasMatch() ||
            lookupCode(catalog, code, QStringLiteral("en")).result != u"no_reference")
            out << code;
    }
    return out;
}

namespace {
tk::Key tileKey(const JobCardArgs& a) {
    return a.key.isNull() ? tk::Key(QStringLiteral("job-") + QString::number(a.row.id)) : a.key;
}
}  // namespace

// The base class is initialised before args, so tileKey reads a while it is still whole; only then
// is it moved into args.
JobCard::JobCard(JobCardArgs a) : tk::StatelessWidget(tileKey(a)), args(std::move(a)) {}

tk::WidgetPtr JobCard::build(tk::BuildContext& context) const {
    const AppLocalizations& l = L10nX::l(context);
    const tk::ThemeData& theme = tk::Theme::of(context);
    const PlaceJob& row = args.row;
    GarageFacade& app = AppScope::of<GarageFacade>(context);

    std::vector<tk::WidgetPtr> lines;
    // Title and status.
    const QString title = row.car && !row.car->isEmpty() ? *row.car : row.no;
    // When the car is absent or empty the title is the card number, which then stands again in the
    // line below.
    lines.push_back(tk::Row(
        {.crossAxisAlignment = tk::CrossAxisAlignment::center,
         .spacing = 8,
         .children = {tk::Expanded({.child = tk::Text(autoIsolate(title), {.style = theme.textTheme.titleSmall})}),
                      Pill({.text = jobStatus(l, row.status), .strong = row.status == u"ready"})}}));
    // Card number, customer, technician.
    QStringList who{ltrIsolate(row.no)};
    if (row.name && !row.name->isEmpty()) who << *row.name;
    if (row.technician && !row.technician->isEmpty()) who << *row.technician;
    lines.push_back(tk::SizedBox({.height = 4}));
    lines.push_back(tk::Text(who.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall}));
    if (row.complaint && !row.complaint->isEmpty()) {
        lines.push_back(tk::SizedBox({.height = 4}));
        lines.push_back(tk::Text(*row.complaint, {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis}));
    }
    if (row.promisedAt) {
        tk::TextStyle style = theme.textTheme.bodySmall;
        // Only the colour is merged in, so a late time keeps the small body text's size and
        // weight.
        if (row.late) style = style.merge({.color = theme.colorScheme.error});
        lines.push_back(tk::SizedBox({.height = 4}));
        lines.push_back(tk::Text(l.gwPromised() + l.labelColon() + fmtDateTime(context, row.promisedAt),
                                 {.style = style, .key = tk::Key("job-promised")}));
    }
    const QStringList codes = jobCodes(app, row);
    if (!codes.isEmpty()) {
        std::vector<tk::WidgetPtr> pills;
        // mid takes what there is: two codes give two pills, six give the first four with no sign
        // of the rest.
        for (const QString& code : codes.mid(0, kShownCodes))
            pills.push_back(Pill({.text = ltrIsolate(code), .key = tk::Key(QStringLiteral("job-code-") + code)}));
        lines.push_back(tk::SizedBox({.height = 8}));
        lines.push_back(tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(pills)}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(lines)}),
                        .onTap = args.onTap});
}

}  // namespace mer
