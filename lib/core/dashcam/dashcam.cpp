/*
 * Copies clips from a dash cam into a local queue with its files, sends the finished ones to Drive
 * and clears old ones there. begin() and end() bracket each round so that one runs at a time, and
 * stop() only raises a flag the loops look at. The service may be destroyed during any co_await,
 * so coroutines take a live token first and touch members afterwards only while it holds. Queue
 * positions may shift meanwhile too, so items are found again by id. Stopped, Full, NoRoom and
 * Gone are thrown to leave a round early, not to report errors.
 */
#include "lib/core/dashcam/dashcam.h"

#include "lib/core/base/json_read.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "runtime/worker.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace mer {

namespace {
// The keys the state is stored under; after a rename, what earlier runs stored is no longer found.
// unlink() removes kDrive, kFolders and kQuota and leaves the settings, the queue and the ledger.
const QString kCfg = QStringLiteral("dashcam.cfg");
const QString kQueue = QStringLiteral("dashcam.queue");
const QString kSeen = QStringLiteral("dashcam.seen");
const QString kLast = QStringLiteral("dashcam.last");
const QString kDrive = QStringLiteral("dashcam.drive");
const QString kFolders = QStringLiteral("dashcam.folders");
const QString kQuota = QStringLiteral("dashcam.quota");
// The longest silence between two chunks, not the time for a whole transfer: nextChunk() starts it
// anew each time, so a long clip on a slow link is not cut off.
constexpr rt::Micros kStall = std::chrono::seconds(25);

// An item without a time counts as 0 and so sorts before the dated ones.
qint64 takenMs(const DcItem& i) { return i.taken ? i.taken->us : 0; }
}  // namespace

// Starts with the in-memory store and no Drive account, so the object works before wireDashCam()
// gives it the real ones. The account sits in a shared slot, a pointer to a pointer, which api()
// relies on.
DashCam::DashCam(KvStore& store, rt::HttpClient& client, rt::Clock& clock, DcReach reach, CarNamer carName,
                 QUrl driveBase)
    : store_(store), client_(client), clock_(clock), reach_(std::move(reach)),
      wait_([&clock](rt::Micros d) { return clock.delay(d); }), driveBase_(std::move(driveBase)),
      files_(std::make_unique<MemoryClipFiles>()),
      account_(std::make_shared<std::shared_ptr<DriveAccount>>(std::make_shared<NoDriveAccount>())),
      carName_(std::move(carName)) {
    // Empty functions are refused here, since otherwise they would fail only in the middle of a
    // round.
    if (!reach_.connect || !reach_.phoneAddress)
        throw std::invalid_argument("the dashcam needs its camera reach (DcReach::noSocket() for none)");
    if (!carName_) throw std::invalid_argument("the dashcam needs the car's namer");
}

DashCam::CarNamer DashCam::noCarName() {
    return [] { return QString(); };
}

DashCam::~DashCam() = default;

// The returned id is what removeListener() takes; ids count up and are not used again.
int DashCam::addListener(std::function<void()> fn) {
    listeners_[nextListener_] = std::move(fn);
    return nextListener_++;
}
void DashCam::removeListener(int id) { listeners_.erase(id); }
void DashCam::notify() {
    // Every notice shows the whole state: a held-back progress notice is due
    // no more.
    trailing_.cancel();
    // Walks a copy because a listener may add or remove listeners while it runs. One removed
    // during the notice is still called in it.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy) fn();
}

// --- stored state --------------------------------------------------------------------

DashCfg DashCam::cfg() const { return DashCfg::of(store_.getJson(kCfg)); }

// The token is taken before the await: the service may go while the store writes, and notify()
// would then touch a destroyed object.
rt::Task<void> DashCam::setCfg(DashCfg c) {
    const rt::LiveToken alive = live_.token();
    co_await store_.setJson(kCfg, c.toJson());
    if (alive) notify();
}

const DashCamDriver* DashCam::driver() const { return dashCamDriver(cfg().driver); }

std::optional<QUrl> DashCam::address() const {
    const DashCfg c = cfg();
    QString text = c.address.trimmed();
    // An address the user typed wins over the driver's default. With neither, an empty text goes
    // to cameraAddress(), and pull() reports a missing address as "setup".
    if (text.isEmpty()) {
        const DashCamDriver* d = dashCamDriver(c.driver);
        text = d ? d->defaultAddress() : QString();
    }
    return cameraAddress(text);
}

// The queue is read from the store on first use and then lives in memory; changes reach the store
// only through saveQueue(). Entries DcItem::of() cannot read are skipped, so the next save drops
// them for good.
QList<DcItem>& DashCam::q() {
    if (!queue_) {
        queue_.emplace();
        const auto j = store_.getJson(kQueue);
        if (j && j->is_array())
            for (const rt::Json& e : *j)
                if (auto it = DcItem::of(e)) queue_->append(*it);
    }
    return *queue_;
}
const QList<DcItem>& DashCam::queue() { return q(); }

DcLedger& DashCam::seen() {
    if (!ledger_) ledger_ = DcLedger::of(store_.getJson(kSeen));
    return *ledger_;
}
const DcLedger& DashCam::ledger() { return seen(); }

std::vector<DriveFile>& DashCam::drive() {
    if (!drive_) {
        drive_.emplace();
        const auto j = store_.getJson(kDrive);
        if (j && j->is_array())
            for (const rt::Json& e : *j)
                if (auto f = DriveFile::of(e)) drive_->push_back(*f);
    }
    return *drive_;
}
const std::vector<DriveFile>& DashCam::onDrive() { return drive(); }

// Maps a car's folder name to its Drive folder id. The empty name holds the id of the root folder
// that the car folders lie in; see folderFor().
std::map<QString, QString>& DashCam::folders() {
    if (!folders_) {
        folders_.emplace();
        const auto j = store_.getJson(kFolders);
        if (j && j->is_object())
            for (auto it = j->begin(); it != j->end(); ++it)
                (*folders_)[rt::toQString(it.key())] = jStr(it.value()).value_or(QString());
    }
    return *folders_;
}

// The JSON is built whole before the await, so a change made to the queue during the write is not
// in it and needs a save of its own.
rt::Task<void> DashCam::saveQueue() {
    rt::Json list = rt::Json::array();
    for (const DcItem& i : q()) list.push_back(i.toJson());
    co_await store_.setJson(kQueue, list);
}

rt::Task<void> DashCam::saveSeen() {
    seen().trim();
    co_await store_.setJson(kSeen, seen().json());
}

rt::Task<void> DashCam::saveDrive() {
    rt::Json list = rt::Json::array();
    for (const DriveFile& f : drive()) list.push_back(f.toJson());
    co_await store_.setJson(kDrive, list);
}

// Returns copies of the finished items, oldest first, so upload() can walk them while putItem()
// removes entries from the queue itself. The stable sort leaves items of equal or no time in queue
// order.
QList<DcItem> DashCam::waiting() {
    QList<DcItem> out;
    for (const DcItem& i : q())
        if (i.ready) out.append(i);
    std::stable_sort(out.begin(), out.end(), [](const DcItem& a, const DcItem& b) { return takenMs(a) < takenMs(b); });
    return out;
}

