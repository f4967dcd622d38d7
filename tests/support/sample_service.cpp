/*
 * Runs a make-believe service on a loopback HTTP server, answering from one JSON state that starts
 * from a seed file or from a data file kept earlier. The constructor works in a fixed order: it
 * locks and checks the data file, places the dates, adds missing members, and only then opens the
 * server and saves. Each request passes through answer(), which offers it to a chain of handlers
 * until one answers, with the seed's fixed answers last. A write is saved with the whole state and
 * undone if the save fails. The helpers in sample_impl read loosely shaped JSON for the handlers,
 * the reports among them.
 */
#include "tests/support/sample_service.h"

#include "tests/support/sample_service_impl.h"
#include "tests/support/test_paths.h"

#include "runtime/bounded_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace mtest {

namespace sample_impl {

// Every refusal has the same shape, such as {"error": {"code": "not_found"}}.
FakeAnswer error(int status, const char* code) { return FakeAnswer::json(status, {{"error", {{"code", code}}}}); }

FakeAnswer ok(const rt::Json& body) { return FakeAnswer::json(200, body); }

// Anything missing gives one shared null that lives as long as the program, so lookups can be
// chained without checks between them. Otherwise the reference points into `j`, which has to
// outlive it.
const rt::Json& field(const rt::Json& j, const std::string& key) {
    static const rt::Json none;
    if (!j.is_object()) return none;
    const auto it = j.find(key);
    return it == j.end() ? none : *it;
}

// A body that is empty or does not parse becomes an empty object, so a handler sees missing
// members rather than a failure. Valid JSON of another type is passed on as it is.
rt::Json bodyOf(const rt::HttpRequest& r) {
    if (r.body.isEmpty()) return rt::Json::object();
    const std::optional<rt::Json> j = rt::tryParseJson(r.body);
    return j ? *j : rt::Json::object();
}

// Gives text only for a JSON string; a number or null under the key reads as empty, the same as a
// missing key.
QString textOf(const rt::Json& j, const char* key) {
    if (!j.is_object()) return {};
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? rt::toQString(it->get<std::string>()) : QString();
}

std::optional<double> numberOf(const rt::Json& j) {
    if (j.is_number()) return j.get<double>();
    if (!j.is_string()) return std::nullopt;
    QString t = rt::toQString(j.get<std::string>()).trimmed();
    // Commas are taken as thousands separators, so "1,250.5" reads as 1250.5 and "1,5" as 15.
    t.remove(u',');
    bool good = false;
    const double v = t.toDouble(&good);
    return good && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The fallback stands in for a value that does not read as a number as well as for a missing one.
double num(const rt::Json& j, const char* key, double fallback) {
    if (!j.is_object() || !j.contains(key)) return fallback;
    return numberOf(j[key]).value_or(fallback);
}

// Voided payments stay in the list but do not count: 5000, a voided 3000 and 2000 make 7000. A
// null list adds up to 0.
double paidOn(const rt::Json& payments) {
    double paid = 0;
    for (const rt::Json& p : payments)
        if (!p.value("voided", false)) paid += num(p, "amount");
    return paid;
}

rt::Json money(double v) {
    // Rounds to hundredths: 12.346 becomes 12.35.
    const double r = std::round(v * 100) / 100;
    // Whole amounts are written as integers, 12 and not 12.0. The bound stays under 2^53, where a
    // double still holds each whole number exactly and the cast cannot overflow.
    if (r == std::trunc(r) && std::fabs(r) < 9e15) return qint64(r);
    return r;
}

// Ids are compared as text, so a kept 1001 and a kept "1001" both match "1001", and the first
// match wins. The pointer leads into the list and must not be used after the list grows or loses
// entries.
const rt::Json* byId(const rt::Json& list, const QString& id) {
    if (!list.is_array()) return nullptr;
    for (const rt::Json& e : list) {
        if (!e.is_object()) continue;
        const auto it = e.find("id");
        if (it == e.end()) continue;
        if ((it->is_number_integer() && QString::number(it->get<qint64>()) == id) || (it->is_string() && rt::toQString(it->get<std::string>()) == id))
            return &e;
    }
    return nullptr;
}

// as_const picks the const overload; without it this function would call itself forever. Casting
// the const away is sound because the list came in as non-const.
rt::Json* byId(rt::Json& list, const QString& id) { return const_cast<rt::Json*>(byId(std::as_const(list), id)); }

// Builds a one-page PDF by hand around a single line of text.
QByteArray samplePdf(const QString& line) {
    QString safe;
    // Brackets and backslashes have a meaning inside a PDF string, so they are dropped along with
    // all that is not printable ASCII. A line wholly in Arabic letters therefore gives an empty
    // page.
    for (const QChar ch : line)
        if (ch.unicode() >= 32 && ch.unicode() < 127 && ch != u'(' && ch != u')' && ch != u'\\') safe += ch;
    const QByteArray text = "BT /F1 18 Tf 72 720 Td (" + safe.toLatin1() + ") Tj ET";
    // The objects name each other by position, "2 0 R" being the second in this list, so moving
    // one means renumbering the references.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                                 "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, since the table at the end must give
        // the byte at which each one starts.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The size counts the free entry 0 as well, so five objects give 6.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry has to be exactly 20 bytes: ten digits padded with zeros, then ten more
    // characters with the space and the line break.
    for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Gives a text in the form speak() resolves when the answer goes out, so what is kept is not tied
// to the language of one request.
rt::Json fiveWords(const char* en, const char* ar, const char* ckb, const char* es, const char* fr) {
    return {{"@text", {{"en", en}, {"ar", ar}, {"ckb", ckb}, {"es", es}, {"fr", fr}}}};
}

// A plain string is the same in every language. A language without wording of its own falls back
// to English, and anything else gives an empty text.
QString wordIn(const rt::Json& forms, const QString& lang) {
    if (forms.is_string()) return rt::toQString(forms.get<std::string>());
    if (!forms.is_object()) return {};
    const QString own = textOf(forms, lang.toStdString().c_str());
    return own.isEmpty() ? textOf(forms, "en") : own;
}

// Each word has to be found in some text, not all in the same one: "red corolla" matches the texts
// "Toyota Corolla" and "dark red". An empty query matches everything.
bool matches(const QString& q, const QStringList& texts) {
    const QStringList words = q.simplified().split(u' ', Qt::SkipEmptyParts);
    for (const QString& w : words) {
        bool found = false;
        for (const QString& t : texts) found = found || t.contains(w, Qt::CaseInsensitive);
        if (!found) return false;
    }
    return true;
}

QStringList searchTexts(const rt::Json& j, std::initializer_list<const char*> keys) {
    QStringList out;
    for (const char* k : keys) {
        if (!j.contains(k)) continue;
        // A nested object is searched by these five members. Those it lacks add empty texts, which
        // no word can match.
        if (j[k].is_string()) out << rt::toQString(j[k].get<std::string>());
        else if (j[k].is_object()) out << textOf(j[k], "label") << textOf(j[k], "name") << textOf(j[k], "plate") << textOf(j[k], "phone") << textOf(j[k], "vin");
    }
    return out;
}

// Takes the day as written, without a time zone step: "2026-01-13T22:00:00Z" is the 13th here
// wherever the machine stands.
QDate dayOf(const rt::Json& j, const char* key) { return QDate::fromString(textOf(j, key).left(10), Qt::ISODate); }

namespace {

// The segment at `index` of a path (0 is the first).
QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// The language a request asks its texts in ("en" when it names none).
QString languageOf(const rt::HttpRequest& r) {
    for (const auto& [k, v] : r.headers)
        if (k.compare("accept-language", Qt::CaseInsensitive) == 0) {
            // Only the first language listed counts, without its weight and region:
            // "ar-IQ,en;q=0.8" gives "ar".
            const QString first = QString::fromLatin1(v).section(u',', 0, 0).section(u';', 0, 0).trimmed().toLower();
            const QString lang = first.section(u'-', 0, 0);
            // A first choice outside these five becomes English; the later choices are not tried.
            if (lang == u"ckb" || lang == u"ar" || lang == u"es" || lang == u"fr" || lang == u"en") return lang;
            return QStringLiteral("en");
        }
    return QStringLiteral("en");
}

// Header names are matched without regard to case, and the first match wins. A missing header
// gives a null array, which whoAsks() uses to tell a request without any sign-in.
QByteArray headerOf(const rt::HttpRequest& r, const char* name) {
    for (const auto& [k, v] : r.headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// The seed keeps a text the service words itself (a reminder's title, an
// answer of the assistant) as {"@text": {"en": ..., "ar": ...}}; the
// service sends it in the language asked, else in English.
void speak(rt::Json& j, const QString& lang) {
    // The size test keeps an object that merely has "@text" beside other members from being
    // replaced whole; such an object is walked like any other.
    if (j.is_object() && j.size() == 1 && j.contains("@text") && j["@text"].is_object()) {
        j = rt::fromQString(wordIn(j["@text"], lang));
        return;
    }
    if (j.is_object() || j.is_array())
        for (rt::Json& e : j) speak(e, lang);
}

// The seed's days count from the day the service first starts:
// "@day:-3" is the day three days ago, "@at:-3:10:00" that day at 10:00 UTC.
void placeDates(rt::Json& j, const QDate& today) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.rfind("@day:", 0) == 0) {
            // `s` refers to the text inside `j`. The new value is complete before it is assigned,
            // so the reference is not read after the text is gone.
            j = today.addDays(std::stoll(s.substr(5))).toString(Qt::ISODate).toStdString();
        } else if (s.rfind("@at:", 0) == 0) {
            // "@at:-3:10:00" leaves "-3:10:00": the first section is the day count and the next
            // two are the time. With today at 2026-01-13 the result is "2026-01-10T10:00:00Z".
            const QString rest = QString::fromStdString(s.substr(4));
            const QDate day = today.addDays(rest.section(u':', 0, 0).toLongLong());
            j = (day.toString(Qt::ISODate) + u'T' + rest.section(u':', 1, 2) + QStringLiteral(":00Z")).toStdString();
        }
        return;
    }
    if (j.is_object() || j.is_array())
        for (rt::Json& e : j) placeDates(e, today);
}

}  // namespace
}  // namespace sample_impl

using namespace sample_impl;

void serveOnLoopback(LoopbackHttpServer& server, std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> answer) {
    LoopbackHttpServer* s = &server;
    server.setHandler([s, answer = std::move(answer)](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        rt::HttpRequest request;
        request.method = r.method;
        // The handlers get a full URL, rebuilt from the target, so the path and the query can be
        // taken apart with QUrl.
        request.url = s->url(QString::fromLatin1(r.target));
        request.headers = r.headers;
        request.body = r.body;
        const std::optional<FakeAnswer> a = answer(request);
        // No answer is handed on as none, which leaves the reply to the server.
        if (!a) return std::nullopt;
        ScriptedReply reply;
        // An answer that carries a failure is played as a connection dropped after the request,
        // with no status or body sent.
        if (!a->failure.isEmpty()) return ScriptedReply::dropAfterRequest();
        reply.status = a->response.status;
        reply.body = a->response.body;
        for (const auto& [k, v] : a->response.headers) reply.headers.push_back({k, v});
        // JSON is assumed only when the answer names no headers at all; one that sets any header
        // must also name its content type.
        if (reply.headers.empty() && !reply.body.isEmpty()) reply.headers.push_back({"Content-Type", "application/json"});
        return reply;
    });
}

const std::vector<SampleSignIn>& sampleSignIns() {
    // The first text of each entry is the name used everywhere else: it makes the token, finds the
    // user in the seed and decides in answer() whether owner() or desk() is asked.
    static const std::vector<SampleSignIn> kSignIns{
        {QStringLiteral("owner"), QStringLiteral("sara@example.com"), QStringLiteral("mervane-owner"), QStringLiteral("Sara Ahmed")},
        {QStringLiteral("workshop"), QStringLiteral("karim@example.com"), QStringLiteral("mervane-shop"), QStringLiteral("Karim Hassan")},
    };
    return kSignIns;
}

namespace {

// The data file is read whole; past this it is not the service's own.
constexpr qint64 kDataLimit = qint64(64) << 20;

// What the handlers take for granted of a kept state: the type of each member
// when it is there ("objects": a list of objects); "*" is every member of an
// object or entry of a list. What is missing is made as the seed makes it.
struct ShapeRule {
    // Dots part the segments: "owner.cars.*.records" reaches the records of every car.
    const char* path;
    const char* kind;  // "object", "objects", "integer" or "text"
};
constexpr ShapeRule kShape[] = {
    {"owner", "object"}, {"owner.vehicles", "objects"}, {"owner.cars", "object"}, {"owner.cars.*", "object"},
    {"owner.cars.*.records", "objects"}, {"owner.cars.*.expenses", "objects"}, {"owner.cars.*.documents", "objects"},
    {"owner.cars.*.entries", "objects"}, {"owner.cars.*.log", "objects"}, {"owner.cars.*.accidents", "objects"},
    {"owner.cars.*.reminders", "objects"}, {"owner.cars.*.events", "objects"}, {"owner.cars.*.invites", "objects"},
    {"owner.cars.*.shares", "objects"}, {"owner.cars.*.photos", "object"}, {"owner.cars.*.provider", "object"},
    {"owner.cars.*.historyShare", "object"}, {"owner.cars.*.members", "object"}, {"owner.shops", "objects"},
    {"owner.orders", "objects"}, {"shop", "object"}, {"shop.jobs", "objects"}, {"shop.jobs.*.lines", "objects"},
    {"shop.jobs.*.money", "object"}, {"shop.jobs.*.money.payments", "objects"}, {"shop.jobs.*.car", "object"},
    {"shop.items", "objects"}, {"shop.items.*.moves", "objects"}, {"shop.docs", "objects"}, {"shop.docs.*.lines", "objects"},
    {"shop.docs.*.payments", "objects"}, {"shop.people", "objects"}, {"shop.people.*.cars", "objects"},
    {"shop.invites", "objects"}, {"shop.cash", "object"}, {"shop.cash.rows", "objects"}, {"shop.cash.closings", "objects"},
    {"shop.cash.before", "objects"}, {"shop.cash.staff", "objects"}, {"replies", "object"}, {"nextId", "integer"},
    {"rev", "integer"}, {"startedOn", "text"}, {"owner.fixes", "objects"}, {"owner.votes", "objects"}, {"owner.themes", "objects"},
    {"owner.partRequests", "objects"}, {"owner.cases", "objects"}, {"owner.devices", "objects"}, {"owner.requests", "objects"}, {"owner.ideas", "objects"}, {"owner.attachments", "objects"},
    {"owner.live", "object"}, {"wiringReports", "objects"}, {"shop.photos", "objects"}, {"shop.cases", "objects"}, {"shop.parts", "object"},
    {"shop.parts.*", "object"}, {"shop.settings", "object"}, {"shop.settings.staff", "objects"}, {"shop.partsAsks", "object"}, {"shop.mail", "object"},
};

bool hasKind(const rt::Json& j, std::string_view kind) {
    if (kind == "object") return j.is_object();
    if (kind == "integer") return j.is_number_integer();
    if (kind == "text") return j.is_string();
    // Any kind not named above is treated as "objects". An empty list passes.
    if (!j.is_array()) return false;
    return std::all_of(j.begin(), j.end(), [](const rt::Json& e) { return e.is_object(); });
}

// The first member of `j` under `rule` (from its segment `at`) that is not of
// the rule's kind, as its path ("owner.cars.v1"), with what it holds.
std::optional<std::pair<std::string, std::string>> misfit(const rt::Json& j, const QStringList& segments, qsizetype at, const std::string& path,
                                                          std::string_view kind) {
    // The path is used up, so `j` is the value the rule speaks of.
    if (at == segments.size()) {
        if (hasKind(j, kind)) return std::nullopt;
        // For a list, its type name alone would only say "array" and hide that the entries are the
        // trouble.
        return std::pair{path, std::string(j.is_array() && kind == "objects" ? "a list with entries that are not objects" : j.type_name())};
    }
    const std::string name = segments[at].toStdString();
    // Goes one segment deeper and adds the key to the path for the message, without a leading dot
    // at the top.
    const auto below = [&](const rt::Json& e, const std::string& key) {
        return misfit(e, segments, at + 1, path.empty() ? key : path + '.' + key, kind);
    };
    if (name == "*") {
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                if (auto m = below(it.value(), it.key())) return m;
        if (j.is_array())
            for (std::size_t i = 0; i < j.size(); ++i)
                if (auto m = below(j[i], std::to_string(i))) return m;
        // A value with no members to walk passes this rule; its own type is for the rule of the
        // shorter path, as "owner.cars" stands beside "owner.cars.*".
        return std::nullopt;
    }
    // A missing member is no misfit, since the constructor adds what it needs afterwards.
    if (!j.is_object() || !j.contains(name)) return std::nullopt;
    return below(j[name], name);
}

// Throwing from the constructor leaves the data file as it was, because the first save is the
// constructor's last step.
[[noreturn]] void refuseFile(const QString& file, const std::string& why) {
    throw std::runtime_error("the data file " + file.toStdString() + " " + why);
}

QByteArray readWhole(const QString& file, const char* what) {
    const rt::BoundedFile got = rt::readBoundedFile(file, kDataLimit);
    switch (got.status) {
    case rt::BoundedFile::Status::ok: return got.bytes;
    case rt::BoundedFile::Status::tooLarge: throw std::runtime_error(std::string(what) + " " + file.toStdString() + " is larger than 64 MiB");
    case rt::BoundedFile::Status::notAFile: throw std::runtime_error(std::string(what) + " " + file.toStdString() + " is not a regular file");
    case rt::BoundedFile::Status::unreadable: break;
    }
    // Reached by the unreadable case, and it also ends the function with a throw should a status
    // match no case.
    throw std::runtime_error(std::string(what) + " " + file.toStdString() + " cannot be read");
}

}  // namespace

// A lock on "<data file>.lock", held while the service runs: a second service
// given the same file is refused at its start rather than overwriting the
// first one's writes. The system lets go of it when the process ends, however
// it ends.
struct SampleService::DataLock {
    int fd = -1;

