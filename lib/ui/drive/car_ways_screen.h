#pragma once
// "Mervane in your car": the kind of screen the current car has, and the
// seven ways of showing the program in a car with their steps.
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class AppLocalizations;

struct CarWay {
    QString key;
    QString title;
    QString who;
    QStringList steps;
    std::optional<QString> copy;  // an address without a scheme
    char32_t icon = 0;
    bool ready = true;
};

// The seven ways in their standard order, in the given language.
std::vector<CarWay> carWays(const AppLocalizations& l);
// The text of a kind of car screen ("old" for any kind not described).
QString carWayKindText(const AppLocalizations& l, const QString& kind);
// The product's web pages, without a scheme: "<site>/install", "<site>/car".
QString carWaysInstallPage();
QString carWaysCarPage();

class CarWaysScreen : public tk::StatefulWidget {
public:
    explicit CarWaysScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
