// Service documents and the car log's stored forms. The first byte picks the
// reader; the rest is its JSON (or the bytes of a wiring book). A car-log
// state is stored under its key, read by a fresh store, changed, written and
// read back by another fresh store, which must hold the same entries. A live
// answer of a job is read as every live record, and its whole numbers must be
// the document's own or absent (never the ends of the range); a list is read
// as a stored outbox.
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/desk/live.h"
#include "lib/core/desk/live_send.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/car_diagrams.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/worker.h"
#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

const QString kCar = QStringLiteral("v1");

void diagrams(const rt::Json& doc, std::string_view) {
    const mer::wiring::CarDiagrams d = mer::wiring::CarDiagrams::of(doc);
    for (const mer::wiring::CarDiagram& one : d.diagrams) (void)one.refYear.value_or(one.id);
}

void wiringBook(const rt::Json&, std::string_view bytes) {
    try {
        const auto book = mer::wiring::WiringBook::parse(QByteArray(bytes.data(), qsizetype(bytes.size())), QStringLiteral("en"));
        if (!book) return;
        (void)book->obdPins();
        (void)book->buses();
    } catch (const std::exception&) {
        // A malformed book is refused; only how it is refused is checked.
    }
}

// The id the changes below name: left out of the comparison.
const QString kChanged = QStringLiteral("\x01");

template <class Store>
QStringList idsOf(Store& store) {
    rt::waitFor(store.whenLoaded(kCar));
    QStringList ids;
    for (const auto& e : store.entries(kCar))
        if (e.id != kChanged) ids << e.id;
    return ids;
}

// Reads the stored state, writes it back through a change that keeps every
// entry, and reads it again: the entries must survive the round trip.
template <class Store, class Change>
void storedForm(const rt::Json& doc, Change change) {
    mer::MemoryKvStore kv;
    rt::waitFor(kv.setJson(Store::keyOf(kCar), doc));
    Store first(kv);
    const QStringList before = idsOf(first);
    (void)first.pendingCount(kCar);
    (void)first.refusedCount(kCar);
    change(first);
    Store second(kv);
    if (idsOf(second) != before) std::abort();
}

void expenses(const rt::Json& doc, std::string_view) {
    storedForm<mer::ExpenseRepo>(doc, [](mer::ExpenseRepo& r) { rt::waitFor(r.removeAll(kCar, {kChanged})); });
}
void documents(const rt::Json& doc, std::string_view) {
    storedForm<mer::DocumentRepo>(doc, [](mer::DocumentRepo& r) { rt::waitFor(r.queuePhoto(kCar, kChanged)); });
}
void records(const rt::Json& doc, std::string_view) {
    storedForm<mer::RecordRepo>(doc, [](mer::RecordRepo& r) { rt::waitFor(r.resetCursor(kCar)); });
}
void logEntries(const rt::Json& doc, std::string_view) {
    storedForm<mer::LogRepo>(doc, [](mer::LogRepo& r) { rt::waitFor(r.resetCursor(kCar)); });
}
void book(const rt::Json& doc, std::string_view) {
    storedForm<mer::CarBook>(doc, [](mer::CarBook& r) { rt::waitFor(r.remove(kCar, kChanged)); });
}
void listItems(const rt::Json& doc, std::string_view) {
    if (!doc.is_array()) return;
    for (const rt::Json& item : doc) {
        if (item.is_object()) {
            (void)mer::Expense::fromJson(mer::Expense::fromJson(item).toLocalJson());
            (void)mer::CarDocument::fromJson(mer::CarDocument::fromJson(item).toLocalJson());
        }
        if (auto e = mer::CarEntry::tryParse(item)) (void)mer::CarEntry::tryParse(e->toJson());
    }
}

// A whole number read from `v`: 0 (absent: the field's default) or the
// document's own number, cut toward zero when it is a real.
void sameWhole(const rt::Json& v, qint64 read) {
    if (read == 0) return;
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() != std::uint64_t(read)) std::abort();
    } else if (v.is_number_integer()) {
        if (v.get<std::int64_t>() != read) std::abort();
    } else if (v.is_number_float()) {
        const double t = std::trunc(v.get<double>());
        if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0) || std::int64_t(t) != read) std::abort();
    } else {
        std::abort();
    }
}

void liveAnswer(const rt::Json& doc, std::string_view) {
    if (doc.is_array()) {
        mer::MemoryKvStore kv;
        const QString key = QStringLiteral("desk.7.live.5.3");
        rt::waitFor(kv.setJson(key, doc));
        for (const mer::LiveRow& row : mer::LiveOutbox::restore(kv, key)) {
            const qint64 t = mer::liveRowTime(row);
            if (!row.empty() && row[0]) sameWhole(rt::Json(*row[0]), t);
            (void)mer::liveRowJson(row);
        }
        return;
    }
    const mer::LiveTaken taken = mer::LiveTaken::of(doc);
    sameWhole(mer::jField(doc, "taken"), taken.taken);
    sameWhole(mer::jField(doc, "lastT"), taken.lastT);
    // Held rows at 0, 1000 and 2000 ms: only those at or before the answer's
    // own lastT go.
    mer::LiveOutbox box;
    for (qint64 t = 0; t <= 2000; t += 1000) box.add(mer::LiveRow{double(t)});
    box.taken(taken.lastT);
    if (box.size() != std::size_t(taken.lastT < 0 ? 3 : taken.lastT < 1000 ? 2 : taken.lastT < 2000 ? 1 : 0)) std::abort();
    try {
        const mer::LiveCard card = mer::LiveCard::of(doc);
        sameWhole(mer::jField(mer::jField(doc, "now"), "stale"), card.now.stale == 8 ? 0 : card.now.stale);
        sameWhole(mer::jField(mer::jField(doc, "now"), "age"), card.now.age.value_or(0));
        for (const mer::LiveRow& row : card.now.tail) (void)mer::liveRowTime(row);
        (void)mer::LiveSession::of(doc);
    } catch (const mer::FormatError&) {
        // A present list member that is no list fails the whole answer.
    }
}

using Reader = void (*)(const rt::Json&, std::string_view);
const Reader kReaders[] = {diagrams, wiringBook, expenses, documents, records, logEntries, book, listItems, liveAnswer};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_service_docs";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The stores read on the worker pool; its threads end before the leak
    // check at exit, which runs last.
    static const bool endsWorkers = (std::atexit([] { rt::endWorkerThreads(); }), true);
    (void)endsWorkers;
    if (size < 1) return 0;
    const std::string_view rest = mer_fuzz::view(data + 1, size - 1);
    const Reader read = kReaders[data[0] % std::size(kReaders)];
    if (read == wiringBook) {
        read(rt::Json(), rest);
        return 0;
    }
    const auto doc = rt::tryParseJson(rest, rt::JsonLimits{1 << 20, 64});
    if (!doc) return 0;
    read(*doc, rest);
    return 0;
}
