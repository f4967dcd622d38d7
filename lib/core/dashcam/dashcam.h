#pragma once
// The dashcam service: copies clips from the Wi-Fi camera to this device in
// rounds and uploads them to the user's own Drive. One long-lived object; at
// most one exclusive operation (copy round, upload round, camera test, picked
// files, Drive refresh, download) runs at a time.
#include "lib/core/dashcam/clip_files.h"
#include "lib/core/dashcam/dashcam_store.h"
#include "lib/core/dashcam/dc_link.h"
#include "lib/core/dashcam/drive_api.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/task.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCryptographicHash;

namespace mer {

class KvStore;

// A file the user picked: its name, its bytes as a stream, and its size when
// it was picked. A copy takes no more than that size: a file that gives more
// (one that grows, or is not what it seemed) is not kept.
struct PickedFile {
    QString name;
    std::shared_ptr<rt::HttpBodyStream> bytes;
    qint64 size = 0;
};

// The camera driver of that id, or none.
const DashCamDriver* dashCamDriver(const std::optional<QString>& id);
// The drivers in their fixed order.
const std::vector<const DashCamDriver*>& dashCamDrivers();

class DashCam;

// Start-up wiring: opens the clip folder inside `supportFolder` (the
// in-memory store stays, marked failed, when it cannot be opened), installs
// the account and runs the start-up tidy.
rt::Task<void> wireDashCam(DashCam& dc, std::shared_ptr<DriveAccount> account, QString supportFolder);

class DashCam {
public:
    static constexpr qint64 kMiB = 1024LL * 1024;
    static constexpr qint64 kPiece = 8 * kMiB;
    // Progress notices during a transfer come at most this often.
    static constexpr rt::Micros kNoticeGap = std::chrono::milliseconds(250);

    // The car's name as kept with each clip ("" when there is none).
    using CarNamer = std::function<QString()>;
    // The store, client and clock must outlive the service; the reach
    // (deviceReach, or DcReach::noSocket() for a service that opens no
    // socket) and the car namer must be given (std::invalid_argument).
    DashCam(KvStore& store, rt::HttpClient& client, rt::Clock& clock, DcReach reach, CarNamer carName,
            QUrl driveBase = QUrl(QString::fromLatin1(DriveApi::kGoogle)));
    // A namer for a service that knows no car: always "".
    static CarNamer noCarName();
    ~DashCam();
    DashCam(const DashCam&) = delete;
    DashCam& operator=(const DashCam&) = delete;

    // --- wiring (start-up) ---
    void setFiles(std::unique_ptr<ClipFiles> files) { files_ = std::move(files); }
    // The clip folder could not be opened: the service keeps its store in
    // memory, copies nothing from the camera, and leaves the waiting clips of
    // earlier runs in the queue (their files are still on disk for a later run).
    void markFilesFailed() { filesFailed_ = true; }
    bool filesFailed() const { return filesFailed_; }
    ClipFiles& files() { return *files_; }
    void setAccount(std::shared_ptr<DriveAccount> account) { *account_ = std::move(account); }
    DriveAccount& account() { return **account_; }
    rt::Clock& clock() { return clock_; }
    // The car's name as the next clip keeps it.
    QString carName() const { return carName_(); }

    // --- listeners ---
    int addListener(std::function<void()> fn);
    void removeListener(int id);

    // --- stored state ---
    DashCfg cfg() const;
    rt::Task<void> setCfg(DashCfg cfg);
    const DashCamDriver* driver() const;
    std::optional<QUrl> address() const;
    const QList<DcItem>& queue();
    QList<DcItem> waiting();
    qint64 waitingBytes();
    std::optional<DcRun> last() const;
    const std::vector<DriveFile>& onDrive();
    qint64 driveBytes();
    std::optional<DriveQuota> quota() const;
    const DcLedger& ledger();

    // --- round state ---
    bool busy() const { return busy_; }
    bool stopping() const { return stopping_; }
    DcPhase phase() const { return phase_; }
    const std::optional<QString>& name() const { return name_; }
    qint64 done() const { return done_; }
    std::optional<qint64> total() const { return total_; }

    // --- operations ---
    rt::Task<void> sync(bool automatic = false);
    void stop();
    rt::Task<std::optional<DcTest>> test();
    rt::Task<int> addFiles(std::vector<PickedFile> files);
    rt::Task<void> keepWaiting(DcItem item, bool keep);
    rt::Task<void> dropWaiting(DcItem item);
    std::optional<QString> pathOf(const DcItem& item);
    rt::Task<void> onForeground();
    rt::Task<void> collect();

    rt::Task<void> uploadNow();
    rt::Task<bool> refreshDrive();
    rt::Task<std::optional<QString>> download(DriveFile file);
    rt::Task<void> keepOnDrive(DriveFile file, bool keep);
    rt::Task<void> removeFromDrive(DriveFile file);
    rt::Task<bool> link();
    rt::Task<void> unlink();

    // The local name of a clip brought back from Drive.
    static QString downloadName(const DriveFile& file);

private:
    struct Stopped {};
    struct Full {};
    // The clip store could not take the bytes (a full or failing disk).
    struct NoRoom {};
    // The service was destroyed while a round waited: nothing of it may be
    // touched any more.
    struct Gone {};

