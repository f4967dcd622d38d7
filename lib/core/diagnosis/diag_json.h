#pragma once
// The JSON writer the diagnosis records share (they read through json_read.h).
#include "lib/core/base/json_read.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>

namespace mer::diag {

// A list of texts as a JSON list.
inline rt::Json textArray(const QStringList& list) {
    rt::Json a = rt::Json::array();
    for (const QString& s : list) a.push_back(rt::fromQString(s));
    return a;
}

}  // namespace mer::diag