    explicit DataLock(const QString& file) {
        const QFileInfo info(file);
        // Checked first so that the message names the missing folder; opening the lock would fail
        // too, but with a vaguer reason.
        if (!info.absoluteDir().exists())
            refuseFile(file, "cannot be kept: its folder " + info.absolutePath().toStdString() + " does not exist");
        // The lock sits on a file of its own because QSaveFile puts a new file in place of the
        // data file at each save, and a lock on the old one would no longer guard the name.
        const QByteArray path = QFile::encodeName(file + QStringLiteral(".lock"));
        // O_CLOEXEC keeps a program started from this process from inheriting the descriptor,
        // which would hold the lock on after the service has ended.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) refuseFile(file, "cannot be locked: " + std::string(std::strerror(errno)));
        // LOCK_NB makes a taken lock an immediate EWOULDBLOCK rather than a wait for the other
        // service to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // The number is saved first because close() may change errno. The descriptor is closed
            // by hand, as no destructor runs for an object whose constructor throws.
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) refuseFile(file, "is in use by another sample service (it holds " + path.toStdString() + ")");
            refuseFile(file, "cannot be locked: " + std::string(std::strerror(error)));
        }
    }
    // Closing lets go of the lock; the ".lock" file itself stays on disk and is opened again next
    // time.
    ~DataLock() { ::close(fd); }
    // A copy would close the same descriptor a second time.
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
};

