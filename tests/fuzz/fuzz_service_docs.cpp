// Service documents and the car log's stored forms. The first byte picks the
// reader; the rest is its JSON (or the bytes of a wiring book). A car-log
// state is stored under its key, read by a fresh store, changed, written and
// read back by another fresh store, which must hold the same entries.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/car_diagrams.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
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

using Reader = void (*)(const rt::Json&, std::string_view);
const Reader kReaders[] = {diagrams, wiringBook, expenses, documents, records, logEntries, book, listItems};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_service_docs";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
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
