/*
 * Tests the desktop versions of the device services: the image picker, the push, location and
 * speech services that do nothing, and the sound player. Pictures of a chosen size and file length
 * go through the picker, which must hand back either the same file or a smaller PNG. The sound
 * tests give the player an output that writes down its calls, then compare that log and the files
 * in a temporary folder. The services answer with tasks, and rt::waitFor runs each to its end
 * before anything is checked.
 */
#include "lib/ui/app/device_services.h"
#include "tests/support/odd_files.h"
#include "tests/support/png_bytes.h"
#include "toolkit/testing/fake_services.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

// A PNG of w x h pixels padded with trailing bytes to `fileSize` (decoders
// stop at the image's end), so a test can make a large file quickly.
QByteArray pictureFile(int w, int h, qint64 fileSize) {
    static std::map<std::pair<int, int>, QByteArray> made;  // encoding is the slow part
    QByteArray& base = made[{w, h}];
    // Indexing the map has just added an empty array if the size is new, so empty means not
    // encoded yet. The reference stays valid because std::map does not move its entries.
    if (base.isEmpty()) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(30, 120, 200));
        // One red pixel every 50 columns, so the picture is not a single flat colour.
        for (int x = 0; x < w; x += 50) img.setPixel(x, x % h, 0xFFFF0000);
        base = mtest::pngBytes(img);
    }
    // The padding goes on a copy; the cached picture must stay bare for the next caller.
    QByteArray png = base;
    // Nothing is ever cut: a fileSize below the PNG's own length, such as 0, gives the plain
    // picture.
    if (png.size() < fileSize) png.append(QByteArray(fileSize - png.size(), '\0'));
    return png;
}

// Reads the pixels and not just the header, so a file whose body cannot be decoded gives an empty
// size rather than the one it promises.
QSize sizeOf(const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader r(&b);
    return r.read().size();
}

// Decimal, so 2 MB is 2,000,000 bytes.
constexpr qint64 MB = 1000 * 1000;

}  // namespace

// A picture is shrunk when its file is larger than kShrinkAbove, at least one maximum is given and
// it does not fit already. A side without a maximum then counts as 1600. For 2000x4000 with width
// 1200 the factors are 0.6 and 1600/4000 = 0.4; the smaller wins and gives 800x1600. With 1000 and
// 300 on 4000x3000 they are 0.25 and 0.1, which gives 400x300.
TEST(DesktopImagePicker, FitsLargePicturesOnly) {
    struct Case {
        const char* what;
        int w, h;
        qint64 fileSize;
        std::optional<int> maxW, maxH;
        std::optional<QSize> shrunkTo;  // none: the picked file unchanged
    };
    const std::vector<Case> cases{
        {"5 MB 4000x3000, max width 1200", 4000, 3000, 5 * MB, 1200, {}, QSize(1200, 900)},
        {"5 MB 4000x3000, no maxima", 4000, 3000, 5 * MB, {}, {}, std::nullopt},
        {"5 MB 2000x4000, max width 1200: height capped at 1600", 2000, 4000, 5 * MB, 1200, {}, QSize(800, 1600)},
        {"2 MB 4000x3000: under the threshold", 4000, 3000, 2 * MB, 1200, {}, std::nullopt},
        {"exactly 3 MiB: under the threshold", 4000, 3000, mer::kShrinkAbove, 1200, {}, std::nullopt},
        {"4 MB 1000x800: never enlarged", 1000, 800, 4 * MB, 1200, {}, std::nullopt},
        {"max 5000 counts as 1600", 4000, 3000, 5 * MB, 5000, {}, QSize(1600, 1200)},
        {"max 2000 counts as 1600", 4000, 3000, 5 * MB, {}, 2000, QSize(1600, 1200)},
        {"both maxima, the tighter wins", 4000, 3000, 5 * MB, 1000, 300, QSize(400, 300)},
        {"a maximum of 0 counts as 1", 4000, 3000, 5 * MB, 0, {}, QSize(1, 1)},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = pictureFile(c.w, c.h, c.fileSize);
        const mer::PickedImage picked{bytes, QStringLiteral("photo.png"), QString()};
        const mer::PickedImage got = mer::DesktopImagePicker::fit(picked, {c.maxW, c.maxH, std::nullopt});
        if (!c.shrunkTo) {
            // Compares the whole picked image, name and type included, not just its bytes.
            EXPECT_EQ(got, picked) << c.what;
            continue;
        }
        // The picked image had no type set; a shrunk one must name the format it was encoded in.
        EXPECT_EQ(got.mimeType, u"image/png") << c.what;
        EXPECT_TRUE(got.bytes.startsWith("\x89PNG")) << c.what;
        EXPECT_EQ(got.length(), got.bytes.size());
        // The zero padding is not part of the picture, so it must not survive the new encoding.
        EXPECT_LT(got.length(), bytes.size()) << c.what;
        EXPECT_EQ(sizeOf(got.bytes), *c.shrunkTo) << c.what;
    }
}

