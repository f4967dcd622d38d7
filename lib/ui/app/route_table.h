#pragma once
// Every page a user can be sent to, by name: the tiles, the diagnosis hub,
// settings, notices, app links and the screens that open other pages all ask
// this table for the page. A page whose screen is not built yet is a row
// marked as a stand-in; it shows only its title until the screen exists.
#include "lib/core/links/app_links.h"  // SharedFile, RouteTarget
#include "runtime/task.h"
#include "toolkit/framework.h"
#include "toolkit/navigator.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

struct ServiceCenter;

class AppLocalizations;

// What a page is opened with; each row reads the fields it takes.
struct PageArgs {
    QString text;  // a code, token, order number, vehicle id, category, kind, mode word or name
    qint64 number = 0;  // a case or job id
    int year = 0, month = 0;
    bool flag = false;  // the workshop side of a case; registering rather than signing in
    std::optional<SharedFile> file;
    // The wiring screen's system to open first and the catalogue variant id meant.
    std::optional<QString> system, variant;
    // The centre a centre page shows while the kept directory lacks it.
    std::shared_ptr<const ServiceCenter> center;
};

struct RouteRow {
    // The page's name: the class name of the screen that shows it.
    QString page;
    // A stand-in row: the screen is not built yet and the page shows `title`.
    bool standIn = false;
    // The title of a stand-in page in the app's language.
    std::function<QString(const AppLocalizations&, const PageArgs&)> title;
    // Builds the page; set on every row.
    std::function<tk::WidgetPtr(const PageArgs&)> make;
};

// Every row, in no particular order; each page name once.
const std::vector<RouteRow>& routeTable();
// The row of a page name; none for a name not in the table.
const RouteRow* routeRow(QStringView page);
// The page built for `args`; none for a name not in the table.
tk::WidgetPtr routePage(QStringView page, const PageArgs& args = {});
// A page route for it, named after the page (so the navigator's stack lists
// the page name, built or not); none for a name not in the table.
tk::RoutePtr routeFor(QStringView page, const PageArgs& args = {});

// Pushes the page and completes when it closes; does nothing when the
// context is gone or the name is not in the table.
rt::Task<void> pushRoute(tk::ContextRef context, QString page, PageArgs args = {});
// The same, started without waiting.
void openRoute(tk::BuildContext& context, QString page, PageArgs args = {});

// The page name and arguments of an app-link or notice target.
struct NamedPage {
    QString page;
    PageArgs args;
};
NamedPage pageOf(const RouteTarget& target);

// The state of a screen class that is declared (its callers hand it typed
// arguments and await its typed result) but not built yet: the stand-in page
// of the row named `page`.
std::unique_ptr<tk::StateBase> standInStateFor(QStringView page);

}  // namespace mer
