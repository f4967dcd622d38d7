#pragma once
// The car log's five stores, by name: what a caller asks to have read before
// it shows a vehicle's entries (CarLogStores).
namespace mer {

enum class CarLogPart { records, expenses, documents, log, book };

}  // namespace mer
