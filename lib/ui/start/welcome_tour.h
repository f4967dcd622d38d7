#pragma once
// The welcome tour for car owners: four pages, then creating an account,
// signing in or going on as a guest, each of which completes onboarding.
#include "toolkit/tk.h"

namespace mer {

class WelcomeTour : public tk::StatefulWidget {
public:
    static constexpr int kPages = 4;
    explicit WelcomeTour(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