TEST(DesktopImagePicker, NoPictureIsAnsweredUnchanged) {
    // 4 MB puts the file over the size limit, so it is not handed back merely for being small; the
    // attempt to decode it has to fail.
    const mer::PickedImage junk{QByteArray(4 * MB, 'x'), QStringLiteral("a.jpg"), QString()};
    EXPECT_EQ(mer::DesktopImagePicker::fit(junk, {1200, 1200, std::nullopt}), junk);
    // A header that promises a picture the body does not hold.
    QByteArray broken = pictureFile(4000, 3000, 0).left(64);
    // The 64 bytes kept cover the PNG signature and the header chunk, 33 bytes together, so the
    // size 4000x3000 can still be read while the pixels cannot. The filling lifts the file over
    // the size limit again.
    broken.append(QByteArray(4 * MB, '\x7f'));
    const mer::PickedImage cut{broken, QStringLiteral("b.png"), QString()};
    EXPECT_EQ(mer::DesktopImagePicker::fit(cut, {1200, std::nullopt, std::nullopt}), cut);
    EXPECT_EQ(mer::shrinkPicture(QByteArray(), 10, 10), std::nullopt);
}

TEST(DesktopImagePicker, BothSourcesUseTheFileChooser) {
    auto files = std::make_shared<tk::testing::FakeFileChooser>();
    mer::DesktopImagePicker picker(files);
    // The chooser has no file prepared, as when the user picks nothing, and the answer is then
    // empty.
    EXPECT_EQ(rt::waitFor(picker.getImageFromSource(mer::ImageSource::camera, {})), std::nullopt);

    files->next = tk::ChosenFile{QStringLiteral("big.png"), pictureFile(4000, 3000, 5 * MB)};
    const auto got = rt::waitFor(picker.getImageFromSource(mer::ImageSource::gallery, {1200, std::nullopt, std::nullopt}));
    ASSERT_TRUE(got);
    EXPECT_EQ(sizeOf(got->bytes), QSize(1200, 900));
    // Two questions for two calls: the camera source opened the file chooser as well.
    ASSERT_EQ(files->asked.size(), 2u);
    EXPECT_TRUE(files->asked[0].contains(QStringLiteral("jpg")));
}

// ------------------------------------------------------------- silent services

TEST(SilentServices, AnswerNothingAtOnce) {
    mer::SilentPush push = mer::createPush();
    EXPECT_EQ(rt::waitFor(push.launched()), std::nullopt);
    EXPECT_EQ(rt::waitFor(push.token()), std::nullopt);
    // There is no result to compare here; what counts is that the task finishes and the wait
    // returns.
    rt::waitFor(push.setUpChannels(QStringLiteral("Messages"), QStringLiteral("Offers")));
    rt::waitFor(push.forget());
    EXPECT_FALSE(rt::waitFor(mer::NoLocation{}.current()).has_value());
}

namespace {
// Counts the stops, to show whether DeviceSpeech passes anything on to its engine.
struct CountingEngine : mer::SpeechEngine {
    int stops = 0;
    rt::Task<void> stop() override {
        ++stops;
        co_return;
    }
};
}  // namespace

TEST(SilentServices, SpeechNeverListens) {
    auto engine = std::make_shared<CountingEngine>();
    mer::DeviceSpeech speech(engine);
    bool done = false;
    // The start is refused with false, and the done callback handed over here must not be called,
    // neither now nor by the status below.
    EXPECT_FALSE(rt::waitFor(speech.start(QStringLiteral("ar"), [](QString) {}, [&] { done = true; })));
    EXPECT_FALSE(speech.listening());
    rt::waitFor(speech.stop());
    // Called on the class, not on the object: a status that arrives while nobody listens must have
    // no effect.
    mer::DeviceSpeech::statusChanged(QStringLiteral("done"));
    EXPECT_EQ(engine->stops, 0);
    EXPECT_FALSE(done);
}

// ------------------------------------------------------------- sounds