SampleService::SampleService(SampleOptions options) : options_(std::move(options)) {
    const std::optional<rt::Json> seed = rt::tryParseJson(readWhole(sourcePath(QStringLiteral("tests/support/sample/seed.json")), "the sample seed"));
    // Nothing can be served without the seed, even with a kept state, since the users, the catalog
    // and the fixed answers are read from it.
    if (!seed || !seed->is_object()) throw std::runtime_error("the sample seed is not a JSON object");
    seed_ = *seed;
    // The clock can be set to start at a given time. now() adds the real time passed since
    // `started_`, so it still runs.
    now_ = options_.now.value_or(QDateTime::currentDateTimeUtc());
    started_ = QDateTime::currentMSecsSinceEpoch();
    const QDate today = now_.toLocalTime().date();

    // What was kept in the data file comes back as it was; else the seed's
    // state, its days counted from today. One service at a time keeps a file.
    bool kept = false;
    if (!options_.dataFile.isEmpty()) {
        // Taken before the file is looked at, so two services started together cannot both find it
        // missing and both begin anew.
        lock_ = std::make_unique<DataLock>(options_.dataFile);
        const QFileInfo info(options_.dataFile);
        // exists() is false for a link that leads nowhere. Asking for the link as well sends it to
        // readWhole() instead of taking it for a first start.
        if (info.exists() || info.isSymLink()) {
            const std::optional<rt::Json> s = rt::tryParseJson(readWhole(options_.dataFile, "the data file"));
            if (!s || !s->is_object()) refuseFile(options_.dataFile, "is not a JSON object");
            for (const char* must : {"owner", "shop"})
                if (!s->contains(must)) refuseFile(options_.dataFile, std::string("holds no state of the sample service (no \"") + must + "\")");
            // All rules are checked before the state is taken over, and the first misfit stops the
            // start with its path, as in: "owner.vehicles" is object, not a list of objects.
            for (const ShapeRule& rule : kShape)
                if (const auto m = misfit(*s, QString::fromLatin1(rule.path).split(u'.'), 0, std::string(), rule.kind))
                    refuseFile(options_.dataFile, "cannot be used: \"" + m->first + "\" is " + m->second + ", not " +
                                                      (std::string_view(rule.kind) == "objects" ? "a list of objects" : std::string("an ") + rule.kind));
            state_ = *s;
            kept = true;
        }
    }
    if (!kept) {
        state_ = seed_.value("state", rt::Json::object());
        // Saved with the state, so a later start can place the seed's dates from the same day.
        state_["startedOn"] = today.toString(Qt::ISODate).toStdString();
    }
    // The answers the seed keeps as they are count from the day the state
    // was made, so a state read back keeps its dates in step.
    const QDate madeOn = kept ? QDate::fromString(textOf(state_, "startedOn"), Qt::ISODate) : today;
    placeDates(seed_, madeOn.isValid() ? madeOn : today);
    // A kept state had its markers turned into dates before it was first saved, so only a fresh
    // one needs this.
    if (!kept) placeDates(state_, today);
    // The shops begin as the seed's fixed answer for the same list. This has to follow
    // placeDates() on the seed, or the copy would carry day markers.
    if (!state_["owner"].contains("shops")) state_["owner"]["shops"] = seed_["owner"].value("GET /me/shops", rt::Json::object()).value("data", rt::Json::array());
    // Every member a handler may add is there from the start: a member added
    // to an object copies the ones beside it, which a handler may be holding.
    for (const char* key : {"nextId", "rev"})
        if (!state_[key].is_number_integer()) state_[key] = qint64(key[0] == 'n' ? 1000 : 100);
    // On a state that is not const, [] adds an absent member as null, which then fails the type
    // test. One line thus covers both a missing member and one of the wrong type.
    if (!state_["replies"].is_object()) state_["replies"] = rt::Json::object();
    if (!state_["owner"]["cars"].is_object()) state_["owner"]["cars"] = rt::Json::object();
    for (const char* key : {"fixes", "votes", "themes", "partRequests", "cases", "devices", "requests", "ideas", "attachments"})
        if (!state_["owner"][key].is_array()) state_["owner"][key] = rt::Json::array();
    if (!state_["owner"]["live"].is_object()) state_["owner"]["live"] = rt::Json::object();
    // Null marks a member as there but not set; user(), for one, shows the place only once it is
    // an object.
    for (const char* key : {"carThemeId", "place", "aiUsed"})
        if (!state_["owner"].contains(key)) state_["owner"][key] = nullptr;
    if (!state_["wiringReports"].is_array()) state_["wiringReports"] = rt::Json::array();
    // Books of every car are completed here, so the handlers need not test for their lists.
    for (auto it = state_["owner"]["cars"].begin(); it != state_["owner"]["cars"].end(); ++it) fillBook(it.value());
    for (const char* key : {"vehicles", "orders"})
        if (!state_["owner"][key].is_array()) state_["owner"][key] = rt::Json::array();
    for (const char* key : {"jobs", "items", "docs", "people", "invites"})
        if (!state_["shop"][key].is_array()) state_["shop"][key] = rt::Json::array();
    for (const char* key : {"photos", "cases"})
        if (!state_["shop"][key].is_array()) state_["shop"][key] = rt::Json::array();
    if (!state_["shop"]["parts"].is_object()) state_["shop"]["parts"] = rt::Json::object();
    // What the workshop's pages show as the seed words it, then as it is changed.
    for (const auto& [key, from] : {std::pair{"settings", "GET /shop/settings"}, std::pair{"partsAsks", "GET /shop/parts-asks"}, std::pair{"mail", "GET /shop/mail"}})
        if (!state_["shop"][key].is_object()) state_["shop"][key] = seed_["workshop"].value(from, rt::Json::object());
    // Comes after the step above, which makes sure that "partsAsks" and "mail" are objects that
    // can take these lists.
    for (const char* key : {"mine", "others", "taken"})
        if (!state_["shop"]["partsAsks"][key].is_array()) state_["shop"]["partsAsks"][key] = rt::Json::array();
    for (const char* key : {"waiting", "recent"})
        if (!state_["shop"]["mail"][key].is_array()) state_["shop"]["mail"][key] = rt::Json::array();
    if (!state_["shop"]["settings"]["staff"].is_array()) state_["shop"]["settings"]["staff"] = rt::Json::array();
    if (!state_["shop"]["cash"].is_object()) state_["shop"]["cash"] = rt::Json::object();
    for (const char* key : {"rows", "closings", "before", "staff", "categories"})
        if (!state_["shop"]["cash"][key].is_array()) state_["shop"]["cash"][key] = rt::Json::array();

    // The catalog's bundle is served with the hash its manifest names.
    const QByteArray bundle = QByteArray::fromStdString(seed_.value("catalog", rt::Json::object()).dump());
    // The very bytes that are hashed below are the ones account() sends. Writing the JSON out anew
    // for each request would risk a mismatch with the manifest.
    catalogBytes_ = bundle;
    // Placed under "any", the manifest reaches every caller through seeded(), in place of one the
    // seed may hold.
    seed_["any"]["GET /catalog/manifest"] = {{"revision", seed_["catalog"].value("revision", 1)},
                                            {"schemaVersion", 1},
                                            {"minClientContract", 1},
                                            {"bundle", {{"url", "/files/catalog.json"},
                                                        {"sha256", QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().toStdString()}}},
                                            {"assets", rt::Json::array()}};
    // These tokens are the same at every start, so a program that kept one is still signed in
    // after the service restarts.
    tokens_[tokenOf(QStringLiteral("owner"))] = QStringLiteral("owner");
    tokens_[tokenOf(QStringLiteral("workshop"))] = QStringLiteral("workshop");
    try {
        server_ = std::make_unique<LoopbackHttpServer>(options_.port);
    } catch (const std::exception& e) {
        std::string hint;
        // The hint is given only for a port that was asked for.
        if (options_.port != 0) hint = " (is port " + std::to_string(options_.port) + " in use? --port 0 takes a free one)";
        throw std::runtime_error(e.what() + hint);
    }
    server_->setRecording(false);
    // The handler is set once the state is complete, as answer() uses its members without making
    // them first.
    serveOnLoopback(*server_, [this](const rt::HttpRequest& r) { return std::optional<FakeAnswer>(answer(r)); });
    // Saving at the start shows a file that cannot be written now rather than at the first write,
    // and puts the members added above on disk.
    if (const std::optional<QString> failed = keep()) throw std::runtime_error("the data file " + options_.dataFile.toStdString() + " cannot be written: " + failed->toStdString());
}

