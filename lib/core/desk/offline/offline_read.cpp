#include "lib/core/desk/offline/offline_read.h"

#include "lib/core/base/json_aside.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/offline_util.h"
#include "lib/core/desk/offline/offline_overlay.h"
#include "lib/core/service/desk_entry.h"

#include "runtime/json_members.h"
#include "runtime/worker.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace mer {

namespace desk_read_impl {

using namespace std::chrono_literals;

constexpr auto kReadTimeout = 4000ms;
constexpr auto kWarmEvery = 900s;
constexpr int kWarmStockPages = 3;
constexpr int kWarmCards = 25;

ApiQuery toApi(const DeskQuery& q) {
    ApiQuery out;
    for (const auto& [k, v] : q) out.emplace_back(k, v);
    return out;
}

}  // namespace desk_read_impl

using namespace desk_read_impl;

rt::Task<rt::Json> DeskReads::read(std::shared_ptr<DeskPlace> p, RunContext run, QString path,
                                   std::optional<ApiQuery> query) {
    auto t = readAnswer(std::move(p), std::move(run), std::move(path), std::move(query));
    DeskAnswer a = co_await std::move(t);
    if (a.text.isEmpty()) co_return std::move(a.json);
    // Sound already: read as the service client reads a long answer.
    rt::OnWorker<rt::Json> read{nullptr, [text = std::move(a.text)] { return rt::parseJson(text); }, {}, {}};
    co_return co_await read;
}

rt::Task<DeskAnswer> DeskReads::readAnswer(std::shared_ptr<DeskPlace> p, RunContext run, QString path,
                                           std::optional<ApiQuery> query) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    const QString mapped = p->queue().mapPath(path);
    DeskQuery q;
    if (query)
        for (const auto& [name, value] : *query) q[name] = value;
    auto overlay = [&](std::optional<rt::Json> answer) {
        return deskOverlayQueue(core.look(*p), p->queue(), mapped, q, std::move(answer));
    };
    // An answer of the cache or the search: its time goes to the load's
    // marker, and the waiting writes go on it.
    auto served = [&](DeskCached c) {
        if (run.deskStale) run.deskStale->saw(c.at);
        if (auto o = overlay(c.answer)) return DeskAnswer{.json = std::move(*o)};
        return DeskAnswer{.json = std::move(c.answer)};
    };

    if (DeskQueue::tempIn(mapped)) {
        if (auto made = overlay(std::nullopt)) co_return DeskAnswer{.json = std::move(*made)};
        throw DeskNeedsNet();
    }
    if (p->queue().waiting() > 0 && !core.link.failedLately()) {
        auto pass = replay_.flush();
        try {
            co_await pass;
        } catch (...) {
            // The pass's own failure is not this read's; the read goes on.
        }
        if (!token || !core.current(p)) throw deskPlaceChanged();
    }
    std::optional<std::chrono::milliseconds> timeout;
    if (core.link.failedLately()) timeout = kReadTimeout;
    std::optional<rt::Json> answer;
    // A long answer fetched as text: kept and handed on as it came.
    std::optional<rt::HttpResponse> longText;
    {
        bool down = false;
        try {
            const std::optional<ApiQuery> sentQuery = query ? std::optional<ApiQuery>(toApi(q)) : std::nullopt;
            if (core.fetch) {
                auto t = core.fetch(mapped, sentQuery, timeout);
                rt::HttpResponse response = co_await std::move(t);
                if (response.body.size() >= ApiClient::kReadAsideBytes)
                    longText = std::move(response);
                else
                    answer = ApiClient::readJson(response);
            } else {
                auto t = core.send("GET", mapped, std::nullopt, ApiHeaders{}, sentQuery, timeout);
                answer = co_await std::move(t);
            }
        } catch (const ApiException&) {
            throw;
        } catch (const NetworkException&) {
            down = true;
        }
        if (!token || !core.current(p)) throw deskPlaceChanged();
        if (down)
            core.link.fail();
        else
            core.link.ok();
    }
    const QString key = DeskCache::cacheKey(mapped, q);
    if (longText) {
        auto t = keepText(p, mapped, q, std::move(*longText), answer);
        if (auto given = co_await std::move(t)) co_return std::move(*given);
    }
    if (answer) {
        if (DeskCache::kept(mapped)) {
            rt::SharedFuture<void> saved;
            if (jsonAtLeast(*answer, kJsonAsideValues)) {
                // A long answer's stored form (its whole text, which the memory
                // cache keeps too) is made on a worker, while the window
                // draws; the worker only reads the answer, which waits here
                // meanwhile. It is stored as of when it came, unless a later answer
                // of the page was stored meanwhile.
                const quint64 turn = p->arrive(key);
                const rt::Instant at = core.clock.now();
                auto held = std::make_shared<rt::Json>(std::move(*answer));
                rt::OnWorker<std::pair<DeskCache::Stored, std::optional<rt::Json>>> making{
                    nullptr, [held] {
                        DeskCache::Stored stored = DeskCache::storedOf(*held);
                        // A blob's text serves the memory cache as well: no copy.
                        std::optional<rt::Json> copy;
                        if (stored.inline_) copy = *held;
                        return std::make_pair(std::move(stored), std::move(copy));
                    },
                    {}, {}};
                auto made = co_await making;
                making.fn = nullptr;
                if (!token || !core.current(p)) {
                    rt::releaseOnWorker(std::move(made));
                    rt::releaseOnWorker(std::move(held));
                    throw deskPlaceChanged();
                }
                saved = p->keepAnswer(key, turn, std::move(made.first), std::move(made.second), at);
                // The worker is done with it: it resumed this.
                answer = std::move(*held);
            } else {
                saved = p->keepAnswer(key, *answer);
            }
            co_await saved;
            if (!token || !core.current(p)) throw deskPlaceChanged();
            // Only lists the index keeps are handed to it: the answer is copied for it.
            if (DeskIndex::indexes(mapped)) {
                auto t = p->index(mapped, q, *answer);
                co_await std::move(t);
                if (!token || !core.current(p)) throw deskPlaceChanged();
            }
        }
        // With no waiting write that reaches it, the answer is given as it came.
        if (deskOverlayReach(p->queue(), mapped).empty()) co_return DeskAnswer{.json = std::move(*answer)};
        if (auto o = overlay(*answer)) co_return DeskAnswer{.json = std::move(*o)};
        co_return DeskAnswer{.json = std::move(*answer)};
    }
    {
        auto t = p->cached(key);
        auto c = co_await std::move(t);
        if (!token || !core.current(p)) throw deskPlaceChanged();
        if (c) co_return served(std::move(*c));
    }
    {
        auto t = p->search(mapped, q, core.link.lastOk().value_or(core.clock.now()));
        auto found = co_await std::move(t);
        if (!token || !core.current(p)) throw deskPlaceChanged();
        if (found) co_return served(std::move(*found));
    }
    if (auto made = overlay(std::nullopt)) co_return DeskAnswer{.json = std::move(*made)};
    throw NetworkException(QStringLiteral("offline"));
}

