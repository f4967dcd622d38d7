#include "lib/core/desk/offline/desk_kinds.h"

namespace mer {

namespace desk_kinds_impl {

// A segment of "{id}": "-" at most once before one digit or more.
bool wholeSegment(QStringView s) {
    if (s.startsWith(u'-')) s = s.mid(1);
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace desk_kinds_impl

DeskKind::DeskKind(QString method, QString form, QString name, DeskKindFlags flags)
    : method_(std::move(method)), form_(std::move(form)), name_(std::move(name)), flags_(flags) {}

bool DeskKind::fits(QStringView method, QStringView path) const {
    if (method != method_) return false;
    const auto want = QStringView(form_).split(u'/');
    const auto have = path.split(u'/');
    if (want.size() != have.size()) return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == u"{id}" ? !desk_kinds_impl::wholeSegment(have[i]) : want[i] != have[i]) return false;
    }
    return true;
}

const std::vector<DeskKind>& deskKinds() {
    static const std::vector<DeskKind> kinds = [] {
        const QString post = QStringLiteral("POST");
        const QString put = QStringLiteral("PUT");
        const QString del = QStringLiteral("DELETE");
        const DeskKindFlags creates{true, false, false};
        const DeskKindFlags edits{false, true, false};
        const DeskKindFlags keyed{false, false, true};
        const DeskKindFlags createsKeyed{true, false, true};
        std::vector<DeskKind> k;
        auto add = [&](const QString& method, const char* form, QStringView name, DeskKindFlags flags = {}) {
            k.emplace_back(method, QString::fromLatin1(form), name.toString(), flags);
        };
        add(post, "/shop/jobs", desk_kind::jobTake, creates);
        add(post, "/shop/jobs/{id}/notes", desk_kind::jobNotes, edits);
        add(post, "/shop/jobs/{id}/details", desk_kind::jobDetails, edits);
        add(post, "/shop/jobs/{id}/customer", desk_kind::jobCustomer);
        add(post, "/shop/jobs/{id}/lines", desk_kind::jobLine, keyed);
        add(post, "/shop/jobs/{id}/lines/{id}", desk_kind::jobReline);
        add(del, "/shop/jobs/{id}/lines/{id}", desk_kind::jobDropLine);
        add(post, "/shop/jobs/{id}/ask", desk_kind::jobAsk);
        add(post, "/shop/jobs/{id}/reminded", desk_kind::jobReminded);
        add(post, "/shop/jobs/{id}/status", desk_kind::jobStatus);
        add(post, "/shop/docs/{id}/discount", desk_kind::docDiscount);
        add(post, "/shop/docs/{id}/pay", desk_kind::docPay, keyed);
        add(post, "/shop/docs/{id}/cancel", desk_kind::docCancel);
        add(post, "/shop/sell", desk_kind::sale, creates);
        add(post, "/shop/contacts", desk_kind::contactNew, createsKeyed);
        add(put, "/shop/contacts/{id}", desk_kind::contactEdit, edits);
        add(post, "/shop/contacts/{id}/pay", desk_kind::contactPay, keyed);
        add(post, "/shop/cash", desk_kind::tillWrite, keyed);
        add(post, "/shop/cash/close", desk_kind::tillClose);
        add(post, "/shop/cash/{id}/void", desk_kind::tillVoid);
        add(post, "/shop/items", desk_kind::itemNew, createsKeyed);
        add(put, "/shop/items/{id}", desk_kind::itemEdit, edits);
        add(post, "/shop/items/{id}/count", desk_kind::itemCount, keyed);
        add(post, "/shop/items/count", desk_kind::stockCount);
        add(post, "/shop/purchases", desk_kind::purchase, creates);
        add(post, "/shop/due/{id}/reminded", desk_kind::dueReminded);
        return k;
    }();
    return kinds;
}

const DeskKind* deskKind(QStringView name) {
    for (const DeskKind& k : deskKinds())
        if (k.name() == name) return &k;
    return nullptr;
}

bool deskChangedHere(QStringView kind) {
    return kind == desk_kind::jobLine || kind == desk_kind::docPay || kind == desk_kind::sale ||
           kind == desk_kind::purchase || kind == desk_kind::contactPay || kind == desk_kind::tillWrite;
}

}  // namespace mer
