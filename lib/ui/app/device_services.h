#pragma once
// The desktop forms of the phone's device services: pictures are chosen from
// files and shrunk when very large, push messages never come, the position is
// never known, speech input is absent, and interface sounds play from files in
// the temporary folder.
#include "lib/controller/feature_steps.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tk {
class FileChooser;
}

namespace mer {

// ------------------------------------------------------------- pictures

// Files above this size are shrunk when the caller gives a maximum size.
inline constexpr qint64 kShrinkAbove = 3 * 1024 * 1024;
// No side of a shrunk picture is larger than this.
inline constexpr int kShrinkMaxSide = 1600;

// The PNG bytes of the picture scaled down to fit the maxima (a missing one,
// or one above 1600, counts as 1600; one below 1 as 1), keeping its aspect
// ratio; none when it already fits, or when the bytes are no picture.
std::optional<QByteArray> shrinkPicture(const QByteArray& bytes, std::optional<int> maxHeight,
                                        std::optional<int> maxWidth);

enum class ImageSource { camera, gallery };

struct ImagePickOptions {
    std::optional<int> maxWidth;
    std::optional<int> maxHeight;
    std::optional<int> imageQuality;  // not used on the desktop
};

struct PickedImage {
    QByteArray bytes;
    QString name;
    QString mimeType;  // "image/png" for a shrunk picture; empty when unknown
    qint64 length() const { return bytes.size(); }
    bool operator==(const PickedImage&) const = default;
};

// Picks one picture through the desktop file chooser, whatever the source
// asked for, and shrinks it when it is over 3 MiB and the caller gave a
// maximum size. Never fails towards the caller: a picture that cannot be
// shrunk is answered as it was picked.
class DesktopImagePicker {
public:
    explicit DesktopImagePicker(std::shared_ptr<tk::FileChooser> files);
    rt::Task<std::optional<PickedImage>> getImageFromSource(ImageSource source, ImagePickOptions options);

    // The extensions offered in the file chooser.
    static const QStringList& pictureExtensions();
    // The picked picture fitted to the options (the rules above).
    static PickedImage fit(PickedImage picked, const ImagePickOptions& options);

private:
    std::shared_ptr<tk::FileChooser> files_;
};

// ------------------------------------------------------------- silent services

// Push messages never reach this edition.
class SilentPush final : public PushDevice {
public:
    rt::Task<std::optional<QString>> launched() { co_return std::nullopt; }
    rt::Task<std::optional<QString>> token() override { co_return std::nullopt; }
    rt::Task<void> setUpChannels(QString /*messages*/, QString /*offers*/) { co_return; }
    rt::Task<void> forget() override { co_return; }
};
SilentPush createPush();

// A position on the earth.
struct Position {
    double latitude = 0, longitude = 0;
};

// The position is never known on this edition.
class NoLocation {
public:
    rt::Task<std::optional<Position>> current() const { co_return std::nullopt; }
};

// The speech engine shared by all DeviceSpeech instances.
class SpeechEngine {
public:
    virtual ~SpeechEngine();
    virtual rt::Task<void> stop() = 0;
};

// Speech to text: listening never starts on this edition. The engine reports
// its status words to statusChanged(); "done" and "notListening" finish the
// listening instance, whose done handler runs at most once.
class DeviceSpeech {
public:
    explicit DeviceSpeech(std::shared_ptr<SpeechEngine> engine);
    ~DeviceSpeech();
    DeviceSpeech(const DeviceSpeech&) = delete;
    DeviceSpeech& operator=(const DeviceSpeech&) = delete;

    rt::Task<bool> start(QString language, std::function<void(QString)> onResult, std::function<void()> onDone);
    // Stops the engine only when this instance is the one listening.
    rt::Task<void> stop();
    bool listening() const;

    // The engine's status handler, shared by the program.
    static void statusChanged(const QString& status);

private:
    std::shared_ptr<SpeechEngine> engine_;
    std::function<void()> onDone_;
    static DeviceSpeech* listening_;
};

// ------------------------------------------------------------- sounds

// What plays a sound file; stop() ends the sound playing, if any. Failures are
// the caller's to swallow.
class SoundOutput {
public:
    virtual ~SoundOutput();
    virtual rt::Task<void> stop() = 0;
    virtual rt::Task<void> play(QString path) = 0;
};
// The output of this edition, on the system's audio device.
std::unique_ptr<SoundOutput> createSystemSoundOutput();

// Plays interface sounds: each sound is written once to the player's folder
// as "mervane-ui-<name>.<ext>" (and not at all when a file there from an
// earlier run holds the same bytes, checked by SHA-256); a new sound cuts off
// the one playing; every failure is swallowed. A play under way when the
// player goes ends where it waits.
class DeviceSoundPlayer final : public SoundPlayer, public rt::Owner {
public:
    // `folder` empty: "sounds" in the program's own folder, made private to
    // the user (0700).
    explicit DeviceSoundPlayer(std::unique_ptr<SoundOutput> output, QString folder = {});
    ~DeviceSoundPlayer();
    rt::Task<void> play(QByteArray bytes, QString name, QString mimeType) override;

    // The file a sound is played from; none for a name that is not a plain
    // word of letters, digits, "_", "-" and ".".
    std::optional<QString> pathFor(const QString& name, const QString& mimeType) const;

private:
    std::unique_ptr<SoundOutput> output_;
    QString folder_;
    bool ownFolder_ = false;
    QHash<QString, QString> files_;
};
std::unique_ptr<DeviceSoundPlayer> createSoundPlayer();

// Installs the desktop picture picker over the given file chooser; called once
// at start, before anything picks a picture.
void setUpDesktop(std::shared_ptr<tk::FileChooser> files);
// The installed picker; none before setUpDesktop.
DesktopImagePicker* imagePicker();

}  // namespace mer
