#pragma once
// A small "Report" button under an item of content (an assistant answer or
// walk, a repair case): a dialog asks for a reason and an optional note, and
// a confirmed report goes to the service's moderators as one request.
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class AppLocalizations;

struct ReportButtonArgs {
    QString kind;                     // "ai" or "case"
    std::optional<QString> ref;       // the reported item on the server
    std::optional<QString> text;      // the reported content itself
    tk::Key key;                      // default: "report-" + kind
};

class ReportButton : public tk::StatelessWidget {
public:
    explicit ReportButton(ReportButtonArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ReportButtonArgs args;
};

// The reasons offered for a kind, in order; the first is chosen at first.
struct ReportReason {
    QString value;
    QString label;
};
std::vector<ReportReason> reportReasons(const AppLocalizations& l, const QString& kind);

// The longest content text sent, in UTF-16 code units.
inline constexpr int kReportTextLimit = 2000;

// The request body: "kind", "ref" (when given), "reason", "note" (trimmed,
// when not empty), "text" (when given, cut to kReportTextLimit code units; a
// cut never splits a surrogate pair).
rt::Json reportBody(const QString& kind, const std::optional<QString>& ref, const QString& reason, const QString& note,
                    const std::optional<QString>& text);

}  // namespace mer
