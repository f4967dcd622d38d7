#include "lib/ui/owner/car_photo_sheet.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/platform/services.h"

namespace mer {
namespace owner_car_photo {

// The owner's photo is scaled to fit 1600 x 1600 and kept at quality 85.
constexpr int kPhotoSide = 1600;
constexpr int kPhotoQuality = 85;

enum class Choice { camera, gallery, remove };

tk::WidgetPtr tile(const tk::ContextRef& sheet, tk::IconData icon, const QString& text, Choice choice, tk::Key key) {
    return tk::ListTile({.leading = tk::Icon(icon),
                         .title = tk::Text(text),
                         .onTap = [sheet, choice] {
                             if (sheet) tk::Navigator::pop(*sheet, choice);
                         },
                         .key = std::move(key)});
}

// One picture from the camera or the photos, ready to upload, under the name
// it was picked by; none when the owner gave up; `problem` set when the file
// could not be taken. Throws when the picked file is not a picture.
rt::Task<std::optional<tk::ChosenPicture>> pickPicture(std::shared_ptr<tk::PictureChooser> chooser, tk::PictureSource source) {
    if (!chooser) co_return std::nullopt;
    const std::optional<tk::ChosenFile> raw = co_await chooser->chooseOriginal(source);
    if (!raw) co_return std::nullopt;
    if (raw->problem) co_return tk::ChosenPicture{.problem = raw->problem};
    std::optional<tk::ChosenPicture> picture = tk::preparePicture(raw->bytes, raw->name, kPhotoSide, kPhotoQuality);
    if (!picture) throw std::runtime_error("the chosen file is not a picture");
    picture->name = raw->name.section(u'/', -1);
    co_return picture;
}

}  // namespace owner_car_photo

rt::Task<void> showCarPhotoSheet(tk::ContextRef context, Vehicle vehicle) {
    using namespace owner_car_photo;
    if (!context) co_return;
    GarageFacade* app = &AppScope::read<GarageFacade>(*context);
    std::shared_ptr<tk::PictureChooser> chooser = tk::PlatformScope::of(*context).pictures;
    const bool hasPhoto = vehicle.photoSha.has_value();
    auto sheet = tk::showModalBottomSheet<Choice>(
        *context,
        [hasPhoto](tk::BuildContext& ctx) -> tk::WidgetPtr {
            const auto& l = L10nX::l(ctx);
            const tk::ContextRef sheetRef = ctx.ref();
            std::vector<tk::WidgetPtr> col{
                tk::Padding({.padding = tk::EdgeInsets::symmetric(8, 16), .child = tk::Text(l.photoIntro(), {.key = "photo-intro"})}),
                tile(sheetRef, merIcon(glyph::photo_camera), l.photoCamera(), Choice::camera, "photo-camera"),
                tile(sheetRef, merIcon(glyph::collections), l.photoGallery(), Choice::gallery, "photo-gallery")};
            if (hasPhoto) col.push_back(tile(sheetRef, merIcon(glyph::delete_), l.photoRemove(), Choice::remove, "photo-remove"));
            return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 0, .top = 0, .right = 0, .bottom = 16},
                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                   .children = std::move(col)})});
        },
        {.showDragHandle = true, .name = QStringLiteral("CarPhotoSheet")});
    const std::optional<Choice> choice = co_await std::move(sheet);
    if (!choice) co_return;
    bool failed = false;
    std::optional<tk::PickProblem> problem;
    try {
        if (*choice == Choice::remove) {
            co_await app->removeVehiclePhoto(vehicle.id);
        } else {
            auto picking = pickPicture(chooser, *choice == Choice::camera ? tk::PictureSource::camera : tk::PictureSource::gallery);
            const std::optional<tk::ChosenPicture> picture = co_await std::move(picking);
            if (picture && picture->problem) {
                problem = picture->problem;
            } else if (picture) {
                co_await app->setVehiclePhoto(vehicle.id, picture->jpeg, picture->name);
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (problem && context) showSnack(*context, photoProblemText(L10nX::l(*context), *problem));
    if (failed && context) showSnack(*context, L10nX::l(*context).photoFailed());
}

}  // namespace mer
