#pragma once
// Opens what an owner should see of a workshop job: the bill once the job is
// finished, else the job's web page outside the app; nothing without either.
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace mer {

// Returns at once; it does not wait for what it opens.
void openJobPage(tk::BuildContext& context, QString token, bool done, std::optional<QString> url = std::nullopt);

}  // namespace mer
