// The rest of the workshop's side of the sample service: a job's photos,
// fault guide, live readings and scans; bills given back; customers to
// remind; the workshop's settings and staff; stock items made, changed,
// imported, exported and labelled; the parts board between workshops; the
// scan-mail inbox; the desk-wide search.
#include "tests/support/sample_service_impl.h"

#include <QRegularExpression>
#include <algorithm>

namespace mtest {

using namespace sample_impl;

namespace {

// The number of rows liveNow hands out as "tail". With 100 rows stored it sends rows 70 to 99, and
// with 12 stored it sends them all.
constexpr qint64 kLiveTail = 30;
// Seconds since the last batch of samples during which a session still counts as live: 8 is live,
// 9 is idle. The program gets the same number as "stale", so both sides judge by one limit.
constexpr qint64 kLiveStale = 8;

// Reads a whole number without throwing. A value that is no object, a missing key, a text such as
// "3" or a fraction such as 3.0 gives the fallback. The type test comes before j[key] because
// reading an absent key of a const object is not allowed.
qint64 whole(const rt::Json& j, const char* key, qint64 fallback = 0) {
    return j.is_object() && j.value(key, rt::Json()).is_number_integer() ? j[key].get<qint64>() : fallback;
}

// The codes of a text a tool printed (a scan report pasted or sent).
QStringList codesIn(const QString& text) {
    // The text is put in capitals before matching, so "p0301" is found as P0301. The word
    // boundaries refuse a longer run such as P03011 but accept "P0301-00", where the hyphen ends
    // the word. Being static, the expression is compiled once.
    static const QRegularExpression code(QStringLiteral("\\b([PCBU][0-3][0-9A-F]{3})\\b"));
    QStringList out;
    for (auto it = code.globalMatch(text.toUpper()); it.hasNext();) {
        const QString c = it.next().captured(1);
        // A code printed twice in a report counts once, at the place where it first appeared.
        if (!out.contains(c)) out << c;
    }
    return out;
}

// A session as the program reads it: its rows stay with the service.
rt::Json shownSession(const rt::Json& s) {
    // Works on a copy, so the stored session keeps its rows for liveNow and for the comparison in
    // liveCard. A session without rows passes through unchanged.
    rt::Json out = s;
    out.erase("rows");
    return out;
}

// min, avg and max of one column of the rows, and the series to draw.
std::pair<rt::Json, rt::Json> statOf(const rt::Json& rows, std::size_t column) {
    // Rows too short for the column, or holding something other than a number there, are left out.
    // The series is therefore a run of readings, and its positions need not match the row numbers.
    std::vector<double> v;
    for (const rt::Json& r : rows)
        if (r.is_array() && r.size() > column && r[column].is_number()) v.push_back(r[column].get<double>());
    // The step, the average and the extremes below all need at least one value, so an empty column
    // answers here with an empty object and an empty series.
    if (v.empty()) return {rt::Json::object(), rt::Json::array()};
    double sum = 0;
    for (double x : v) sum += x;
    rt::Json series = rt::Json::array();
    // Thins the series by whole steps: 59 values or fewer give 0, raised to 1 so that the loop
    // moves on; 119 values still give 1 and are all sent; 150 give 2 and leave 75 points. The
    // series stays below 120 points.
    const std::size_t step = std::max<std::size_t>(1, v.size() / 60);
    for (std::size_t i = 0; i < v.size(); i += step) series.push_back(v[i]);
    // The average is rounded to one decimal, so 12.34 becomes 12.3. The smallest and largest
    // values are given as they were read, and all three come from every value, not from the
    // thinned series.
    return {{{"min", *std::min_element(v.begin(), v.end())}, {"avg", std::round(sum / double(v.size()) * 10) / 10}, {"max", *std::max_element(v.begin(), v.end())}},
            series};
}

}  // namespace

// Builds the entry for a job at the first call and keeps it in state_ under the job's id as text.
// Later calls return that same entry by reference, so ticks, sessions and scans written through it
// last from one request to the next.
rt::Json& SampleService::jobParts(const rt::Json& job) {
    // A job's fault guide, live readings and scans start as the seed has them.
    const std::string id = std::to_string(whole(job, "id"));
    rt::Json& all = state_["shop"]["parts"];
    if (all.contains(id)) return all[id];
    // Looks the seed up by the request it would answer, for example "GET /shop/jobs/7/faults", and
    // takes the fallback when there is nothing there. It returns a copy, so later changes to the
    // job's parts do not reach the seed.
    const auto seeded = [&](const QString& tail, rt::Json fallback) {
        const rt::Json& s = field(seed_, "workshop", ("GET /shop/jobs/" + QString::fromStdString(id) + tail).toStdString());
        return s.is_null() ? fallback : s;
    };
    // The scans are stored as the bare list taken out of "data", while "live" keeps its wrapping
    // object because a seeded "compare" may stand beside its sessions. The photos start empty.
    rt::Json parts = {{"faults", seeded(QStringLiteral("/faults"), {{"carId", field(job, "car").value("id", rt::Json())}, {"codes", rt::Json::array()}, {"earlier", rt::Json::array()}})},
                      {"history", seeded(QStringLiteral("/faults/history"), {{"car", {{"label", field(job, "car").value("label", "")}, {"plate", field(job, "car").value("plate", rt::Json())}}},
                                                                             {"codes", rt::Json::array()}, {"visits", rt::Json::array()}})},
                      {"live", seeded(QStringLiteral("/live"), {{"sessions", rt::Json::array()}})},
                      {"scans", seeded(QStringLiteral("/scans"), {{"data", rt::Json::array()}}).value("data", rt::Json::array())},
                      {"photos", rt::Json::array()}};
    // liveNow, liveCard and the session routes walk this list and append to it, so whatever the
    // seed holds it must be a list from here on.
    if (!parts["live"]["sessions"].is_array()) parts["live"]["sessions"] = rt::Json::array();
    // Stored once it is complete, so the early return above cannot hand out a half-built entry.
    all[id] = std::move(parts);
    return all[id];
}

// Puts the guide together anew at each call, on a copy of the stored one. Codes that come from
// scans are not written back, so deleting a scan takes its codes out of the next answer, unless
// the stored guide or another scan has them. Ticks are kept apart, under "ticks", and laid over
// the checks last.
rt::Json SampleService::faultGuide(const rt::Json& job, const QString& lang) {
    rt::Json& parts = jobParts(job);
    rt::Json guide = parts["faults"];
    // Each code the job's scans found has its place in the guide, explained
    // as the catalog explains it.
    for (const rt::Json& scan : parts["scans"])
        for (const rt::Json& m : scan.value("modules", rt::Json::array()))
            for (const rt::Json& code : m.value("codes", rt::Json::array())) {
                const QString c = textOf(code, "code");
                bool there = false;
                // The search runs over the growing copy, so a code already in the stored guide, or
                // found by two scans, gets one entry.
                for (const rt::Json& g : guide["codes"]) there = there || textOf(g, "code") == c;
                if (there || c.isEmpty()) continue;
                const rt::Json said = explainCode({{"code", rt::fromQString(c)}}, lang);
                // An entry made from a scan has no checks, parts or labour of its own. Its source
                // is "reviewed" when explainCode knows the code; otherwise it is "none" and the
                // entry carries no title or meaning.
                rt::Json entry = {{"code", rt::fromQString(c)}, {"source", said.contains("explanation") ? "reviewed" : "none"}, {"checks", rt::Json::array()},
                                  {"parts", rt::Json::array()}, {"labor", rt::Json::array()}};
                if (const rt::Json& e = field(said, "explanation"); e.is_object())
                    for (const char* key : {"title", "meaning", "causes", "urgency"}) entry[key] = e[key];
                guide["codes"].push_back(std::move(entry));
            }
    // What the technicians ticked, and whether the checks go on the bill.
    for (rt::Json& g : guide["codes"])
        for (rt::Json& check : g["checks"])
            if (const rt::Json& done = field(parts, "ticks", textOf(g, "code").toStdString() + "/" + textOf(check, "key").toStdString()); done.is_object())
                for (auto it = done.begin(); it != done.end(); ++it) check[it.key()] = it.value();
    // False until POST faults/print has stored a choice for this job.
    guide["print"] = parts.value("print", false);
    guide["open"] = jobCard(job).value("open", true);
    return guide;
}

// Gives the whole live page: the state now, the sessions without their rows, and the before and
// after comparison. The comparison is worked out from rows where both marked sessions have them;
// otherwise the seeded one is used as long as it still fits the marks.
rt::Json SampleService::liveCard(const rt::Json& job) {
    rt::Json& live = jobParts(job)["live"];
    rt::Json sessions = rt::Json::array();
    for (const rt::Json& s : live["sessions"]) sessions.push_back(shownSession(s));
    // The comparison of the sessions marked before and after the repair.
    rt::Json compare = live.value("compare", rt::Json::object());
    // These point into the stored sessions, to avoid copying their rows. If several sessions carry
    // the same mark, the last in the list is taken.
    const rt::Json *before = nullptr, *after = nullptr;
    for (const rt::Json& s : live["sessions"]) {
        if (textOf(s, "moment") == u"before") before = &s;
        if (textOf(s, "moment") == u"after") after = &s;
    }
    // Seeded sessions may come without "rows". In that case nothing can be calculated, and the
    // branch below decides whether the seeded comparison may stay.
    if (before && after && before->contains("rows") && after->contains("rows")) {
        compare = {{"before", (*before)["id"]}, {"after", (*after)["id"]}, {"rows", rt::Json::array()}};
        const rt::Json& cols = before->value("columns", rt::Json::array());
        // Columns are paired by id and not by position, because the two sessions may have recorded
        // different readings or the same ones in another order.
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // Cell 0 of a row is its time, so column k sits in cell k + 1. That leaves 0 free to
            // mean "not found": an id at position 2 of the later session gives 3, and an id it
            // lacks leaves 0 and the reading is skipped.
            std::size_t other = 0;
            const rt::Json& afterCols = after->value("columns", rt::Json::array());
            for (std::size_t k = 0; k < afterCols.size(); ++k)
                if (afterCols[k].value("id", "") == cols[i].value("id", "")) other = k + 1;
            if (!other) continue;
            // The same shift by one for the earlier session, whose column i is in cell i + 1 of
            // each row.
            auto [b, bs] = statOf((*before)["rows"], i + 1);
            auto [a, as] = statOf((*after)["rows"], other);
            compare["rows"].push_back({{"id", cols[i].value("id", "")}, {"name", cols[i].value("name", "")}, {"unit", cols[i].value("unit", "")},
                                       {"digits", cols[i].value("digits", 0)}, {"before", b}, {"after", a}, {"beforeSeries", bs}, {"afterSeries", as}});
        }
    } else if (!before || !after || compare.value("before", rt::Json()) != (*before)["id"] || compare.value("after", rt::Json()) != (*after)["id"]) {
        compare = rt::Json::object();
    }
    return {{"now", liveNow(job)}, {"sessions", sessions}, {"compare", compare}, {"open", jobCard(job).value("open", true)}};
}

