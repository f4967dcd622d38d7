/*
 * Speaks seven camera protocols behind one set of steps: probe tells whether a camera answers in
 * that protocol, list turns its answers into DashClip records, and fetch opens the bytes of one of
 * them from the path that list stored. The drivers are shared const objects, so what must last
 * from one step to the next sits on the link: paused, needsPause and recUnconfirmed. Two of them
 * may stop the camera's recording in order to list; done on the same link must follow, since it is
 * the step that starts recording again. Failures travel as DcException codes, and a probe that
 * gets an answer of the wrong kind returns a negative result instead.
 */
#include "lib/core/dashcam/dashcam_drivers.h"

#include "lib/core/base/json_read.h"
#include "lib/core/dashcam/dashcam.h"
#include "runtime/time.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace mer {

namespace {

// The trimmed text of <name>…</name> (case-insensitive) inside an element.
std::optional<QString> field(const QString& xml, const char* name) { return tagIn(xml, QString::fromLatin1(name)); }

// With no slash lastIndexOf gives -1, so the cut starts at 0 and the whole text comes back; a text
// ending in a slash gives an empty name.
QString afterLastSlash(const QString& s) { return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

// --- registry ------------------------------------------------------------------------

const std::vector<const DashCamDriver*>& dashCamDrivers() {
    // Built on the first call and kept until the program ends, so the pointers handed out stay
    // valid and may be compared or stored.
    static const NovatekDriver novatek;
    static const HisnetDriver hisnet;
    static const DdpaiDriver ddpai;
    static const AitDriver ait;
    static const BlackvueDriver blackvue;
    static const AmbarellaDriver ambarella;
    static const WebFolderDriver folder;
    // The folder driver stands last: its probe accepts any page that holds a link, so a walk in
    // this order reaches the more particular protocols first.
    static const std::vector<const DashCamDriver*> all = {&novatek, &hisnet, &ddpai, &ait, &blackvue, &ambarella, &folder};
    return all;
}

// No id and an id that no driver carries both give nullptr, so a caller has one case to handle.
const DashCamDriver* dashCamDriver(const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const DashCamDriver* d : dashCamDrivers())
        if (d->id() == *id) return d;
    return nullptr;
}

// --- Novatek ---------------------------------------------------------------------------

namespace {
// Command 3001 with par 2 becomes "/?custom=1&cmd=3001&par=2". A par of 0 is still sent, as the
// test is whether one was given, not its value. The answer comes back unjudged; callers look at
// the status themselves.
rt::Task<DcAnswer> novatekCmd(DcLinkPtr link, int cmd, bool fast = false, std::optional<int> par = std::nullopt) {
    QString path = QStringLiteral("/?custom=1&cmd=") + QString::number(cmd);
    if (par) path += QStringLiteral("&par=") + QString::number(*par);
    auto t = link->get(path, fast);
    co_return co_await std::move(t);
}
}  // namespace

// Positive only when the request succeeds and the body holds a Status of 0; a page without that
// tag fails the comparison as well. A DcException from this first command goes to the caller,
// unlike one from the second.
rt::Task<DcProbe> NovatekDriver::probe(DcLinkPtr link) const {
    auto t = novatekCmd(link, 3016, true);
    const DcAnswer a = co_await std::move(t);
    if (!a.success() || tagIn(a.body, QStringLiteral("Status")) != QStringLiteral("0")) co_return DcProbe{};
    QString info;
    // This command only adds the descriptive text. When it fails, the camera has already proved
    // itself, so the probe stays positive with an empty text.
    try {
        auto v = novatekCmd(link, 3012, true);
        const DcAnswer b = co_await std::move(v);
        info = tagIn(b.body, QStringLiteral("String")).value_or(QString());
    } catch (const DcException&) {
    }
    co_return DcProbe{true, info};
}

// Text without File elements, an error page for instance, gives an empty list and not an
// exception; list relies on that to decide whether to try again.
QList<DashClip> NovatekDriver::parse(const QString& xml) {
    // The lazy match ends each element at its own closing tag, and the dot must match line breaks
    // because an element may span several lines.
    static const QRegularExpression fileRe(QStringLiteral("<File>(.*?)</File>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QList<DashClip> out;
    auto it = fileRe.globalMatch(xml);
    while (it.hasNext()) {
        const QString f = it.next().captured(1);
        const auto path = field(f, "FPATH");
        if (!path || path->isEmpty()) continue;
        QString name = field(f, "NAME").value_or(QString());
        // Without a NAME element the name is what follows the last backslash: "A:\MOVIE\X.MP4"
        // gives "X.MP4". A path with no backslash is used whole.
        if (!field(f, "NAME")) name = path->mid(path->lastIndexOf(QLatin1Char('\\')) + 1);
        if (!videoExt(name)) continue;
        const qint64 attr = wholeIn(field(f, "ATTR")).value_or(0);
        // ATTR is read as bits, with 0 when it is missing. A value of 48 contains 16 and the entry
        // is skipped; 33 does not, and its lowest bit marks the clip as locked further down.
        if (attr & 16) continue;
        DashClip c;
        c.path = *path;
        c.name = name;
        c.size = wholeIn(field(f, "SIZE"));
        c.sizeExact = true;
        // The time in the file name wins, then TIME, then TIME_START. When none can be read, the
        // clip is kept without a time.
        c.at = stampIn(name);
        if (!c.at) c.at = clockIn(field(f, "TIME").value_or(QString()));
        if (!c.at) c.at = clockIn(field(f, "TIME_START").value_or(QString()));
        // Compared in capitals so that the camera's spelling does not matter. The backslashes on
        // both sides demand a whole folder name: "\PROMO\" does not count as "\RO\".
        const QString upper = path->toUpper();
        c.locked = (attr & 1) || upper.contains(QStringLiteral("\\RO\\")) || upper.contains(QStringLiteral("\\EMR\\"));
        out.append(c);
    }
    return out;
}

// Asks first without disturbing the camera, and only if that yields no clip does it ask again with
// recording paused. The second result is final, even when it is empty too.
rt::Task<QList<DashClip>> NovatekDriver::list(DcLinkPtr link, bool mayPause) const {
    auto t = novatekCmd(link, 3015);
    const DcAnswer a = co_await std::move(t);
    QList<DashClip> clips = parse(a.body);
    if (!clips.isEmpty()) co_return clips;
    // Tells the caller that this empty list is not the last word: a call that may pause could find
    // clips.
    if (!mayPause) {
        link->needsPause = true;
        co_return clips;
    }
    // Set before the first command goes out. If a command or the wait below throws, done still
    // sees the flag and sends the commands that undo the pause.
    link->paused = true;
    auto s1 = novatekCmd(link, 2001, false, 0);
    co_await std::move(s1);
    auto s2 = novatekCmd(link, 3001, false, 2);
    co_await std::move(s2);
    // Leaves the camera time to settle in its new mode before the list is asked for again.
    auto w = link->wait(std::chrono::milliseconds(800));
    co_await std::move(w);
    auto again = novatekCmd(link, 3015);
    const DcAnswer b = co_await std::move(again);
    co_return parse(b.body);
}

// Turns the camera's own path into a web path: "A:\MOVIE\X.MP4" becomes "/MOVIE/X.MP4". The
// backslashes are replaced before the test for a leading slash, otherwise a path starting with one
// would get a second. Encoding comes last, when the separators are already slashes.
QString NovatekDriver::downloadPath(const QString& cameraPath) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QString p = cameraPath;
    p.remove(drive);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
    return encodePath(p);
}

rt::Task<DcBody> NovatekDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    const QUrl url = link->at(downloadPath(clip.path));
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

// Undoes the pause in the reverse order of list: the mode of command 3001 first, then 2001. It may
// be called after any round, since it returns at once when this link paused nothing.
rt::Task<void> NovatekDriver::done(DcLinkPtr link) const {
    if (!link->paused) co_return;
    // Cleared before the commands are sent, so a second call does nothing, even after a failure. A
    // failure is kept in recUnconfirmed instead.
    link->paused = false;
    try {
        auto a = novatekCmd(link, 3001, false, 1);
        co_await std::move(a);
        auto b = novatekCmd(link, 2001, false, 1);
        const DcAnswer r = co_await std::move(b);
        // The last command's answer decides. A missing or non-zero Status leaves it open whether
        // the camera records again, and the link carries that to the caller.
        if (tagIn(r.body, QStringLiteral("Status")) != QStringLiteral("0")) link->recUnconfirmed = true;
    } catch (const DcException&) {
        // The exception stops here: clips already listed or copied should not be lost to a failed
        // restart, yet the doubt must be recorded.
        link->recUnconfirmed = true;
    }
}

// --- HiSilicon ------------------------------------------------------------------------------

namespace {
using Params = std::vector<std::pair<QString, QString>>;

// A successful HTTP status is not enough, because these cameras can report an error in the body of
// an ordinary answer.
bool refused(const DcAnswer& a) { return !a.success() || a.body.contains(QStringLiteral("SvrFuncResult")); }

// Builds requests such as "/cgi-bin/hisnet/getdirfilecount.cgi?&-dir=norm". The arguments are
// taken by value so that the coroutine's frame holds its own copies; a reference to a caller's
// temporary could dangle after a wait.
rt::Task<DcAnswer> hisCgi(DcLinkPtr link, QString root, QString name, Params params = {}, bool fast = false) {
    const QString path = root + QLatin1Char('/') + name + QStringLiteral(".cgi");
    if (params.empty()) {
        auto t = link->get(path, fast);
        co_return co_await std::move(t);
    }
    QStringList parts;
    // Values are percent-encoded, so an "&" or "=" inside one cannot split the query. Keys go in
    // as they are and must need no encoding.
    for (const auto& [k, v] : params)
        parts << QLatin1Char('-') + k + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(v, "!~*'()"));
    const QString query = parts.join(QLatin1Char('&'));
    auto first = link->get(path + QStringLiteral("?&") + query, fast);
    const DcAnswer a = co_await std::move(first);
    static const QRegularExpression oldForm(QStringLiteral("-5555|-4444|FFFFEA4D|FFFFEEA4"));
    // One of these codes in a refused answer leads to a second try without the "&" after the
    // question mark. Both tests are needed: a good answer that happens to contain such digits must
    // not cause the command to be sent twice.
    if (refused(a) && oldForm.match(a.body).hasMatch()) {
        auto second = link->get(path + QLatin1Char('?') + query, fast);
        co_return co_await std::move(second);
    }
    co_return a;
}

// The root that answered, with the answer that proved it, so that probe can read its words without
// a second request.
struct HisRoot {
    QString root;
    DcAnswer attr;
};

// Tries the two roots in order, with the short timeout, and takes the first whose answer contains
// a "var " line; a server that returns some page for any path fails that test. Nothing is
// remembered between calls, so probe, list and done each search anew. An exception on the first
// root ends the search.
rt::Task<std::optional<HisRoot>> hisFind(DcLinkPtr link) {
    for (const char* rootText : {"/cgi-bin/hisnet", "/cgi-bin/hi3510"}) {
        const QString root = QString::fromLatin1(rootText);
        auto t = hisCgi(link, root, QStringLiteral("getdeviceattr"), {}, true);
        const DcAnswer a = co_await std::move(t);
        if (a.success() && a.body.contains(QStringLiteral("var "))) co_return HisRoot{root, a};
    }
    co_return std::nullopt;
}
}  // namespace

rt::Task<DcProbe> HisnetDriver::probe(DcLinkPtr link) const {
    auto t = hisFind(link);
    const auto found = co_await std::move(t);
    if (!found) co_return DcProbe{};
    // Empty or missing values are left out, so the joined text has no double spaces.
    QStringList words;
    for (const char* v : {"model", "type", "softversion"}) {
        const auto w = varIn(found->attr.body, QString::fromLatin1(v));
        if (w && !w->isEmpty()) words << *w;
    }
    co_return DcProbe{true, words.join(QLatin1Char(' '))};
}

// Unlike a driver that asks for the list first, this one reads the work state beforehand and,
// while the camera is recording, lists nothing unless it may pause.
rt::Task<QList<DashClip>> HisnetDriver::list(DcLinkPtr link, bool mayPause) const {
    auto f = hisFind(link);
    const auto found = co_await std::move(f);
    if (!found) throw DcException(QStringLiteral("bad-answer"));
    const QString root = found->root;
    auto ws = hisCgi(link, root, QStringLiteral("getworkstate"));
    const DcAnswer state = co_await std::move(ws);
    QList<DashClip> out;
    if (varIn(state.body, QStringLiteral("running")) == QStringLiteral("true")) {
        if (!mayPause) {
            link->needsPause = true;
            co_return out;
        }
        // Raised ahead of the commands, so that done starts recording again even if one of them
        // throws.
        link->paused = true;
        // The registration needs this device's own address as the camera sees it. When the link
        // offers no way to find it, or finds none, that step is left out and the stop command is
        // still sent.
        std::optional<QString> own;
        if (link->phoneAddress) own = link->phoneAddress(link->base.host());
        if (own) {
            auto r = hisCgi(link, root, QStringLiteral("client"),
                            {{QStringLiteral("operation"), QStringLiteral("register")}, {QStringLiteral("ip"), *own}});
            co_await std::move(r);
        }
        auto s = hisCgi(link, root, QStringLiteral("workmodecmd"), {{QStringLiteral("cmd"), QStringLiteral("stop")}});
        co_await std::move(s);
    }
    auto cap = hisCgi(link, root, QStringLiteral("getdircapability"));
    const DcAnswer capA = co_await std::move(cap);
    QStringList folders;
    // Blank parts are dropped: "norm, emr," gives "norm" and "emr".
    for (const QString& f : varIn(capA.body, QStringLiteral("capability")).value_or(QString()).split(QLatin1Char(',')))
        if (!f.trimmed().isEmpty()) folders << f.trimmed();
    // A camera that names no folders is asked for these two.
    if (folders.isEmpty()) folders = {QStringLiteral("norm"), QStringLiteral("emr")};
    static const QRegularExpression emr(QStringLiteral("emr|emer"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& folder : folders) {
        if (folder.toLower().contains(QStringLiteral("photo"))) continue;
        auto c = hisCgi(link, root, QStringLiteral("getdirfilecount"), {{QStringLiteral("dir"), folder}});
        const DcAnswer countA = co_await std::move(c);
        // A missing or unreadable count becomes 0, so the loop below does not run and the folder
        // adds nothing.
        const qint64 count = wholeIn(varIn(countA.body, QStringLiteral("count"))).value_or(0);
        const bool locked = emr.match(folder).hasMatch();
        // Pages hold up to 40 entries and both ends are inclusive: a count of 95 asks for 0 to 39,
        // 40 to 79 and 80 to 94.
        for (qint64 start = 0; start < count; start += 40) {
            const qint64 end = std::min(start + 39, count - 1);
            auto p = hisCgi(link, root, QStringLiteral("getdirfilelist"),
                            {{QStringLiteral("dir"), folder},
                             {QStringLiteral("start"), QString::number(start)},
                             {QStringLiteral("end"), QString::number(end)}});
            const DcAnswer page = co_await std::move(p);
            // Ends this folder only. Entries from its earlier pages stay, and the next folder is
            // still read.
            if (refused(page)) break;
            for (const QString& raw : page.body.split(QLatin1Char(';'))) {
                const QString entry = raw.trimmed();
                if (entry.isEmpty() || !videoExt(entry)) continue;
                // The answer lists bare paths, so size is not filled in; whether the clip is
                // locked follows from its folder and the time from its name.
                DashClip clip;
                clip.path = entry;
                clip.name = afterLastSlash(entry);
                clip.at = stampIn(clip.name);
                clip.locked = locked;
                out.append(clip);
            }
        }
    }
    co_return out;
}

// The slash is taken off and put back so that "sd/A.mp4" and "/sd/A.mp4" lead to the same address.
rt::Task<DcBody> HisnetDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    QString p = clip.path;
    if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    const QUrl url = link->at(QLatin1Char('/') + p);
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

// Starts recording again and then asks the camera whether it runs, by the same "running" test with
// which list decided to pause. No root, another state or an exception sets recUnconfirmed; none of
// them raises.
rt::Task<void> HisnetDriver::done(DcLinkPtr link) const {
    if (!link->paused) co_return;
    link->paused = false;
    try {
        auto f = hisFind(link);
        const auto found = co_await std::move(f);
        if (!found) {
            link->recUnconfirmed = true;
            co_return;
        }
        auto s = hisCgi(link, found->root, QStringLiteral("workmodecmd"), {{QStringLiteral("cmd"), QStringLiteral("start")}});
        co_await std::move(s);
        auto w = hisCgi(link, found->root, QStringLiteral("getworkstate"));
        const DcAnswer st = co_await std::move(w);
        if (varIn(st.body, QStringLiteral("running")) != QStringLiteral("true")) link->recUnconfirmed = true;
    } catch (const DcException&) {
        link->recUnconfirmed = true;
    }
}

// --- DDPAI --------------------------------------------------------------------------------------

QString DdpaiDriver::user = QStringLiteral("kqzvt");
QString DdpaiDriver::password = QStringLiteral("kqzvt");

// Unwraps an answer into its data object. None means refused or unreadable; an empty object means
// accepted with nothing in it, and callers depend on that difference. An errcode that is present
// must be exactly 0, so one that is not a whole number counts as a refusal.
std::optional<rt::Json> DdpaiDriver::data(const QString& text) {
    const auto j = rt::tryParseJson(rt::toUtf8(text));
    if (!j || !j->is_object()) return std::nullopt;
    if (j->contains("errcode")) {
        const rt::Json& e = (*j)["errcode"];
        if (jExactInt(e) != 0) return std::nullopt;
    }
    const rt::Json& d = jField(*j, "data");
    // The data may itself be JSON kept in a string: "{\"file\":[]}" is parsed a second time into
    // an object with an empty file list. A blank string counts as an empty object, but text that
    // does not parse gives none.
    if (const std::optional<QString> inner = jText(d)) {
        if (inner->trimmed().isEmpty()) return rt::Json::object();
        const auto p = rt::tryParseJson(rt::toUtf8(*inner));
        if (!p) return std::nullopt;
        return p->is_object() ? *p : rt::Json::object();
    }
    return d.is_object() ? d : rt::Json::object();
}

// The number counts seconds, but its UTC reading is the camera's wall clock. It is therefore split
// as UTC and put together as local time: a value that reads 22:13:20 in UTC becomes 22:13:20 on
// this device's clock, whatever its zone.
std::optional<rt::Instant> DdpaiDriver::wall(const rt::Json& value) {
    const auto n = jInt(value);
    qint64 micros = 0;
    // Zero, negative and missing values give none, as does a number too large to hold in
    // microseconds. Callers then fall back on the time in the file name.
    if (!n || *n <= 0 || __builtin_mul_overflow(*n, qint64(1000000), &micros)) return std::nullopt;
    const auto p = rt::utcParts(rt::Instant::fromMicros(micros));
    return rt::localTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

namespace {
// Sends the command as a POST and, if that gives no usable data, once more as a GET with the same
// headers but without the body. A refusal by errcode thus also leads to the second request, while
// an exception from the POST ends the call. None means that neither gave usable data.
rt::Task<std::optional<rt::Json>> ddpaiCmd(DcLinkPtr link, QString command, QString body = QStringLiteral("{}"),
                                           bool fast = false, rt::HttpHeaders headers = {}) {
    const QString path = QStringLiteral("/vcam/cmd.cgi?cmd=") + command;
    rt::HttpHeaders postHeaders;
    // The default content type goes in only when the caller gave none, so the request never
    // carries two. Header names are compared without regard to case, as HTTP treats them.
    bool typeGiven = false;
    for (const auto& [k, v] : headers)
        if (k.compare("content-type", Qt::CaseInsensitive) == 0) typeGiven = true;
    if (!typeGiven) postHeaders.append(std::pair<QByteArray, QByteArray>("content-type", "application/x-www-form-urlencoded"));
    postHeaders += headers;
    auto p = link->post(path, body, fast, postHeaders);
    const DcAnswer a = co_await std::move(p);
    if (a.success())
        if (auto d = DdpaiDriver::data(a.body)) co_return d;
    auto g = link->get(path, fast, headers);
    const DcAnswer b = co_await std::move(g);
    if (b.success()) co_return DdpaiDriver::data(b.body);
    co_return std::nullopt;
}

// Opens a session and returns the headers that the later commands must carry, with the id both as
// a header of its own and as a cookie. An answer without an id is accepted and gives no headers;
// no answer at all is a "bad-answer".
rt::Task<rt::HttpHeaders> ddpaiSession(DcLinkPtr link, bool fast) {
    auto t = ddpaiCmd(link, QStringLiteral("API_RequestSessionID"), QStringLiteral("{}"), fast);
    const auto d = co_await std::move(t);
    if (!d) throw DcException(QStringLiteral("bad-answer"));
    const QString id = jStr(jField(*d, "acSessionId")).value_or(QString());
    rt::HttpHeaders h;
    if (!id.isEmpty()) {
        h.append(std::pair<QByteArray, QByteArray>("sessionid", id.toUtf8()));
        h.append(std::pair<QByteArray, QByteArray>("cookie", "SessionID=" + id.toUtf8()));
    }
    co_return h;
}
}  // namespace

rt::Task<DcProbe> DdpaiDriver::probe(DcLinkPtr link) const {
    rt::HttpHeaders session;
    bool bad = false;
    try {
        auto s = ddpaiSession(link, true);
        session = co_await std::move(s);
    } catch (const DcException& e) {
        // Only an answer of the wrong kind means that this is not the right driver. Other failures
        // go on to the caller, who can then tell a silent camera from a different one.
        if (e.code() != QLatin1String("bad-answer")) throw;
        bad = true;
    }
    if (bad) co_return DcProbe{};
    auto i = ddpaiCmd(link, QStringLiteral("API_GetBaseInfo"), QStringLiteral("{}"), true, session);
    const auto info = co_await std::move(i);
    QStringList words;
    // The session has already proved the protocol, so missing base information merely leaves the
    // text empty.
    if (info)
        for (const char* k : {"model", "version"}) {
            const auto w = jStr(jField(*info, k));
            if (w && !w->isEmpty()) words << *w;
        }
    co_return DcProbe{true, words.join(QLatin1Char(' '))};
}

// Never pauses the camera, hence the unnamed second parameter. The order matters: the session
// comes first because its headers go with the certificate request and with the list requests after
// it.
rt::Task<QList<DashClip>> DdpaiDriver::list(DcLinkPtr link, bool) const {
    auto s = ddpaiSession(link, false);
    const rt::HttpHeaders session = co_await std::move(s);
    rt::Json login = rt::Json::object();
    login["user"] = rt::fromQString(user);
    login["password"] = rt::fromQString(password);
    login["level"] = 0;
    login["uid"] = "5b93f2a6c1e8d4b7";
    auto c = ddpaiCmd(link, QStringLiteral("API_RequestCertificate"), rt::dumpJsonText(login), false, session);
    co_await std::move(c);
    auto fr = ddpaiCmd(link, QStringLiteral("APP_PlaybackListReq"), QStringLiteral("{}"), false, session);
    const auto front = co_await std::move(fr);
    // The front list is the one that must arrive; without it the whole listing fails instead of
    // looking like an empty card.
    if (!front) throw DcException(QStringLiteral("bad-answer"));
    std::optional<rt::Json> rear, events;
    // These two lists are extras. If the rear request throws, the events are not asked for either,
    // and the clips of the front list are still returned.
    try {
        auto r = ddpaiCmd(link, QStringLiteral("APP_PlaybackListReq_RearCam"), QStringLiteral("{}"), false, session);
        rear = co_await std::move(r);
        auto e = ddpaiCmd(link, QStringLiteral("APP_EventListReq"), QStringLiteral("{}"), false, session);
        events = co_await std::move(e);
    } catch (const DcException&) {
    }
    // A later entry of the same name replaces the earlier one in its place.
    QList<DashClip> out;
    // Maps a clip's name to its index in out, which stays right because out only grows and entries
    // are replaced in place.
    QHash<QString, qsizetype> at;
    auto put = [&out, &at](const DashClip& c) {
        if (const auto it = at.constFind(c.name); it != at.cend()) {
            out[*it] = c;
            return;
        }
        at.insert(c.name, out.size());
        out.append(c);
    };
    for (const std::optional<rt::Json>* list : {&std::as_const(front), &std::as_const(rear)}) {
        if (!*list) continue;
        const rt::Json& files = jField(**list, "file");
        if (!files.is_array()) continue;
        for (const rt::Json& f : files) {
            if (!f.is_object()) continue;
            const QString name = jStr(jField(f, "name")).value_or(QString());
            const qint64 size = jInt(jField(f, "size")).value_or(0);
            // Entries without a positive size are dropped here, so the multiplication below starts
            // from a real figure.
            if (!videoExt(name) || size <= 0) continue;
            DashClip c;
            c.path = c.name = name;
            // The list counts in units of 1024 bytes: 51200 becomes 52428800. Such a figure cannot
            // tell the exact last byte, and sizeExact is not set.
            c.size = size * 1024;
            c.at = wall(jField(f, "starttime"));
            if (!c.at) c.at = stampIn(name);
            put(c);
        }
    }
    // Events go in last on purpose: a clip that the file lists also name is replaced by its event
    // entry and so ends up locked. An event without a size is kept, unlike a file entry above.
    if (events) {
        const rt::Json& ev = jField(*events, "event");
        if (ev.is_array())
            for (const rt::Json& f : ev) {
                if (!f.is_object()) continue;
                const QString name = jStr(jField(f, "bvideoname")).value_or(QString());
                if (!videoExt(name)) continue;
                DashClip c;
                c.path = c.name = name;
                c.size = jInt(jField(f, "bvideosize"));
                c.at = wall(jField(f, "bstarttime"));
                if (!c.at) c.at = stampIn(name);
                c.locked = true;
                put(c);
            }
    }
    co_return out;
}

// The offset is ignored and the download starts at 0, so the bytes always begin with the start of
// the clip. A caller must not append them to a part it already holds.
rt::Task<DcBody> DdpaiDriver::fetch(DcLinkPtr link, DashClip clip, qint64) const {
    const QUrl url = link->at(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(clip.path, "!~*'()")));
    auto t = link->download(url, 0);
    co_return co_await std::move(t);
}

// --- AIT / MStar -----------------------------------------------------------------------------

rt::Task<DcProbe> AitDriver::probe(DcLinkPtr link) const {
    // Asks for a single entry, which is enough to see the shape of the answer.
    auto t = link->get(QStringLiteral("/cgi-bin/Config.cgi?action=dir&property=Normal&format=all&count=1&from=0"), true);
    const DcAnswer a = co_await std::move(t);
    static const QRegularExpression tagLine(QStringLiteral("^\\s*<\\w+>"), QRegularExpression::MultilineOption);
    // Without the multiline option "^" matches only at the start of the body, so a body opening
    // with a line "12" passes while a number further down does not.
    static const QRegularExpression digits(QStringLiteral("^\\d+\\s*\\n"));
    const bool ok = a.success() && (a.body.contains(QStringLiteral("<file>")) || tagLine.match(a.body).hasMatch() ||
                                    digits.match(a.body).hasMatch());
    co_return DcProbe{ok, QString()};
}

rt::Task<QList<DashClip>> AitDriver::list(DcLinkPtr link, bool) const {
    static const QRegularExpression fileRe(QStringLiteral("<file>(.*?)</file>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QList<DashClip> out;
    // Shared by all three folders, so a name listed twice is kept as it was first seen.
    QSet<QString> seen;
    for (const char* folderText : {"Normal", "Event", "DCIM"}) {
        const QString folder = QString::fromLatin1(folderText);
        qint64 from = 0;
        // A ceiling on requests: even a camera that keeps sending new entries is asked for at most
        // 400 pages of a folder, or 6400 entries at 16 a page.
        for (int page = 0; page < 400; ++page) {
            DcAnswer a;
            bool failed = false;
            try {
                auto t = link->get(QStringLiteral("/cgi-bin/Config.cgi?action=dir&property=") + folder +
                                   QStringLiteral("&format=all&count=16&from=") + QString::number(from));
                a = co_await std::move(t);
            } catch (const DcException&) {
                // With nothing found yet in the first folder the camera may be out of reach, so
                // the failure is raised. Later failures end just the folder at hand, as not every
                // camera need have all three.
                if (out.isEmpty() && folder == QLatin1String("Normal")) throw;
                failed = true;
            }
            if (failed) break;
            // entries counts all elements of the page, added only the new clips. The next offset
            // must move by entries, since the camera counts skipped ones too: 16 elements with 14
            // clips lead on to 16, not 14.
            int entries = 0, added = 0;
            auto it = fileRe.globalMatch(a.body);
            while (it.hasNext()) {
                const QString f = it.next().captured(1);
                ++entries;
                const auto name = field(f, "name");
                if (!name || !videoExt(*name) || seen.contains(*name)) continue;
                seen.insert(*name);
                DashClip c;
                c.path = *name;
                c.name = afterLastSlash(*name);
                c.size = wholeIn(field(f, "size"));
                c.at = clockIn(field(f, "time").value_or(QString()));
                if (!c.at) c.at = stampIn(c.name);
                c.locked = field(f, "attr").value_or(QString()).toUpper().contains(QStringLiteral("RO")) ||
                           folder == QLatin1String("Event");
                out.append(c);
                ++added;
            }
            // A page of fewer than 16 is the last one. A full page that brings nothing new also
            // ends the folder, which stops the loop when a camera ignores the offset and repeats
            // itself.
            if (entries < 16 || added == 0) break;
            from += entries;
        }
    }
    co_return out;
}

rt::Task<DcBody> AitDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    QString p = clip.path;
    if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
    const QUrl url = link->at(encodePath(p));
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

// --- BlackVue ------------------------------------------------------------------------------------

rt::Task<DcProbe> BlackvueDriver::probe(DcLinkPtr link) const {
    auto t = link->get(QStringLiteral("/blackvue_vod.cgi"), true);
    const DcAnswer a = co_await std::move(t);
    static const QRegularExpression vLine(QStringLiteral("^v:\\d"), QRegularExpression::MultilineOption);
    static const QRegularExpression version(QStringLiteral("^v:(\\S+)"), QRegularExpression::MultilineOption);
    const bool ok = a.success() && (a.body.contains(QStringLiteral("n:/")) || vLine.match(a.body).hasMatch());
    const auto m = version.match(a.body);
    // The whole match is taken, prefix included, so a line "v:1.00" gives the text "v:1.00".
    co_return DcProbe{ok, m.hasMatch() ? m.captured(0) : QString()};
}

rt::Task<QList<DashClip>> BlackvueDriver::list(DcLinkPtr link, bool) const {
    auto t = link->get(QStringLiteral("/blackvue_vod.cgi"));
    const DcAnswer a = co_await std::move(t);
    // Raised with the status in the code, such as "http-404", because an empty list would read as
    // a card without clips.
    if (!a.success()) throw DcException(QStringLiteral("http-") + QString::number(a.status));
    // The path runs up to a comma or white space: "n:/Record/A.mp4,s:1000" gives "/Record/A.mp4".
    static const QRegularExpression line(QStringLiteral("n:(/[^,\\s]+)"));
    // The letter after the six digits tells the kind of recording: "_120000_EF.mp4" gives E, which
    // is locked below, and "_120000_NF.mp4" gives N, which is not. A name without this pattern is
    // never locked.
    static const QRegularExpression kind(QStringLiteral("_\\d{6}_([A-Z])"));
    QList<DashClip> out;
    auto it = line.globalMatch(a.body);
    while (it.hasNext()) {
        const QString path = it.next().captured(1);
        DashClip c;
        c.path = path;
        c.name = afterLastSlash(path);
        if (!videoExt(c.name)) continue;
        c.at = stampIn(c.name);
        const auto k = kind.match(c.name);
        c.locked = k.hasMatch() && (k.captured(1) == QLatin1String("E") || k.captured(1) == QLatin1String("M"));
        out.append(c);
    }
    co_return out;
}

rt::Task<DcBody> BlackvueDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    const QUrl url = link->at(encodePath(clip.path));
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

// --- Ambarella ------------------------------------------------------------------------------------

std::vector<rt::Json> JsonRun::add(const QString& text) {
    // Cuts a stream of text into whole JSON objects. The state lives in the members, so an object
    // may arrive in pieces: after "{\"a\":" a call with "1}{\"b\"" returns the first object and
    // keeps the start of the second. Text between objects is skipped.
    std::vector<rt::Json> out;
    for (const QChar ch : text) {
        if (depth_ == 0 && ch != QLatin1Char('{')) continue;
        if (!overflow_) buffer_.append(ch);
        // Past the limit the collected text is let go, but depth and string state are still
        // followed. That way the end of the oversized object is found and the next one starts with
        // an empty buffer.
        if (buffer_.size() > kMax) {
            overflow_ = true;
            buffer_.clear();
        }
        // Braces inside a string must not change the depth, as in {"a":"}"}. A backslash shields
        // the next character, so an escaped quote does not end the string.
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (ch == QLatin1Char('\\'))
                escaped_ = true;
            else if (ch == QLatin1Char('"'))
                inString_ = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            inString_ = true;
        } else if (ch == QLatin1Char('{')) {
            ++depth_;
        } else if (ch == QLatin1Char('}')) {
            // Back at depth 0 the object is complete. One that overflowed or does not parse is
            // dropped without a word, and both the buffer and the overflow mark are reset for the
            // next.
            if (--depth_ == 0) {
                if (!overflow_)
                    if (auto j = rt::tryParseJson(rt::toUtf8(buffer_)); j && j->is_object()) out.push_back(std::move(*j));
                buffer_.clear();
                overflow_ = false;
            }
        }
    }
    return out;
}

namespace {

// One TCP conversation with the socket camera: questions and their answers.
class AmbaTalk {
public:
    AmbaTalk(DcLinkPtr link, std::shared_ptr<DcSocket> socket, rt::Micros timeout)
        : link_(std::move(link)), socket_(std::move(socket)), timeout_(timeout) {}

    // Sends one question and waits for the answer with the same msg_id, discarding others, such as
    // notices the camera sends unasked. Questions must follow one another: two at once would take
    // answers from the same pending_ list.
    rt::Task<rt::Json> ask(rt::Json question) {
        const QString q = rt::dumpJsonText(question);
        const qint64 id = jExactInt(question, "msg_id").value_or(0);
        socket_->add(q.toUtf8());
        bool timedOut = false;
        // One timeout covers the whole wait, not each chunk. Closing the socket ends the read
        // below, and timedOut then tells a timeout from a camera that hung up. The timer is
        // declared after the flag and thus destroyed before it. A link without a clock has no
        // timeout here.
        std::optional<rt::Timer> timer;
        if (link_->clock)
            timer.emplace(*link_->clock, timeout_, [this, &timedOut] {
                timedOut = true;
                socket_->close();
            });
        for (;;) {
            while (!pending_.empty()) {
                rt::Json a = std::move(pending_.front());
                pending_.erase(pending_.begin());
                // An answer without a msg_id counts as -1 and so does not match a question's id.
                if (jExactInt(jField(a, "msg_id")).value_or(-1) != id) continue;
                QString text = rt::dumpJsonText(a);
                // The note keeps at most 200 characters of the answer, so that a long listing does
                // not fill the log; the caller still gets it whole.
                if (text.size() > 200) text = text.left(200) + QChar(0x2026);
                link_->notes << QStringLiteral("7878 ") + q + QStringLiteral(" → ") + text;
                co_return a;
            }
            auto n = socket_->next();
            const auto chunk = co_await std::move(n);
            if (!chunk) {
                if (timedOut) {
                    link_->notes << QStringLiteral("7878 ") + q + QStringLiteral(" → —");
                    throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
                }
                throw DcException(QStringLiteral("no-answer"), QStringLiteral("closed"));
            }
            for (rt::Json& o : run_.add(QString::fromUtf8(*chunk))) pending_.push_back(std::move(o));
        }
    }

private:
    DcLinkPtr link_;
    std::shared_ptr<DcSocket> socket_;
    rt::Micros timeout_;
    JsonRun run_;
    // Objects already cut out of the stream but not yet looked at, since one chunk may hold
    // several.
    std::vector<rt::Json> pending_;
};

rt::Json question(int msg, const rt::Json& token, std::optional<QString> param = std::nullopt) {
    rt::Json q = rt::Json::object();
    q["msg_id"] = msg;
    q["token"] = token;
    if (param) q["param"] = rt::fromQString(*param);
    return q;
}

// Runs body inside a session: connect, ask for a token with 257, run, give the token back with
// 258, close the socket. The body gets a reference to the talk in this coroutine's frame and must
// not keep it. Being held by value, the function object stays alive while its own coroutine runs.
template <typename T>
rt::Task<T> ambaTalk(DcLinkPtr link, bool fast, std::function<rt::Task<T>(AmbaTalk&, rt::Json)> body) {
    if (!link->connect) throw DcException(QStringLiteral("no-socket"));
    // The choice concerns the questions; connecting uses the short timeout in either case.
    const rt::Micros timeout = fast ? link->fastTimeout : rt::Micros(std::chrono::seconds(8));
    std::shared_ptr<DcSocket> socket;
    try {
        auto c = link->connect(link->base.host(), 7878, link->fastTimeout);
        socket = co_await std::move(c);
    } catch (const DcException& e) {
        if (e.code() == QLatin1String("no-socket")) throw;  // nothing was tried
        link->notes << QStringLiteral("TCP 7878 → — (") + e.detail() + QLatin1Char(')');
        throw DcException(QStringLiteral("no-answer"), e.detail());
    }
    AmbaTalk talk(link, socket, timeout);
    std::exception_ptr error;
    std::optional<T> result;
    try {
        auto s = talk.ask(question(257, 0));
        rt::Json start = co_await std::move(s);
        // A refusal with -3 that brings a param is answered by ending the session of that token
        // and asking once more. A second refusal falls through to the check below and is raised.
        if (jExactInt(jField(start, "rval")) == -3 && start.contains("param")) {
            auto e = talk.ask(question(258, start["param"]));
            co_await std::move(e);
            auto again = talk.ask(question(257, 0));
            start = co_await std::move(again);
        }
        const rt::Json& rval = jField(start, "rval");
        if (jExactInt(rval) != 0)
            throw DcException(QStringLiteral("bad-answer"), QStringLiteral("rval ") + jStr(rval).value_or(QStringLiteral("null")));
        const rt::Json token = start.contains("param") ? start["param"] : rt::Json(nullptr);
        bool bodyFailed = false;
        // The error is put aside instead of leaving at once, because the session must still be
        // ended and C++ allows no co_await inside a catch handler.
        try {
            auto b = body(talk, token);
            result.emplace(co_await std::move(b));
        } catch (...) {
            error = std::current_exception();
            bodyFailed = true;
        }
        // Failing to end the session changes nothing for the caller: the result of the body, or
        // its error, is what counts.
        try {
            auto end = talk.ask(question(258, token));
            co_await std::move(end);
        } catch (...) {
        }
        (void)bodyFailed;
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    // Reached on success and failure alike, so the connection is closed before the error is raised
    // again.
    socket->close();
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
}

// Adds the clips of one folder and those below it to out. Both pointers must stay valid until the
// task ends, which holds as callers await it at once. A folder the camera refuses, or an answer
// without a listing, adds nothing and raises nothing.
rt::Task<void> ambaWalk(AmbaTalk* talk, rt::Json token, QString folder, int depth, QList<DashClip>* out) {
    auto a = talk->ask(question(1282, token, folder + QStringLiteral(" -D -S")));
    const rt::Json answer = co_await std::move(a);
    const rt::Json& rval = jField(answer, "rval");
    if (jExactInt(rval) != 0) co_return;
    const rt::Json& listing = jField(answer, "listing");
    if (!listing.is_array()) co_return;
    static const QRegularExpression infoRe(QStringLiteral("(\\d+)\\s*bytes\\|(.*)"));
    for (const rt::Json& entry : listing) {
        if (!entry.is_object() || entry.empty()) continue;
        // Each entry is an object whose first key is the name and whose value describes it, as in
        // {"A.MP4":"1000 bytes|..."}.
        const QString name = rt::toQString(entry.begin().key());
        const QString info = jStr(entry.begin().value()).value_or(QString());
        if (name.endsWith(QLatin1Char('/'))) {
            // The walk starts at depth 0 and goes down to depth 3; folders deeper than that are
            // passed over, which also bounds the recursion.
            if (depth < 3) {
                auto w = ambaWalk(talk, token, folder + name, depth + 1, out);
                co_await std::move(w);
            }
            continue;
        }
        if (!videoExt(name)) continue;
        const auto m = infoRe.match(info);
        DashClip c;
        c.path = folder + name;
        c.name = name;
        if (m.hasMatch()) c.size = wholeIn(m.captured(1));
        c.sizeExact = true;
        // The time is read from the text after the bar, or from the whole description when it does
        // not have the expected form.
        c.at = clockIn(m.hasMatch() ? m.captured(2) : info);
        if (!c.at) c.at = stampIn(name);
        out->append(c);
    }
}

}  // namespace

// The body does nothing, so this merely opens and ends a session. A camera that answers but
// refuses gives a negative probe; no socket or no answer is raised.
rt::Task<DcProbe> AmbarellaDriver::probe(DcLinkPtr link) const {
    bool refusedSession = false;
    try {
        auto t = ambaTalk<bool>(link, true, [](AmbaTalk&, rt::Json) -> rt::Task<bool> { co_return true; });
        co_await std::move(t);
    } catch (const DcException& e) {
        if (e.code() != QLatin1String("bad-answer")) throw;
        refusedSession = true;
    }
    co_return DcProbe{!refusedSession, QString()};
}

rt::Task<QList<DashClip>> AmbarellaDriver::list(DcLinkPtr link, bool) const {
    auto t = ambaTalk<QList<DashClip>>(link, false, [](AmbaTalk& talk, rt::Json token) -> rt::Task<QList<DashClip>> {
        QList<DashClip> out;
        // The second root is tried only when the first gave no clips, so a card visible under both
        // is not listed twice.
        for (const char* root : {"/tmp/fuse_d", "/tmp/SD0"}) {
            auto w = ambaWalk(&talk, token, QString::fromLatin1(root) + QStringLiteral("/DCIM/"), 0, &out);
            co_await std::move(w);
            if (!out.isEmpty()) break;
        }
        co_return out;
    });
    co_return co_await std::move(t);
}

rt::Task<DcBody> AmbarellaDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    QString p = clip.path;
    // Removes the mount point, 11 or 8 characters long, as the web server's paths start below it:
    // "/tmp/SD0/DCIM/A.MP4" is fetched as "/DCIM/A.MP4".
    if (p.startsWith(QStringLiteral("/tmp/fuse_d"))) p.remove(0, 11);
    if (p.startsWith(QStringLiteral("/tmp/SD0"))) p.remove(0, 8);
    const QUrl url = link->at(encodePath(p));
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

// --- web folder -------------------------------------------------------------------------------------

QUrl WebFolderDriver::root(const QUrl& base) {
    // An address without a path gets "/". Otherwise prefixOf would return an empty prefix, which
    // every path starts with.
    QUrl r = base;
    if (r.path().isEmpty()) r.setPath(QStringLiteral("/"));
    return r;
}

namespace {
// The folder that the walk may not leave: "/clips/" stays as it is, "/clips/index.html" gives
// "/clips/", and "/clips" gives "/". Kept in encoded form, like the paths it is compared with.
QString prefixOf(const QUrl& root) {
    const QString p = root.path(QUrl::FullyEncoded);
    return p.endsWith(QLatin1Char('/')) ? p : p.left(p.lastIndexOf(QLatin1Char('/')) + 1);
}
const QRegularExpression& hrefRe() {
    static const QRegularExpression re(QStringLiteral("href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
}  // namespace

// Returns the links of a page that stay on the same server and below prefix, made absolute and
// without fragments. Repeats are not removed here; list does that.
QList<QUrl> WebFolderDriver::linksOf(const QUrl& page, const QString& html, const QString& prefix) {
    QList<QUrl> out;
    auto it = hrefRe().globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // The three groups are the double-quoted, single-quoted and bare forms. The test is for
        // null, not empty: href="" did match its group, and its empty text is then skipped below.
        QString raw = !m.captured(1).isNull() ? m.captured(1) : !m.captured(2).isNull() ? m.captured(2) : m.captured(3);
        raw.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        raw = raw.trimmed();
        const QString lower = raw.toLower();
        if (raw.isEmpty() || raw.startsWith(QLatin1Char('#')) || raw.contains(QLatin1Char('?')) ||
            lower.startsWith(QStringLiteral("javascript:")) || lower.startsWith(QStringLiteral("mailto:")))
            continue;
        const QUrl ref(raw, QUrl::TolerantMode);
        if (!ref.isValid()) continue;
        QUrl u = page.resolved(ref);
        if (!u.isValid()) continue;
        // Another scheme, host or port would lead the walk away from the camera.
        if (u.scheme() != page.scheme() || u.host() != page.host() || u.port(-1) != page.port(-1) || u.hasQuery()) continue;
        const QString path = u.path(QUrl::FullyEncoded);
        // Checked after resolving, so that a link such as "../" is judged by where it leads. The
        // page's link to itself is dropped too.
        if (!path.startsWith(prefix) || path == page.path(QUrl::FullyEncoded)) continue;
        u.setFragment(QString());
        u = u.adjusted(QUrl::RemoveFragment);
        out.append(u);
    }
    return out;
}

rt::Task<DcProbe> WebFolderDriver::probe(DcLinkPtr link) const {
    const QUrl r = root(link->base);
    auto t = link->send("GET", r, std::nullopt, true);
    const DcAnswer a = co_await std::move(t);
    co_return DcProbe{a.success() && hrefRe().match(a.body).hasMatch(), QString()};
}

// Walks the folder pages breadth first from the root. At most 80 pages are requested, failed ones
// included, so a large or endless tree gives a partial list instead of running on.
rt::Task<QList<DashClip>> WebFolderDriver::list(DcLinkPtr link, bool) const {
    const QUrl r = root(link->base);
    const QString prefix = prefixOf(r);
    // Holds encoded paths and starts with the root, so pages that link to each other are read once
    // and a clip linked twice is listed once.
    QSet<QString> seen{r.path(QUrl::FullyEncoded)};
    struct Page {
        QUrl url;
        int depth;
    };
    QList<Page> queue{{r, 0}};
    QList<DashClip> out;
    for (int reads = 0; !queue.isEmpty() && reads < 80; ++reads) {
        const Page page = queue.takeFirst();
        const bool isRoot = reads == 0;
        DcAnswer a;
        bool failed = false;
        try {
            auto t = link->send("GET", page.url);
            a = co_await std::move(t);
        } catch (const DcException&) {
            // Without the root there is nothing to list, so its failure is raised. A subfolder
            // that fails is skipped and the rest is still read.
            if (isRoot) throw;
            failed = true;
        }
        if (failed) continue;
        if (!a.success()) {
            if (isRoot) throw DcException(QStringLiteral("http-") + QString::number(a.status));
            continue;
        }
        for (const QUrl& u : linksOf(page.url, a.body, prefix)) {
            const QString path = u.path(QUrl::FullyEncoded);
            if (seen.contains(path)) continue;
            seen.insert(path);
            QString last;
            // Takes the last segment that is not empty, so "/DCIM/100MEDIA/" gives "100MEDIA".
            // Decoding comes after the split, as an encoded slash within a name must not divide
            // it.
            for (const QString& seg : path.split(QLatin1Char('/')))
                if (!seg.isEmpty()) last = seg;
            last = QUrl::fromPercentEncoding(last.toUtf8());
            if (videoExt(last)) {
                DashClip c;
                // Stays encoded, because fetch hands it to the link without encoding it again.
                c.path = path;
                c.name = last;
                c.at = stampIn(last);
                out.append(c);
            } else if (page.depth < 4 && (path.endsWith(QLatin1Char('/')) || !last.contains(QLatin1Char('.')))) {
                // A link counts as a folder when it ends in a slash or its last segment has no
                // dot, so "/DCIM/photo.jpg" is not requested. Pages down to depth 4 are read.
                queue.append({u, page.depth + 1});
            }
        }
    }
    co_return out;
}

rt::Task<DcBody> WebFolderDriver::fetch(DcLinkPtr link, DashClip clip, qint64 from) const {
    const QUrl url = link->at(clip.path);
    auto t = link->download(url, from);
    co_return co_await std::move(t);
}

}  // namespace mer
