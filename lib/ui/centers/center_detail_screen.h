#pragma once
// The page of one service centre: photo, name, place and contacts, its
// offers with their codes, its rating with the owner's own stars (rated in
// a sheet), the repairs that held, and what it does, for which makes, when
// and where.
#include "lib/core/directory/directory_records.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

struct CenterDetailArgs {
    // The centre as the opener knows it; the kept directory's copy of the
    // same id is shown when there is one.
    ServiceCenter center;
    tk::Key key;
};

class CenterDetailScreen : public tk::StatelessWidget {
public:
    explicit CenterDetailScreen(CenterDetailArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CenterDetailArgs args;
};

// The average and count, and five stars that open the rate sheet.
class RatingPanel : public tk::StatelessWidget {
public:
    explicit RatingPanel(ServiceCenter center, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), center(std::move(center)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ServiceCenter center;
};

class OfferCard : public tk::StatelessWidget {
public:
    explicit OfferCard(CenterOffer offer)
        : tk::StatelessWidget(QStringLiteral("offer-") + QString::number(offer.id)), offer(std::move(offer)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CenterOffer offer;
};

// What the rate sheet gives back when sent.
struct RatingDraft {
    QString comment;
    qint64 stars = 0;
};

}  // namespace mer
