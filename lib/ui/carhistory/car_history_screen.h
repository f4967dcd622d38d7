#pragma once
// A car's history by its VIN: what owners in the app chose to make public
// about the car, and what an outside provider holds from auction sales, in
// two sections. The typed VIN is sent once and neither kept nor logged.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class CarHistoryScreen : public tk::StatefulWidget {
public:
    explicit CarHistoryScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The 110 x 84 thumbnail of a photo at an address (absolute, or a path on the
// server): fetched once without the user's sign-in, a broken-picture mark
// when it cannot be had; a tap on a loaded one shows it whole, zoomable.
struct NetPhotoArgs {
    QString url;
    tk::Key key;
};
class NetPhoto : public tk::StatefulWidget {
public:
    explicit NetPhoto(NetPhotoArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    NetPhotoArgs args;
};

}  // namespace mer
