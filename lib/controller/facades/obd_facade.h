#pragma once
// The OBD tools: the one owner of the adapter (the hand-over with the drive
// monitor and the run of every reading), and their own keeping: the adapter
// chosen last, the live values starred, the recordings of live data and the
// book of pro scans.
#include "lib/controller/facades/garage_facade.h"

namespace mer::obd {
class AdapterChoice;
class LiveFavourites;
class ObdSessions;
class ProScanBook;
class RecBook;
}  // namespace mer::obd

namespace mer {

class ObdFacade : public virtual GarageFacade {
public:
    virtual obd::ObdSessions& sessions() = 0;
    virtual obd::AdapterChoice adapterChoice() = 0;
    virtual obd::LiveFavourites liveFavourites() = 0;
    virtual obd::RecBook recordings() = 0;
    virtual obd::ProScanBook proScans() = 0;

protected:
    ~ObdFacade() = default;
};

}  // namespace mer
