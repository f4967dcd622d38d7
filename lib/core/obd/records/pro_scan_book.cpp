/*
 * Stores scans and clearing lines as JSON lists that are read whole, changed in memory and written
 * back whole. New items go to the back, so trimming takes the oldest from the front. Job scans
 * work differently: each has its own key, and a separate index records their order and tells which
 * scan to remove.
 */
#include "lib/core/obd/records/pro_scan_book.h"

#include "lib/core/base/json_read.h"

#include <algorithm>

namespace mer::obd {

namespace pro_scan_book_impl {

// A missing key or a value that is not an array gives an empty list. Items the reader rejects are
// skipped, so an add that follows writes the list back without them.
template <typename T, typename Reader>
std::vector<T> bookList(const KvStore& store, const QString& key, Reader read) {
    std::vector<T> out;
    const auto json = store.getJson(key);
    if (!json || !json->is_array()) return out;
    for (const rt::Json& item : *json)
        if (auto r = read(item)) out.push_back(std::move(*r));
    return out;
}

template <typename T>
rt::Json bookJson(const std::vector<T>& items) {
    rt::Json a = rt::Json::array();
    for (const auto& i : items) a.push_back(i.toJson());
    return a;
}

template <typename T>
void keepLast(std::vector<T>& items, int limit) {
    // The size check also guards the subtraction: with 3 items and a limit of 5, end() - 5 would
    // lie before the beginning. With 7 items the first 2 go.
    if (items.size() > std::size_t(limit)) items.erase(items.begin(), items.end() - limit);
}

}  // namespace pro_scan_book_impl

std::vector<FullScan> ProScanBook::ofCar(const QString& car) const {
    return pro_scan_book_impl::bookList<FullScan>(*store_, carKey(car), &FullScan::tryParse);
}

rt::Task<void> ProScanBook::addForCar(QString car, FullScan scan) {
    std::vector<FullScan> list = ofCar(car);
    list.push_back(std::move(scan));
    pro_scan_book_impl::keepLast(list, kPerCar);
    co_await store_->setJson(carKey(car), pro_scan_book_impl::bookJson(list));
}

std::vector<qint64> ProScanBook::jobIndex() const {
    std::vector<qint64> out;
    const auto json = store_->getJson(jobIndexKey());
    if (!json || !json->is_array()) return out;
    for (const rt::Json& item : *json)
        if (const auto job = jExactInt(item)) out.push_back(*job);
    return out;
}

rt::Task<void> ProScanBook::keepForJob(qint64 job, FullScan scan) {
    co_await store_->setJson(jobKey(job), scan.toJson());
    std::vector<qint64> index = jobIndex();
    // Removing the earlier entry first keeps each job in the index once and makes a rescanned job
    // the newest, so it is not the next to be dropped.
    std::erase(index, job);
    index.push_back(job);
    // A loop, so an index that is longer than the limit by more than one is also brought down.
    // Each dropped job loses its scan along with its index entry.
    while (index.size() > std::size_t(kJobs)) {
        const qint64 oldest = index.front();
        co_await store_->remove(jobKey(oldest));
        index.erase(index.begin());
    }
    co_await store_->setJson(jobIndexKey(), rt::Json(index));
}

std::vector<ClearedLine> ProScanBook::cleared() const {
    return pro_scan_book_impl::bookList<ClearedLine>(*store_, clearedKey(), &ClearedLine::tryParse);
}

rt::Task<void> ProScanBook::addCleared(ClearedLine line) {
    std::vector<ClearedLine> lines = cleared();
    lines.push_back(std::move(line));
    pro_scan_book_impl::keepLast(lines, kClearedLines);
    co_await store_->setJson(clearedKey(), pro_scan_book_impl::bookJson(lines));
}

rt::Task<void> ProScanBook::replaceCleared(ClearedLine earlier, ClearedLine line) {
    std::vector<ClearedLine> lines = cleared();
    // Compared in its stored form (times are kept to the second).
    const ClearedLine stored = ClearedLine::tryParse(earlier.toJson()).value_or(earlier);
    // Searched from the back so that the latest of several equal lines is replaced. The new line
    // takes over that position, which keeps the log in order.
    auto it = std::find(lines.rbegin(), lines.rend(), stored);
    if (it == lines.rend()) lines.push_back(std::move(line));
    else *it = std::move(line);
    pro_scan_book_impl::keepLast(lines, kClearedLines);
    co_await store_->setJson(clearedKey(), pro_scan_book_impl::bookJson(lines));
}

}  // namespace mer::obd
