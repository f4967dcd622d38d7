#pragma once
// What the parts of the sample service share: the request being answered and
// small readers and writers of its JSON. For sample_service*.cpp only.
#include "tests/support/sample_service.h"

#include <QDate>
#include <QStringList>
#include <QUrlQuery>

namespace mtest {

struct SampleService::Call {
    const rt::HttpRequest& r;
    QString who;     // "owner", "workshop", "guest" or "" (no token)
    QByteArray method;
    QString path;    // without "/api/v1"
    QString line;    // "METHOD /path"
    QStringList parts;  // the path's segments
    QUrlQuery query;
    rt::Json body;
    QString lang;    // "ar", "ckb", "en", "es" or "fr"

    QString part(int i) const { return parts.value(i); }
    QString q(const char* name) const { return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); }
    bool is(const char* m, qsizetype count) const { return method == m && parts.size() == count; }
};

namespace sample_impl {

FakeAnswer error(int status, const char* code);
// The member `key` of an object, or null: a read that never adds a member.
const rt::Json& field(const rt::Json& j, const std::string& key);
template <typename... Keys>
const rt::Json& field(const rt::Json& j, const std::string& key, const Keys&... more) {
    return field(field(j, key), more...);
}
FakeAnswer ok(const rt::Json& body);
QString textOf(const rt::Json& j, const char* key);
// A number sent as a number or as typed text ("1,500" reads as 1500); none when neither.
std::optional<double> numberOf(const rt::Json& j);
// The number under `key` of an object (as numberOf reads it), else `fallback`.
double num(const rt::Json& j, const char* key, double fallback = 0);
// The money paid on a list of payments (struck-out ones aside).
double paidOn(const rt::Json& payments);
// A whole amount as an integer, anything else as a real.
rt::Json money(double v);
// The object of `list` whose "id" is `id` (number or text), or null.
rt::Json* byId(rt::Json& list, const QString& id);
const rt::Json* byId(const rt::Json& list, const QString& id);
// A one-page PDF holding one line of text (what the service prints, for a
// program that only shows, shares or saves it).
QByteArray samplePdf(const QString& line);
// A text the service words itself, in the five languages (sent in the one asked).
rt::Json fiveWords(const char* en, const char* ar, const char* ckb, const char* es, const char* fr);
// The text of a {"en": ..., "ar": ...} map in `lang`, else in English.
QString wordIn(const rt::Json& forms, const QString& lang);
// Matches a search text the way the desk's lists do: every word of `q`
// appears, case aside, in one of the texts.
bool matches(const QString& q, const QStringList& texts);
// The texts a desk search looks through: the members named, and of a member
// that is an object its label, name, plate, phone and VIN.
QStringList searchTexts(const rt::Json& j, std::initializer_list<const char*> keys);
QDate dayOf(const rt::Json& j, const char* key);

}  // namespace sample_impl
}  // namespace mtest
