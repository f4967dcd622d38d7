#pragma once
// The Google Drive side of the dashcam: the account that gives the access
// token, the records of the app's clips on Drive, and the small REST client
// (listing, folders, resumable uploads, read-back, streamed reads, removal,
// keep marks, storage figures). The endpoint is injectable; the program uses
// Google's, tests a loopback fake.
#include "lib/core/dashcam/dc_link.h"
#include "runtime/error.h"
#include "runtime/http_client.h"
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mer {

class KvStore;

struct DriveFile {
    QString id;
    QString name;
    qint64 size = 0;
    rt::Instant createdTime;
    std::optional<QString> md5Checksum;
    bool keep = false;
    std::optional<rt::Instant> taken;
    QString car;

    static std::optional<DriveFile> of(JsonView value);
    rt::Json toJson() const;
    DriveFile copy(bool keepMark) const {
        DriveFile f = *this;
        f.keep = keepMark;
        return f;
    }
    bool operator==(const DriveFile&) const = default;
};

struct DriveQuota {
    std::optional<qint64> limit;
    qint64 usage = 0;
    static std::optional<DriveQuota> of(const std::optional<rt::Json>& value);
    rt::Json toJson() const;
    bool operator==(const DriveQuota&) const = default;
};

struct DriveStep {
    qint64 next = 0;
    std::optional<DriveFile> file;
};

// Domain "drive"; code() is the reason.
class DriveException : public rt::Error {
public:
    DriveException(int status, QString reason);
    int status() const { return status_; }
    const QString& reason() const { return code(); }
    bool unlinked() const { return status_ == 401 || reason() == QLatin1String("unlinked"); }
    bool full() const {
        return reason() == QLatin1String("storageQuotaExceeded") || reason() == QLatin1String("teamDriveFileLimitExceeded");
    }

private:
    int status_;
};

// Who the Drive user is and the token each request carries.
class DriveAccount {
public:
    virtual ~DriveAccount() = default;
    virtual bool configured() const = 0;
    virtual std::optional<QString> email() const = 0;
    virtual rt::Task<std::optional<QString>> token() = 0;
    virtual rt::Task<void> forget(QString token) = 0;
    virtual rt::Task<bool> link() = 0;
    virtual rt::Task<void> unlink() = 0;
};

// The account the service holds until start-up installs the real one.
class NoDriveAccount final : public DriveAccount {
public:
    bool configured() const override { return false; }
    std::optional<QString> email() const override { return std::nullopt; }
    rt::Task<std::optional<QString>> token() override { co_return std::nullopt; }
    rt::Task<void> forget(QString) override { co_return; }
    rt::Task<bool> link() override { co_return false; }
    rt::Task<void> unlink() override { co_return; }
};

// The Google account. This build carries no Google sign-in set-up: it is not
// configured, links nothing and gives no token; unlinking still forgets the
// remembered e-mail under "dashcam.google".
class GoogleDriveAccount final : public DriveAccount {
public:
    static constexpr const char* kKey = "dashcam.google";
    explicit GoogleDriveAccount(KvStore& store) : store_(store) {}
    bool configured() const override { return false; }
    std::optional<QString> email() const override;
    rt::Task<std::optional<QString>> token() override;
    rt::Task<void> forget(QString) override { co_return; }
    rt::Task<bool> link() override { co_return false; }
    rt::Task<void> unlink() override;

private:
    KvStore& store_;
};

class DriveApi {
public:
    static constexpr const char* kGoogle = "https://www.googleapis.com";
    static constexpr qint64 kMaxJson = 8LL * 1024 * 1024;

    // `account` is asked at every request, so a later account is used at once.
    DriveApi(rt::HttpClient& client, std::function<DriveAccount&()> account, QUrl base = QUrl(QString::fromLatin1(kGoogle)));

    rt::Task<std::vector<DriveFile>> list();
    rt::Task<QString> folder(QString name, std::optional<QString> parent = std::nullopt);
    rt::Task<QString> begin(QString name, QString folderId, std::map<QString, QString> properties, qint64 size);
    rt::Task<DriveStep> put(QString session, QByteArray piece, qint64 from, qint64 total);
    rt::Task<DriveStep> status(QString session, qint64 total);
    rt::Task<void> remove(QString id, bool forGood);
    rt::Task<void> setKeep(QString id, bool keep);
    rt::Task<DriveQuota> quota();
    rt::Task<DcBody> media(QString id, qint64 from);

    // A folder name as a query literal: backslashes doubled, quotes escaped.
    static QString quoteLiteral(const QString& text);

private:
    struct Sent {
        int status = 0;
        rt::HttpHeaders headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };
    rt::Task<Sent> send(QByteArray method, QUrl url, rt::HttpHeaders headers = {}, std::optional<rt::Json> json = std::nullopt,
                        std::optional<QByteArray> bytes = std::nullopt, rt::Micros wait = std::chrono::seconds(40));
    rt::Json jsonOf(const Sent& s);
    [[noreturn]] static void fail(int status, const QByteArray& body);
    rt::Task<DriveStep> step(Sent s, qint64 total);
    QUrl url(const QString& path, const std::vector<std::pair<QString, QString>>& query = {}) const;
    QUrl sessionUrl(const QString& session) const;

    rt::HttpClient& client_;
    std::function<DriveAccount&()> account_;
    QUrl base_;
};

}  // namespace mer