// Defined here and not in the class, because destroying the lock's unique_ptr needs DataLock to be
// a complete type.
SampleService::~SampleService() = default;

QString SampleService::baseUrl() const { return server_->url(QString()).toString(QUrl::StripTrailingSlash); }

QString SampleService::tokenOf(const QString& who) { return QStringLiteral("sample-") + who; }

rt::Json SampleService::user(const QString& who) const {
    const auto it = seed_.find("users");
    // A name the seed does not know is answered as a guest.
    if (it == seed_.end() || !it->contains(who.toStdString())) return {{"id", "guest"}, {"isGuest", true}};
    // A copy, so the "shop" added below does not end up in the seed.
    rt::Json u = (*it)[who.toStdString()];
    // The workshop the owner applied for, as it stands.
    if (who == u"owner" && field(state_, "owner", "place").is_object()) u["shop"] = state_["owner"]["place"];
    return u;
}

// Tells three callers apart: an empty name when no header was sent, the name behind a known token,
// and "guest" for any other token.
QString SampleService::whoAsks(const rt::HttpRequest& r) const {
    const QByteArray auth = headerOf(r, "authorization");
    if (auth.isNull()) return QString();
    const auto it = tokens_.find(QString::fromLatin1(auth).section(u' ', 1));
    return it != tokens_.end() ? it->second : QStringLiteral("guest");
}