// Tells how the newest session stands: "none" when the job has no session, "live" while samples
// keep coming, "idle" otherwise. A session that has been started but has no rows yet is idle, and
// its answer has no "last", "tail" or "age".
rt::Json SampleService::liveNow(const rt::Json& job) {
    const rt::Json& sessions = jobParts(job)["live"]["sessions"];
    if (sessions.empty()) return {{"state", "none"}, {"stale", kLiveStale}};
    // New sessions are appended, so the last in the list is the newest.
    const rt::Json& s = sessions.back();
    rt::Json out = {{"state", "idle"}, {"session", shownSession(s)}, {"stale", kLiveStale}};
    const rt::Json& rows = s.value("rows", rt::Json::array());
    if (!rows.empty()) {
        out["last"] = rows.back();
        rt::Json tail = rt::Json::array();
        // The sizes are unsigned, so the subtraction is made only when there are more rows than
        // the tail holds; with fewer it would wrap round to a huge start index.
        for (std::size_t i = rows.size() > std::size_t(kLiveTail) ? rows.size() - std::size_t(kLiveTail) : 0; i < rows.size(); ++i) tail.push_back(rows[i]);
        out["tail"] = tail;
        const QDateTime last = QDateTime::fromString(textOf(s, "lastAt"), Qt::ISODate);
        // A time of the last batch that cannot be read, or one ahead of the clock, counts as age
        // 0. Such a session is shown as live unless it has ended.
        const qint64 age = last.isValid() ? std::max<qint64>(0, last.secsTo(now())) : 0;
        out["age"] = age;
        // An ended session is idle at once, however fresh its last row is.
        if (!s.contains("endedAt") && age <= kLiveStale) out["state"] = "live";
    }
    return out;
}

