#pragma once
// The tabs of the workshop app: home (the day at a glance), the repair cases
// sent to the workshop, the jobs in the shop and the more tab of every other
// desk page.
#include "toolkit/notifier.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

// The jobs filter the shell owns: "all", "mine", "ready" or "late".
using JobsFilter = tk::ValueNotifier<QString>;

class PlaceHomeTab : public tk::StatefulWidget {
public:
    explicit PlaceHomeTab(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PlaceCasesTab : public tk::StatefulWidget {
public:
    explicit PlaceCasesTab(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PlaceJobsTab : public tk::StatefulWidget {
public:
    PlaceJobsTab(std::shared_ptr<JobsFilter> filter, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), filter(std::move(filter)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<JobsFilter> filter;
};

class PlaceMoreTab : public tk::StatelessWidget {
public:
    explicit PlaceMoreTab(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
