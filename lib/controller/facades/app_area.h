#pragma once
// The areas of the application as the screens see them, one facade each, and
// the area of each facade. Each area has its own change signal: a screen that
// reads an area rebuilds on that area's changes only. A change of the garage
// (the user, the cars, the current car, the sync) is a change of every area,
// as every facade reads the garage.
#include <array>
#include <cstddef>
#include <type_traits>

namespace mer {

class AccountFacade;
class AppBasics;
class AssistantFacade;
class DiagnosisFacade;
class DriveFacade;
class GarageFacade;
class HomeFacade;
class LogFacade;
class ObdFacade;
class SettingsFacade;
class SharingFacade;
class ShopFacade;
class WiringFacade;

enum class AppArea { garage, account, assistant, diagnosis, drive, home, log, obd, settings, sharing, shop, wiring };
inline constexpr std::size_t kAppAreas = 12;
inline constexpr std::array<AppArea, kAppAreas> kEveryArea{
    AppArea::garage, AppArea::account, AppArea::assistant, AppArea::diagnosis, AppArea::drive,   AppArea::home,
    AppArea::log,    AppArea::obd,     AppArea::settings,  AppArea::sharing,   AppArea::shop,    AppArea::wiring};

// One area's facade (the basic services count as the garage's).
template <typename Facade>
concept AreaFacade =
    std::is_same_v<Facade, AppBasics> || std::is_same_v<Facade, GarageFacade> ||
    std::is_same_v<Facade, AccountFacade> || std::is_same_v<Facade, AssistantFacade> ||
    std::is_same_v<Facade, DiagnosisFacade> || std::is_same_v<Facade, DriveFacade> ||
    std::is_same_v<Facade, HomeFacade> || std::is_same_v<Facade, LogFacade> || std::is_same_v<Facade, ObdFacade> ||
    std::is_same_v<Facade, SettingsFacade> || std::is_same_v<Facade, SharingFacade> ||
    std::is_same_v<Facade, ShopFacade> || std::is_same_v<Facade, WiringFacade>;

template <AreaFacade Facade>
constexpr AppArea areaOf() {
    if constexpr (std::is_same_v<Facade, AppBasics> || std::is_same_v<Facade, GarageFacade>) return AppArea::garage;
    else if constexpr (std::is_same_v<Facade, AccountFacade>) return AppArea::account;
    else if constexpr (std::is_same_v<Facade, AssistantFacade>) return AppArea::assistant;
    else if constexpr (std::is_same_v<Facade, DiagnosisFacade>) return AppArea::diagnosis;
    else if constexpr (std::is_same_v<Facade, DriveFacade>) return AppArea::drive;
    else if constexpr (std::is_same_v<Facade, HomeFacade>) return AppArea::home;
    else if constexpr (std::is_same_v<Facade, LogFacade>) return AppArea::log;
    else if constexpr (std::is_same_v<Facade, ObdFacade>) return AppArea::obd;
    else if constexpr (std::is_same_v<Facade, SettingsFacade>) return AppArea::settings;
    else if constexpr (std::is_same_v<Facade, SharingFacade>) return AppArea::sharing;
    else if constexpr (std::is_same_v<Facade, ShopFacade>) return AppArea::shop;
    else return AppArea::wiring;
}

}  // namespace mer
