#pragma once
// The pieces every place that shows service centres shares: a service's name
// and chip, where a centre is (its city and distance), its contact buttons
// (call, WhatsApp, map), its picture and thumbnail, the centre card of the
// lists, and the origin bar that measures from the device or a chosen city.
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_records.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace mer {

class AppLocalizations;

// The name of a service key; an unknown key is shown as it is.
QString serviceName(const AppLocalizations& l, const QString& key);

// "9.9 km", "10 km", "about 2.3 km"; none without a distance. ASCII digits
// with a point in every language; 10 km and more are whole kilometres.
std::optional<QString> distanceLabel(const AppLocalizations& l, const RankedCenter& ranked);

// The centre's city in the language (else its key), then " · " and the
// distance when there is one.
QString placeLine(const AppLocalizations& l, const QString& lang, const Directory& directory, const RankedCenter& ranked);

// A web map search for the centre: its own point, else its name and its
// city's name. The map's address is a setting.
QUrl mapUri(const ServiceCenter& center, const Directory& directory, const QString& lang);
QString mapSearchBase();
void setMapSearchBase(QString base);

// True when the number can be dialled: digits (Arabic-Indic and Persian
// ones count) with an optional leading "+", and only blanks, hyphens, dots
// and brackets between them; 3 to 20 digits.
bool dialable(const QString& phone);

struct ServiceChipArgs {
    QString service;
    bool highlighted = false;
    tk::Key key;
};
class ServiceChip : public tk::StatelessWidget {
public:
    explicit ServiceChip(ServiceChipArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ServiceChipArgs args;
};

struct CenterActionsArgs {
    ServiceCenter center;
    bool prominent = false;  // the call button filled
    tk::Key key;
};
// Call (only for a number that can be dialled), WhatsApp (only with a
// number) and the map, each through the link opener.
class CenterActions : public tk::StatelessWidget {
public:
    explicit CenterActions(CenterActionsArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CenterActionsArgs args;
};

struct DirectoryImageArgs {
    std::optional<QString> url;
    tk::WidgetPtr placeholder;
    // The outline the picture is cut to (the placeholder is drawn as it is given).
    tk::ShapeBorder shape;
    tk::Key key;
};
// A picture of the directory, filling its box (cover): from the memory
// cache at once, else from the stored file or the service; the placeholder
// until then and when it cannot be had.
class DirectoryImage : public tk::StatefulWidget {
public:
    explicit DirectoryImage(DirectoryImageArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DirectoryImageArgs args;
};

struct CenterThumbArgs {
    ServiceCenter center;
    double size = 64;
    tk::Key key;
};
class CenterThumb : public tk::StatelessWidget {
public:
    explicit CenterThumb(CenterThumbArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CenterThumbArgs args;
};

// The card of a centre in the list: a section card without the 6 above and
// below it, which the list's rows give it.
struct CenterCardArgs {
    RankedCenter ranked;
    std::optional<QString> service;  // the service the owner asked for
    tk::Key key;
};
class CenterCard : public tk::StatelessWidget {
public:
    explicit CenterCard(CenterCardArgs a)
        : tk::StatelessWidget(a.key.isNull() ? tk::Key(QStringLiteral("center-") + QString::number(a.ranked.center.id)) : a.key),
          args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CenterCardArgs args;
};

// "Near me" and the city chip with its sheet; the privacy note while the
// device position is in use.
class OriginBar : public tk::StatefulWidget {
public:
    explicit OriginBar(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The centre page of a centre (by its id; the kept directory's copy is shown).
void openCenterPage(tk::BuildContext& context, const ServiceCenter& center);
// The centres list, for a service or all.
void openCentersList(tk::BuildContext& context, const std::optional<QString>& service);

}  // namespace mer
