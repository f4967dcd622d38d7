#pragma once
// The pieces of the training screens: the film card, the feature tile that
// folds open, which page a feature opens, and playing a film.
#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/core/records/app_control.h"
#include "lib/core/training/training_book.h"
#include "lib/core/training/training_desk.h"
#include "lib/ui/app/route_table.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QUrl>
#include <functional>
#include <optional>

namespace mer {

class AccountFacade;
class DiagnosisFacade;
class HomeFacade;

// The controller's training desk; none before start-up wired the features.
TrainingDesk* trainingDeskOf(tk::BuildContext& context);

// ---- which page a feature opens

// What the choice reads of the app.
struct TrainingFacts {
    AppControl control;
    bool shellLive = false;  // the home shell is shown
    bool onboarded = false;  // the first-run onboarding is done
    std::optional<QString> vehicleId;  // the current car
    bool vehicleShared = false;        // the current car is shared with the user
    bool shopOpen = false;             // the parts store is open
    bool shopRequests = false;         // and takes part requests
    bool vehicleData = false;          // the server guide's vehicle-data switch
};

// Where a feature leads: a tab of the home shell, the vehicle picker, or a
// page of the route table with its arguments.
struct TrainingTarget {
    enum class Kind { tab, vehiclePicker, page };
    Kind kind = Kind::page;
    int tab = 0;
    AnyPage page;
    bool ready = false;  // can be opened now (else a car is needed first)
};

// None when the feature is switched off, unknown, or its condition fails.
std::optional<TrainingTarget> trainingTarget(const TrainingFacts& facts, const QString& id);
TrainingFacts trainingFactsOf(AccountFacade& account, HomeFacade& home, DiagnosisFacade& diagnosis);

struct TrainingOpening {
    bool ready = false;
    std::function<void(tk::BuildContext&)> open;
};
std::optional<TrainingOpening> trainingPage(AccountFacade& account, HomeFacade& home, DiagnosisFacade& diagnosis,
                                            const QString& id);

// ---- films

// The film's address with "app" set to "1" (added, or replacing an earlier
// value in its place); the other query parameters stay.
QUrl filmAddress(const QString& watch);

// Opens the film through the link opener (http and https only) and marks it
// watched; when it cannot be opened, says so in a snack message.
rt::Task<void> watchFilm(tk::ContextRef context, TrainingFilm film);

struct FilmCardArgs {
    TrainingFilm film;
    bool large = false;
    bool watched = false;
    tk::VoidCallback onTap;
};
class FilmCard : public tk::StatefulWidget {
public:
    explicit FilmCard(FilmCardArgs a) : tk::StatefulWidget(tk::Key(QStringLiteral("film-") + a.film.key)), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    FilmCardArgs args;
};

// ---- one feature

class TrainingTile : public tk::StatelessWidget {
public:
    explicit TrainingTile(TrainingItem item) : tk::StatelessWidget(tk::Key(QStringLiteral("training-") + item.id)), item(std::move(item)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    TrainingItem item;
};

}  // namespace mer