// With a start set to 10:00:00, a call five seconds later gives 10:00:05.
QDateTime SampleService::now() const { return now_.addMSecs(QDateTime::currentMSecsSinceEpoch() - started_); }

// Days are counted on the machine's own calendar, while nowIso() writes UTC. Near midnight the two
// can name different days.
QString SampleService::today(qint64 days) const { return now().toLocalTime().date().addDays(days).toString(Qt::ISODate); }

QString SampleService::nowIso() const { return now().toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"); }

// Adds only what is missing or of the wrong type, so running it again on a full book changes
// nothing.
void SampleService::fillBook(rt::Json& book) {
    if (!book.is_object()) book = rt::Json::object();
    for (const char* key : {"records", "expenses", "documents", "entries", "log", "accidents", "reminders", "events", "invites", "shares"})
        if (!book[key].is_array()) book[key] = rt::Json::array();
    for (const char* key : {"photos", "provider", "historyShare"})
        if (!book[key].is_object()) book[key] = rt::Json::object();
    // A book without members starts with the owner as the only one.
    if (!book["members"].is_object()) book["members"] = {{"members", {{{"userId", 1}, {"role", "owner"}, {"you", true}}}}, {"canManage", true}, {"max", 4}};
}

// The last number given is part of the state, so it is saved and not given again after a restart.
// With 1000 kept, the next id is 1001.
qint64 SampleService::nextId() {
    const qint64 id = state_.value("nextId", qint64(1000)) + 1;
    state_["nextId"] = id;
    return id;
}

// Success is nullopt; a value is the reason for the failure. Without a data file there is nothing
// to do and it succeeds.
std::optional<QString> SampleService::keep() const {
    if (options_.dataFile.isEmpty()) return std::nullopt;
    // QSaveFile writes beside the target and replaces it only on commit(), so a failed write
    // leaves the earlier file whole.
    QSaveFile out(options_.dataFile);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    const QByteArray bytes = QByteArray::fromStdString(state_.dump(1));
    if (out.write(bytes) != bytes.size() || !out.commit()) return out.errorString();
    return std::nullopt;
}

FakeAnswer SampleService::answer(const rt::HttpRequest& r) {
    QString path = r.url.path();
    // The prefix is seven characters long and optional: "/api/v1/me" and "/me" ask for the same
    // thing.
    if (path.startsWith(QStringLiteral("/api/v1"))) path = path.mid(7);
    // A "+" in a query is a space, as the program's form encoding writes one
    // (a "+" of its own comes as "%2B").
    const QUrlQuery query(r.url.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20")));
    // The values follow the order of the members of Call. The fifth, such as "GET /me", is the
    // line that routes, account() and the seed's answers are looked up by.
    Call c{r, whoAsks(r), r.method, path, QString::fromLatin1(r.method) + u' ' + path, segmentsOf(path), query, bodyOf(r), languageOf(r)};
    const bool writes = r.method != "GET" && r.method != "HEAD";

    // A desk write sent again under the key it had answers what it answered
    // the first time, and changes nothing.
    const QByteArray key = headerOf(r, "idempotency-key");
    // The caller and the line are part of the key, so the same key sent by someone else or to
    // another path is a request of its own. An empty value means that nothing is replayed or
    // remembered.
    const std::string kept = writes && !key.isEmpty() ? (c.who + u' ' + c.line + u' ' + QString::fromLatin1(key)).toStdString() : std::string();
    std::optional<FakeAnswer> a;
    if (!kept.empty()) {
        const rt::Json& done = state_["replies"];
        if (done.contains(kept)) {
            const rt::Json& was = done[kept];
            a = FakeAnswer::status(was.value("status", 200), QByteArray::fromStdString(was.value("body", std::string())),
                                   {{"content-type", "application/json"}});
        }
    }
    // A write that cannot be kept in the data file is undone and answered
    // 500, so a program that sends it again finds the state as it was.
    std::optional<rt::Json> before;
    // The copy is made only when a save will follow, and its presence is what asks for that save
    // below. A replayed answer changes nothing and needs neither.
    if (writes && !options_.dataFile.isEmpty() && !a) before = state_;
    // A fault of the service itself is its own 500, never a crash of the server.
    try {
        // An entry in `routes` comes before the service's own handlers and gets the raw request.
        if (!a)
            if (const auto it = routes.find(c.line); it != routes.end()) a = it->second(r);
        if (!a) a = account(c);
        if (!a) a = shared(c);
        if (!a && c.who == u"owner") a = owner(c);
        if (!a && c.who == u"workshop") a = desk(c);
        // The seed comes last, so a handler working on the live state wins over a fixed answer for
        // the same line.
        if (!a) a = seeded(c);
    } catch (const std::exception& e) {
        qWarning("the sample service failed on %s: %s", qPrintable(c.line), e.what());
        // Failures are noted in the same list as lines nobody answered, with the reason added.
        unanswered_.push_back(c.line + QStringLiteral(" (failed: %1)").arg(QString::fromUtf8(e.what())));
        a = error(500, "server_error");
    }
    if (!a) {
        unanswered_.push_back(c.line);
        a = error(404, "not_found");
    }
    // Remembered before the save, so that the answer reaches the disk together with the change it
    // speaks of. A 500 is not remembered, and sending the request again really runs it again.
    if (!kept.empty() && a->response.status < 500)
        state_["replies"][kept] = {{"status", a->response.status}, {"body", a->response.body.toStdString()}};
    if (before) {
        if (const std::optional<QString> failed = keep()) {
            qWarning("the sample service could not keep %s in %s: %s", qPrintable(c.line), qPrintable(options_.dataFile), qPrintable(*failed));
            unanswered_.push_back(c.line + QStringLiteral(" (not kept: %1)").arg(*failed));
            // The whole earlier state comes back, including "replies", so the answer just
            // remembered is gone as well.
            state_ = std::move(*before);
            a = error(500, "server_error");
        }
    }
    // The bytes are searched first, so an answer without such texts is neither parsed nor
    // rewritten. It comes after the reply was remembered, so a replay is worded in the language of
    // the request that repeats it.
    if (a->response.body.contains("\"@text\"")) {
        if (std::optional<rt::Json> j = rt::tryParseJson(a->response.body)) {
            speak(*j, c.lang);
            a->response.body = QByteArray::fromStdString(j->dump());
        }
    }
    if (log) log(c.line, a->response.status);
    return *a;
}

std::optional<FakeAnswer> SampleService::seeded(const Call& c) const {
    const std::string key = c.line.toStdString();
    // The caller's own section is looked at before the one for everybody, so it can override a
    // shared answer.
    for (const QString& part : {c.who, QStringLiteral("any")}) {
        const auto section = seed_.find(part.toStdString());
        if (section == seed_.end() || !section->is_object()) continue;
        if (const auto it = section->find(key); it != section->end()) {
            // At most two members are allowed for the special form, so a normal answer that has a
            // "status" among more members is sent as it is.
            const rt::Json& kept = *it;
            // {"status": n, "body": ...} for an answer of another status.
            if (kept.is_object() && kept.contains("status") && kept.size() <= 2 && kept["status"].is_number_integer())
                return FakeAnswer::json(kept["status"].get<int>(), kept.value("body", rt::Json::object()));
            return ok(kept);
        }
    }
    // A car's view the seed leaves out is empty.
    if (c.who == u"owner" && c.method == "GET" && c.parts.size() == 3 && c.part(0) == u"vehicles")
        return ok({{"data", rt::Json::array()}, {"cursor", 0}});
    return std::nullopt;
}

std::optional<FakeAnswer> SampleService::account(Call& c) {
    if (c.line == u"POST /devices/register") {
        // A caller already signed in gets the account's own token back and does not become a
        // guest.
        if (!c.who.isEmpty() && c.who != u"guest") return ok({{"token", rt::fromQString(tokenOf(c.who))}, {"user", user(c.who)}});
        const QString token = QStringLiteral("sample-guest-%1").arg(++guests_);
        // Guest tokens are kept in memory only. After a restart an old one is unknown, and
        // whoAsks() answers "guest" for it just the same.
        tokens_[token] = QStringLiteral("guest");
        // Drops the seven characters of "sample-", so the first guest has the id "guest-1".
        return ok({{"token", rt::fromQString(token)}, {"user", {{"id", rt::fromQString(token.mid(7))}, {"isGuest", true}}}});
    }
    if (c.line == u"POST /auth/login") {
        // The address is compared without outer spaces and in lower case; the password has to
        // match exactly.
        const QString email = textOf(c.body, "email").trimmed().toLower();
        for (const SampleSignIn& s : sampleSignIns())
            if ((s.email == email || (s.who == u"workshop" && email == u"07701234567")) && s.password == textOf(c.body, "password"))
                return ok({{"token", rt::fromQString(tokenOf(s.who))}, {"user", user(s.who)}});
        return error(401, "invalid_credentials");
    }
    // No account can be made here; the sign-ins listed above are the only ones.
    if (c.line == u"POST /auth/register") return error(409, "email_taken");
    if (c.line == u"POST /auth/logout") return FakeAnswer::status(204);
    if (c.line == u"GET /me") {
        // An empty name means that no header was sent; a token that is not known counts as a guest
        // and is answered below.
        if (c.who.isEmpty()) return error(401, "unauthenticated");
        return ok({{"user", c.who == u"guest" ? rt::Json{{"id", "guest"}, {"isGuest", true}} : user(c.who)}});
    }
    if (c.line == u"GET /files/catalog.json") return FakeAnswer::status(200, catalogBytes_, {{"content-type", "application/json"}});
    // A guest has no cars on the service.
    if (c.who == u"guest" && c.line == u"GET /vehicles") return ok({{"data", rt::Json::array()}});
    return std::nullopt;
}

}  // namespace mtest
