#pragma once
// Tables of documents and what a record makes of each: a row names a
// document and the record's fields as one text (or "throws" when reading it
// raises), and checkRows reads each through `show`.
#include "lib/core/base/format_error.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/time.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <vector>

namespace mtest {

struct RecordRow {
    const char* doc;
    const char* seen;  // what the record holds, or "throws"
};

template <typename Show>
void checkRows(const std::vector<RecordRow>& rows, Show show) {
    for (const RecordRow& r : rows) {
        QString seen;
        try {
            seen = show(rt::parseJson(std::string_view(r.doc)));
        } catch (const mer::FormatError&) {
            seen = QStringLiteral("throws");
        } catch (const rt::JsonError&) {
            seen = QStringLiteral("throws");
        }
        EXPECT_EQ(seen.toStdString(), r.seen) << r.doc;
    }
}

// An optional field as text, "-" when absent.
inline QString shown(const std::optional<QString>& s) { return s ? *s : QStringLiteral("-"); }
inline QString shown(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("-"); }
inline QString shown(const std::optional<double>& n) { return n ? QString::number(*n) : QStringLiteral("-"); }
inline QString shown(const std::optional<rt::Instant>& t) { return t ? rt::isoUtcFull(*t) : QStringLiteral("-"); }

}  // namespace mtest
