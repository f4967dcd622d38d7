#pragma once
// Small parts that many forms share: picking a photo as bytes, a strip of up
// to N photos kept in the blob store under numbered names, the microphone
// button (absent on the desktop), the readers of number fields and the text
// of a time span.
#include "lib/core/assistant/ai_records.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "toolkit/platform/services.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class AppLocalizations;

// One picture from the camera or the gallery (on the desktop both open a
// picture file), at most 1280 by 1280 and at quality 80, as encoded bytes;
// none when the user gives up or anything fails.
rt::Task<std::optional<QByteArray>> pickPhoto(std::shared_ptr<tk::PictureChooser> chooser, tk::PictureSource source);
// The same through the context's platform services; a picture that could not
// be taken (too large, not a file, unreadable, no picture) is named in a
// snack message.
rt::Task<std::optional<QByteArray>> pickPhoto(tk::BuildContext& context, tk::PictureSource source);
// The words for a picked picture that was not taken.
QString photoProblemText(const AppLocalizations& l, tk::PickProblem problem);
// The words for a picked document (a photo or a PDF of up to 8 MB, sent as
// it is) that was not taken.
QString documentProblemText(const AppLocalizations& l, tk::PickProblem problem);

// The blob name of photo `index` of a strip.
QString photoSlot(const QString& key, int index);
// The photos kept under key-0 ... key-(max-1), in order, skipping missing and
// empty slots.
rt::Task<std::vector<QByteArray>> keptPhotos(tk::BuildContext& context, QString key, int max = 8);

// What is typed into a number or money field, read by the program's one rule
// (lib/core/base/typed_number.h: the market's digit forms, commas only where
// they can mark thousands): "1,250.5" is 1250.5; none for "12,5" (a decimal
// comma is refused, never read as 125), a sign, a letter or an empty field.
// Every screen reads its typed amounts and numbers through these.
std::optional<double> numOf(const QString& text);
std::optional<double> numOf(const tk::TextEditingController& controller);
// The same for a whole number; none also for "12.5".
std::optional<qint64> intOf(const QString& text);
std::optional<qint64> intOf(const tk::TextEditingController& controller);
// A year typed into a four-digit field: a whole number of four digits; none
// for fewer ("209", what is left when a letter of "20a9" was refused).
std::optional<qint64> yearOf(const QString& text);

// Days and hours, hours and minutes, or minutes of a duration (each truncated).
QString fmtSpanIn(const AppLocalizations& l, rt::Micros span);
QString fmtSpan(tk::BuildContext& context, rt::Micros span);

// A strip of up to `max` photos with an add button; every change is written
// to the slots storeKey-0 ... storeKey-(max-1) from slot 0 on, an empty slot
// holding zero bytes.
struct PhotoStripArgs {
    QString storeKey;
    int max = 6;
    tk::Key key;
};
class PhotoStrip : public tk::StatefulWidget {
public:
    explicit PhotoStrip(PhotoStripArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PhotoStripArgs args;
};

// Reads the figures of a meter photo (amount, litres, odometer) through the
// assistant's AI after a one-time consent and hands them to `onRead`; takes
// no room while the AI is not available.
struct MeterPhotoButtonArgs {
    std::function<void(MeterReading)> onRead;
    tk::Key key;
};
class MeterPhotoButton : public tk::StatefulWidget {
public:
    explicit MeterPhotoButton(MeterPhotoButtonArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MeterPhotoButtonArgs args;
};

// Dictation into a text field. Speech input is absent on the desktop: the
// button takes no room and never listens.
struct MicButtonArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    int maxLength = 1500;
    QString keyName;
    tk::Key key;
};
class MicButton : public tk::StatefulWidget {
public:
    explicit MicButton(MicButtonArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MicButtonArgs args;
};

}  // namespace mer