qint64 DashCam::waitingBytes() {
    qint64 s = 0;
    for (const DcItem& i : waiting()) s += i.have;
    return s;
}

// Unlike waitingBytes() this also counts unfinished copies, because they take room as well and the
// cap is checked against it. With a finished clip of 300 MiB and 100 MiB of another, it gives 400
// and waitingBytes() 300.
qint64 DashCam::heldBytes() {
    qint64 s = 0;
    for (const DcItem& i : q()) s += i.have;
    return s;
}

std::optional<DcRun> DashCam::last() const { return DcRun::of(store_.getJson(kLast)); }

qint64 DashCam::driveBytes() {
    qint64 s = 0;
    for (const DriveFile& f : drive()) s += f.size;
    return s;
}

std::optional<DriveQuota> DashCam::quota() const { return DriveQuota::of(store_.getJson(kQuota)); }

// An index is good only until the next co_await, since other calls may add or remove items in
// between. Callers keep the id and ask again, and must expect -1.
int DashCam::indexOf(const QString& id) {
    const QList<DcItem>& list = q();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return -1;
}

std::shared_ptr<DriveApi> DashCam::api() {
    if (!api_) {
        // The function captures the slot, not the account in it, so a DriveApi made earlier uses
        // whichever account the slot holds at each call. Capturing the slot rather than `this`
        // also lets a request outlive the service.
        auto slot = account_;
        api_ = std::make_shared<DriveApi>(client_, [slot]() -> DriveAccount& { return **slot; }, driveBase_);
    }
    return api_;
}

// --- round state -------------------------------------------------------------------

void DashCam::progress(DcPhase phase, std::optional<QString> name, qint64 done, std::optional<qint64> total, bool force) {
    phase_ = phase;
    name_ = std::move(name);
    done_ = done;
    total_ = total;
    const rt::Instant now = clock_.now();
    if (force || now - lastNotice_ >= kNoticeGap) {
        lastNotice_ = now;
        notify();
        return;
    }
    // Held back: the last state still goes out once the gap has passed, so
    // that a clip's name or its last bytes never stay unshown while the
    // round waits.
    if (!trailing_.active())
        trailing_ = rt::Timer(clock_, lastNotice_ + kNoticeGap - now, [this] {
            lastNotice_ = clock_.now();
            notify();
        });
}

// The lock that keeps rounds apart. There is no co_await between the test and the set, so two
// coroutines on the event loop cannot both get it. After true, the caller must reach end() while
// the service lives, or later rounds are turned away.
bool DashCam::begin() {
    if (busy_) return false;
    busy_ = true;
    stopping_ = false;
    notify();
    return true;
}

// Also clears the stop request, so a stop meant for this round does not reach the next one.
void DashCam::end() {
    busy_ = false;
    stopping_ = false;
    phase_ = DcPhase::idle;
    name_.reset();
    notify();
}

// Nothing is cancelled here. A copy sees the flag after its next chunk, so with a silent camera
// the stop can take up to kStall to show.
void DashCam::stop() {
    if (!busy_) return;
    stopping_ = true;
    notify();
}

DcLinkPtr DashCam::makeLink(const QUrl& address, bool automatic) {
    // An automatic round passes the link 2 s, one the user started 4 s.
    auto link = std::make_shared<DcLink>(client_, address, reach_.connect, reach_.phoneAddress,
                                         automatic ? rt::Micros(std::chrono::seconds(2)) : rt::Micros(std::chrono::seconds(4)),
                                         wait_);
    link->clock = &clock_;
    return link;
}

// --- copy rounds ------------------------------------------------------------------------

rt::Task<void> DashCam::sync(bool automatic) {
    if (!begin()) co_return;
    const rt::LiveToken alive = live_.token();
    std::exception_ptr error;
    try {
        co_await syncBody(automatic);
    } catch (...) {
        // Kept and rethrown below, so that end() runs first and the service is not left busy. If
        // the service is gone, end() may not be called and the error is dropped with it.
        error = std::current_exception();
    }
    if (!alive) co_return;
    end();
    if (error) std::rethrow_exception(error);
}

// pull() notes most camera trouble in run->cam instead of throwing, so the upload still goes ahead
// with clips copied earlier when no camera is near.
rt::Task<void> DashCam::syncBody(bool automatic) {
    const rt::LiveToken alive = live_.token();
    if (automatic) lastAuto_ = clock_.now();
    DcRun run;
    run.at = clock_.now();
    try {
        co_await pull(&run, automatic);
        if (!alive) throw Gone{};
        if (!stopping_ && cfg().autoUpload) {
            co_await upload(&run);
            if (!alive) throw Gone{};
        }
    } catch (const Stopped&) {
    }
    // An automatic round that met no camera and tried no upload is not stored, so last() goes on
    // showing the last round that did something.
    if (automatic && run.cam == QLatin1String("none") && run.drive == QLatin1String("skip")) co_return;
    co_await store_.setJson(kLast, run.toJson());
}

// Asks the camera who it is, copies its clips and lets it go again. The result is a code in
// run->cam; what still gets thrown is Gone or something other than a DcException.
rt::Task<void> DashCam::pull(DcRun* run, bool automatic) {
    const DashCfg c = cfg();
    const DashCamDriver* drv = dashCamDriver(c.driver);
    const auto addr = address();
    if (!drv || !addr) {
        run->cam = QStringLiteral("setup");
        co_return;
    }
    if (filesFailed_) {
        // Nowhere to keep clips beyond this run: copying is off.
        run->cam = QStringLiteral("error");
        co_return;
    }
    const rt::LiveToken alive = live_.token();
    DcLinkPtr link = makeLink(*addr, automatic);
    progress(DcPhase::asking);
    bool ok = false;
    bool answered = false;
    try {
        const DcProbe probe = co_await drv->probe(link);
        ok = probe.ok;
        answered = true;
    } catch (...) {
        // A probe that throws for whatever reason counts as no answer and leaves `answered` false,
        // so the round ends as "none".
        ok = false;
    }
    if (!alive) throw Gone{};
    if (!ok) {
        // Something that is not this camera answered (a web page, a router):
        // a round the user started says so; an automatic one stays quiet.
        run->cam = answered && !automatic ? QStringLiteral("error") : QStringLiteral("none");
        co_return;
    }

    // The error is carried past the catch because done() has to run first, and C++ allows no
    // co_await inside a handler.
    std::exception_ptr passOn;
    try {
        co_await pullClips(drv, link, c, run, automatic);
    } catch (const DcException&) {
        // The camera failed outside a single clip's handling: with nothing copied so far the round
        // reads "error", after one or more clips it reads "left".
        run->cam = run->pulled == 0 ? QStringLiteral("error") : QStringLiteral("left");
    } catch (...) {
        passOn = std::current_exception();
    }
    // The camera is let go of (recording resumed) even when the service went
    // away meanwhile: the link holds nothing of the service.
    try {
        co_await drv->done(link);
    } catch (...) {
    }
    if (link->recUnconfirmed) run->rec = true;
    if (passOn) std::rethrow_exception(passOn);
}