// Answers the routes below a single job. The text in rest is the path after the job, such as
// "live/12/samples", and its first piece picks the area. An empty optional means that no route
// here fits; an unknown session or scan is a real 404 answer instead.
std::optional<FakeAnswer> SampleService::deskJobParts(Call& c, rt::Json& job, const QString& rest) {
    const QStringList tail = rest.split(u'/');
    const QString area = tail.value(0);
    if (area == u"photos" && c.method == "POST") {
        // A picture of the car, before or after the work.
        rt::Json& photos = state_["shop"]["photos"];
        const qint64 id = nextId();
        // The upload is searched as raw bytes instead of being parsed as a form. The word "after"
        // must stand within 80 bytes from the start of the field's name; a missing field or any
        // other stage is taken as "before".
        const qsizetype at = c.r.body.indexOf("name=\"stage\"");
        const QString stage = at >= 0 && c.r.body.mid(at, 80).contains("after") ? QStringLiteral("after") : QStringLiteral("before");
        // The bytes go into the shop's shared list, as base64 because a JSON text cannot hold raw
        // image data. The job's own list gets the same id and the stage without the bytes. The
        // DELETE route in deskOffice relies on that shared id to clear both.
        photos.push_back({{"id", id}, {"jobId", job["id"]}, {"stage", rt::fromQString(stage)}, {"bytes", c.r.body.toBase64().toStdString()}});
        job["photos"].push_back({{"id", id}, {"stage", rt::fromQString(stage)}});
        return ok(jobCard(job));
    }
    if (area == u"faults") {
        rt::Json& parts = jobParts(job);
        if (c.method == "GET" && tail.size() == 1) return ok(faultGuide(job, c.lang));
        if (c.method == "GET" && rest == u"faults/history") return ok(parts["history"]);
        if (c.method == "PUT" && rest == u"faults/checks") {
            // The key has the form "code/check", such as "P0301/coils", and must be built exactly
            // as faultGuide builds it, or the tick is stored but does not show.
            const std::string key = textOf(c.body, "code").toStdString() + "/" + textOf(c.body, "check").toStdString();
            // A tick replaces the earlier one as a whole, so a note that is not sent again is
            // lost. A null result takes the tick back, and then nobody's name is put to it.
            rt::Json tick = {{"result", c.body.value("result", rt::Json())}, {"note", c.body.value("note", rt::Json())}};
            if (!c.body.value("result", rt::Json()).is_null()) tick["by"] = user(c.who).value("name", rt::Json());
            parts["ticks"][key] = tick;
            return ok(faultGuide(job, c.lang));
        }
        if (c.method == "POST" && rest == u"faults/note") {
            // Nothing is stored for this request. It answers whether the code has a reviewed
            // explanation, and reports one without it as waiting.
            const rt::Json said = explainCode({{"code", c.body.value("code", rt::Json(""))}}, c.lang);
            if (said.contains("explanation")) return ok({{"known", {{"source", "reviewed"}}}});
            return ok({{"known", {{"source", "none"}, {"ai", {{"state", "waiting"}}}}}});
        }
        if (c.method == "POST" && rest == u"faults/lines") {
            // The parts and labour picked from the guide, onto the job.
            qint64 added = 0;
            rt::Json warn = rt::Json::array();
            for (const rt::Json& pick : c.body.value("lines", rt::Json::array())) {
                // A pick with "item" is sold from stock by its id; any other becomes a labour line
                // with the text of "labor" as its name. Either way the quantity is one.
                rt::Json line = pick.contains("item") ? rt::Json{{"item_id", pick["item"]}, {"qty", "1"}}
                                                      : rt::Json{{"kind", "labor"}, {"name", pick.value("labor", rt::Json(""))}, {"qty", "1"}, {"price", pick.value("price", rt::Json())}};
                // Each pick stands alone: one that fails adds a warning and the rest still go on
                // the job. Three picks of which one fails give added 2 and one warning.
                if (addLine(job, line)) ++added;
                else warn.push_back(fiveWords("A line could not be added.", "ما گدرنا نضيف سطر.", "هێڵێک زیاد نەکرا.", "No se pudo añadir una línea.", "Une ligne n’a pas pu être ajoutée."));
            }
            return ok({{"added", added}, {"warn", warn}});
        }
        if (c.method == "POST" && rest == u"faults/print") {
            // Kept beside the guide and not inside it; faultGuide copies it into each answer.
            parts["print"] = c.body.value("on", false);
            return ok({{"print", parts["print"]}});
        }
        return std::nullopt;
    }
    if (area == u"live") {
        rt::Json& live = jobParts(job)["live"];
        rt::Json& sessions = live["sessions"];
        if (c.method == "GET" && tail.size() == 1) return ok(liveCard(job));
        if (c.method == "GET" && rest == u"live/now") return ok(liveNow(job));
        if (c.method == "POST" && tail.size() == 1) {
            // A new session ends the one before it.
            for (rt::Json& s : sessions)
                if (!s.contains("endedAt")) {
                    // The reason "new" is what the samples route later reports as "why" if the old
                    // session's sender goes on sending.
                    s["endedAt"] = rt::fromQString(nowIso());
                    s["endedWhy"] = "new";
                }
            // The session starts with an empty "rows" list, which the samples route and liveNow
            // fill and read. It has no "endedAt" until it ends, and the absence of that key is the
            // test for an open session throughout.
            rt::Json s = {{"id", nextId()}, {"moment", c.body.value("moment", "watch")}, {"by", user(c.who).value("name", rt::Json())},
                          {"simulated", c.body.value("simulated", false)}, {"startedAt", rt::fromQString(nowIso())}, {"seconds", 0}, {"received", 0},
                          {"columns", c.body.value("columns", rt::Json::array())}, {"rows", rt::Json::array()}};
            if (c.body.contains("tool")) s["tool"] = c.body["tool"];
            sessions.push_back(s);
            return FakeAnswer::json(201, shownSession(s));
        }
        // The routes from here on name a session by its id, so a path without one cannot be meant
        // for them.
        if (tail.size() < 2) return std::nullopt;
        rt::Json* s = byId(sessions, tail[1]);
        if (!s) return error(404, "not_found");
        if (c.method == "POST" && tail.size() == 3 && tail[2] == u"samples") {
            // An ended session takes no more rows. The answer says so, with the reason and the
            // time of the last row held, or 0 when it has none.
            if (s->contains("endedAt")) return ok({{"taken", 0}, {"lastT", whole((*s)["rows"].empty() ? rt::Json() : rt::Json{{"t", (*s)["rows"].back()[0]}}, "t")},
                                                   {"ended", true}, {"why", s->value("endedWhy", "stopped")}});
            // Starts at -1 so that a first row at time 0 is still later than "last" and gets
            // accepted.
            qint64 last = (*s)["rows"].empty() ? -1 : (*s)["rows"].back()[0].get<qint64>();
            qint64 taken = 0;
            for (const rt::Json& row : c.body.value("rows", rt::Json::array())) {
                // Times must rise, which makes it harmless to send a batch again: with 2000
                // stored, rows at 1500, 2000 and 2500 add just the last one. As "last" moves along
                // with each accepted row, a row out of order inside one batch is dropped as well.
                if (!row.is_array() || row.empty() || !row[0].is_number_integer() || row[0].get<qint64>() <= last) continue;
                last = row[0].get<qint64>();
                (*s)["rows"].push_back(row);
                // Counts the rows accepted from this batch, while "received" below is the total
                // held. Row times are in milliseconds, so a last time of 4500 gives 4 whole
                // seconds.
                ++taken;
            }
            (*s)["received"] = qint64((*s)["rows"].size());
            (*s)["seconds"] = std::max<qint64>(0, last / 1000);
            (*s)["lastAt"] = rt::fromQString(nowIso());
            // The end may come with the final batch, and its rows have been stored by now. Ending
            // first would need a second look at the rule that closed sessions take none.
            if (c.body.value("end", false)) {
                (*s)["endedAt"] = rt::fromQString(nowIso());
                (*s)["endedWhy"] = "stopped";
            }
            // A session that still has no rows has -1 in "last", which is reported as 0.
            rt::Json out = {{"taken", taken}, {"lastT", std::max<qint64>(0, last)}, {"ended", s->contains("endedAt")}};
            if (s->contains("endedAt")) out["why"] = (*s)["endedWhy"];
            return ok(out);
        }
        if (c.method == "PUT" && tail.size() == 2) {
            const QString moment = textOf(c.body, "moment");
            // Checked before the marks of the other sessions are touched, so a refused request
            // leaves them as they were.
            if (moment != u"watch" && moment != u"before" && moment != u"after") return error(422, "validation_failed");
            // One session of the job is "before", one "after".
            if (moment != u"watch")
                for (rt::Json& other : sessions)
                    if (textOf(other, "moment") == moment) other["moment"] = "watch";
            (*s)["moment"] = rt::fromQString(moment);
            return ok(shownSession(*s));
        }
        if (c.method == "DELETE" && tail.size() == 2) {
            const QString id = tail[1];
            // Ids are compared as text, the form in which the path carries them.
            sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [&](const rt::Json& x) { return QString::number(whole(x, "id")) == id; }), sessions.end());
            return FakeAnswer::status(204);
        }
        return std::nullopt;
    }
    if (area == u"scans") {
        rt::Json& scans = jobParts(job)["scans"];
        // Builds the answer when called, from the stored list, so it shows the scans as they are
        // at that moment.
        const auto answer = [&] { return rt::Json{{"data", scans}, {"compare", rt::Json::object()}, {"moment", "received"}, {"open", jobCard(job).value("open", true)}}; };
        // A code with the service's own reading of it.
        const auto withReading = [&](const QString& code, const char* origin) {
            // The origin tells a code entered by hand ("typed") from one found in a tool's text
            // ("report"). The reading is added only when explainCode has one; an unknown code is
            // kept without it.
            rt::Json out = {{"code", rt::fromQString(code)}, {"origin", origin}, {"status", "current"}};
            const rt::Json said = explainCode({{"code", rt::fromQString(code)}}, c.lang);
            const rt::Json& e = field(said, "explanation");
            if (e.is_object()) out["mervane"] = {{"title", e["title"]}, {"urgency", e["urgency"]}, {"reviewed", true}};
            return out;
        };
        if (c.method == "GET" && tail.size() == 1) return ok(answer());
        if (c.method == "POST" && tail.size() == 1) {
            // Starts from what was sent, so fields not named here are kept. The id, state and time
            // are set by the service and overwrite anything sent under those names.
            rt::Json scan = c.body;
            scan["id"] = nextId();
            scan["state"] = "kept";
            scan["at"] = rt::fromQString(nowIso());
            // A scan with no source counts as typed. Its plain list of codes is turned into one
            // module, because faultGuide looks for codes inside modules. Scans from other sources
            // keep the modules they were sent with.
            if (textOf(c.body, "source").isEmpty() || textOf(c.body, "source") == u"typed") {
                rt::Json codes = rt::Json::array();
                // Codes are trimmed and put in capitals, so " p0420 " is stored as P0420 and
                // matches the guide's entry. List members that are not text are passed over.
                for (const rt::Json& code : c.body.value("codes", rt::Json::array()))
                    if (code.is_string()) codes.push_back(withReading(rt::toQString(code.get<std::string>()).trimmed().toUpper(), "typed"));
                scan["source"] = "typed";
                scan["modules"] = {{{"name", "Typed"}, {"key", "typed"}, {"state", "ok"}, {"codes", codes}}};
                scan.erase("codes");
            }
            scans.push_back(scan);
            return FakeAnswer::json(201, scan);
        }
        if (c.method == "POST" && rest == u"scans/read") {
            // A tool's report, pasted or sent as a file: its codes, kept as a
            // draft until the technician confirms them.
            QString text = textOf(c.body, "text");
            // A body that opens with two hyphens is a multipart form, the way a file is sent. The
            // codes are picked straight out of the whole body, without taking the form apart.
            if (text.isEmpty() && c.r.body.startsWith("--")) text = QString::fromUtf8(c.r.body);
            const QStringList found = codesIn(text);
            rt::Json codes = rt::Json::array();
            for (const QString& code : found) codes.push_back(withReading(code, "report"));
            // The draft is stored even when no code was found, so the technician has a scan to add
            // codes to. Its codes already appear in the guide, as faultGuide does not look at the
            // state.
            rt::Json scan = {{"id", nextId()}, {"state", "draft"}, {"source", "tool_report"}, {"moment", c.body.value("moment", "received")},
                             {"modules", {{{"name", "Engine"}, {"key", "obd"}, {"state", "ok"}, {"codes", codes}}}}, {"at", rt::fromQString(nowIso())}};
            scans.push_back(scan);
            // "report" says whether any code was found and "read" whether there was any text. A
            // page of words without codes gives false and "text"; a blank one gives false and
            // "unreadable".
            return ok({{"scan", scan}, {"report", !found.isEmpty()}, {"read", text.trimmed().isEmpty() ? "unreadable" : "text"}});
        }
        if (tail.size() < 2) return std::nullopt;
        rt::Json* scan = byId(scans, tail[1]);
        if (!scan) return error(404, "not_found");
        if (c.method == "PUT" && tail.size() == 2) {
            // Confirmed: the codes kept, those typed beside them, shown or not to the customer.
            const rt::Json& keep = c.body.value("keep", rt::Json::array());
            for (rt::Json& m : (*scan)["modules"]) {
                rt::Json kept = rt::Json::array();
                for (const rt::Json& code : m["codes"])
                    if (!keep.is_array() || std::find(keep.begin(), keep.end(), code["code"]) != keep.end()) kept.push_back(code);
                m["codes"] = kept;
            }
            rt::Json extra = rt::Json::array();
            for (const rt::Json& code : c.body.value("extra", rt::Json::array()))
                if (code.is_string()) extra.push_back(withReading(rt::toQString(code.get<std::string>()).trimmed().toUpper(), "typed"));
            // Added after the filtering above, so freshly typed codes need not be named in "keep"
            // to stay.
            if (!extra.empty()) (*scan)["modules"].push_back({{"name", "Typed"}, {"key", "typed"}, {"state", "ok"}, {"codes", extra}});
            (*scan)["state"] = "kept";
            (*scan)["moment"] = c.body.value("moment", (*scan).value("moment", rt::Json("received")));
            (*scan)["shown"] = c.body.value("shown", false);
            return ok(*scan);
        }
        if (c.method == "DELETE" && tail.size() == 2) {
            const QString id = tail[1];
            scans.erase(std::remove_if(scans.begin(), scans.end(), [&](const rt::Json& x) { return QString::number(whole(x, "id")) == id; }), scans.end());
            return FakeAnswer::status(204);
        }
        // The read route keeps the codes and not the report itself, so there is no file to hand
        // out.
        if (c.method == "GET" && tail.size() == 3 && tail[2] == u"file") return error(404, "not_found");
        return std::nullopt;
    }
    return std::nullopt;
}

