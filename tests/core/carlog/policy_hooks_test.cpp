// What an OfflineCollection takes as a storage policy, held at compile time:
// every store's policy is accepted, and a policy whose hook is misspelt,
// missing, of the wrong shape or out of step with its settings is refused
// (the collection's static_assert then stops the build).
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"

#include <optional>

// Named, not anonymous: the hooks of these cases are never called.
namespace policy_hooks_cases {

using mer::CollectionPolicy;
using mer::CollectionState;
using mer::NoHook;
using mer::NoExtra;
using mer::Stored;
using mer::StoredMember;

static_assert(CollectionPolicy<mer::RecordStorage, mer::ServiceRecord>);
static_assert(CollectionPolicy<mer::ExpenseStorage, mer::Expense>);
static_assert(CollectionPolicy<mer::DocumentStorage, mer::CarDocument>);
static_assert(CollectionPolicy<mer::LogStorage, mer::LogEntry>);
static_assert(CollectionPolicy<mer::BookStorage, mer::CarEntry>);

struct Item {
    QString id;
    QString vehicleId;
};
using ItemState = CollectionState<Item, NoExtra>;

// The settings of a store with hard deletes and no extra members, all but
// whether a delete keeps the refused mark.
struct SettingsBut {
    using Extra = NoExtra;
    static constexpr const char* kKeyPrefix = "items.";
    static constexpr const char* kCollection = "items";
    static constexpr const char* kWhat = "item";
    static constexpr bool kTombstones = false;
    static constexpr bool kPaged = false;
    static constexpr bool kPutsFirst = false;
    static constexpr bool kSaveCancelsDelete = false;
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries}, {"refused", Stored::refused}};
    static std::optional<Item> read(const rt::Json&) { return std::nullopt; }
    static rt::Json write(const Item&) { return {}; }
};
// All of them; each case below changes one thing of a policy over them.
struct Settings : SettingsBut {
    static constexpr bool kDeleteKeepsRefusal = false;
};

struct Sound : Settings {
    static constexpr NoHook before{}, tombstone{}, onSave{}, afterFetch{}, readExtra{}, writeExtra{};
    static void onRemove(ItemState&, const QString&) {}
};
static_assert(CollectionPolicy<Sound, Item>);

// A hook given a name the collection never calls: the hook it was meant to
// be is missing.
struct MisspeltHook : Settings {
    static constexpr NoHook before{}, tombstone{}, onSave{}, afterFetch{}, readExtra{}, writeExtra{};
    static void onRemvoe(ItemState&, const QString&) {}
};
static_assert(!CollectionPolicy<MisspeltHook, Item>);

// A hook left out, even one the store has no use for.
struct LeftOut : Settings {
    static constexpr NoHook before{}, tombstone{}, onSave{}, readExtra{}, writeExtra{};
    static void onRemove(ItemState&, const QString&) {}
};
static_assert(!CollectionPolicy<LeftOut, Item>);

// A hook of the wrong shape (the id as a number).
struct WrongShape : Settings {
    static constexpr NoHook before{}, tombstone{}, onSave{}, afterFetch{}, readExtra{}, writeExtra{};
    static void onRemove(ItemState&, int) {}
};
static_assert(!CollectionPolicy<WrongShape, Item>);

// An order that answers no bool.
struct OrderNotBool : Settings {
    static constexpr NoHook tombstone{}, onSave{}, onRemove{}, afterFetch{}, readExtra{}, writeExtra{};
    static int before(const Item&, const Item&) { return 0; }
};
static_assert(!CollectionPolicy<OrderNotBool, Item>);

// A setting misspelt is as missing as a hook.
struct MisspeltSetting : SettingsBut {
    static constexpr bool kDeleteKeepRefusal = false;
    static constexpr NoHook before{}, tombstone{}, onSave{}, onRemove{}, afterFetch{}, readExtra{}, writeExtra{};
};
static_assert(!CollectionPolicy<MisspeltSetting, Item>);

// Tombstones want a tombstone; hard deletes want none.
struct TombstonesWithout : Sound {
    static constexpr bool kTombstones = true;
};
static_assert(!CollectionPolicy<TombstonesWithout, Item>);
struct TombstonesWith : Sound {
    static constexpr bool kTombstones = true;
    static Item tombstone(const Item& e, rt::Instant) { return e; }
};
static_assert(CollectionPolicy<TombstonesWith, Item>);
struct HardDeletesWithTombstone : Sound {
    static Item tombstone(const Item& e, rt::Instant) { return e; }
};
static_assert(!CollectionPolicy<HardDeletesWithTombstone, Item>);

// Extra stored members want their reader and writer; none wants none.
struct Marks {
    mer::IdQueue marked;
};
struct ExtraSettings : Settings {
    using Extra = Marks;
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries}, {"marked", Stored::extra}};
    static constexpr NoHook before{}, tombstone{}, onSave{}, onRemove{}, afterFetch{};
};
struct ExtraRead : ExtraSettings {
    static void readExtra(const char*, const rt::Json&, Marks&) {}
    static rt::Json writeExtra(const char*, const Marks&) { return {}; }
};
static_assert(CollectionPolicy<ExtraRead, Item>);
struct ExtraUnread : ExtraSettings {
    static constexpr NoHook readExtra{}, writeExtra{};
};
static_assert(!CollectionPolicy<ExtraUnread, Item>);
struct NoExtraButReader : Sound {
    static void readExtra(const char*, const rt::Json&, NoExtra&) {}
};
static_assert(!CollectionPolicy<NoExtraButReader, Item>);

}  // namespace policy_hooks_cases