namespace dashcam_pull_detail {
// The clips a round copies, in the order it copies them: the one being
// recorded (within 2 s of the newest) left out unless the camera paused,
// the locked ones only when so set, oldest first unless newest first.
void orderForCopy(QList<DashClip>& clips, const DashCfg& c, bool paused) {
    if (!paused) {
        std::optional<qint64> newest;
        for (const DashClip& cl : clips)
            if (cl.at && (!newest || cl.at->us > *newest)) newest = cl.at->us;
        // Times are in microseconds, so 2000000 is 2 s, the limit included. With the newest clip
        // at 10:00:00, one from 09:59:58 is left out too and one from 09:59:57 stays. Clips
        // without a time stay.
        if (newest) clips.removeIf([&](const DashClip& cl) { return cl.at && std::llabs(*newest - cl.at->us) <= 2000000; });
    }
    if (c.lockedOnly) clips.removeIf([](const DashClip& cl) { return !cl.locked; });
    // Clips without a time come first, and the name settles equal times, so that the order does
    // not hang on how the camera lists them. The reversal for newest first turns both rules round.
    std::stable_sort(clips.begin(), clips.end(), [](const DashClip& a, const DashClip& b) {
        const qint64 ta = a.at ? a.at->us : 0, tb = b.at ? b.at->us : 0;
        if (ta != tb) return ta < tb;
        return a.name < b.name;
    });
    if (c.newestFirst) std::reverse(clips.begin(), clips.end());
}
}  // namespace dashcam_pull_detail

rt::Task<void> DashCam::pullClips(const DashCamDriver* drv, DcLinkPtr link, DashCfg c, DcRun* run, bool automatic) {
    const rt::LiveToken alive = live_.token();
    progress(DcPhase::listing);
    QList<DashClip> clips = co_await listClips(drv, link, c.mayPause);
    if (!alive) throw Gone{};
    // An empty list from a camera that lists only while paused does not mean an empty card, so the
    // round says "pause" instead of "ok".
    if (clips.isEmpty() && link->needsPause) {
        run->cam = QStringLiteral("pause");
        co_return;
    }
    run->cam = QStringLiteral("ok");
    dashcam_pull_detail::orderForCopy(clips, c, link->paused);
    // "x" marks clips given up after repeated failures. A round the user starts forgets the marks
    // and so tries those clips again; an automatic round does not.
    if (!automatic) seen().removeMarked(QStringLiteral("x"));

    // keys[i] belongs to clips[i], so this must come after orderForCopy() and the list may not
    // change order from here on.
    QStringList keys;
    for (const DashClip& cl : clips) keys << clipKey(drv->id(), cl.path, cl.at);
    // Goes by the list as filtered, so an unfinished copy is dropped when its clip left the camera
    // and also when the settings now leave it out. The prefix spares the copies begun from other
    // cameras.
    dropUnfinished(drv->id() + QLatin1Char('|'), keys);

    const qint64 cap = c.capMb * kMiB;
    for (int k = 0; k < clips.size(); ++k) {
        if (stopping_) break;
        // False ends the round for the clips after this one as well; a clip skipped or failed by
        // itself gives true.
        if (!co_await pullClip(drv, link, clips[k], keys[k], cap, run)) break;
    }
}

void DashCam::dropUnfinished(const QString& prefix, const QStringList& keys) {
    // Walks backwards so that removing an entry does not shift those still to be looked at.
    for (int i = q().size() - 1; i >= 0; --i) {
        const DcItem& it = q()[i];
        if (!it.ready && it.key.startsWith(prefix) && !keys.contains(it.key)) {
            // The file goes first: `it` refers into the list and is no longer valid after
            // removeAt().
            files_->remove(it.id);
            q().removeAt(i);
        }
    }
}

// Copies one clip, or goes on with a copy begun earlier. True means go on with the next clip,
// false ends the round with the reason in run->cam. Arguments are taken by value, since references
// might not last across the awaits.
rt::Task<bool> DashCam::pullClip(const DashCamDriver* drv, DcLinkPtr link, DashClip clip, QString key, qint64 cap, DcRun* run) {
    const rt::LiveToken alive = live_.token();
    // The ledger holds both clips copied ("d") and clips given up ("x"); neither is fetched.
    if (seen().has(key)) co_return true;
    int idx = -1;
    for (int i = 0; i < q().size(); ++i)
        if (q()[i].key == key) {
            idx = i;
            break;
        }
    if (idx >= 0 && q()[idx].ready) co_return true;
    const qint64 have = idx >= 0 ? q()[idx].have : 0;
    // heldBytes() already contains what this clip has, so only the missing part is added. With a
    // cap of 1000, 900 held and 60 of this clip's 150 here, 90 are needed and 990 fits. An unknown
    // size counts as 0 here; copy() then watches the cap as bytes arrive.
    const qint64 need = std::max<qint64>(0, clip.size.value_or(0) - have);
    if (heldBytes() + need > cap) {
        run->cam = QStringLiteral("cap");
        co_return false;
    }
    if (idx < 0) {
        DcItem item;
        item.id = newClipId(clip.name);
        item.key = key;
        item.name = clip.name;
        item.taken = clip.at;
        item.locked = clip.locked;
        item.car = carName_();
        q().append(item);
        idx = q().size() - 1;
        // Saved before the first byte is written: collect() deletes files no queue item owns, so
        // an unsaved item would cost the part already copied if the program ended now.
        co_await saveQueue();
        if (!alive) throw Gone{};
    }
    const QString id = q()[idx].id;
    const qint64 before = q()[idx].have;
    // The exceptions of copy() are turned into a value because what follows has to co_await, which
    // a catch handler may not do. Gone is not caught and leaves the round.
    enum class Outcome { ok, full, stopped, failed, noRoom } outcome = Outcome::ok;
    std::optional<DcException> failure;
    try {
        co_await copy(drv, link, clip, id, cap);
    } catch (const Full&) {
        outcome = Outcome::full;
    } catch (const Stopped&) {
        outcome = Outcome::stopped;
    } catch (const NoRoom&) {
        outcome = Outcome::noRoom;
    } catch (const DcException& e) {
        outcome = Outcome::failed;
        failure = e;
    }
    if (!alive) throw Gone{};
    const int at = indexOf(id);
    if (outcome == Outcome::ok) {
        if (at >= 0) q()[at].ready = true;
        // The queue is saved before the ledger. If the program ends between the two, the clip is
        // still known from its finished queue item and is not copied twice.
        seen().set(key, QStringLiteral("d"));
        run->pulled += 1;
        co_await saveQueue();
        if (!alive) throw Gone{};
        co_await saveSeen();
        if (!alive) throw Gone{};
        co_return true;
    }
    if (outcome == Outcome::full || outcome == Outcome::stopped || outcome == Outcome::noRoom) {
        // What arrived stays (a full disk is no fault of the clip): the next
        // round goes on from there.
        co_await saveQueue();
        if (!alive) throw Gone{};
        if (outcome == Outcome::full) run->cam = QStringLiteral("cap");
        if (outcome == Outcome::noRoom) run->cam = QStringLiteral("disk");
        co_return false;
    }
    co_return co_await copyFailed(id, key, at >= 0 && q()[at].have > before, *failure, run);
}