rt::Task<std::optional<DeskAnswer>> DeskReads::keepText(std::shared_ptr<DeskPlace> p, QString mapped, DeskQuery q,
                                                        rt::HttpResponse response, std::optional<rt::Json>& answer) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    const QString key = DeskCache::cacheKey(mapped, q);
    const bool kept = DeskCache::kept(mapped);
    const bool rows = kept && DeskIndex::indexesRows(mapped);
    // Its turn is taken as it came: an answer of the page that comes later
    // is the one kept.
    const quint64 turn = kept ? p->arrive(key) : 0;
    const rt::Instant at = core.clock.now();
    // The index's merge keeps at most its kRowsMax newest rows: made for an
    // entry as large as the one stored now (one it wrote holds no more).
    const std::size_t stored = rows ? std::max<std::size_t>(p->indexedRows(mapped), kDeskIndexRowsMax) : 0;
    struct Read {
        std::optional<rt::Json> document;  // read whole instead
        DeskCache::Stored stored;
        DeskIndexRows rows;
    };
    // On a worker, while the window draws: the text is checked (by the fast
    // reader where it gives the rows the index may keep); the text itself is
    // what is stored.
    rt::OnWorker<Read> reading{
        nullptr,
        [response, mapped, q, kept, rows, stored]() -> Read {
            Read out;
            const std::string_view text(response.body.constData(), std::size_t(response.body.size()));
            // Checked by the fast reader where the index takes rows of it,
            // else by one that makes nothing of it: its caller reads it after.
            std::optional<rt::JsonRows> found;
            try {
                if (rows)
                    found = rt::readJsonRows(text, {}, "data", "id", {"kind"});
                else
                    found = rt::JsonRows{.object = rt::readJsonIsObject(text, {})};
            } catch (const rt::JsonError&) {
                throw ApiException(response.status, QStringLiteral("server_error"), QStringLiteral("invalid json"));
            }
            if (!found) {
                out.document = ApiClient::readJson(response);
                return out;
            }
            if (!found->object) {
                out.document = rt::Json::object();
                return out;
            }
            if (kept) out.stored = DeskCache::storedOfText(response.body);
            if (rows) out.rows = DeskIndex::rowsOf(mapped, q, *found, stored);
            return out;
        },
        {},
        {}};
    Read read = co_await reading;
    reading.fn = nullptr;
    if (!token || !core.current(p)) throw deskPlaceChanged();
    if (read.document) {
        answer = std::move(read.document);
        co_return std::nullopt;
    }
    if (kept) {
        // The memory cache keeps the blob's text; an answer short enough for
        // the key-value store (none this long) as its document.
        std::optional<rt::Json> small;
        if (read.stored.inline_) small = rt::parseJson(response.body);
        auto saved = p->keepAnswer(key, turn, std::move(read.stored), std::move(small), at);
        co_await saved;
        if (!token || !core.current(p)) throw deskPlaceChanged();
        if (rows) {
            auto t = p->indexRows(std::move(read.rows));
            co_await std::move(t);
            if (!token || !core.current(p)) throw deskPlaceChanged();
        }
    }
    // With no waiting write that reaches it, the answer is given as it came.
    if (deskOverlayReach(p->queue(), mapped).empty()) co_return DeskAnswer{.text = response.body, .status = response.status};
    rt::OnWorker<rt::Json> parse{nullptr, [body = response.body] { return rt::parseJson(body); }, {}, {}};
    rt::Json whole = co_await parse;
    parse.fn = nullptr;
    if (!token || !core.current(p)) throw deskPlaceChanged();
    auto made = deskOverlayQueue(core.look(*p), p->queue(), mapped, q, std::move(whole));
    co_return DeskAnswer{.json = made ? std::move(*made) : rt::Json::object()};
}

