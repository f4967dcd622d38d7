/*
 * Uploads the live rows kept in the key-value store. A flush goes through the stored entries of
 * one scope, reads job and session back out of each key, and posts the rows in batches, cutting
 * them down by the "lastT" of each answer. Keys in the held set are passed over. Since other code
 * can run at every await, the token, the current scope and the held set are looked at again
 * between steps.
 */
#include "lib/core/desk/offline/offline_live.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/offline_util.h"
#include "lib/core/desk/desk_records.h"

#include <QStringList>

namespace mer {

namespace desk_live_impl {

constexpr std::size_t kBatch = 60;
constexpr int kStalls = 3;

// A row's first value is its mark, compared with "lastT" in flush; an empty row or an unreadable
// mark counts as 0.
double markOf(const rt::Json& row) {
    if (row.empty()) return 0;
    return jReal(row[0]).value_or(0);
}

}  // namespace desk_live_impl

using namespace desk_live_impl;

// The part after the scope's prefix must stay "live.{job}.{session}", because flush splits it at
// the dots to get both numbers back.
QString DeskLive::liveKey(qint64 job, qint64 session) const {
    const auto s = core_.scopeNow();
    return DeskKeys(s ? *s : DeskScope{})(QStringLiteral("live.%1.%2").arg(job).arg(session));
}

rt::Task<void> DeskLive::flush(std::shared_ptr<DeskPlace> p) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    const QString prefix = p->keys()(QStringLiteral("live."));
    QStringList keys;
    for (const QString& key : core.kv.keys())
        if (key.startsWith(prefix)) keys.append(key);
    // Goes over a list taken beforehand, as the loop removes entries from the store while it runs.
    for (const QString& key : keys) {
        if (!token || !core.current(p)) co_return;
        if (held_.contains(key)) continue;  // still being recorded
        const QStringList parts = key.mid(prefix.size()).split(u'.');
        const auto job = parts.size() >= 2 ? deskParseInt(parts[0]) : std::nullopt;
        const auto session = parts.size() >= 2 ? deskParseInt(parts[1]) : std::nullopt;
        if (!job || !session) {
            auto r = core.kv.remove(key);
            co_await std::move(r);
            continue;
        }
        rt::Json rows = rt::Json::array();
        if (const auto stored = core.kv.getJson(key); stored && stored->is_array())
            for (const auto& row : *stored) {
                if (!row.is_array()) continue;
                rt::Json clean = rt::Json::array();
                // A value that is no number becomes null instead of being left out, so the values
                // after it keep their positions.
                for (const auto& v : row) clean.push_back(v.is_number() ? v : rt::Json(nullptr));
                rows.push_back(std::move(clean));
            }
        int stalls = 0;
        bool removeEntry = true;
        while (true) {
            if (held_.contains(key)) {
                removeEntry = false;
                break;
            }
            // With 130 rows and every batch confirmed in full, 60, 60 and 10 are sent, and only
            // the third carries "end". Exactly 60 rows are already the last batch.
            const bool last = rows.size() <= kBatch;
            rt::Json batch = rt::Json::array();
            for (std::size_t i = 0; i < rows.size() && i < kBatch; ++i) batch.push_back(rows[i]);
            rt::Json body = rt::Json::object();
            body["rows"] = std::move(batch);
            if (last) body["end"] = true;
            ApiHeaders headers{{QStringLiteral("Idempotency-Key"), deskUuid()}};
            // A job taken in offline was recorded under its temporary id.
            const QString path = QStringLiteral("/shop/jobs/%1/live/%2/samples").arg(p->queue().mapId(*job)).arg(*session);
            rt::Json answer;
            bool down = false;
            bool refused = false;
            try {
                auto t = core.send("POST", path, std::move(body), std::move(headers), std::nullopt, std::nullopt);
                answer = co_await std::move(t);
            } catch (const ApiException&) {
                refused = true;
            } catch (const NetworkException&) {
                down = true;
            }
            if (!token) co_return;
            // Without a connection the whole flush stops, not just this entry; its unconfirmed
            // rows stay stored for a later flush.
            if (down) {
                core.link.fail();
                co_return;
            }
            if (refused) break;
            // A lastT no whole number holds confirms nothing, as a missing one.
            const qint64 lastT = jIntAs<qint64>(answer, "lastT", RealAs::truncated).value_or(-1);
            // Confirmed means a mark up to and including "lastT": at 500, a row marked 500 goes
            // and one marked 501 stays.
            rt::Json left = rt::Json::array();
            for (const auto& row : rows)
                if (markOf(row) > double(lastT)) left.push_back(row);
            const bool ended = jFlag(jField(answer, "ended"));
            if (!last && !ended && !left.empty()) {
                // An answer that confirms nothing would bring the same rows back
                // again and again: three such batches end this run for the entry.
                if (left.size() == rows.size()) {
                    if (++stalls >= kStalls) {
                        removeEntry = false;
                        break;
                    }
                } else {
                    stalls = 0;
                }
                // The remainder is stored before the next batch goes out, so a flush cut short
                // there resumes without the confirmed rows.
                auto w = core.kv.setJson(key, left);
                co_await std::move(w);
                if (!token) co_return;
                rows = std::move(left);
                continue;
            }
            break;
        }
        if (removeEntry) {
            auto r = core.kv.remove(key);
            co_await std::move(r);
        }
    }
}

}  // namespace mer
