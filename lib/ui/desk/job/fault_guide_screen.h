#pragma once
// The repair guide of one job: per trouble code where its explanation comes
// from, what it means and proves, the checks in order with their results, the
// parts that usually fix it with what is in stock, and the labour written for
// it before. Checks are ticked (with a note), an AI note is asked for, and
// the chosen stock items and labour are added to the job in one step.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

struct FaultGuideScreenArgs {
    qint64 job = 0;
    std::optional<QString> code;   // the code to open first; none: all
    std::function<void()> reload;  // the job page's quiet reload
    tk::Key key;
};
class FaultGuideScreen : public tk::StatefulWidget {
public:
    explicit FaultGuideScreen(FaultGuideScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    FaultGuideScreenArgs args;
};

// Pushes the guide and waits until it is closed.
rt::Task<void> openFaultGuide(tk::ContextRef ref, FaultGuideScreenArgs args);

}  // namespace mer
