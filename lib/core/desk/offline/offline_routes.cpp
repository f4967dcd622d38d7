/*
 * Keeps the fixed table of desk writes and looks requests up in it. A lookup walks the table in
 * order, and each route tests the method before it runs its path pattern. The table is built on
 * first use and not changed afterwards, so the routes handed out stay in place. The kind found
 * there is the text that deskChangedHere compares, so a kind renamed in one place must be renamed
 * in the other.
 */
#include "lib/core/desk/offline/offline_routes.h"

namespace mer {

DeskRoute::DeskRoute(QString method, const QString& pattern, QString kind, DeskRouteFlags flags)
    : method_(std::move(method)),
      pattern_(QRegularExpression::anchoredPattern(pattern)),
      kind_(std::move(kind)),
      flags_(flags) {
    // Compiles the pattern now, while the table is built, rather than during the first lookups.
    pattern_.optimize();
}

// The method is compared first and case-sensitively: "post" finds nothing, and the pattern runs
// only when the methods are equal.
bool DeskRoute::matches(QStringView method, const QString& path) const {
    return method == method_ && pattern_.match(path).hasMatch();
}

const std::vector<DeskRoute>& deskRoutes() {
    static const std::vector<DeskRoute> routes = [] {
        // The minus sign lets temporary ids through: "/shop/docs/-1002/pay" matches as
        // "/shop/docs/88/pay" does. Each id is a capture group, so a path with two ids has two.
        const QString id = QStringLiteral("(-?\\d+)");
        // The return type is a plain QString, so the text is copied out before the temporary that
        // replace() refers to is gone.
        auto p = [&](const char* text) { return QString::fromLatin1(text).replace(QStringLiteral("{id}"), id); };
        const QString post = QStringLiteral("POST");
        const QString put = QStringLiteral("PUT");
        const QString del = QStringLiteral("DELETE");
        // The values are positional, in the order creates, edits, keyed; reordering the struct's
        // fields would change their meaning without an error.
        DeskRouteFlags creates{true, false, false};
        DeskRouteFlags edits{false, true, false};
        DeskRouteFlags keyed{false, false, true};
        DeskRouteFlags createsKeyed{true, false, true};
        std::vector<DeskRoute> r;
        r.emplace_back(post, p("/shop/jobs"), QStringLiteral("job.take"), creates);
        r.emplace_back(post, p("/shop/jobs/{id}/notes"), QStringLiteral("job.notes"), edits);
        r.emplace_back(post, p("/shop/jobs/{id}/details"), QStringLiteral("job.details"), edits);
        r.emplace_back(post, p("/shop/jobs/{id}/customer"), QStringLiteral("job.customer"));
        r.emplace_back(post, p("/shop/jobs/{id}/lines"), QStringLiteral("job.line"), keyed);
        r.emplace_back(post, p("/shop/jobs/{id}/lines/{id}"), QStringLiteral("job.reline"));
        r.emplace_back(del, p("/shop/jobs/{id}/lines/{id}"), QStringLiteral("job.dropline"));
        r.emplace_back(post, p("/shop/jobs/{id}/ask"), QStringLiteral("job.ask"));
        r.emplace_back(post, p("/shop/jobs/{id}/reminded"), QStringLiteral("job.reminded"));
        r.emplace_back(post, p("/shop/jobs/{id}/status"), QStringLiteral("job.status"));
        r.emplace_back(post, p("/shop/docs/{id}/discount"), QStringLiteral("doc.discount"));
        r.emplace_back(post, p("/shop/docs/{id}/pay"), QStringLiteral("doc.pay"), keyed);
        r.emplace_back(post, p("/shop/docs/{id}/cancel"), QStringLiteral("doc.cancel"));
        r.emplace_back(post, p("/shop/sell"), QStringLiteral("sale"), creates);
        r.emplace_back(post, p("/shop/contacts"), QStringLiteral("contact.new"), createsKeyed);
        r.emplace_back(put, p("/shop/contacts/{id}"), QStringLiteral("contact.edit"), edits);
        r.emplace_back(post, p("/shop/contacts/{id}/pay"), QStringLiteral("contact.pay"), keyed);
        r.emplace_back(post, p("/shop/cash"), QStringLiteral("till.write"), keyed);
        r.emplace_back(post, p("/shop/cash/close"), QStringLiteral("till.close"));
        r.emplace_back(post, p("/shop/cash/{id}/void"), QStringLiteral("till.void"));
        r.emplace_back(post, p("/shop/items"), QStringLiteral("item.new"), createsKeyed);
        r.emplace_back(put, p("/shop/items/{id}"), QStringLiteral("item.edit"), edits);
        r.emplace_back(post, p("/shop/items/{id}/count"), QStringLiteral("item.count"), keyed);
        // "count" is not a number, so the {id} routes cannot take this path, wherever they stand
        // in the table.
        r.emplace_back(post, p("/shop/items/count"), QStringLiteral("stock.count"));
        r.emplace_back(post, p("/shop/purchases"), QStringLiteral("purchase"), creates);
        r.emplace_back(post, p("/shop/due/{id}/reminded"), QStringLiteral("due.reminded"));
        return r;
    }();
    return routes;
}

// The pointer leads into the static table: the caller does not own it.
const DeskRoute* deskRoute(QStringView method, const QString& path) {
    for (const DeskRoute& r : deskRoutes())
        if (r.matches(method, path)) return &r;
    return nullptr;
}

// An unknown or empty kind gives false, and so do job.reline and job.dropline.
bool deskChangedHere(QStringView kind) {
    return kind == u"job.line" || kind == u"doc.pay" || kind == u"sale" || kind == u"purchase" ||
           kind == u"contact.pay" || kind == u"till.write";
}

}  // namespace mer
