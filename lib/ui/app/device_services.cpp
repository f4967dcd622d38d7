#include "lib/ui/app/device_services.h"

#include "runtime/app_paths.h"
#include "runtime/bounded_file.h"
#include "lib/ui/app/sound_module.h"
#include "runtime/modules.h"
#include "toolkit/platform/services.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSize>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mer {

// ------------------------------------------------------------- pictures

std::optional<QByteArray> shrinkPicture(const QByteArray& bytes, std::optional<int> maxHeight,
                                        std::optional<int> maxWidth) {
    QBuffer in;
    in.setData(bytes);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&in);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    const auto limit = [](std::optional<int> m) { return std::clamp(m.value_or(kShrinkMaxSide), 1, kShrinkMaxSide); };
    const double w = size.width(), h = size.height();
    const double s = std::min({limit(maxWidth) / w, limit(maxHeight) / h, 1.0});
    if (s >= 1.0) return std::nullopt;
    const QSize target(int(std::lround(w * s)), int(std::lround(h * s)));
    if (target.isEmpty()) return std::nullopt;
    reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Some decoders ignore the scaled size; the answer has it either way.
    if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer outBuf(&out);
    if (!outBuf.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&outBuf, "png");
    if (!writer.write(image)) return std::nullopt;
    return out;
}

DesktopImagePicker::DesktopImagePicker(std::shared_ptr<tk::FileChooser> files) : files_(std::move(files)) {}

const QStringList& DesktopImagePicker::pictureExtensions() {
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("bmp"),
                                  QStringLiteral("gif")};
    return list;
}

PickedImage DesktopImagePicker::fit(PickedImage picked, const ImagePickOptions& options) {
    if (!options.maxWidth && !options.maxHeight) return picked;
    if (picked.bytes.size() <= kShrinkAbove) return picked;
    auto shrunk = shrinkPicture(picked.bytes, options.maxHeight, options.maxWidth);
    if (!shrunk) return picked;
    PickedImage out;
    out.bytes = std::move(*shrunk);
    out.name = picked.name;
    out.mimeType = QStringLiteral("image/png");
    return out;
}

rt::Task<std::optional<PickedImage>> DesktopImagePicker::getImageFromSource(ImageSource, ImagePickOptions options) {
    // The desktop has no camera screen: both sources open the file chooser.
    std::shared_ptr<tk::FileChooser> files = files_;
    if (!files) co_return std::nullopt;
    std::optional<tk::ChosenFile> file = co_await files->chooseFile(pictureExtensions(), tk::PictureChooser::kMaxPictureBytes);
    // A file that could not be taken is answered as no picture.
    if (!file || file->problem) co_return std::nullopt;
    co_return fit(PickedImage{std::move(file->bytes), std::move(file->name), QString()}, options);
}

namespace {
std::unique_ptr<DesktopImagePicker>& installedPicker() {
    static std::unique_ptr<DesktopImagePicker> picker;
    return picker;
}
}  // namespace

void setUpDesktop(std::shared_ptr<tk::FileChooser> files) {
    installedPicker() = std::make_unique<DesktopImagePicker>(std::move(files));
}

DesktopImagePicker* imagePicker() { return installedPicker().get(); }

// ------------------------------------------------------------- silent services

SilentPush createPush() { return SilentPush{}; }

SpeechEngine::~SpeechEngine() = default;

DeviceSpeech* DeviceSpeech::listening_ = nullptr;

DeviceSpeech::DeviceSpeech(std::shared_ptr<SpeechEngine> engine) : engine_(std::move(engine)) {}

DeviceSpeech::~DeviceSpeech() {
    if (listening_ == this) listening_ = nullptr;
}

rt::Task<bool> DeviceSpeech::start(QString, std::function<void(QString)>, std::function<void()>) {
    // No speech engine listens on this edition.
    co_return false;
}