// Decides what a failed copy costs the clip and whether the round goes on: false after
// "no-answer", as the camera is likely out of reach, true otherwise.
rt::Task<bool> DashCam::copyFailed(QString id, QString key, bool grew, DcException failure, DcRun* run) {
    const rt::LiveToken alive = live_.token();
    // A clip that fails three times is given up; a camera gone quiet after
    // sending more of it is no fault of the clip.
    const int at = indexOf(id);
    const bool noAnswer = failure.code() == QLatin1String("no-answer");
    if (at >= 0 && !(noAnswer && grew)) {
        q()[at].fails += 1;
        // On the third failure file and queue item go, and the "x" keeps pullClip() from starting
        // over. A clip with two failures that now ends "short" is given up; one that grew before
        // the camera fell silent stays at two.
        if (q()[at].fails >= 3) {
            files_->remove(id);
            q().removeAt(at);
            seen().set(key, QStringLiteral("x"));
            run->failed += 1;
            co_await saveSeen();
            if (!alive) throw Gone{};
        }
    }
    co_await saveQueue();
    if (!alive) throw Gone{};
    if (noAnswer) {
        run->cam = QStringLiteral("left");
        co_return false;
    }
    co_return true;
}

// Waits for the next chunk at most kStall. The cancelled stream may end in an error or look like a
// normal end, so `stalled` is tested on both ways out; otherwise a stall could pass for the end of
// the clip.
rt::Task<std::optional<QByteArray>> DashCam::nextChunk(std::shared_ptr<rt::HttpBodyStream> stream) {
    bool stalled = false;
    rt::Timer timer(clock_, kStall, [&stalled, stream] {
        stalled = true;
        stream->cancel();
    });
    try {
        auto chunk = co_await stream->next();
        if (stalled) throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        co_return chunk;
    } catch (const rt::HttpFailure& f) {
        if (stalled) throw DcException(QStringLiteral("no-answer"), QStringLiteral("timeout"));
        throw DcException(QStringLiteral("no-answer"), f.reason());
    }
}

// Opens the transfer at `from`, or from the start when the camera refuses the range. The returned
// offset is the one last asked for, which copy() compares with what the camera says it sends.
rt::Task<DashCam::Fetched> DashCam::fetchFrom(const DashCamDriver* drv, DcLinkPtr link, DashClip clip, qint64 from) {
    const rt::LiveToken alive = live_.token();
    DcBody body;
    bool refused = false;
    try {
        body = co_await drv->fetch(link, clip, from);
    } catch (const DcException& e) {
        if (e.code() != QLatin1String("range")) throw;
        // Only noted here, because the second fetch needs a co_await and cannot run inside the
        // handler.
        refused = true;
    }
    if (!alive) {
        // Cancelled, as nobody is left to read it. After a refusal there is no stream yet, hence
        // the test.
        if (body.bytes) body.bytes->cancel();
        throw Gone{};
    }
    if (refused) {
        from = 0;
        body = co_await drv->fetch(link, clip, 0);
        if (!alive) {
            body.bytes->cancel();
            throw Gone{};
        }
    }
    co_return Fetched{.body = std::move(body), .from = from};
}

// Brings one clip's file up to its full length, going on where the file ends. It returns normally
// only when the length checks pass or the item has left the queue; the other ends are exceptions
// that pullClip() sorts out.
rt::Task<void> DashCam::copy(const DashCamDriver* drv, DcLinkPtr link, DashClip clip, QString id, qint64 cap) {
    const rt::LiveToken alive = live_.token();
    // The offset comes from the file and not from the item's `have`, which may be behind if the
    // program ended before a save.
    Fetched fetched = co_await fetchFrom(drv, link, clip, files_->length(id));
    DcBody body = std::move(fetched.body);
    qint64 from = fetched.from;
    bool fresh = from == 0;
    // A camera may ignore the offset. Asked for byte 500 and sending from 0, it gives the whole
    // clip and the file is started afresh; sending from 300 would fit neither way and is refused.
    if (body.from != from) {
        if (body.from != 0) {
            body.bytes->cancel();
            throw DcException(QStringLiteral("bad-answer"), QStringLiteral("offset"));
        }
        from = 0;
        fresh = true;
    }
    // The size to check against: the transfer's own total first, then the listed size, but only
    // when that is exact. A rounded listed size would make good copies fail, so it serves just for
    // showing progress.
    const std::optional<qint64> expected = body.total ? body.total : (clip.sizeExact ? clip.size : std::nullopt);
    int at = indexOf(id);
    if (at < 0) {
        body.bytes->cancel();
        co_return;
    }
    q()[at].total = body.total ? body.total : clip.size;
    // The difference of these two is what the other items hold; it is taken once, before this
    // clip's count changes, and the cap check in the loop adds the running count.
    const qint64 heldBefore = heldBytes();
    const qint64 haveBefore = q()[at].have;
    std::unique_ptr<ClipSink> sink;
    try {
        sink = files_->write(id, fresh);
    } catch (const ClipFilesError&) {
        body.bytes->cancel();
        throw NoRoom{};
    }
    if (fresh) q()[at].have = 0;
    // The next clip of a round goes out at the pace of the bytes; the first
    // one starts the phase and goes out at once.
    progress(DcPhase::copying, clip.name, from, q()[at].total, phase_ != DcPhase::copying);
    qint64 written = from;
    // Closes the file before measuring it, so that buffered bytes are written and `have` matches
    // what a later round will find there.
    auto finish = [&] {
        sink->close();
        const int i = indexOf(id);
        if (i >= 0) q()[i].have = files_->length(id);
    };
    try {
        for (;;) {
            const auto chunk = co_await nextChunk(body.bytes);
            if (!alive) throw Gone{};
            if (!chunk) break;
            try {
                sink->add(*chunk);
            } catch (const ClipFilesError&) {
                // A separate type, so that a full disk is not counted against the clip as a camera
                // failure would be.
                throw NoRoom{};
            }
            const qint64 count = written + chunk->size();
            at = indexOf(id);
            if (at >= 0) q()[at].have = count;
            progress(DcPhase::copying, clip.name, count, at >= 0 ? q()[at].total : std::nullopt, false);
            if (stopping_) throw Stopped{};
            // Checked after the chunk is stored, so the cap may be passed by up to one chunk. With
            // a cap of 1000 and 500 held by other clips, the copy stops once its count is above
            // 500; the bytes stay for a later round.
            if (heldBefore - haveBefore + count > cap) throw Full{};
            written = count;
        }
    } catch (...) {
        body.bytes->cancel();
        if (!alive) {
            sink->close();  // the file only; the store went with the service
            throw Gone{};
        }
        finish();
        throw;
    }
    finish();
    at = indexOf(id);
    const qint64 have = at >= 0 ? q()[at].have : 0;
    // A short file is kept, and the next try goes on from its end: 900 of 1000 bytes continues at
    // 900. With no expected size, any file that is not empty passes.
    if (have == 0 || (expected && *expected > have)) throw DcException(QStringLiteral("short"));
    if (expected && *expected < have) {
        // More bytes than expected cannot be mended by going on, so the file is removed and the
        // next try starts at 0.
        files_->remove(id);
        if (at >= 0) q()[at].have = 0;
        throw DcException(QStringLiteral("bad-answer"), QStringLiteral("long"));
    }
}

