#pragma once
// A job's photos: one photo loaded once per run and drawn (DjPhoto), the
// page's photos card of thumbnails, and the full view of one photo with
// zoom and, where allowed, removal.
#include "lib/core/desk/jobs.h"
#include "lib/ui/desk/job/job_page.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

struct DjPhotoArgs {
    qint64 id = 0;
    tk::BoxFit fit = tk::BoxFit::cover;
    double size = 0;  // a square of this side; 0: what the parent gives
    tk::Key key;
};
// Downloads the photo's bytes the first time any DjPhoto of that id is
// placed; later ones use the kept bytes.
class DjPhoto : public tk::StatefulWidget {
public:
    explicit DjPhoto(DjPhotoArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DjPhotoArgs args;
};

struct JobPhotosCardArgs {
    DeskJob job;
    JobPress press;
    tk::Key key = tk::Key(QStringLiteral("dj-photos"));
};
class JobPhotosCard : public tk::StatelessWidget {
public:
    explicit JobPhotosCard(JobPhotosCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobPhotosCardArgs args;
};

struct JobPhotoScreenArgs {
    DeskJob job;
    DeskPhoto photo;
    JobPress press;
    tk::Key key;
};
class JobPhotoScreen : public tk::StatelessWidget {
public:
    explicit JobPhotoScreen(JobPhotoScreenArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    JobPhotoScreenArgs args;
};

}  // namespace mer