rt::Task<void> DeviceSpeech::stop() {
    if (listening_ != this || !engine_) co_return;
    std::shared_ptr<SpeechEngine> engine = engine_;
    co_await engine->stop();
}

bool DeviceSpeech::listening() const { return listening_ == this; }

void DeviceSpeech::statusChanged(const QString& status) {
    if (status != u"done" && status != u"notListening") return;
    DeviceSpeech* who = listening_;
    if (!who) return;
    listening_ = nullptr;
    std::function<void()> done = std::exchange(who->onDone_, nullptr);
    if (done) done();
}

// ------------------------------------------------------------- sounds

SoundOutput::~SoundOutput() = default;

namespace {

// The media stack is a module of its own (lib/ui/app/sound_module.h), loaded
// at the first sound, so a program that never plays one neither loads it nor
// opens the audio device. Without the module, sounds are silent.
class SystemSoundOutput : public SoundOutput {
public:
    ~SystemSoundOutput() override {
        if (player_) sound_->close(player_);
    }
    rt::Task<void> stop() override {
        if (player_) sound_->stop(player_);
        co_return;
    }
    rt::Task<void> play(QString path) override {
        if (!player_ && !tried_) {
            tried_ = true;
            sound_ = rt::module<SoundModule>();
            if (sound_) player_ = sound_->open();
        }
        if (player_) sound_->play(player_, path);
        co_return;
    }

private:
    bool tried_ = false;
    const SoundModule* sound_ = nullptr;
    void* player_ = nullptr;
};

QString extensionFor(const QString& mimeType) {
    if (mimeType == u"audio/mpeg") return QStringLiteral("mp3");
    if (mimeType == u"audio/ogg") return QStringLiteral("ogg");
    return QStringLiteral("wav");
}

}  // namespace

std::unique_ptr<SoundOutput> createSystemSoundOutput() { return std::make_unique<SystemSoundOutput>(); }

namespace device_sounds_impl {

// True when `path` is a regular file holding exactly `bytes`; a larger one
// is not read at all.
bool holds(const QString& path, const QByteArray& bytes) {
    const rt::BoundedFile read = rt::readBoundedFile(path, bytes.size());
    return read.status == rt::BoundedFile::Status::ok && read.bytes == bytes;
}

}  // namespace device_sounds_impl

DeviceSoundPlayer::DeviceSoundPlayer(std::unique_ptr<SoundOutput> output, QString folder)
    : output_(std::move(output)), folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = rt::appSupportDir() + QStringLiteral("/sounds");
        ownFolder_ = true;
    }
}

DeviceSoundPlayer::~DeviceSoundPlayer() { endLife(); }

std::optional<QString> DeviceSoundPlayer::pathFor(const QString& name, const QString& mimeType) const {
    // The name comes from the catalog: it must not lead out of the folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
    if (!plain.match(name).hasMatch()) return std::nullopt;
    return folder_ + QStringLiteral("/mervane-ui-") + name + u'.' + extensionFor(mimeType);
}

rt::Task<void> DeviceSoundPlayer::play(QByteArray bytes, QString name, QString mimeType) {
    try {
        QString path = files_.value(name);
        if (path.isEmpty()) {
            const auto p = pathFor(name, mimeType);
            if (!p) co_return;
            if (ownFolder_ && !rt::makePrivateDir(folder_)) co_return;
            // A file found there is played only when it is this very sound;
            // anything else is written over, whole or not at all.
            if (!device_sounds_impl::holds(*p, bytes)) {
                QSaveFile f(*p);
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) co_return;
            }
            path = *p;
            files_.insert(name, path);
        }
        co_await output_->stop();
        co_await output_->play(path);
    } catch (...) {
        // A sound that cannot play stays silent.
    }
}

std::unique_ptr<DeviceSoundPlayer> createSoundPlayer() {
    return std::make_unique<DeviceSoundPlayer>(createSystemSoundOutput());
}

}  // namespace mer
