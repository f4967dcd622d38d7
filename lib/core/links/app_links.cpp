/*
 * Turns app links, notice payloads and shared files into pages opened on a RouteHost. The link
 * parsers answer with the wanted word or code, or with nothing; a notice payload is cut into a
 * route and a push id instead. The routers are coroutines that try the possible readings in a
 * fixed order, check the host's state (onboarding, vehicle, account) and open at most one page.
 * Input that matches nothing opens no page. Where a router awaits a host task, its later checks
 * read the state as it is after that task.
 */
#include "lib/core/links/app_links.h"

#include "lib/core/workshop/lenient.h"
#include "lib/core/workshop/shop_bill.h"
#include "runtime/numbers.h"

#include <QRegularExpression>
#include <QUrl>
#include <map>
#include <utility>

namespace mer {

namespace {

struct ParsedLink {
    QString scheme, host;
    std::map<QString, QString> query;  // the last of repeated keys wins
};

// The plus signs must go first: "a%2Bb+c" gives "a+b c", while decoding first would turn the
// escaped plus into a blank too.
QString decodeQueryPart(QString s) {
    s.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(s.toUtf8());
}

// Scheme and host lower-cased, the query split like a form post.
std::optional<ParsedLink> parseLink(const QString& link) {
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    ParsedLink out;
    out.scheme = url.scheme().toLower();
    out.host = url.host().toLower();
    // Taken still encoded, so that a %26 or %3D inside a value is not mistaken for a separator;
    // each part is decoded after the split.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(u'&')) {
        if (item.isEmpty()) continue;
        // Only the first "=" separates, so "code=a=b" has the value "a=b". An item without "=" is
        // a key with an empty value, and one that starts with "=" has no key and is skipped.
        const qsizetype eq = item.indexOf(u'=');
        if (eq == 0) continue;
        if (eq < 0)
            out.query[decodeQueryPart(item)] = QString();
        else
            out.query[decodeQueryPart(item.left(eq))] = decodeQueryPart(item.mid(eq + 1));
    }
    return out;
}

QString codeCharacters(const QString& text) {
    QString out;
    for (const QChar c : text.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    return out;
}

std::optional<QString> eightCharacterCode(const QString& link, QStringView host) {
    const auto p = parseLink(link);
    if (!p || p->scheme != u"mervane" || p->host != host) return std::nullopt;
    const auto it = p->query.find(QStringLiteral("code"));
    // A missing parameter counts as empty text and so fails the length test. "ab12-cd34" gives
    // "AB12CD34"; nine characters are refused, not cut.
    const QString code = codeCharacters(it == p->query.end() ? QString() : it->second);
    if (code.size() != 8) return std::nullopt;
    return code;
}

// A whole decimal number, with an optional sign and blanks around it.
bool isWholeNumber(const QString& s, qint64* out) {
    // `out` is written in either case, with 0 when the text is no number, so callers must go by
    // the returned flag.
    const std::optional<qint64> n = rt::parseInt(QStringView(s.trimmed()));
    *out = n.value_or(0);
    return n.has_value();
}

// Fields other than page and text keep their defaults; callers set number, month or file on the
// result.
RouteTarget at(RoutePage page, QString text = {}) {
    RouteTarget t;
    t.page = page;
    t.text = std::move(text);
    return t;
}

}  // namespace

const QStringList& quickActions() {
    static const QStringList list{QStringLiteral("fuel"),     QStringLiteral("loan"),      QStringLiteral("checkpoint"),
                                  QStringLiteral("accident"), QStringLiteral("trip"),      QStringLiteral("trip_stop"),
                                  QStringLiteral("monitor"),  QStringLiteral("shift"),     QStringLiteral("parking")};
    return list;
}

std::optional<QString> quickActionOf(const QString& link) {
    const auto p = parseLink(link);
    if (!p || p->scheme != u"mervane" || p->host != u"do") return std::nullopt;
    const auto it = p->query.find(QStringLiteral("what"));
    // The word must match exactly, case included: "what=Fuel" is refused, although scheme and host
    // may be in any case.
    if (it == p->query.end() || !quickActions().contains(it->second)) return std::nullopt;
    return it->second;
}

std::optional<QString> visitCodeOf(const QString& link) { return eightCharacterCode(link, u"visit"); }

std::optional<QString> pairingCodeOf(const QString& link) { return eightCharacterCode(link, u"pair"); }

QString formatPairingCode(const QString& text) {
    const QString c = codeCharacters(text);
    // Up to four characters stay without a dash, so "ab12" shows as "AB12" and "ab12c" as
    // "AB12-C".
    if (c.size() <= 4) return c;
    return c.left(4) + u'-' + c.mid(4, 4);
}

bool isStoreOrderNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^MV[0-9]{6}$"));
    // $ would also match before a final line break.
    return !text.endsWith(u'\n') && re.match(text).hasMatch();
}