namespace {
// The log is borrowed, not owned, so it has to outlive the player that holds this output; the
// tests declare it first.
struct RecordingOutput : mer::SoundOutput {
    std::vector<QString>* log;
    bool failPlay = false;
    explicit RecordingOutput(std::vector<QString>* l) : log(l) {}
    rt::Task<void> stop() override {
        log->push_back(QStringLiteral("stop"));
        co_return;
    }
    rt::Task<void> play(QString path) override {
        // Thrown before the log is written, so a failed play leaves no "play" entry.
        if (failPlay) throw std::runtime_error("no audio device");
        // Only the file name is logged, which keeps the expected text free of the temporary
        // folder's path.
        log->push_back(QStringLiteral("play ") + QFileInfo(path).fileName());
        co_return;
    }
};
}  // namespace

TEST(DeviceSoundPlayer, WritesEachSoundOnceAndStopsBeforePlaying) {
    QTemporaryDir dir;
    std::vector<QString> log;
    mer::DeviceSoundPlayer player(std::make_unique<RecordingOutput>(&log), dir.path());
    rt::waitFor(player.play("first", QStringLiteral("abc123"), QStringLiteral("audio/ogg")));
    const QString path = dir.path() + QStringLiteral("/mervane-ui-abc123.ogg");
    ASSERT_TRUE(QFile::exists(path));
    // The second play of the same name does not write again.
    QFile(path).remove();
    // Other bytes under a known name: within one player the name alone decides, so neither the new
    // bytes nor the missing file leads to a write. The path still goes to the output, as the log
    // shows.
    rt::waitFor(player.play("second", QStringLiteral("abc123"), QStringLiteral("audio/ogg")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(log, (std::vector<QString>{"stop", "play mervane-ui-abc123.ogg", "stop", "play mervane-ui-abc123.ogg"}));

}

namespace device_services_test {
QByteArray fileBytes(const QString& path) {
    // The marker text tells a file that cannot be opened from one that is empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void plant(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT needs a void function and leaves only this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace device_services_test

TEST(DeviceSoundPlayer, AFileFoundIsPlayedOnlyWhenItHoldsTheSound) {
    using device_services_test::fileBytes;
    using device_services_test::plant;
    QTemporaryDir dir;
    std::vector<QString> log;
    // A file planted under a sound's name is written over before it plays.
    const QString planted = dir.path() + QStringLiteral("/mervane-ui-kept.mp3");
    plant(planted, "planted");
    mer::DeviceSoundPlayer player(std::make_unique<RecordingOutput>(&log), dir.path());
    // The name is new to this player, so it has to check what is on the disk and replace bytes
    // that differ.
    rt::waitFor(player.play("click", QStringLiteral("kept"), QStringLiteral("audio/mpeg")));
    EXPECT_EQ(fileBytes(planted), "click");
    EXPECT_EQ(log, (std::vector<QString>{"stop", "play mervane-ui-kept.mp3"}));

    // A file an earlier run wrote with the same bytes is played as it is.
    const QString earlier = dir.path() + QStringLiteral("/mervane-ui-same.ogg");
    plant(earlier, "tone");
    const QDateTime written(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile f(earlier);
        // An old time serves as a mark: any rewrite would move it to the present. The block closes
        // the file before the player opens it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // A second player has no memory of names already written, as after a restart, so it must
    // compare the file itself.
    mer::DeviceSoundPlayer again(std::make_unique<RecordingOutput>(&log), dir.path());
    log.clear();
    rt::waitFor(again.play("tone", QStringLiteral("same"), QStringLiteral("audio/ogg")));
    EXPECT_EQ(QFileInfo(earlier).lastModified(), written);
    EXPECT_EQ(log, (std::vector<QString>{"stop", "play mervane-ui-same.ogg"}));
}

// What stands under a sound's name and is not that sound is written over
// before it plays: a longer file that begins with it, a pipe nobody writes to
// (never waited on).
TEST(DeviceSoundPlayer, WhatIsNotTheSoundIsWrittenOver) {
    using device_services_test::fileBytes;
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // Starts with the very bytes of the sound, so comparing only the first four would wrongly
    // accept it.
    device_services_test::plant(folder.filePath("mervane-ui-longer.ogg"), "tone and more");
    // Opening a pipe for reading normally blocks until somebody writes to it, so a player that
    // simply read what it found would hang this test.
    ASSERT_FALSE(mtest::fifoFile(folder, "mervane-ui-pipe.ogg").isEmpty());
    std::vector<QString> log;
    mer::DeviceSoundPlayer player(std::make_unique<RecordingOutput>(&log), dir.path());
    for (const char* name : {"longer", "pipe"}) {
        SCOPED_TRACE(name);
        log.clear();
        rt::waitFor(player.play("tone", QString::fromLatin1(name), QStringLiteral("audio/ogg")));
        const QString path = folder.filePath(QStringLiteral("mervane-ui-%1.ogg").arg(QLatin1String(name)));
        // The pipe must have been replaced by a regular file; bytes written into it would leave it
        // a pipe.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_EQ(fileBytes(path), "tone");
        EXPECT_EQ(log, (std::vector<QString>{"stop", "play " + QFileInfo(path).fileName()}));
    }
}

TEST(DeviceSoundPlayer, TheDefaultFolderIsPrivateAndInTheProgramsOwn) {
    QTemporaryDir home;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the two can be told apart when it is put back.
    const QByteArray before = qgetenv("MERVANE_HOME");
    qputenv("MERVANE_HOME", home.path().toUtf8());
    std::vector<QString> log;
    // No folder is passed, so the player takes its default; the variable has to be set by then.
    mer::DeviceSoundPlayer player(std::make_unique<RecordingOutput>(&log));
    const auto path = player.pathFor(QStringLiteral("s1"), QStringLiteral("audio/ogg"));
    rt::waitFor(player.play("bytes", QStringLiteral("s1"), QStringLiteral("audio/ogg")));
    // Put back before the first check, since a failing ASSERT leaves the test at once and later
    // tests would inherit the changed home.
    if (before.isNull())
        qunsetenv("MERVANE_HOME");
    else
        qputenv("MERVANE_HOME", before);
    const QString folder = home.path() + QStringLiteral("/sounds");
    ASSERT_EQ(path, folder + QStringLiteral("/mervane-ui-s1.ogg"));
    EXPECT_EQ(device_services_test::fileBytes(*path), "bytes");
    // The mask keeps the group and other bits, and none may be set. What the owner may do is not
    // checked here.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(log, (std::vector<QString>{"stop", "play mervane-ui-s1.ogg"}));
}

TEST(DeviceSoundPlayer, ExtensionsAndNames) {
    // Only pathFor is called, so the output never touches its null log and the folder "/t" need
    // not exist.
    mer::DeviceSoundPlayer player(std::make_unique<RecordingOutput>(nullptr), QStringLiteral("/t"));
    struct Case {
        const char* name;
        const char* mime;
        const char* path;  // nullptr: refused
    };
    // Known types choose their extension; an empty or unknown one falls back to wav. A name that
    // is empty or holds a slash or a line break gets no path at all, so it can neither leave the
    // folder nor be written.
    for (const Case& c : {Case{"a1", "audio/mpeg", "/t/mervane-ui-a1.mp3"}, Case{"a1", "audio/ogg", "/t/mervane-ui-a1.ogg"},
                          Case{"a1", "audio/wav", "/t/mervane-ui-a1.wav"}, Case{"a1", "", "/t/mervane-ui-a1.wav"},
                          Case{"a1", "audio/flac", "/t/mervane-ui-a1.wav"}, Case{"../../etc/x", "audio/ogg", nullptr},
                          Case{"a/b", "audio/ogg", nullptr}, Case{"", "audio/ogg", nullptr},
                          Case{"a\nb", "audio/ogg", nullptr}}) {
        const auto got = player.pathFor(QString::fromUtf8(c.name), QString::fromUtf8(c.mime));
        if (c.path)
            EXPECT_EQ(got, QString::fromUtf8(c.path)) << c.name;
        else
            EXPECT_EQ(got, std::nullopt) << c.name;
    }
}

TEST(DeviceSoundPlayer, FailuresAreSwallowed) {
    QTemporaryDir dir;
    std::vector<QString> log;
    auto out = std::make_unique<RecordingOutput>(&log);
    // Set before the output is moved into the player, because the pointer is empty afterwards.
    out->failPlay = true;
    mer::DeviceSoundPlayer player(std::move(out), dir.path());
    EXPECT_NO_THROW(rt::waitFor(player.play("x", QStringLiteral("s1"), QStringLiteral("audio/ogg"))));
    // A folder that cannot be written: nothing is played, nothing thrown.
    mer::DeviceSoundPlayer nowhere(std::make_unique<RecordingOutput>(&log), dir.path() + QStringLiteral("/missing/deeper"));
    // The failed play above may have logged its stop, so the log is cleared to speak for the
    // second player alone.
    log.clear();
    EXPECT_NO_THROW(rt::waitFor(nowhere.play("x", QStringLiteral("s2"), QStringLiteral("audio/ogg"))));
    // Not even a stop: when the sound cannot be written, the output is left untouched.
    EXPECT_TRUE(log.empty());
    // A hostile name writes nothing outside the folder.
    EXPECT_NO_THROW(rt::waitFor(player.play("x", QStringLiteral("../escape"), QStringLiteral("audio/ogg"))));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../escape.ogg")));
}
