/*
 * Fetches the signed-in user's messages, picks the ones not yet shown and passes them to the
 * notice scheduler. The background check takes address and token from the store, races the request
 * against a time limit and hands a 200 reply to deliver, which parses it, lets advance choose and
 * then shows the choice. The highest message id seen is kept in the store and carries over from
 * one run to the next. It is written before anything is shown, so a run that fails while showing
 * does not repeat its messages next time.
 */
#include "lib/core/notices/server_inbox.h"

#include "lib/core/base/json_view.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/service/api_client.h"
#include "runtime/numbers.h"

#include <QUrl>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace mer {

namespace server_inbox_impl {

// A request raced against a time limit on the clock: whichever ends first
// resumes the waiting coroutine; the other is ignored.
struct InboxRace {
    bool done = false;
    std::optional<rt::HttpResponse> response;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // Both the timer and the request end here. done is set and waiter emptied before the resume,
    // because the resumed coroutine may run to its end inside this call. When nobody waits yet,
    // done alone is enough: await_ready then skips the suspension.
    void finish() {
        if (done) return;
        done = true;
        if (waiter) std::exchange(waiter, {}).resume();
    }
};

struct InboxRaceAwaiter {
    std::shared_ptr<InboxRace> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

// The race is shared because this coroutine can outlive the check that spawned it: after a
// time-out the request still ends later, and its result is dropped since done is set. http is held
// by reference, so the client has to live until then.
rt::Task<void> sendForRace(std::shared_ptr<InboxRace> race, rt::HttpClient& http, rt::HttpRequest request) {
    try {
        rt::HttpResponse r = co_await http.send(std::move(request));
        if (!race->done) race->response = std::move(r);
    } catch (...) {
        // A failed request ends the race just as an answer does; the waiting side then finds no
        // response and answers 0.
        if (!race->done) race->error = std::current_exception();
    }
    race->finish();
}

// An empty stored string counts as absent, so the caller can fall back to another key.
std::optional<QString> nonEmpty(const KvStore& kv, const char* key) {
    std::optional<QString> v = kv.getString(QString::fromLatin1(key));
    if (!v || v->isEmpty()) return std::nullopt;
    return v;
}

}  // namespace server_inbox_impl

std::vector<InboxMessage> InboxMessage::parse(JsonView reply) {
    return reply["data"].list([](JsonView item) -> std::optional<InboxMessage> {
        const std::optional<qint64> id = item["id"].exactInt();
        std::optional<QString> title = item["title"].text();
        if (!id || !title) return std::nullopt;
        InboxMessage m;
        m.id = *id;
        m.type = item["type"].textForm();
        m.title = std::move(*title);
        m.body = item["body"].textForm();
        m.vehicleId = item["data"]["vehicleId"].text();
        m.delivered = item["delivered"].flag();
        return m;
    });
}

// With lastShown 10 and ordinary, unpushed messages 14, 11, 9, 12 and 13, highest becomes 14, 9 is
// passed over, and of the four left 11 is cut as the oldest, leaving 12, 13, 14. Message 11 does
// not come up later, as the mark has moved past it.
InboxStep ServerInbox::advance(const std::vector<InboxMessage>& messages, std::optional<qint64> lastShown,
                               bool pushOn) {
    InboxStep step;
    // Starting from the old mark keeps it from moving back when the reply is empty or holds only
    // older ids. Messages filtered out below raise it too.
    step.highest = lastShown.value_or(0);
    for (const InboxMessage& m : messages) step.highest = std::max(step.highest, m.id);
    if (!lastShown) return step;  // first delivery on this device: only note where we are
    for (const InboxMessage& m : messages) {
        if (m.id <= *lastShown) continue;
        if (m.type == u"reminder_due" || m.type == u"document_expiring") continue;  // planned locally
        if (pushOn && m.delivered) continue;
        step.show.push_back(m);
    }
    // Ascending order is what lets the next step cut the oldest from the front. Messages with
    // equal ids keep their reply order and are not merged.
    std::stable_sort(step.show.begin(), step.show.end(),
                     [](const InboxMessage& a, const InboxMessage& b) { return a.id < b.id; });
    if (step.show.size() > std::size_t(kMaxShown)) step.show.erase(step.show.begin(), step.show.end() - kMaxShown);
    return step;
}

QString ServerInbox::payloadOf(const InboxMessage& message) {
    // Without a vehicleId there is nothing to lead to, so such a message falls through to the
    // inbox form, as in "inbox:42" for id 42.
    if (message.type == u"vehicle_member_joined" && message.vehicleId)
        return QStringLiteral("sharing:") + *message.vehicleId;
    if (message.type == u"car_screen_linked") return QStringLiteral("devices:-");
    return QStringLiteral("inbox:") + QString::number(message.id);
}

rt::Task<int> ServerInbox::deliver(rt::Json reply, KvStore& kv, NoticeScheduler& scheduler, rt::Instant now) {
    const QString key = QString::fromLatin1(kLastShownKey);
    std::optional<qint64> lastShown;
    if (const std::optional<QString> stored = kv.getString(key)) lastShown = rt::parseInt(QStringView(*stored));
    const std::vector<InboxMessage> messages = InboxMessage::parse(reply);
    const std::optional<QString> push = kv.getString(QStringLiteral("push.sent"));
    const bool pushOn = push && !push->isEmpty();

    const InboxStep step = advance(messages, lastShown, pushOn);
    // Stored before the permission check, so messages that arrive while notices are not allowed
    // are passed over and do not appear in a burst once they are.
    co_await kv.setString(key, QString::number(step.highest));
    if (step.show.empty()) co_return 0;
    if (!co_await scheduler.allowed()) co_return 0;
    int shown = 0;
    for (const InboxMessage& m : step.show) {
        ScheduledNotice notice;
        // The id is built from the message id alone, whatever kind of payload the notice carries.
        notice.id = noticeId(QStringLiteral("inbox:") + QString::number(m.id));
        notice.at = now;
        notice.title = m.title;
        notice.body = m.body;
        notice.payload = payloadOf(m);
        co_await scheduler.showNow(std::move(notice));
        ++shown;
    }
    co_return shown;
}

rt::Task<int> ServerInbox::checkInBackground(KvStore& kv, NoticeScheduler& scheduler, rt::HttpClient& http,
                                             rt::Clock& clock) {
    using namespace server_inbox_impl;
    try {
        if (kv.getString(QStringLiteral("prefs.phoneReminders")) != QStringLiteral("1")) co_return 0;
        std::optional<QString> server = nonEmpty(kv, "state.serverUrl");
        if (!server) server = nonEmpty(kv, "prefs.serverUrl");
        const std::optional<QString> token = nonEmpty(kv, "auth.token");
        if (!server || !token) co_return 0;

        // Trailing slashes go, so a base ending in "//" still joins the path with a single slash.
        QString base = *server;
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        const QUrl url(base + QStringLiteral("/api/v1/me/notifications"), QUrl::StrictMode);
        // A stored address of just "/" leaves an empty base and a URL that is only a path; the
        // host test stops it here.
        if (!url.isValid() || url.host().isEmpty()) co_return 0;

        rt::HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
        // The sign-in token goes only over https, or plain http to this machine.
        if (mayCarryToken(url))
            request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token->toUtf8()));
        const std::optional<QString> locale = kv.getString(QStringLiteral("prefs.locale"));
        if (locale && *locale != u"system")
            request.headers.append(std::pair<QByteArray, QByteArray>("Accept-Language", locale->toUtf8()));
        else
            request.systemAcceptLanguage = false;  // no language named: none is sent
        // These two limits cover parts of the exchange; the timer below bounds the wait as a
        // whole.
        request.headerTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(kBackgroundWait);
        request.bodyTimeout = request.headerTimeout;

        auto race = std::make_shared<InboxRace>();
        rt::Timer limit(clock, kBackgroundWait, [race] { race->finish(); });
        rt::spawn(sendForRace(race, http, std::move(request)));
        // A named awaiter: a braced temporary inside co_await is destroyed
        // twice by some compilers, freeing the race under the waiting frame.
        InboxRaceAwaiter answered{race};
        // If the request already ended inside spawn, this goes straight on without suspending.
        co_await answered;
        limit.cancel();
        if (!race->response || race->response->status != 200) co_return 0;

        const std::optional<rt::Json> reply = rt::tryParseJson(race->response->body);
        if (!reply) co_return 0;
        co_return co_await deliver(*reply, kv, scheduler, clock.now());
    } catch (...) {
        co_return 0;
    }
}

}  // namespace mer
