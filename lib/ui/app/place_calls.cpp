/*
 * Hands each workshop call to the controller that the scope finds from the build context. No
 * function here is a coroutine, so the context is read before the call returns and isn't held
 * while the task runs; the caller gets the controller's own task.
 */
#include "lib/ui/app/place_calls.h"

#include "lib/controller/app_controller.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

rt::Task<PlaceHome> placeHomeOf(tk::BuildContext& context) { return AppScope::read(context).placeHome(); }

rt::Task<std::vector<PlaceAsk>> placeAsksOf(tk::BuildContext& context) { return AppScope::read(context).placeAsks(); }

rt::Task<std::vector<PlaceAsk>> answerAskOf(tk::BuildContext& context, qint64 askId, bool yes) {
    return AppScope::read(context).answerAsk(askId, yes);
}

// The fixed `true` asks for the workshop's side of the cases; only `all` is left to the caller.
rt::Task<std::vector<ShopCase>> placeCasesOf(tk::BuildContext& context, bool all) { return AppScope::read(context).shopCases(true, all); }

rt::Task<std::vector<PlacePerson>> placePeopleOf(tk::BuildContext& context, QString q) { return AppScope::read(context).placePeople(std::move(q)); }

rt::Task<PlacePerson> placePersonOf(tk::BuildContext& context, qint64 id) { return AppScope::read(context).placePerson(id); }

rt::Task<PlacePerson> addPlacePersonOf(tk::BuildContext& context, rt::Json body) { return AppScope::read(context).addPlacePerson(std::move(body)); }

rt::Task<std::optional<std::vector<PastRepair>>> pastRepairsOf(tk::BuildContext& context, QString q) {
    return AppScope::read(context).pastRepairs(std::move(q));
}

rt::Task<void> askForPlaceOf(tk::BuildContext& context, QString name, QString type, std::optional<QString> city, std::optional<QString> phone) {
    // The controller takes city, name, phone, type, another order than this function's. Name and
    // type are both QString, so swapping them would still compile.
    return AppScope::read(context).askForPlace(std::move(city), std::move(name), std::move(phone), std::move(type));
}

rt::Task<void> refreshUserOf(tk::BuildContext& context) { return AppScope::read(context).refreshUser(); }

}  // namespace mer
