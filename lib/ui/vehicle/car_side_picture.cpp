/*
 * Draws a variant's side illustration with a label over it, or the caller's fallback, and loads
 * the picture in two passes. Each start raises a generation number and launches a coroutine that
 * first shows bytes already kept, then refreshes the catalogue and asks for the picture again only
 * if none is shown or its hash has changed. Loaded bytes reach the screen through show, which
 * drops those of an older generation. A picture that fails to decode gives way to the fallback
 * until new bytes arrive.
 */
#include "lib/ui/vehicle/car_side_picture.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carart/car_profiles.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_roles.h"

#include <QByteArray>

namespace mer {
namespace {

class CarSidePictureState : public tk::State<CarSidePicture> {
public:
    void initState() override { start(); }

    void didUpdateWidget(const CarSidePicture& old) override {
        // Only another variant or controller needs a new load; a changed name or fallback is read
        // from the widget's args at the next build.
        if (old.args.variantId == widget().args.variantId && old.args.app == widget().args.app) return;
        bytes_.reset();
        sha_.reset();
        broken_ = false;
        start();
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const CarSidePictureArgs& a = widget().args;
        if (!bytes_ || broken_) return fallback(context);
        const AppLocalizations& l = L10nX::l(context);
        const MerLook look = MerLook::of(context);
        // Captured by the error builder, so that a failure reported late is not charged to the
        // picture of a later generation.
        const quint64 shown = generation_;
        auto picture = tk::Padding(
            {.padding = tk::EdgeInsets::symmetric(14, 0),
             .child = tk::Align({.alignment = tk::Alignment::bottomCenter(),
                                 .child = tk::Image::memory(*bytes_, {.fit = tk::BoxFit::contain,
                                                                      .errorBuilder = [this, shown, alive = token()](tk::BuildContext& c) {
                                                                          markBroken(alive, shown);
                                                                          return fallback(c);
                                                                      },
                                                                      .semanticLabel = l.spIllustrationOf(a.name),
                                                                      .key = QStringLiteral("hero-car-profile")})})});
        auto label = tk::ExcludeSemantics(tk::DecoratedBox(
            {.decoration = {.color = atAlpha(look.ground(), 0.72),
                            .border = tk::BorderSide{.color = look.hair(), .width = 1},
                            .borderRadius = tk::BorderRadius::circular(999)},
             .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(8, 3),
                                   .child = tk::Text(l.spIllustration(), {.style = {.fontSize = 11, .color = look.muted(), .height = 1.3}})}),
             .key = QStringLiteral("hero-illustration-label")}));
        return tk::Stack({.fit = tk::StackFit::expand,
                          .children = {tk::Positioned::fill(std::move(picture)),
                                       tk::Positioned({.bottom = 0, .start = 14, .child = std::move(label)})}});
    }

private:
    tk::WidgetPtr fallback(tk::BuildContext& context) const {
        const auto& f = widget().args.fallback;
        return f ? f(context) : tk::SizedBox::shrink();
    }

    // The picture that failed to decode stays the fallback from the next frame on.
    void markBroken(rt::LiveToken alive, quint64 shown) {
        if (broken_) return;
        // The error builder runs while the tree is being built, so the state change waits until
        // the frame is done. By then the control may be gone or show another variant, hence the
        // second look at the token and the generation.
        addPostFrameCallback([this, alive, shown] {
            if (alive && shown == generation_ && !broken_) setState([this] { broken_ = true; });
        });
    }

    void show(quint64 gen, QByteArray bytes, QString sha) {
        if (gen != generation_) return;
        setState([&] {
            bytes_ = std::move(bytes);
            sha_ = std::move(sha);
            broken_ = false;
        });
    }

    void start() {
        const CarSidePictureArgs& a = widget().args;
        // Raised before the null check, so that a load still running for the previous controller
        // is outdated even when the new one is null.
        const quint64 gen = ++generation_;
        if (!a.app) return;
        run(load(gen, a.variantId, a.app));
    }

    // The variant id is taken by value: the coroutine outlives the call, and the widget's args may
    // be replaced while it waits.
    rt::Task<void> load(quint64 gen, std::optional<QString> variantId, GarageFacade* app) {
        // What is kept here shows at once, also offline.
        if (const std::optional<SidePicture> p = app->sidePicture(variantId)) {
            const std::optional<QByteArray> kept = co_await app->sidePictureBytes(*p, false);
            if (kept) show(gen, *kept, p->sha256);
        }
        co_await app->refreshSidePictures();
        // The wait may have spanned a change of variant; going on would clear or compare the new
        // variant's picture.
        if (gen != generation_) co_return;
        const std::optional<SidePicture> now = app->sidePicture(variantId);
        // The refreshed catalogue has no entry for this variant, so a kept picture shown a moment
        // ago is taken down again.
        if (!now) {
            if (bytes_) setState([this] {
                    bytes_.reset();
                    sha_.reset();
                });
            co_return;
        }
        // The kept picture is already the current one. After a failed first pass bytes_ is empty,
        // and the fetch below goes ahead.
        if (bytes_ && sha_ == now->sha256) co_return;
        const std::optional<QByteArray> got = co_await app->sidePictureBytes(*now, true);
        if (got) show(gen, *got, now->sha256);
    }

    std::optional<QByteArray> bytes_;
    // Hash of the picture in bytes_; the two are set and cleared together.
    std::optional<QString> sha_;
    bool broken_ = false;
    quint64 generation_ = 0;
};

}  // namespace

std::unique_ptr<tk::StateBase> CarSidePicture::createState() const { return std::make_unique<CarSidePictureState>(); }

}  // namespace mer