// Answers the desk routes that do not hang on a single job. They are tried from top to bottom and
// the first that fits returns; an empty optional at the end leaves the request unanswered here.
// Changes are made in place in state_, so later requests see them.
std::optional<FakeAnswer> SampleService::deskOffice(Call& c) {
    rt::Json& shop = state_["shop"];
    if (c.part(1) == u"photos" && c.parts.size() == 3) {
        rt::Json& photos = shop["photos"];
        const rt::Json* photo = byId(photos, c.part(2));
        if (!photo) return error(404, "not_found");
        if (c.method == "GET") return FakeAnswer::status(200, QByteArray::fromBase64(QByteArray::fromStdString(photo->value("bytes", ""))), {{"content-type", "image/jpeg"}});
        if (c.method != "DELETE") return std::nullopt;
        // The job's id is read while the photo pointer still holds good; replacing the shared list
        // further down ends its life.
        rt::Json* job = byId(shop["jobs"], QString::number(whole(*photo, "jobId")));
        const QString id = c.part(2);
        // True for every photo but the one being deleted. Both lists, the job's and the shop's,
        // are filtered by it, so they stay in step.
        const auto other = [&](const rt::Json& p) { return QString::number(whole(p, "id")) != id; };
        if (job) {
            rt::Json kept = rt::Json::array();
            for (const rt::Json& p : (*job)["photos"])
                if (other(p)) kept.push_back(p);
            (*job)["photos"] = kept;
        }
        rt::Json left = rt::Json::array();
        for (const rt::Json& p : photos)
            if (other(p)) left.push_back(p);
        photos = left;
        // The card is sent back when the job still exists, so the program can redraw it. A photo
        // whose job is gone is deleted all the same and answered without a body.
        return job ? ok(jobCard(*job)) : FakeAnswer::status(204);
    }

    // Customers to remind: those whose next visit, written on their last
    // bill, has come.
    if (c.line == u"GET /shop/due") {
        rt::Json dated = rt::Json::array();
        const QString day = today();
        for (const rt::Json& j : shop["jobs"]) {
            const QString next = textOf(j, "nextOn");
            // The dates are compared as text, which agrees with the calendar only for dates
            // written year first with padded months and days. A visit due today is included, since
            // it is not greater than today. Jobs without a customer are left out, as there is
            // nobody to remind.
            if (next.isEmpty() || next > day || !field(j, "customer").is_object()) continue;
            rt::Json row = {{"jobId", j["id"]}, {"contactId", j["customer"].value("id", rt::Json())}, {"name", j["customer"].value("name", "")},
                            {"car", field(j, "car").value("label", "")}, {"when", rt::fromQString(next)}};
            // A customer already reminded stays in the list, marked with the day it was done.
            if (j.contains("remindedOn")) row["remindedOn"] = j["remindedOn"];
            dated.push_back(std::move(row));
        }
        return ok({{"dated", {{"total", qint64(dated.size())}, {"page", 1}, {"more", false}, {"data", dated}}},
                   {"old", {{"total", 0}, {"page", 1}, {"more", false}, {"data", rt::Json::array()}}}});
    }
    if (c.parts.size() == 4 && c.part(1) == u"due" && c.part(3) == u"reminded" && c.method == "POST") {
        rt::Json* job = byId(shop["jobs"], c.part(2));
        if (!job) return error(404, "not_found");
        // With "off" the reminder is taken back, and the answer below then carries null.
        if (c.body.value("off", false)) job->erase("remindedOn");
        else (*job)["remindedOn"] = rt::fromQString(today());
        return ok({{"remindedOn", job->value("remindedOn", rt::Json())}});
    }

    // The workshop's settings and its staff.
    rt::Json& settings = shop["settings"];
    if (c.line == u"GET /shop/settings") return ok(settings);
    if (c.line == u"PUT /shop/settings") {
        // Some settings are stored under other names than the request uses: "usd_rate" becomes
        // "usdRate". Names not in this table are stored as they come.
        static const std::map<std::string, const char*> kNames = {{"usd_rate", "usdRate"}, {"warranty_days", "warrantyDays"}, {"share_history", "shareHistory"},
                                                                 {"show_name", "showName"}};
        // A missing name is fine, a blank one is not. The test comes before the loop so that a
        // refused request changes no setting at all.
        if (c.body.contains("name") && textOf(c.body, "name").trimmed().isEmpty()) return error(422, "validation_failed");
        for (auto it = c.body.begin(); it != c.body.end(); ++it) {
            // This is an order and not a setting: true clears the logo flag, any other value does
            // nothing, and the key itself is not stored.
            if (it.key() == "logo_off") {
                if (it.value() == true) settings["logo"] = false;
                continue;
            }
            const auto named = kNames.find(it.key());
            settings[named == kNames.end() ? it.key() : std::string(named->second)] = it.value();
        }
        return ok(settings);
    }
    if (c.line == u"POST /shop/settings/logo") {
        // Just the flag is kept; the picture sent is not stored.
        settings["logo"] = true;
        return ok(settings);
    }
    if (c.line == u"POST /shop/staff") {
        const QString name = textOf(c.body, "name").trimmed();
        if (name.isEmpty()) return error(422, "validation_failed");
        // The address sent as "email" becomes the "login" of the new member, null when none was
        // sent. Without a role the member is a technician.
        settings["staff"].push_back({{"id", nextId()}, {"name", rt::fromQString(name)}, {"role", c.body.value("role", "technician")},
                                     {"login", c.body.value("email", rt::Json())}, {"active", true}, {"mayChange", true}, {"maySetPassword", true}});
        return ok(settings);
    }
    if (c.parts.size() == 3 && c.part(1) == u"staff" && c.method == "PUT") {
        rt::Json* member = byId(settings["staff"], c.part(2));
        if (!member) return error(404, "not_found");
        // An owner cannot be switched off. Changing an owner's role is not stopped here.
        if (member->value("owner", false) && c.body.value("active", true) == false) return error(422, "validation_failed");
        // Of all that is sent, these two fields alone are taken over.
        for (const char* key : {"role", "active"})
            if (c.body.contains(key)) (*member)[key] = c.body[key];
        return ok(settings);
    }

    // The stock: new and changed items, the CSV files, price labels.
    rt::Json& items = shop["items"];
    // Copies the fields of a request into an item and tells whether the result is acceptable. It
    // writes as it goes and may stop halfway, so callers give it a fresh item or a copy and store
    // that only after it returns true.
    const auto itemFrom = [&](rt::Json& item, const rt::Json& body) -> bool {
        static const std::map<std::string, const char*> kNames = {{"min_qty", "minQty"}};
        for (auto it = body.begin(); it != body.end(); ++it) {
            const auto named = kNames.find(it.key());
            const std::string key = named == kNames.end() ? it.key() : std::string(named->second);
            if (key == "price" || key == "wholesale" || key == "cost" || key == "minQty" || key == "qty") {
                const std::optional<double> n = numberOf(it.value());
                // A number left blank or null means no change: {"min_qty": "3", "price": ""} sets
                // minQty and leaves the price as it was. This must stand before the next test,
                // which turns down whatever is not a number.
                if (it.value().is_null() || (it.value().is_string() && it.value().get<std::string>().empty())) continue;
                if (!n || *n < 0) return false;
                item[key] = money(*n);
            } else {
                item[key] = it.value();
            }
        }
        // Looks at the merged item and not at the request, so changing just the price of a named
        // item passes, while blanking its name does not.
        return !textOf(item, "name").trimmed().isEmpty();
    };
    if (c.line == u"POST /shop/items") {
        // The defaults come first so that the request can replace them; an item sent with no more
        // than a name is a part with none in stock.
        rt::Json item = {{"id", nextId()}, {"kind", "part"}, {"qty", 0}, {"minQty", 0}, {"price", 0}, {"currency", "IQD"}, {"active", true}, {"moves", rt::Json::array()}};
        if (!itemFrom(item, c.body)) return error(422, "validation_failed");
        items.push_back(item);
        return FakeAnswer::json(201, item);
    }
    if (c.parts.size() == 3 && c.part(1) == u"items" && c.method == "PUT") {
        rt::Json* item = byId(items, c.part(2));
        if (!item) return error(404, "not_found");
        // Changed on a copy, so a refused request leaves the stored item whole.
        rt::Json changed = *item;
        if (!itemFrom(changed, c.body)) return error(422, "validation_failed");
        *item = changed;
        return ok(*item);
    }
    if (c.line == u"GET /shop/items/export") {
        QStringList lines{QStringLiteral("sku,name,brand,barcode,qty,price,cost,currency")};
        for (const rt::Json& i : items) {
            // Only parts are exported; an item without a kind counts as one.
            if (i.value("kind", "part") != "part") continue;
            QStringList row;
            for (const char* key : {"sku", "name", "brand", "barcode"}) {
                QString t = textOf(i, key);
                // A cell with a comma or a quote is put in quotes and its own quotes are doubled,
                // so Pad, "front" is written "Pad, ""front""". Other cells are written bare.
                row << (t.contains(u',') || t.contains(u'"') ? u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"' : t);
            }
            // Numbers are written as JSON prints them, and a missing one leaves its cell empty so
            // the columns stay in line.
            for (const char* key : {"qty", "price", "cost"}) row << (i.contains(key) ? QString::fromStdString(i[key].dump()) : QString());
            row << textOf(i, "currency");
            lines << row.join(u',');
        }
        return ok({{"csv", rt::fromQString(lines.join(u'\n') + u'\n')}, {"filename", "karim-motors-stock.csv"}});
    }
    if (c.line == u"POST /shop/items/import") {
        // name,qty,price per line (a first line of headings is skipped).
        qint64 imported = 0;
        const QStringList lines = textOf(c.body, "csv").split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // The columns are those of this route, name, quantity and price, and not the eight the
            // export writes.
            const QStringList cells = line.split(u',');
            const std::optional<double> qty = numberOf(rt::fromQString(cells.value(1).trimmed()));
            const std::optional<double> price = numberOf(rt::fromQString(cells.value(2).trimmed()));
            // This is also what skips the headings, as "qty" is no number. There is no special
            // case for the first line: any line with a blank name or an unreadable number is
            // passed over and not counted.
            if (cells.value(0).trimmed().isEmpty() || !qty || !price) continue;
            // Each line makes a new item, even when one of the same name is already in stock.
            items.push_back({{"id", nextId()}, {"kind", "part"}, {"name", rt::fromQString(cells[0].trimmed())}, {"qty", money(*qty)}, {"minQty", 0},
                             {"price", money(*price)}, {"currency", "IQD"}, {"active", true}, {"moves", rt::Json::array()}});
            ++imported;
        }
        return ok({{"imported", imported}});
    }
    if (c.line == u"GET /shop/items/labels") {
        QStringList names;
        // Unknown ids are passed over. The request fails only when not one of the ids names an
        // item with which to fill the sheet.
        for (const QString& id : c.q("ids").split(u',', Qt::SkipEmptyParts))
            if (const rt::Json* i = byId(items, id)) names << textOf(*i, "name");
        if (names.isEmpty()) return error(422, "validation_failed");
        return FakeAnswer::status(200, samplePdf(names.join(QStringLiteral(" / "))), {{"content-type", "application/pdf"}});
    }

    // The parts board: what workshops ask each other for.
    rt::Json& board = shop["partsAsks"];
    if (c.line == u"GET /shop/parts-asks") return ok(board);
    if (c.line == u"POST /shop/parts-asks") {
        const QString what = textOf(c.body, "what").trimmed();
        if (what.isEmpty()) return error(422, "validation_failed");
        // Put at the front, so the workshop's newest ask is shown first.
        board["mine"].insert(board["mine"].begin(), rt::Json{{"id", nextId()}, {"what", rt::fromQString(what)}, {"status", "open"}, {"car", c.body.value("car", rt::Json())},
                                                             {"note", c.body.value("note", rt::Json())}, {"at", rt::fromQString(nowIso())}, {"offers", rt::Json::array()}});
        return ok(board);
    }
    if (c.parts.size() >= 4 && c.part(1) == u"parts-asks" && c.method == "POST") {
        // An offer goes to another workshop's ask, so it is looked up in "others"; the actions
        // further down concern the workshop's own asks in "mine".
        if (c.part(3) == u"offer") {
            rt::Json* ask = byId(board["others"], c.part(2));
            if (!ask) return error(404, "not_found");
            const std::optional<double> price = numberOf(c.body.value("price", rt::Json()));
            // Zero is refused here, though an item in stock may have it as its price. The accepted
            // offer is stored as "mine" on the ask, and a second one replaces it.
            if (!price || *price <= 0) return error(422, "validation_failed");
            (*ask)["mine"] = {{"price", money(*price)}, {"currency", c.body.value("currency", "IQD")}, {"note", c.body.value("note", rt::Json())}};
            return ok(board);
        }
        rt::Json* ask = byId(board["mine"], c.part(2));
        if (!ask) return error(404, "not_found");
        if (c.part(3) == u"close") {
            (*ask)["status"] = "closed";
            return ok(board);
        }
        if (c.part(3) == u"take" && c.parts.size() == 5) {
            // The path names both the ask and the offer, as in parts-asks/4/take/9. The offer is
            // looked up among those of that ask, so one made for another ask gives 404.
            rt::Json* offer = byId((*ask)["offers"], c.part(4));
            if (!offer) return error(404, "not_found");
            (*offer)["taken"] = true;
            (*ask)["status"] = "taken";
            return ok(board);
        }
        return std::nullopt;
    }

    // The scan-mail inbox: reports a scan tool mails in, placed on a job.
    rt::Json& mail = shop["mail"];
    if (c.line == u"GET /shop/mail") return ok(mail);
    if (c.line == u"POST /shop/mail/address") {
        // The new address replaces the old one, with a number from nextId in it.
        mail["address"] = rt::fromQString(QStringLiteral("w7-%1@in.example").arg(nextId()));
        return ok(mail);
    }
    if (c.parts.size() >= 4 && c.part(1) == u"mail" && c.part(2) == u"reports") {
        rt::Json& waiting = mail["waiting"];
        rt::Json* report = byId(waiting, c.part(3));
        if (!report) return error(404, "not_found");
        // Copied from the path because drop compares against it while it moves the reports about.
        const QString id = c.part(3);
        // Takes the report off the waiting list. The report pointer leads into that list, so
        // everything needed from the report must be read before this is called.
        const auto drop = [&] {
            waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](const rt::Json& r) { return QString::number(whole(r, "id")) == id; }), waiting.end());
        };
        if (c.method == "DELETE" && c.parts.size() == 4) {
            drop();
            return ok({{"ok", true}});
        }
        if (c.method == "GET" && c.parts.size() == 5 && c.part(4) == u"file") {
            // The report as the tool mailed it (the sample keeps its words only).
            const QString text = QStringLiteral("%1\n%2 %3 %4\nVIN %5\n").arg(textOf(*report, "tool"), textOf(*report, "make"), textOf(*report, "model"),
                                                                            QString::fromStdString(report->value("year", rt::Json()).dump()), textOf(*report, "vin"));
            return FakeAnswer::status(200, text.toUtf8(), {{"content-type", "text/plain; charset=utf-8"}});
        }
        if (c.method == "POST" && c.parts.size() == 5 && c.part(4) == u"place") {
            rt::Json* job = byId(shop["jobs"], QString::number(whole(c.body, "jobId")));
            // A job that does not exist is an error in what was sent, hence 422 and not 404. The
            // report is still waiting afterwards and can be placed again.
            if (!job) return error(422, "validation_failed");
            // The placed report is noted at the front of "recent" with a short form of the job.
            // This has to come before drop, because it reads the report's id and tool.
            mail["recent"].insert(mail["recent"].begin(), rt::Json{{"id", whole(*report, "id")}, {"tool", report->value("tool", rt::Json())},
                                                                   {"job", {{"id", (*job)["id"]}, {"no", (*job)["no"]}, {"car", field(*job, "car").value("label", "")}}},
                                                                   {"at", rt::fromQString(nowIso())}});
            const qint64 jobId = whole(*job, "id");
            drop();
            return ok({{"jobId", jobId}});
        }
        return std::nullopt;
    }

    // Cases customers opened with the workshop: an offer, a word, an end.
    if (c.part(1) == u"cases" && c.parts.size() >= 3) {
        rt::Json& cases = shop["cases"];
        rt::Json* k = byId(cases, c.part(2));
        if (!k) {
            // A case is copied from the seed the first time it is asked for, and from then on the
            // stored copy is the one read and changed. The pointer is set to the new last element
            // so the code below works the same for both.
            const rt::Json& seeded = field(seed_, "workshop", ("GET /shop/cases/" + c.part(2)).toStdString());
            if (!seeded.is_object()) return error(404, "not_found");
            cases.push_back(seeded);
            k = &cases.back();
        }
        if (c.is("GET", 3)) return ok(*k);
        if (c.method != "POST" || c.parts.size() != 4) return std::nullopt;
        const QString action = c.part(3);
        // Once closed or declined, a case takes no further action of any kind. A case that does
        // not say whether it is open counts as open.
        if (!k->value("open", true)) return error(409, "case_closed");
        if (action == u"offer") {
            const std::optional<double> low = numberOf(c.body.value("low", rt::Json())), high = numberOf(c.body.value("high", rt::Json()));
            // The low end must be above zero and the high end not below it; the two may be equal,
            // which makes a fixed price.
            if (!low || !high || *low <= 0 || *high < *low) return error(422, "validation_failed");
            (*k)["offers"].push_back({{"id", nextId()}, {"low", money(*low)}, {"high", money(*high)}, {"currency", c.body.value("currency", "IQD")}, {"status", "sent"},
                                      {"time", c.body.value("time", rt::Json())}, {"note", c.body.value("note", rt::Json())}, {"slots", c.body.value("slots", rt::Json::array())}});
            (*k)["status"] = "offered";
        } else if (action == u"message" || action == u"messages" || action == u"say") {
            // Blank text is refused, so a message of spaces adds nothing to the case.
            const QString text = textOf(c.body, "text").trimmed();
            if (text.isEmpty()) return error(422, "validation_failed");
            (*k)["messages"].push_back({{"id", nextId()}, {"from", "shop"}, {"mine", true}, {"text", rt::fromQString(text)}, {"at", rt::fromQString(nowIso())}});
        } else if (action == u"close" || action == u"decline") {
            (*k)["status"] = action == u"close" ? "closed" : "declined";
            (*k)["open"] = false;
        } else {
            return std::nullopt;
        }
        return ok(*k);
    }
    if (c.line == u"GET /shop/cases") {
        // The list is a copy of the seeded one, so the changes made to its rows below last for
        // this answer alone.
        rt::Json data = field(seed_, "workshop", "GET /shop/cases", "data").is_array() ? seed_["workshop"]["GET /shop/cases"]["data"] : rt::Json::array();
        // A row whose case has been opened takes its status and title from the stored copy, so an
        // offer or a closing shows up in the list. The name, kind and car stay as the seeded row
        // has them. Untouched cases pass as they are.
        for (rt::Json& k : data)
            if (const rt::Json* kept = byId(shop["cases"], QString::number(whole(k, "id")))) k = {{"id", (*kept)["id"]}, {"kind", k.value("kind", "fault")},
                                                                                                    {"status", (*kept)["status"]}, {"title", (*kept)["title"]},
                                                                                                    {"name", k.value("name", "")}, {"car", k.value("car", rt::Json())}};
        return ok({{"data", data}});
    }
    if (c.parts.size() == 3 && c.part(1) == u"asks" && c.method == "POST") return error(404, "not_found");

    // A bill given back, whole or in part: the goods come back into stock,
    // the money back goes out of the till.
    if (c.parts.size() == 4 && c.part(1) == u"docs" && c.part(3) == u"return" && c.method == "POST") {
        rt::Json& docs = shop["docs"];
        rt::Json* doc = byId(docs, c.part(2));
        if (!doc) return error(404, "not_found");
        if (!doc->value("mayReturn", false)) return error(409, "shop_says");
        // A copy of the bill as docCard shows it. The checks and the new lines are worked out from
        // it, while the stored document is changed through the pointer.
        const rt::Json bill = docCard(*doc);
        const rt::Json& qty = field(c.body, "qty");
        // Giving back a purchase turns everything round: the goods leave the stock and the money
        // comes in.
        const bool bought = textOf(*doc, "kind") == u"purchase";
        bool any = false;
        // The first pass only checks. Stock is changed in the second, so a request refused for one
        // line has not already moved the goods of another.
        for (const rt::Json& l : bill.value("lines", rt::Json::array())) {
            const double n = numberOf(field(qty, std::to_string(whole(l, "id")))).value_or(0);
            if (n > num(l, "qty", 1)) return error(422, "validation_failed");
            any = any || n > 0;
        }
        // A return with nothing in it would make an empty document, so at least one quantity must
        // be above zero.
        if (!any) return error(422, "validation_failed");
        rt::Json lines = rt::Json::array();
        double total = 0;
        for (const rt::Json& l : bill.value("lines", rt::Json::array())) {
            const std::optional<double> n = numberOf(field(qty, std::to_string(whole(l, "id"))));
            if (!n || *n <= 0) continue;
            // The lines of the new document are numbered from 1 and do not keep the ids they had
            // on the bill.
            lines.push_back({{"id", qint64(lines.size()) + 1}, {"kind", l.value("kind", "part")}, {"name", l.value("name", "")}, {"qty", money(*n)},
                             {"price", l.value("price", 0)}, {"total", money(*n * num(l, "price"))}});
            // Two of four pieces at 15000 add 30000 here. The sum is of the plain products, and
            // money is applied to it once at the end.
            total += *n * num(l, "price");
            // Lines typed by hand have no item_id and items may have been removed since, so either
            // case leaves the stock alone. Only parts are counted: returning 2 adds 2 to the stock
            // for a sale and takes 2 off for a purchase.
            if (rt::Json* item = l.contains("item_id") ? byId(shop["items"], QString::number(whole(l, "item_id"))) : nullptr)
                if (item->value("kind", "part") == "part") (*item)["qty"] = money(num(*item, "qty") + (bought ? -*n : *n));
        }
        const qint64 id = nextId();
        const QString no = nextNumber(docs, QStringLiteral("B-"));
        // "ref" leads back to the bill, and the entry added to the bill's "after" leads forward to
        // this document, so each can be found from the other.
        rt::Json back = {{"id", id}, {"no", rt::fromQString(no)}, {"kind", "back"}, {"status", "open"}, {"currency", bill.value("currency", "IQD")}, {"discount", 0},
                         {"at", rt::fromQString(nowIso())}, {"ref", {{"id", bill["id"]}, {"kind", bill["kind"]}, {"no", bill["no"]}}}, {"contact", bill.value("contact", rt::Json::object())},
                         {"moneyOut", !bought}, {"accounts", {"cash", "card"}}, {"lines", lines}, {"payments", rt::Json::array()}};
        // Unless "money" is true the goods move but no payment is noted and the till is left
        // alone.
        if (c.body.value("money", false)) {
            const std::string account = c.body.value("account", "cash");
            back["payments"].push_back({{"id", nextId()}, {"day", rt::fromQString(today())}, {"account", account}, {"currency", back["currency"]}, {"amount", money(total)}});
            // The amount is positive in both cases; "way" gives the direction, -1 out of the till
            // for a returned sale and 1 into it for a returned purchase.
            tillRow({{"kind", "doc"}, {"doc", {{"id", id}, {"no", rt::fromQString(no)}}}, {"contact", bill.value("name", rt::Json(""))}, {"account", account},
                     {"currency", back["currency"]}, {"amount", money(total)}, {"way", bought ? 1 : -1}});
        }
        (*doc)["after"].push_back({{"id", id}, {"no", rt::fromQString(no)}, {"kind", "back"}});
        // Must come after the last use of doc: it points into this same list, and appending may
        // move the entries.
        docs.push_back(back);
        return ok(docCard(docs.back()));
    }

    // The desk-wide search: jobs, customers, cars and items.
    if (c.line == u"GET /shop/find") {
        const QString q = c.q("q").trimmed();
        rt::Json hits = rt::Json::array();
        // A search of fewer than two characters finds nothing and is answered with an empty list,
        // not an error.
        if (q.size() >= 2) {
            for (const rt::Json& j : shop["jobs"])
                if (matches(q, searchTexts(j, {"no", "car", "customer"})))
                    hits.push_back({{"kind", "job"}, {"id", j["id"]}, {"name", rt::fromQString(textOf(field(j, "car"), "label") + QStringLiteral(" · ") + textOf(field(j, "car"), "plate"))},
                                    {"sub", rt::fromQString(textOf(j, "no") + QStringLiteral(" · ") + textOf(field(j, "customer"), "name"))}});
            // Cars are stored inside their customer, so they are searched here, and a car can
            // match when its owner does not. The hits come as jobs first, then each customer
            // followed by their cars, then items.
            for (const rt::Json& p : shop["people"]) {
                if (matches(q, searchTexts(p, {"name", "phone"})))
                    hits.push_back({{"kind", "customer"}, {"id", p["id"]}, {"name", p["name"]}, {"sub", p.value("phone", rt::Json(""))}});
                // A car's hit carries the owner's id as "contactId", since the car is kept under
                // that customer.
                for (const rt::Json& car : p.value("cars", rt::Json::array()))
                    if (matches(q, searchTexts(car, {"name", "plate", "vin"})))
                        hits.push_back({{"kind", "car"}, {"id", car["id"]}, {"name", car.value("name", "")}, {"sub", car.value("plate", rt::Json(""))}, {"contactId", p["id"]}});
            }
            for (const rt::Json& i : items)
                if (matches(q, searchTexts(i, {"name", "sku", "barcode", "brand"})))
                    hits.push_back({{"kind", "item"}, {"id", i["id"]}, {"name", i["name"]}, {"sub", i.value("sku", rt::Json(""))}});
        }
        return ok({{"data", hits}});
    }
    return std::nullopt;
}

}  // namespace mtest
