#pragma once
// The desk writes that may wait for the connection: each with its method, the
// pattern of its path and its kind.
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <vector>

namespace mer {

struct DeskRouteFlags {
    bool creates = false;  // makes a record whose server id comes back as "id"
    bool edits = false;    // changes fields of a record (the body carries "seen")
    bool keyed = false;    // adds a row inside a record
};

class DeskRoute {
public:
    // The pattern is anchored, case-sensitive and single-line.
    DeskRoute(QString method, const QString& pattern, QString kind, DeskRouteFlags flags = {});

    const QString& method() const { return method_; }
    const QRegularExpression& pattern() const { return pattern_; }
    const QString& kind() const { return kind_; }
    bool creates() const { return flags_.creates; }
    bool edits() const { return flags_.edits; }
    bool keyed() const { return flags_.keyed; }
    bool matches(QStringView method, const QString& path) const;

private:
    QString method_;
    QRegularExpression pattern_;
    QString kind_;
    DeskRouteFlags flags_;
};

// The 26 routes, in table order; built once.
const std::vector<DeskRoute>& deskRoutes();
// The first route whose method equals `method` exactly and whose pattern
// matches `path` (no query); nullptr when none does.
const DeskRoute* deskRoute(QStringView method, const QString& path);
// A queued write of the kind may be changed here while it waits: a job line
// (changed or dropped in place) or a write that shows as a till entry
// (voided in place).
bool deskChangedHere(QStringView kind);

}  // namespace mer
