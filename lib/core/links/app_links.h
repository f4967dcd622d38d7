#pragma once
// App links ("mervane://...") and the payloads of tapped notices: the small
// parsers of the link grammar and the routers that turn a link, a notice or a
// shared file into an open page.
//
// The routers know nothing of screens or of the controller: they talk to a
// RouteHost, which the root screen implements over the controller and the
// application navigator (and tests implement with a recorder).
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>

namespace mer {

// ------------------------------------------------------------- parsers

// The quick actions a "mervane://do?what=..." link may ask for.
const QStringList& quickActions();

// The quick action of a "mervane://do" link; none for any other link, an
// unknown action or a text that is no link.
std::optional<QString> quickActionOf(const QString& link);
// The scan-visit code of a "mervane://visit?code=..." link: the parameter
// upper-cased with everything outside A-Z and 0-9 removed, when exactly 8
// characters remain; none otherwise.
std::optional<QString> visitCodeOf(const QString& link);
// The same for the car-screen pairing code of "mervane://pair?code=...".
std::optional<QString> pairingCodeOf(const QString& link);
// A typed code as shown: upper-cased, only A-Z and 0-9, four characters, "-",
// and up to four more (anything past the eighth is dropped).
QString formatPairingCode(const QString& text);
// "MV" and exactly six digits: the number of a parts-store order.
bool isStoreOrderNumber(const QString& text);

// A notice payload: a route, optionally "#" and the id of the push message.
struct NoticePayload {
    QString route;
    std::optional<QString> pushId;  // the text after the first "#"
    QStringList parts;              // the route split at every ":"
};
NoticePayload splitNoticePayload(const QString& payload);

// ------------------------------------------------------------- targets

// The pages the routers open.
enum class RoutePage {
    notifications,
    centers,
    storeFront,
    themes,
    diagnosisHub,
    expenses,
    documents,
    reminders,
    outlook,
    season,
    shift,
    dashcam,
    order,            // text: the order number
    workshopCase,     // number: the case id (workshop side)
    ownerCase,        // number: the case id (owner side)
    repairs,
    myShops,
    devices,
    obdScan,
    assistant,
    fines,
    parts,
    shareCar,         // text: the vehicle id
    monthlySummary,   // year, month: the month to show
    expenseSheet,     // text: the category ("fuel" or "charging")
    loan,
    checkpoint,
    accident,
    monitor,
    parking,
    trips,
    centerScan,       // text: the visit code
    shopInvite,       // text: the invite
    bill,             // text: the token
    pairCar,          // text: the pairing code
    importInvoice,    // file: the shared file
};

struct SharedFile {
    QByteArray bytes;
    QString name;
    bool operator==(const SharedFile&) const = default;
};

struct RouteTarget {
    RoutePage page = RoutePage::notifications;
    QString text;
    qint64 number = 0;
    int year = 0, month = 0;
    std::optional<SharedFile> file;
    bool operator==(const RouteTarget&) const = default;
};

// The page of a "go:" target and whether it needs a current vehicle; none for
// a target that is not in the table.
struct GoEntry {
    RoutePage page;
    bool needsVehicle;
};
std::optional<GoEntry> goTarget(const QString& target);
// The page of a vehicle word ("documents", "obd", "summary", ...); none for a
// word that is not in the table.
std::optional<RoutePage> vehiclePage(const QString& word);

// What the routers need of the program. Reads answer the state at the moment
// of the call; the tasks may change it.
class RouteHost {
public:
    virtual ~RouteHost();

    virtual bool onboarded() const = 0;
    // The application navigator exists (the root screen is up).
    virtual bool navigatorUp() const = 0;
    // Removes every page above the first one; pushes a page. Both do
    // nothing while the navigator is not up.
    virtual void popToFirst() = 0;
    virtual void open(RouteTarget target) = 0;

    // Reports a push message as opened; never fails towards the caller.
    virtual void pushOpened(QString pushId) = 0;
    // The remote app control switched this target off.
    virtual bool isOff(const QString& target) const = 0;

    virtual std::optional<QString> currentVehicleId() const = 0;
    virtual bool hasVehicle(const QString& id) const = 0;
    virtual rt::Task<void> selectVehicle(QString id) = 0;
    // The powertrain word of the current vehicle ("bev", "ice", ...).
    virtual QString currentPowertrain() const = 0;

    virtual rt::Task<void> refreshUser() = 0;
    virtual bool runsWorkshop() const = 0;
    virtual bool shopMode() const = 0;
    virtual rt::Task<void> setShopMode(bool on) = 0;
    // Signed in and not as a guest.
    virtual bool signedInMember() const = 0;
    // Lets a guest sign in or register; true when there is an account now.
    virtual rt::Task<bool> needAccount() = 0;

    // The file shared into the program, if any.
    virtual rt::Task<std::optional<SharedFile>> sharedFile() = 0;
    // Today's local date (year, month, day).
    virtual std::tuple<int, int, int> today() const = 0;
};

// ------------------------------------------------------------- routers

// Whether `text` (trimmed) is one of the program's own links that routeLink
// opens a page for: a quick action, a scan visit, a workshop's invite, a
// bill or a car-screen pairing. Any other text, another scheme or an unknown
// "mervane://" link is not.
bool isRoutedLink(const QString& text);

// Routes the payload of a tapped notice; completes when routing is done.
rt::Task<void> openNotice(RouteHost& host, QString payload);
// Routes an app link; completes when routing is done (pages behind the
// account check open once it answers).
rt::Task<void> routeLink(RouteHost& host, QString link);
// Starts routeLink without waiting for it. The host must outlive the routing.
void openLink(RouteHost& host, QString link);
// Opens the import of a file shared into the program.
rt::Task<void> openShared(RouteHost& host);

}  // namespace mer
