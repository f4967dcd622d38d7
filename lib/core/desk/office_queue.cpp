/*
 * Sorts the desk's queued and sent writes for display, and derives from one write its reason for
 * being held, its kind of retry and a short summary. Each function works only on its arguments. In
 * the two classifiers the first matching test decides, so the order of the tests is part of the
 * result.
 */
#include "lib/core/desk/office_queue.h"

#include "lib/core/base/json_view.h"
#include <string_view>

namespace mer {

// Both inputs keep their order within each list, so lately is newest first only if sent arrives
// that way.
QueueView QueueView::of(const std::vector<DeskQueuedWrite>& items, const std::vector<DeskSent>& sent) {
    constexpr std::size_t kLately = 30;
    QueueView v;
    for (const DeskQueuedWrite& w : items) (w.waits() ? v.waiting : v.refused).push_back(w);
    for (const DeskSent& s : sent) {
        // A clash is tested first and has no limit, so it neither uses up one of the 30 places nor
        // gets dropped once they are full.
        if (s.hasNotes() && !s.seen)
            v.clashes.push_back(s);
        else if (v.lately.size() < kLately)
            v.lately.push_back(s);
    }
    return v;
}

QueueWhy queueWhy(const DeskQueuedWrite& w) {
    if (!w.code) return QueueWhy::none;
    const QString& code = *w.code;
    if (code == u"depends") return QueueWhy::depends;
    if (code == u"not_found") return QueueWhy::notFound;
    if (code == u"forbidden") return QueueWhy::forbidden;
    // A message that came with the write wins over the two general answers below, but not over the
    // three codes above.
    if (w.message && !w.message->isEmpty()) return QueueWhy::message;
    if (code == u"validation_failed") return QueueWhy::invalid;
    return QueueWhy::held;
}

QueueRetry queueRetry(const DeskQueuedWrite& w) {
    // Tested first, so a write that depends on another offers no retry even if its reason is
    // "day_closed".
    if (w.code == u"depends") return QueueRetry::none;
    if (w.reason == u"day_closed") return QueueRetry::today;
    if (w.code == u"car_open") return QueueRetry::second;
    return QueueRetry::again;
}

std::vector<QueueDetailPart> queueDetailParts(JsonView body) {
    using Kind = QueueDetailPart::Kind;
    std::vector<QueueDetailPart> parts;
    if (!body.isObject()) return parts;
    for (const char* key : {"car", "name", "complaint", "to"}) {
        if (auto text = body[key].nonEmpty())
            parts.push_back({.kind = key == std::string_view("to") ? Kind::status : Kind::typed, .text = std::move(*text)});
    }
    for (const char* key : {"amount", "counted", "qty", "now"}) {
        // A figure as typed (a text) or as sent (a number).
        const JsonView v = body[key];
        // Other types, null included, are skipped.
        if (v.isText() || v.isNumber()) parts.push_back({.kind = Kind::figure, .text = v.textForm()});
    }
    if (const JsonView lines = body["lines"]; lines.isList()) {
        qsizetype n = 0;
        lines.eachElement([&](JsonView) { ++n; });
        parts.push_back({.kind = Kind::lines, .text = QString::number(n)});
    }
    // Cutting comes last, so earlier keys win: a body with car, name, complaint and amount loses
    // the amount, while one with name, amount and four lines shows all three, the last as "4".
    if (parts.size() > 3) parts.resize(3);
    return parts;
}

}  // namespace mer