    void notify();
    void progress(DcPhase phase, std::optional<QString> name = std::nullopt, qint64 done = 0,
                  std::optional<qint64> total = std::nullopt, bool force = true);
    bool begin();
    void end();
    // Shared so that a request in flight keeps its client object while the
    // round that sent it unwinds.
    std::shared_ptr<DriveApi> api();
    QList<DcItem>& q();
    DcLedger& seen();
    std::vector<DriveFile>& drive();
    std::map<QString, QString>& folders();
    rt::Task<void> saveQueue();
    rt::Task<void> saveSeen();
    rt::Task<void> saveDrive();
    qint64 heldBytes();
    int indexOf(const QString& id);
    DcLinkPtr makeLink(const QUrl& address, bool automatic);

    rt::Task<void> syncBody(bool automatic);
    rt::Task<void> pull(DcRun* run, bool automatic);
    // The listed clips of a round, copied one by one until the cap, a stop or
    // a camera that no longer answers.
    rt::Task<void> pullClips(const DashCamDriver* driver, DcLinkPtr link, DashCfg c, DcRun* run, bool automatic);
    // Drops the unfinished copies of this camera's clips (keys starting with
    // `prefix`) that it no longer lists.
    void dropUnfinished(const QString& prefix, const QStringList& keys);
    // One clip: queued when new, copied, and kept as copied, cut short or
    // failed. False when the round ends with it.
    rt::Task<bool> pullClip(const DashCamDriver* driver, DcLinkPtr link, DashClip clip, QString key, qint64 cap, DcRun* run);
    // A copy of a clip that failed (`grew`: after more of it arrived). False
    // when the round ends with it.
    rt::Task<bool> copyFailed(QString itemId, QString key, bool grew, DcException failure, DcRun* run);
    // The clip's body from `from`, or from its start when the camera sends
    // no part of a clip; with the offset asked.
    struct Fetched {
        DcBody body;
        qint64 from = 0;
    };
    rt::Task<Fetched> fetchFrom(const DashCamDriver* driver, DcLinkPtr link, DashClip clip, qint64 from);
    rt::Task<void> copy(const DashCamDriver* driver, DcLinkPtr link, DashClip clip, QString itemId, qint64 cap);
    rt::Task<std::optional<QByteArray>> nextChunk(std::shared_ptr<rt::HttpBodyStream> stream);
    rt::Task<void> upload(DcRun* run);
    rt::Task<void> putItem(QString itemId);
    // Where an upload goes on: its saved session and what Drive has of it, or
    // a session opened anew at 0. None when the item left the queue.
    struct UploadFrom {
        std::optional<QString> session;
        qint64 offset = 0;
        std::optional<DriveFile> finished;  // Drive has the whole file already
    };
    rt::Task<std::optional<UploadFrom>> uploadFrom(std::shared_ptr<DriveApi> gd, QString itemId, qint64 size, std::optional<QString> saved);
    rt::Task<std::optional<QString>> openSession(std::shared_ptr<DriveApi> gd, QString itemId, qint64 size);
    // The file Drive made, with the MD5 of the first `hashed` bytes sent.
    struct Sent {
        DriveFile file;
        std::shared_ptr<QCryptographicHash> md5;
        qint64 hashed = 0;
    };
    rt::Task<Sent> sendPieces(std::shared_ptr<DriveApi> gd, QString itemId, qint64 size, UploadFrom from);
    // Whether Drive's file has the clip's size and MD5.
    bool sentIntact(const QString& itemId, qint64 size, Sent& sent);
    // A file Drive got wrong: removed there, the item to be sent afresh; raises.
    rt::Task<void> dropMismatch(std::shared_ptr<DriveApi> gd, QString itemId, DriveFile file);
    rt::Task<QString> folderFor(QString car);
    rt::Task<void> tidy(DcRun* run);

    KvStore& store_;
    rt::HttpClient& client_;
    rt::Clock& clock_;
    const DcReach reach_;
    // Waits on the clock; links outlive a destroyed service while their
    // round unwinds, so it holds the clock, never the service.
    const DcWait wait_;
    QUrl driveBase_;
    std::unique_ptr<ClipFiles> files_;
    // A slot the Drive client reads through, so that it never refers back to
    // the service and always sees the account installed last.
    std::shared_ptr<std::shared_ptr<DriveAccount>> account_;
    std::shared_ptr<DriveApi> api_;

    std::optional<QList<DcItem>> queue_;
    std::optional<DcLedger> ledger_;
    std::optional<std::vector<DriveFile>> drive_;
    std::optional<std::map<QString, QString>> folders_;

    bool filesFailed_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    DcPhase phase_ = DcPhase::idle;
    std::optional<QString> name_;
    qint64 done_ = 0;
    std::optional<qint64> total_;
    rt::Instant lastNotice_;
    // The held-back progress notice, sent when the gap after the last one ends.
    rt::Timer trailing_;
    rt::Instant lastAuto_;

    CarNamer carName_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
