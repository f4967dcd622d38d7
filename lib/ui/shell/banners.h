#pragma once
// The sponsor banners of one place of the app: one card, or a row of cards
// to swipe through with position marks, whose views are reported; and the
// card of one banner, which opens what it points to and can be hidden for
// the rest of the day.
#include "lib/core/directory/directory_records.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

struct BannerStripArgs {
    QString slot;  // "home", "centers", ...
    tk::Insets padding;
    tk::Key key;
};

class BannerStrip : public tk::StatefulWidget {
public:
    static constexpr double kHeight = 104;

    explicit BannerStrip(BannerStripArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    BannerStripArgs args;
};

class BannerCard : public tk::StatelessWidget {
public:
    explicit BannerCard(BannerAd banner) : tk::StatelessWidget("banner-" + QString::number(banner.id)), banner(std::move(banner)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    BannerAd banner;

    // The tap: reports it and opens what the banner points to.
    static rt::Task<void> open(tk::ContextRef context, BannerAd banner);
};

}  // namespace mer