// --- the camera test, picked files, waiting items ---------------------------------------------

rt::Task<std::optional<DcTest>> DashCam::test() {
    if (!begin()) co_return std::nullopt;
    const rt::LiveToken alive = live_.token();
    DcTest result;
    const DashCamDriver* drv = driver();
    const auto addr = address();
    if (drv && addr) {
        DcLinkPtr link = makeLink(*addr, false);
        progress(DcPhase::asking);
        try {
            const DcProbe probe = co_await drv->probe(link);
            if (probe.ok) {
                if (alive) progress(DcPhase::listing);
                // The false keeps the listing from pausing the camera's recording for a mere test.
                const QList<DashClip> clips = co_await listClips(drv, link, false);
                result.ok = true;
                result.detail = probe.info;
                // No count is given when listing needs a pause, since the list then does not show
                // what is on the card; `pauses` tells the user instead.
                if (!link->needsPause) result.count = clips.size();
                result.pauses = link->needsPause;
            }
        } catch (const DcException& e) {
            result = DcTest{false, e.code(), std::nullopt, false, {}};
        } catch (const std::exception& e) {
            result = DcTest{false, QString::fromLatin1(typeid(e).name()), std::nullopt, false, {}};
        }
        try {
            co_await drv->done(link);
        } catch (...) {
        }
        result.notes = link->notes;
    }
    if (alive) end();
    co_return result;
}

