/*
 * Shows a job's pictures: the card of thumbnails, the page with one picture and the way to delete
 * it. DjPhoto draws a picture from bytes in a map shared by the whole run, or downloads them and
 * puts them there; the picture page reads the same map to offer zoom. A tap on a thumbnail goes to
 * openPhoto(), and the delete button to dropPhoto(), which closes the page and passes the deletion
 * on through press.
 */
#include "lib/ui/desk/job/photos.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"
#include "toolkit/navigator.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QHash>
#include <QImage>

namespace mer {
namespace job_photos_impl {

// Every photo downloaded in this run, by id.
QHash<qint64, QByteArray>& kept() {
    // Built on first use; what load() adds stays until the program ends. QByteArray shares its
    // data between copies, so the map and the widgets showing a picture do not each hold the
    // bytes.
    static QHash<qint64, QByteArray> photos;
    return photos;
}

class DjPhotoState : public tk::State<DjPhoto> {
public:
    // A picture already kept is there for the first build, so neither the waiting icon nor a new
    // request comes up for it.
    void initState() override {
        const qint64 id = widget().args.id;
        if (const auto it = kept().constFind(id); it != kept().constEnd()) {
            bytes_ = *it;
            return;
        }
        run(load(id));
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& scheme = tk::Theme::of(context).colorScheme;
        const DjPhotoArgs& a = widget().args;
        // A size of 0 or less sets no width or height and leaves them to the layout; the card's 88
        // gives a square of that side.
        const std::optional<double> side = a.size > 0 ? std::optional<double>(a.size) : std::nullopt;
        const auto box = [&](char32_t icon, const char* key) -> tk::WidgetPtr {
            return tk::Container({.color = scheme.surfaceContainerHighest,
                                  .width = side,
                                  .height = side,
                                  .alignment = tk::Alignment::center(),
                                  .child = tk::Icon(merIcon(icon), {.color = scheme.onSurfaceVariant}),
                                  .key = tk::Key(QString::fromLatin1(key))});
        };
        if (failed_) return box(glyph::broken_image, "dj-photo-broken");
        if (!bytes_) return box(glyph::image, "dj-photo-wait");
        return tk::Image::memory(*bytes_, {.width = side,
                                           .height = side,
                                           .fit = a.fit,
                                           .errorBuilder = [box](tk::BuildContext&) { return box(glyph::broken_image, "dj-photo-broken"); }});
    }

private:
    rt::Task<void> load(qint64 id) {
        const DeskJobsCalls calls = deskCalls(context());
        try {
            QByteArray bytes = co_await calls.jobPhoto(id);
            // Stored before bytes is moved into the state, which would leave nothing to keep.
            // Later views of the same picture then need no download.
            kept().insert(id, bytes);
            setState([&] { bytes_ = std::move(bytes); });
        } catch (const std::exception&) {
            // A failure is not kept in the map. This state does not try again, but the next one
            // made for the same id does.
            setState([&] { failed_ = true; });
        }
    }

    std::optional<QByteArray> bytes_;
    bool failed_ = false;
};

// The arguments come by value because a coroutine can outlive the call that started it.
rt::Task<void> openPhoto(tk::ContextRef ref, DeskJob job, DeskPhoto photo, JobPress press) {
    if (!ref) co_return;
    auto page = tk::Navigator::push(*ref, tk::pageRoute(JobPhotoScreen({.job = std::move(job), .photo = photo, .press = std::move(press)}),
                                                        QStringLiteral("JobPhotoScreen")));
    co_await std::move(page);
}

rt::Task<void> dropPhoto(tk::ContextRef ref, qint64 photo, JobPress press) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    const bool yes = co_await confirmDialog(*ref, l.delete_(), l.djDropPhotoSure());
    // The page may have gone while the question was open, so ref is tested again.
    if (!yes || !ref) co_return;
    // Taken before the pop, as ref belongs to the page that is about to go. The work given to
    // press holds its own copies for the same reason.
    const DeskJobsCalls calls = deskCalls(*ref);
    // The page closes first; the job page then shows the job without the photo.
    tk::Navigator::pop(*ref);
    press([calls, photo](RunContext run) { return answeredJob(calls.dropJobPhoto(std::move(run), photo)); }, std::nullopt);
}

}  // namespace job_photos_impl

std::unique_ptr<tk::StateBase> DjPhoto::createState() const { return std::make_unique<job_photos_impl::DjPhotoState>(); }

tk::WidgetPtr JobPhotosCard::build(tk::BuildContext& context) const {
    using namespace job_photos_impl;
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const DeskJob& job = args.job;
    // A closed job without pictures has nothing to show here.
    if (!job.open && job.photos.empty()) return tk::SizedBox({});
    const tk::ContextRef ref = context.ref();
    std::vector<tk::WidgetPtr> thumbs;
    // Each tap handler keeps its own copy of job, photo and press, as it runs after this build has
    // returned.
    for (const DeskPhoto& p : job.photos)
        thumbs.push_back(tk::GestureDetector(
            {.onTap = [ref, job, p, press = args.press] { runWhileMounted(ref, [&] { return openPhoto(ref, job, p, press); }); },
             .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 4,
                                  .children = {DjPhoto({.id = p.id, .fit = tk::BoxFit::cover, .size = 88}),
                                               tk::Text(djStage(l, p.stage), {.style = text.bodySmall})}}),
             .key = tk::Key(QStringLiteral("dj-photo-") + QString::number(p.id))}));
    std::vector<tk::WidgetPtr> list{tk::Text(l.djPhotos(), {.style = text.titleMedium, .key = "dj-photos-head"})};
    if (thumbs.empty())
        list.push_back(tk::Text(l.djNoPhotos(), {.style = text.bodyMedium}));
    else
        list.push_back(tk::Wrap({.spacing = 10, .runSpacing = 10, .children = std::move(thumbs)}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 10,
                                             .children = std::move(list)}),
                        .key = args.key});
}

tk::WidgetPtr JobPhotoScreen::build(tk::BuildContext& context) const {
    using namespace job_photos_impl;
    const auto& l = L10nX::l(context);
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    // While the job is open its pictures can be deleted without a further right; once it is closed
    // that takes the undo right.
    const bool mayDrop = args.job.open || djMay(app, QStringLiteral("undo"));
    std::vector<tk::WidgetPtr> actions;
    const tk::ContextRef ref = context.ref();
    if (mayDrop)
        actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                          .onPressed = [ref, id = args.photo.id, press = args.press] {
                                              runWhileMounted(ref, [&] { return dropPhoto(ref, id, press); });
                                          },
                                          .tooltip = l.delete_(),
                                          .key = "dj-photo-drop"}));
    tk::WidgetPtr body = tk::Center(DjPhoto({.id = args.photo.id, .fit = tk::BoxFit::contain}));
    // Zoom needs a decoded image, so it is offered only if the bytes are already in the map at
    // this build, as they are once the card's thumbnail has loaded. Otherwise, or when they do not
    // decode, DjPhoto stays as the body.
    if (const auto it = kept().constFind(args.photo.id); it != kept().constEnd()) {
        auto image = std::make_shared<QImage>();
        if (image->loadFromData(*it)) body = tk::ZoomView(image, {.minScale = 1, .maxScale = 6, .key = "dj-photo-zoom"});
    }
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(djStage(l, args.photo.stage)), .actions = std::move(actions)}), .body = body});
}

}  // namespace mer