NoticePayload splitNoticePayload(const QString& payload) {
    NoticePayload out;
    // Only the first "#" cuts: "shopcase:12#a:b#c" gives the parts "shopcase" and "12" and the
    // push id "a:b#c".
    const qsizetype hash = payload.indexOf(u'#');
    if (hash >= 0) {
        out.route = payload.left(hash);
        out.pushId = payload.mid(hash + 1);
    } else {
        out.route = payload;
    }
    // Empty parts are kept, so there is at least one part even for an empty payload; openNotice
    // relies on this when it takes the first.
    out.parts = out.route.split(u':');
    return out;
}

std::optional<GoEntry> goTarget(const QString& target) {
    static const std::map<QString, GoEntry> table{
        {QStringLiteral("inbox"), {RoutePage::notifications, false}},
        {QStringLiteral("centers"), {RoutePage::centers, false}},
        {QStringLiteral("store"), {RoutePage::storeFront, false}},
        {QStringLiteral("themes"), {RoutePage::themes, false}},
        {QStringLiteral("diagnosis"), {RoutePage::diagnosisHub, true}},
        {QStringLiteral("expenses"), {RoutePage::expenses, true}},
        {QStringLiteral("documents"), {RoutePage::documents, true}},
        {QStringLiteral("reminders"), {RoutePage::reminders, true}},
        {QStringLiteral("outlook"), {RoutePage::outlook, true}},
        {QStringLiteral("season"), {RoutePage::season, true}},
        {QStringLiteral("shift"), {RoutePage::shift, true}},
        {QStringLiteral("dashcam"), {RoutePage::dashcam, false}},
    };
    const auto it = table.find(target);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Some words are also "go" targets. There the page needs just a current vehicle, while here the
// notice names the car by its id.
std::optional<RoutePage> vehiclePage(const QString& word) {
    static const std::map<QString, RoutePage> table{
        {QStringLiteral("documents"), RoutePage::documents}, {QStringLiteral("reminders"), RoutePage::reminders},
        {QStringLiteral("obd"), RoutePage::obdScan},         {QStringLiteral("expenses"), RoutePage::expenses},
        {QStringLiteral("assistant"), RoutePage::assistant}, {QStringLiteral("season"), RoutePage::season},
        {QStringLiteral("fines"), RoutePage::fines},         {QStringLiteral("parts"), RoutePage::parts},
        {QStringLiteral("sharing"), RoutePage::shareCar},    {QStringLiteral("summary"), RoutePage::monthlySummary},
    };
    const auto it = table.find(word);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

RouteHost::~RouteHost() = default;

// The payload is held by value, so it outlives the suspensions; the host is held by reference and
// must live until routing ends.
rt::Task<void> openNotice(RouteHost& host, QString payload) {
    const NoticePayload p = splitNoticePayload(payload);
    // Reported ahead of the checks, so an opened push counts even when no page follows.
    if (p.pushId) host.pushOpened(*p.pushId);
    if (!host.onboarded()) co_return;
    const QStringList& parts = p.parts;
    const QString& word = parts.first();

    if (word == u"inbox") {
        host.open(at(RoutePage::notifications));
        co_return;
    }
    if (word == u"go") {
        // Runs before the target is looked up, so an unknown or switched-off target still leaves
        // the user on the first page.
        host.popToFirst();
        const QString target = parts.size() > 1 ? parts[1] : QString();
        const auto entry = goTarget(target);
        if (!entry) co_return;
        if (entry->needsVehicle && !host.currentVehicleId()) co_return;
        if (host.isOff(target)) co_return;
        host.open(at(entry->page));
        co_return;
    }
    // A malformed order number falls through to the vehicle part, where "order" has no page, so
    // nothing opens.
    if (word == u"order" && parts.size() == 2 && isStoreOrderNumber(parts[1])) {
        host.open(at(RoutePage::order, parts[1]));
        co_return;
    }
    if (word == u"shop" || word == u"shopcase") {
        // Awaited first, so that the workshop check below reads the refreshed user and not an
        // older state.
        co_await host.refreshUser();
        if (!host.runsWorkshop()) co_return;
        if (!host.shopMode()) {
            co_await host.setShopMode(true);
        }
        host.popToFirst();
        qint64 id = 0;
        // With a missing or non-numeric case id the user stays on the first page, in shop mode.
        if (word == u"shopcase" && parts.size() > 1 && isWholeNumber(parts[1], &id)) {
            RouteTarget t = at(RoutePage::workshopCase);
            t.number = id;
            host.open(t);
        }
        co_return;
    }
    if (word == u"mycase" || word == u"myshops" || word == u"shopjob") {
        if (!host.signedInMember()) co_return;
        qint64 id = 0;
        // "mycase:15" opens case 15; "mycase" without a usable id ends in the last branch and
        // opens the same page as "myshops".
        if (word == u"mycase" && parts.size() > 1 && isWholeNumber(parts[1], &id)) {
            RouteTarget t = at(RoutePage::ownerCase);
            t.number = id;
            host.open(t);
        } else if (word == u"shopjob") {
            host.open(at(RoutePage::repairs));
        } else {
            host.open(at(RoutePage::myShops));
        }
        co_return;
    }
    if (word == u"devices") {
        // The second part only has to be present; its text is not read.
        if (parts.size() == 2) host.open(at(RoutePage::devices));
        co_return;
    }

    // A vehicle word with the id of a car of the garage.
    if (parts.size() != 2) co_return;
    const QString id = parts[1];
    if (!host.hasVehicle(id)) co_return;
    // Having no current vehicle also counts as different. The switch is awaited, so the page opens
    // after the named car has been selected.
    if (host.currentVehicleId() != id) {
        co_await host.selectVehicle(id);
    }
    const auto page = vehiclePage(word);
    if (!page) co_return;
    RouteTarget t = at(*page);
    if (*page == RoutePage::shareCar) t.text = id;
    if (*page == RoutePage::monthlySummary) {
        const auto [y, m, d] = host.today();
        (void)d;
        // The summary is for the month before today: in January 2025 it is December 2024, in March
        // 2025 it is February 2025.
        t.year = m == 1 ? y - 1 : y;
        t.month = m == 1 ? 12 : m - 1;
    }
    host.open(t);
}

bool isRoutedLink(const QString& text) {
    const QString link = text.trimmed();
    if (quickActionOf(link) || visitCodeOf(link) || pairingCodeOf(link)) return true;
    // These prefixes are the ones routeLink tests; keep both in step, or a link is accepted here
    // and then opens nothing.
    if (link.startsWith(u"mervane://shop/")) return shopInviteOf(link).has_value();
    if (link.startsWith(u"mervane://bill/")) return billTokenOf(link).has_value();
    return false;
}

rt::Task<void> routeLink(RouteHost& host, QString link) {
    if (const auto action = quickActionOf(link)) {
        // Quick actions need a vehicle but no account, so they never reach the account check
        // below.
        if (!host.onboarded() || !host.currentVehicleId()) co_return;
        const QString& a = *action;
        if (a == u"fuel") {
            host.open(at(RoutePage::expenseSheet, host.currentPowertrain() == u"bev" ? QStringLiteral("charging")
                                                                                     : QStringLiteral("fuel")));
        } else if (a == u"loan") {
            host.open(at(RoutePage::loan));
        } else if (a == u"checkpoint") {
            host.open(at(RoutePage::checkpoint));
        } else if (a == u"accident") {
            host.open(at(RoutePage::accident));
        } else if (a == u"monitor") {
            host.open(at(RoutePage::monitor));
        } else if (a == u"shift") {
            host.open(at(RoutePage::shift));
        } else if (a == u"parking") {
            host.open(at(RoutePage::parking));
        } else {  // "trip", "trip_stop"
            // The fallback of the chain: a word added to quickActions() without a branch of its
            // own would open the trips page.
            host.open(at(RoutePage::trips));
        }
        co_return;
    }
    if (const auto code = visitCodeOf(link)) {
        if (host.onboarded()) host.open(at(RoutePage::centerScan, *code));
        co_return;
    }

    // The rest open behind the account check.
    std::optional<RouteTarget> target;
    bool matched = false;
    if (link.startsWith(u"mervane://shop/")) {
        if (const auto invite = shopInviteOf(link)) {
            matched = true;
            target = at(RoutePage::shopInvite, *invite);
        }
    }
    if (!matched && link.startsWith(u"mervane://bill/")) {
        if (const auto token = billTokenOf(link)) {
            matched = true;
            target = at(RoutePage::bill, *token);
        }
    }
    if (!matched) {
        if (const auto code = pairingCodeOf(link)) target = at(RoutePage::pairCar, *code);
    }
    // Checked before the account question, so nobody is asked to sign in for a link that could not
    // open a page anyway.
    if (!target || !host.onboarded() || !host.navigatorUp()) co_return;
    // The target waits in the coroutine while a guest signs in; on false it is dropped.
    const bool ok = co_await host.needAccount();
    if (ok) host.open(*target);
}

void openLink(RouteHost& host, QString link) { rt::spawn(routeLink(host, std::move(link))); }

rt::Task<void> openShared(RouteHost& host) {
    std::optional<SharedFile> file = co_await host.sharedFile();
    // Checked after the file has arrived, so these reflect the state at that moment and not at the
    // start of the wait.
    if (!file || !host.onboarded() || !host.currentVehicleId() || !host.navigatorUp()) co_return;
    RouteTarget t = at(RoutePage::importInvoice, QStringLiteral("invoice"));
    t.file = std::move(file);
    host.open(t);
}

}  // namespace mer
