#pragma once
// What the screens read of the car book: each vehicle's typed lists, each a
// new list in the book's order for that kind. Writes go through the
// controller's car-book actions, which raise the odometer, plan the notices
// and send the change.
#include "lib/core/carlog/book_kinds.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class CarBookView {
public:
    virtual std::vector<CarPart> parts(const QString& vehicleId) = 0;     // fittedOn descending
    virtual std::vector<Fine> fines(const QString& vehicleId) = 0;        // from descending
    virtual std::optional<TyreSet> tyres(const QString& vehicleId) = 0;   // the set fitted last
    virtual std::vector<Trip> trips(const QString& vehicleId) = 0;        // startAt descending
    virtual std::vector<Loan> loans(const QString& vehicleId) = 0;        // outAt descending
    virtual std::optional<Loan> openLoan(const QString& vehicleId) = 0;   // the newest still out
    virtual std::vector<WorkDay> workDays(const QString& vehicleId) = 0;  // day descending
    virtual CarProfile profile(const QString& vehicleId) = 0;

protected:
    ~CarBookView() = default;
};

}  // namespace mer