rt::Task<std::optional<rt::Json>> DeskReads::warmRead(std::shared_ptr<DeskPlace> p, QString path,
                                                      std::optional<ApiQuery> query, std::vector<std::string_view> names) {
    std::optional<DeskAnswer> got;
    try {
        auto t = readAnswer(p, RunContext{}, std::move(path), std::move(query));
        got = co_await std::move(t);
    } catch (const ApiException&) {
        co_return std::nullopt;
    }
    rt::Json out = rt::Json::object();
    if (got->text.isEmpty()) {
        for (const std::string_view name : names) out[std::string(name)] = jField(got->json, name);
        co_return out;
    }
    // Sound already, and long: only the members asked for are made.
    rt::OnWorker<rt::Json> read{nullptr,
                                [text = std::move(got->text), names] {
                                    const std::string_view utf8(text.constData(), std::size_t(text.size()));
                                    rt::Json members = rt::Json::object();
                                    if (const auto picked = rt::readJsonRows(utf8, {}, {}, {}, names)) {
                                        for (std::size_t i = 0; i < names.size(); ++i)
                                            members[std::string(names[i])] = picked->picked[i];
                                    } else {
                                        const rt::Json whole = rt::parseJson(utf8);
                                        for (const std::string_view name : names) members[std::string(name)] = jField(whole, name);
                                    }
                                    return members;
                                },
                                {},
                                {}};
    out = co_await read;
    co_return out;
}

rt::Task<void> DeskReads::warm(QSet<QString> rights, bool partsSeller) {
    auto p = core_.ensure();
    if (!p) co_return;
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    const rt::Instant now = core.clock.now();
    // Once per kWarmEvery and state: a state loaded again warms again.
    if (warmedFor_.lock() == p && warmAt_ && now - *warmAt_ < kWarmEvery) co_return;
    warmedFor_ = p;
    warmAt_ = now;
    auto gone = [&] { return !token || !core.current(p); };
    try {
        auto step = [&](QString path, std::optional<ApiQuery> query = std::nullopt, std::vector<std::string_view> names = {}) {
            return warmRead(p, std::move(path), std::move(query), std::move(names));
        };
        {
            auto t = step(QStringLiteral("/shop"));
            co_await std::move(t);
        }
        if (gone()) co_return;
        if (rights.contains(QStringLiteral("jobs"))) {
            auto t = step(QStringLiteral("/shop/jobs/new"));
            co_await std::move(t);
            if (gone()) co_return;
        }
        if (rights.contains(QStringLiteral("sell"))) {
            auto t = step(QStringLiteral("/shop/sell"));
            co_await std::move(t);
            if (gone()) co_return;
        }
        if (rights.contains(QStringLiteral("money"))) {
            for (const char* path : {"/shop/cash", "/shop/contacts", "/shop/docs"}) {
                auto t = step(QString::fromLatin1(path));
                co_await std::move(t);
                if (gone()) co_return;
            }
        }
        if (rights.contains(QStringLiteral("stock"))) {
            for (int page = 1; page <= kWarmStockPages; ++page) {
                std::optional<ApiQuery> q;
                if (page > 1) q = ApiQuery{{QStringLiteral("page"), QString::number(page)}};
                auto t = step(QStringLiteral("/shop/items"), std::move(q), {"more"});
                const auto answer = co_await std::move(t);
                if (gone()) co_return;
                if (!answer || !jFlag(jField(*answer, "more"))) break;
            }
        }
        if (!partsSeller && rights.contains(QStringLiteral("work"))) {
            auto t = step(QStringLiteral("/shop/jobs"), std::nullopt, {"data"});
            const auto list = co_await std::move(t);
            if (gone()) co_return;
            std::vector<qint64> ids;
            if (list)
                if (const rt::Json& d = jField(*list, "data"); d.is_array()) {
                    int seen = 0;
                    for (const auto& row : d) {
                        if (!row.is_object()) continue;
                        if (++seen > kWarmCards) break;
                        if (const auto id = jExactInt(jField(row, "id")); id && *id > 0) ids.push_back(*id);
                    }
                }
            for (const qint64 id : ids) {
                auto c = step(QStringLiteral("/shop/jobs/%1/card").arg(id));
                co_await std::move(c);
                if (gone()) co_return;
            }
        }
    } catch (const NetworkException&) {
        // No connection and nothing cached: the warm-up ends quietly.
    }
}

}  // namespace mer