// Copies picked files into the store and queues them for upload; returns how many were queued. A
// file that fails is skipped and the others still get their turn.
rt::Task<int> DashCam::addFiles(std::vector<PickedFile> picked) {
    if (!begin()) co_return 0;
    const rt::LiveToken alive = live_.token();
    int count = 0;
    std::exception_ptr error;
    try {
        for (const PickedFile& file : picked) {
            if (stopping_) break;
            // Stays out of the queue until its file is whole, so no unfinished item can come from
            // here. Its key stays empty because it stands for no clip on a camera, and the ledger
            // is left alone.
            DcItem item;
            item.id = newClipId(file.name);
            item.name = file.name;
            item.taken = stampIn(file.name);
            item.car = carName_();
            std::unique_ptr<ClipSink> sink;
            try {
                sink = files_->write(item.id, true);
            } catch (const ClipFilesError&) {
                continue;
            }
            progress(DcPhase::copying, file.name, 0, std::nullopt, phase_ != DcPhase::copying);
            bool failed = false;
            try {
                for (;;) {
                    const auto chunk = co_await file.bytes->next();
                    if (!alive) co_return 0;
                    if (!chunk) break;
                    // Past its size, or stopped: the copy ends here and is
                    // not kept.
                    if (chunk->size() > file.size - item.have || stopping_) {
                        file.bytes->cancel();
                        failed = true;
                        break;
                    }
                    sink->add(*chunk);
                    item.have += chunk->size();
                    progress(DcPhase::copying, file.name, item.have, std::nullopt, false);
                }
            } catch (const std::exception&) {
                failed = true;
            }
            sink->close();
            // A file that ended short of its size changed while it was copied.
            if (failed || item.have == 0 || item.have != file.size) {
                files_->remove(item.id);
                continue;
            }
            item.ready = true;
            item.total = item.have;
            q().append(item);
            co_await saveQueue();
            // The item is already in the queue and its save was awaited, so it counts although the
            // counter has not moved yet.
            if (!alive) co_return count + 1;
            ++count;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return count;
    end();
    if (error) std::rethrow_exception(error);
    co_return count;
}

// The flag changes before the first await, so it holds at once even while a round runs;
// openSession() reads it when the upload starts.
rt::Task<void> DashCam::keepWaiting(DcItem item, bool keep) {
    const int at = indexOf(item.id);
    if (at >= 0) q()[at].keep = keep;
    // After this await on the live token no alive checks follow, here and in the other methods
    // that begin this way; work on members belongs after it.
    co_await rt::ownedBy(live_.token());
    co_await saveQueue();
    notify();
}

rt::Task<void> DashCam::dropWaiting(DcItem item) {
    // A running round may be writing or sending this very file, so nothing is removed then. A
    // finished camera clip keeps its "d" in the ledger and is not copied again; an unfinished one
    // has no mark and comes back.
    if (busy_) co_return;
    const int at = indexOf(item.id);
    if (at >= 0) q().removeAt(at);
    files_->remove(item.id);
    co_await rt::ownedBy(live_.token());
    co_await saveQueue();
    notify();
}

std::optional<QString> DashCam::pathOf(const DcItem& item) { return files_->path(item.id); }

rt::Task<void> DashCam::onForeground() {
    if (!cfg().on || busy_) co_return;
    // At least 60 s lie between automatic rounds; after 45 s nothing happens. The absolute value
    // keeps a clock set back by an hour from blocking them for that hour. Rounds the user starts
    // do not move lastAuto_.
    const qint64 since = std::llabs((clock_.now() - lastAuto_).count());
    if (since < 60LL * 1000 * 1000) co_return;
    co_await sync(true);
}

// Brings queue and folder into line at the start: items without a file leave the queue, files
// without an item are deleted. Must run after the store is set, as it would compare with the wrong
// one before.
rt::Task<void> DashCam::collect() {
    co_await rt::ownedBy(live_.token());
    try {
        // Used as a jump to the end of the block. The in-memory store knows none of the earlier
        // files, so going on would empty the queue.
        if (filesFailed_) throw Stopped{};  // the clips of earlier runs stay queued
        const QStringList names = files_->names();
        bool removed = false;
        for (int i = q().size() - 1; i >= 0; --i) {
            if (names.contains(q()[i].id)) continue;
            // Forgetting the clip lets a later round copy it again if the camera still has it.
            // Picked files have no key.
            if (!q()[i].key.isEmpty()) seen().remove(q()[i].key);
            q().removeAt(i);
            removed = true;
        }
        if (removed) {
            co_await saveQueue();
            co_await saveSeen();
        }
        // Files fetched by download() belong to no queue item and are cleared away here too.
        QStringList owned;
        for (const DcItem& i : q()) owned << i.id;
        for (const QString& n : files_->names())
            if (!owned.contains(n)) files_->remove(n);
    } catch (...) {
    }
    // Started without waiting for it, so the caller is not held up by a camera that may not
    // answer.
    if (cfg().on) rt::spawn(sync(true));
}

// The order matters: collect() needs the real store or the failed mark, and may start a round that
// uses the account. `dc` is held by reference across the await.
rt::Task<void> wireDashCam(DashCam& dc, std::shared_ptr<DriveAccount> account, QString supportFolder) {
    try {
        dc.setFiles(openClipFilesIn(supportFolder));
    } catch (const ClipFilesError&) {
        dc.markFilesFailed();
    }
    dc.setAccount(std::move(account));
    co_await dc.collect();
}

// --- the Drive side ---------------------------------------------------------------------------

namespace {
// Reads a Drive failure into the round's code.
QString driveCode(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const DriveException& d) {
        if (d.full()) return QStringLiteral("full");
        if (d.unlinked()) return QStringLiteral("unlinked");
        return QStringLiteral("error");
    } catch (...) {
        return QStringLiteral("net");
    }
}
}  // namespace

// Sends the waiting clips and then clears out Drive. Failures become a code in run->drive, while
// Stopped and Gone pass through to the caller, which must not take them for Drive trouble.
rt::Task<void> DashCam::upload(DcRun* run) {
    if (!account().configured()) {
        run->drive = QStringLiteral("unset");
        co_return;
    }
    if (!account().email()) {
        run->drive = QStringLiteral("unlinked");
        co_return;
    }
    const rt::LiveToken alive = live_.token();
    std::exception_ptr error;
    try {
        progress(DcPhase::uploading);
        const qint64 limit = cfg().roundMb * kMiB;
        run->drive = QStringLiteral("ok");
        qint64 sent = 0;
        for (const DcItem& item : waiting()) {
            if (stopping_) throw Stopped{};
            // The first clip goes out whatever its size, so a clip larger than the limit cannot
            // block the queue. With a limit of 500 MiB, after one of 400 a clip of 200 would make
            // 600 and waits for the next round. A limit of 0 means none.
            if (limit > 0 && run->uploaded > 0 && sent + item.have > limit) {
                run->drive = QStringLiteral("limit");
                break;
            }
            co_await putItem(item.id);
            if (!alive) throw Gone{};
            run->uploaded += 1;
            sent += item.have;
        }
        if (stopping_) throw Stopped{};
        co_await tidy(run);
        if (!alive) throw Gone{};
    } catch (const Stopped&) {
        throw;
    } catch (const Gone&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) run->drive = driveCode(error);
}

namespace dashcam_upload_detail {
// `count` bytes of the clip from `from` into `buffer`. A file on disk is read
// straight into the buffer's room when no one else holds it (a request still
// sending it); other stores hand over a copy.
void readPiece(ClipFiles& files, const QString& id, qint64 from, qint64 count, QByteArray& buffer) {
    const std::optional<QString> path = files.path(id);
    if (!path) {
        buffer = files.read(id, from, count);
        return;
    }
    readClipFile(*path, from, count, buffer);
}
}  // namespace dashcam_upload_detail

// Sends one clip and deletes the local copy only after Drive's answer matches it. Failures throw
// and leave the file and the item in place, so a later round can go on.
rt::Task<void> DashCam::putItem(QString id) {
    const rt::LiveToken alive = live_.token();
    const std::shared_ptr<DriveApi> gd = api();
    const int at = indexOf(id);
    if (at < 0) co_return;
    const qint64 size = files_->length(id);
    if (size == 0 && filesFailed_) co_return;  // its file is in the folder this run cannot open
    if (size == 0) {
        q().removeAt(at);
        co_await saveQueue();
        if (!alive) throw Gone{};
        co_return;
    }
    // The saved session is copied into the call, so `at` is not needed after the await.
    const std::optional<UploadFrom> from = co_await uploadFrom(gd, id, size, q()[at].session);
    if (!from) co_return;
    Sent sent = co_await sendPieces(gd, id, size, *from);
    // dropMismatch() does not return normally, so the lines below run only for a clip that arrived
    // intact.
    if (!sentIntact(id, size, sent)) co_await dropMismatch(gd, id, sent.file);
    files_->remove(id);
    if (const int left = indexOf(id); left >= 0) q().removeAt(left);
    drive().insert(drive().begin(), sent.file);
    co_await saveQueue();
    if (!alive) throw Gone{};
    co_await saveDrive();
    if (!alive) throw Gone{};
    notify();
}

// Finds where to start: Drive is asked how much of a saved session it has, say 8 of 20 MiB, and
// sending goes on at 8. If the last answer got lost but the clip is complete, `finished` is set
// and nothing is sent.
rt::Task<std::optional<DashCam::UploadFrom>> DashCam::uploadFrom(std::shared_ptr<DriveApi> gd, QString id, qint64 size,
                                                                 std::optional<QString> saved) {
    const rt::LiveToken alive = live_.token();
    UploadFrom from{.session = std::move(saved)};
    if (from.session) {
        try {
            const DriveStep step = co_await gd->status(*from.session, size);
            from.offset = step.next;
            from.finished = step.file;
        } catch (const DriveException& e) {
            // These statuses mean the session is no longer usable, and a new one starts at 0.
            // Other failures pass on, and the saved session stays for the next round.
            if (e.status() != 400 && e.status() != 404 && e.status() != 410) throw;
            from.session.reset();
            from.offset = 0;
        }
        if (!alive) throw Gone{};
    }
    if (!from.session) {
        const std::optional<QString> opened = co_await openSession(gd, id, size);
        if (!opened) co_return std::nullopt;
        from.session = opened;
        from.offset = 0;
    }
    co_return from;
}

// Opens an upload session in the car's folder and saves it with the item before a byte goes out,
// so that an interrupted upload can be taken up again.
rt::Task<std::optional<QString>> DashCam::openSession(std::shared_ptr<DriveApi> gd, QString id, qint64 size) {
    const rt::LiveToken alive = live_.token();
    int at = indexOf(id);
    if (at < 0) co_return std::nullopt;
    // A copy, as the queue may change during the awaits below.
    const DcItem item = q()[at];
    std::map<QString, QString> props;
    if (item.keep) props[QStringLiteral("keep")] = QStringLiteral("1");
    if (item.taken) props[QStringLiteral("taken")] = QString::number(item.taken->millis());
    if (!item.car.isEmpty()) props[QStringLiteral("car")] = item.car;
    QString opened;
    try {
        const QString folderId = co_await folderFor(item.car);
        if (!alive) throw Gone{};
        opened = co_await gd->begin(item.name, folderId, props, size);
    } catch (const DriveException& e) {
        if (e.status() != 404 && e.status() != 410) throw;
        // The empty text asks for the second try below, which cannot be made from within the
        // handler. A second failure is thrown on.
        opened.clear();
    }
    if (!alive) throw Gone{};
    if (opened.isEmpty()) {
        // The folder kept for the car is gone from Drive: look it up afresh.
        folders().clear();
        const QString folderId = co_await folderFor(item.car);
        if (!alive) throw Gone{};
        opened = co_await gd->begin(item.name, folderId, props, size);
        if (!alive) throw Gone{};
    }
    at = indexOf(id);
    if (at >= 0) q()[at].session = opened;
    co_await saveQueue();
    if (!alive) throw Gone{};
    co_return opened;
}

// Sends the clip piece by piece from the given offset. Drive's answer sets the next offset, not
// the number of bytes sent, because it may keep fewer than it was given.
rt::Task<DashCam::Sent> DashCam::sendPieces(std::shared_ptr<DriveApi> gd, QString id, qint64 size, UploadFrom from) {
    const rt::LiveToken alive = live_.token();
    const int at = indexOf(id);
    const QString name = at >= 0 ? q()[at].name : QString();
    const QString session = *from.session;
    qint64 offset = from.offset;
    std::optional<DriveFile> finished = from.finished;
    // The MD5 of the local file is taken from the pieces as they go out, on a
    // worker thread while each piece travels, rather than by reading the whole
    // file again at the end. `hashed` bytes from the file's start are in it.
    const auto md5 = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
    qint64 hashed = 0;
    int stalls = 0;
    // Two piece buffers used in turn: the next piece is read while one
    // travels, into the room of the piece before, which has gone out.
    QByteArray piece, spare;
    qint64 pieceAt = -1, spareAt = -1;
    while (!finished) {
        if (stopping_) throw Stopped{};
        progress(DcPhase::uploading, name, offset, size, false);
        // True on the first turn and whenever the piece read ahead does not start where Drive
        // wants to go on.
        if (pieceAt != offset) {
            dashcam_upload_detail::readPiece(*files_, id, offset, kPiece, piece);
            pieceAt = offset;
        }
        // What Drive already had when this upload went on from a saved session.
        if (offset > hashed) {
            // MD5 needs the bytes in order without gaps, so the part sent earlier is read from the
            // file: going on at 8 MiB, bytes 0 to 8 MiB are hashed first.
            files_->hashRange(*md5, id, hashed, offset);
            hashed = offset;
        }
        auto p = gd->put(session, piece, offset, size);
        const qint64 end = offset + piece.size();
        // The buffer is about to be overwritten; it counts as filled only once the read has
        // succeeded.
        spareAt = -1;
        if (end < size) {
            try {
                dashcam_upload_detail::readPiece(*files_, id, end, kPiece, spare);
                spareAt = end;
            } catch (const ClipFilesError&) {
                // Read again, and failed there, once this piece's answer is in.
            }
        }
        if (hashed < end) {
            rt::OnWorker<void> hashing;
            // Skips what is already hashed. In pieces of 4, bytes 0 to 3 are hashed with the
            // first; if Drive keeps only 2, the next piece starts at 2 and `skip` is 4 - 2 = 2, so
            // only 4 and 5 are added. The captured copy keeps the bytes alive for the worker.
            hashing.fn = [md5, piece, skip = hashed - offset] { md5->addData(QByteArrayView(piece).sliced(skip)); };
            co_await hashing;
            hashed = end;
        }
        // The piece's answer is always awaited, also when the service went
        // meanwhile: a request is never left running with nobody to take its
        // answer (nor its client object held).
        const DriveStep step = co_await std::move(p);
        if (!alive) throw Gone{};
        if (step.file) {
            finished = step.file;
            break;
        }
        // Counts answers without progress over the whole clip, not in a row; the third ends the
        // upload instead of sending the same piece for ever.
        if (step.next <= offset && ++stalls >= 3) throw DriveException(0, QStringLiteral("stuck"));
        offset = step.next;
        // Drive took the whole piece, so the one read ahead is next and the swap saves a read.
        // Otherwise the loop reads again at the new offset.
        if (spareAt == offset) {
            std::swap(piece, spare);
            pieceAt = offset;
        }
    }
    co_return Sent{.file = *finished, .md5 = md5, .hashed = hashed};
}

// Compares size and, when Drive gives one, MD5. The hash is first completed from `hashed` to the
// end; for an upload found already finished that is the whole file. The result can be taken only
// once, so call this once per upload.
bool DashCam::sentIntact(const QString& id, qint64 size, Sent& sent) {
    const bool sizeOk = sent.file.size == size;
    bool md5Ok = true;
    if (sent.file.md5Checksum) {
        files_->hashRange(*sent.md5, id, sent.hashed, size);
        md5Ok = QString::fromLatin1(sent.md5->result().toHex()) == *sent.file.md5Checksum;
    }
    return sizeOk && md5Ok;
}

// Discards a bad upload: the session is forgotten so that the next try starts at 0, Drive's copy
// is removed, and the local clip stays. Ends by throwing in every case, "mismatch" or Gone.
rt::Task<void> DashCam::dropMismatch(std::shared_ptr<DriveApi> gd, QString id, DriveFile file) {
    const rt::LiveToken alive = live_.token();
    const int at = indexOf(id);
    if (at >= 0) {
        q()[at].session.reset();
        q()[at].fails += 1;
    }
    co_await saveQueue();
    if (!alive) throw Gone{};
    try {
        // A failed removal is ignored, since the mismatch is what the round has to report.
        co_await gd->remove(file.id, true);
    } catch (...) {
    }
    if (!alive) throw Gone{};
    throw DriveException(0, QStringLiteral("mismatch"));
}

// Gives the Drive id of the car's folder, looking up the root and then the car's own folder unless
// they are remembered. A remembered id is not checked here; openSession() clears the map when
// Drive no longer knows it.
rt::Task<QString> DashCam::folderFor(QString car) {
    const rt::LiveToken alive = live_.token();
    const std::shared_ptr<DriveApi> gd = api();
    if (!folders().count(QString())) {
        const QString root = co_await gd->folder(QStringLiteral("Mervane Dashcam"));
        if (!alive) throw Gone{};
        folders()[QString()] = root;
    }
    QString name = car.trimmed();
    // A clip without a car name gets this folder, which also keeps it off the empty key that
    // stands for the root.
    if (name.isEmpty()) name = QStringLiteral("Mervane");
    if (!folders().count(name)) {
        auto f = gd->folder(name, folders()[QString()]);
        const QString id = co_await std::move(f);
        if (!alive) throw Gone{};
        folders()[name] = id;
    }
    rt::Json map = rt::Json::object();
    for (const auto& [k, v] : folders()) map[rt::toUtf8(k)] = rt::fromQString(v);
    co_await store_.setJson(kFolders, map);
    if (!alive) throw Gone{};
    co_return QString(folders()[name]);
}

// Removes uploads past their time from Drive and takes Drive's list as the new local one. Throws
// on failure; upload() turns that into a code.
rt::Task<void> DashCam::tidy(DcRun* run) {
    const rt::LiveToken alive = live_.token();
    const std::shared_ptr<DriveApi> gd = api();
    progress(DcPhase::tidying);
    const std::vector<DriveFile> listed = co_await gd->list();
    if (!alive) throw Gone{};
    const DashCfg c = cfg();
    const rt::Instant now = clock_.now();
    std::vector<DriveFile> kept;
    for (const DriveFile& f : listed) {
        // A file stays when no limit is set (days below 1), when it is marked to keep, or while
        // young enough: with days at 30, an unmarked one created 31 days ago goes.
        const bool keep = c.days < 1 || f.keep || (now - f.createdTime) <= rt::Micros(std::chrono::hours(24 * c.days));
        if (keep) {
            kept.push_back(f);
            continue;
        }
        co_await gd->remove(f.id, c.forGood);
        if (!alive) throw Gone{};
        run->removed += 1;
    }
    // Replaced only after all removals, so a failure half way leaves the earlier list until the
    // next successful listing.
    drive() = std::move(kept);
    co_await saveDrive();
    if (!alive) throw Gone{};
    try {
        const DriveQuota qv = co_await gd->quota();
        if (!alive) throw Gone{};
        // The quota is only for show, so a DriveException while asking for it does not spoil the
        // round.
        co_await store_.setJson(kQuota, qv.toJson());
    } catch (const DriveException&) {
    }
    if (!alive) throw Gone{};
}

rt::Task<void> DashCam::uploadNow() {
    if (!begin()) co_return;
    const rt::LiveToken alive = live_.token();
    std::exception_ptr error;
    try {
        DcRun run;
        run.at = clock_.now();
        const auto previous = last();
        // This round does not look for the camera, so the camera's result of the round before is
        // carried over and not overwritten with an empty one.
        run.cam = previous ? previous->cam : QStringLiteral("setup");
        try {
            co_await upload(&run);
        } catch (const Stopped&) {
        }
        if (!alive) co_return;
        co_await store_.setJson(kLast, run.toJson());
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    end();
    if (error) std::rethrow_exception(error);
}

// Fetches the list and the quota without removing anything. False means no account, another round
// running or a failure; if only the quota failed, the new list has been kept all the same.
rt::Task<bool> DashCam::refreshDrive() {
    if (!account().configured() || !account().email()) co_return false;
    if (!begin()) co_return false;
    const rt::LiveToken alive = live_.token();
    bool ok = false;
    try {
        const std::shared_ptr<DriveApi> gd = api();
        progress(DcPhase::tidying);
        std::vector<DriveFile> listed = co_await gd->list();
        if (!alive) co_return false;
        drive() = std::move(listed);
        co_await saveDrive();
        if (!alive) co_return false;
        const DriveQuota qv = co_await gd->quota();
        if (!alive) co_return false;
        co_await store_.setJson(kQuota, qv.toJson());
        ok = true;
    } catch (...) {
        ok = false;
    }
    if (alive) end();
    co_return ok;
}

QString DashCam::downloadName(const DriveFile& file) {
    // FNV-1a over the id's UTF-8 bytes: the same value for the same id.
    quint32 h = 2166136261u;
    for (char c : file.id.toUtf8()) {
        // The cast matters where char is signed: a byte above 127 would otherwise be extended with
        // ones and change the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Replaces each UTF-16 unit outside this set, so "Trip 1/2.mp4" becomes "Trip_1_2.mp4" and the
    // clip store accepts it. Two Drive files that end up with the same name still differ by the
    // hash.
    QString safe = file.name;
    for (QChar& ch : safe) {
        const ushort u = ch.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '_' || u == '-';
        if (!ok) ch = QLatin1Char('_');
    }
    return QStringLiteral("get-") + QString::number(h, 16) + QLatin1Char('-') + safe;
}

// Fetches a Drive file into the clip store and gives its path. Nullopt stands for a busy service,
// a stop or a store without paths; failures are thrown after end().
rt::Task<std::optional<QString>> DashCam::download(DriveFile file) {
    if (!begin()) co_return std::nullopt;
    const rt::LiveToken alive = live_.token();
    std::exception_ptr error;
    std::optional<QString> result;
    try {
        const QString local = downloadName(file);
        // Downloads of other files are removed first, so at most one is kept. A part of this same
        // file stays and is continued.
        for (const QString& n : files_->names())
            if (n.startsWith(QLatin1String("get-")) && n != local) files_->remove(n);
        qint64 have = files_->length(local);
        if (have >= file.size && have >= 1) {
            result = files_->path(local);
        } else {
            const std::shared_ptr<DriveApi> gd = api();
            DcBody body = co_await gd->media(file.id, have);
            if (!alive) {
                body.bytes->cancel();
                co_return std::nullopt;
            }
            bool fresh = false;
            // Drive may send from the start although `have` was asked for; then the file is
            // written anew. Another offset would leave a gap or an overlap and is refused.
            if (body.from != have) {
                if (body.from != 0) {
                    body.bytes->cancel();
                    throw DriveException(0, QStringLiteral("mismatch"));
                }
                fresh = true;
                have = 0;
            }
            auto sink = files_->write(local, fresh);
            progress(DcPhase::fetching, file.name, have, file.size);
            bool stoppedHere = false;
            try {
                for (;;) {
                    const auto chunk = co_await nextChunk(body.bytes);
                    if (!alive) throw Gone{};
                    if (!chunk) break;
                    sink->add(*chunk);
                    have += chunk->size();
                    progress(DcPhase::fetching, file.name, have, file.size, false);
                    if (stopping_) {
                        // The part fetched stays in the store without a result, and a later call
                        // goes on from its length.
                        stoppedHere = true;
                        body.bytes->cancel();
                        break;
                    }
                }
            } catch (...) {
                body.bytes->cancel();
                sink->close();
                if (!alive) co_return std::nullopt;
                throw;
            }
            sink->close();
            if (!stoppedHere) {
                // Also catches a stream that ended early. The file is not removed here, so a short
                // one can be continued.
                if (files_->length(local) != file.size) throw DriveException(0, QStringLiteral("mismatch"));
                result = files_->path(local);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return std::nullopt;
    end();
    if (error) std::rethrow_exception(error);
    co_return result;
}

rt::Task<void> DashCam::keepOnDrive(DriveFile file, bool keep) {
    co_await rt::ownedBy(live_.token());
    const std::shared_ptr<DriveApi> gd = api();
    // Drive is changed first: if that throws, the local list still shows what Drive has.
    co_await gd->setKeep(file.id, keep);
    for (DriveFile& f : drive())
        if (f.id == file.id) f = f.copy(keep);
    co_await saveDrive();
    notify();
}

rt::Task<void> DashCam::removeFromDrive(DriveFile file) {
    co_await rt::ownedBy(live_.token());
    const std::shared_ptr<DriveApi> gd = api();
    co_await gd->remove(file.id, cfg().forGood);
    std::erase_if(drive(), [&](const DriveFile& f) { return f.id == file.id; });
    co_await saveDrive();
    notify();
}

rt::Task<bool> DashCam::link() {
    co_await rt::ownedBy(live_.token());
    // A copy of the pointer, so the account stays alive through the await even if the slot gets
    // another one.
    const std::shared_ptr<DriveAccount> acc = *account_;
    const bool linked = co_await acc->link();
    notify();
    // The lambda captures nothing and takes the service as an argument: arguments are copied into
    // the coroutine, while captures would vanish with the lambda object before it resumes.
    if (linked) rt::spawn([](DashCam* self) -> rt::Task<void> {
        co_await self->refreshDrive();
    }(this));
    co_return linked;
}

rt::Task<void> DashCam::unlink() {
    co_await rt::ownedBy(live_.token());
    const std::shared_ptr<DriveAccount> acc = *account_;
    co_await acc->unlink();
    // Only what was known about this account's Drive is forgotten; the waiting clips and their
    // files stay.
    drive().clear();
    folders().clear();
    for (const QString& k : {kDrive, kFolders, kQuota}) {
        co_await store_.remove(k);
    }
    // The sessions were opened with the account just unlinked, so under the next one each upload
    // has to start anew.
    for (DcItem& i : q()) i.session.reset();
    co_await saveQueue();
    notify();
}

}  // namespace mer
