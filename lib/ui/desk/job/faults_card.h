#pragma once
// The job page's summary of the repair guide: each code with where its
// explanation comes from and how many checks are done, and the codes of
// earlier visits with whether they came back. It opens the guide and the
// car's fault history.
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

struct FaultGuide;

struct JobFaultsCardArgs {
    qint64 job = 0;
    std::function<void()> reload;  // the job page's quiet reload, handed to the guide
    // Told each guide the card shows, so the page's other cards name its
    // codes as the guide does.
    std::function<void(const FaultGuide&)> onGuide;
    tk::Key key;
};
class JobFaultsCard : public tk::StatefulWidget {
public:
    explicit JobFaultsCard(JobFaultsCardArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    JobFaultsCardArgs args;
};

}  // namespace mer
