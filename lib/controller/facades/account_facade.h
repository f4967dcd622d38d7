#pragma once
// The account: signing in and out, the password, export and deletion, the
// first-run flag, and the devices linked to the account.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/records/garage.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct IdeaList;

// What a car-screen pairing code names before it is linked.
struct CarScreenCheck {
    bool alreadyLinked = false;
    std::optional<QString> appVersion;
    QString platform;
    std::optional<rt::Instant> setUpAt;
};

class AccountFacade : public virtual GarageFacade {
public:
    virtual rt::Task<void> login(QString login, QString password) = 0;
    virtual rt::Task<void> registerAccount(std::optional<QString> email, QString password, QString name,
                 std::optional<QString> phone) = 0;
    virtual rt::Task<qint64> forgotPassword(QString email) = 0;
    virtual rt::Task<void> resetPassword(QString email, QString code, QString password, bool signOutOthers) = 0;
    virtual rt::Task<void> logout() = 0;
    virtual rt::Task<void> deleteAccount(std::optional<QString> password) = 0;
    virtual rt::Task<QString> exportAccount() = 0;
    virtual bool onboarded() const = 0;
    virtual rt::Task<void> completeOnboarding() = 0;
    virtual rt::Task<std::vector<LinkedDevice>> linkedDevices() = 0;
    virtual rt::Task<void> unlinkDevice(QString deviceId) = 0;
    virtual rt::Task<LinkedDevice> pairCarScreen(QString code) = 0;
    virtual rt::Task<CarScreenCheck> checkCarScreen(QString code) = 0;
    // Whether this user has set up a car screen; marking it notifies.
    virtual bool carScreenSetUp() const = 0;
    virtual rt::Task<void> markCarScreenSetUp() = 0;
    // A report of content (signed); the service's own words of a refusal pass on.
    virtual rt::Task<void> sendReport(rt::Json body) = 0;
    // The user's server notices, and their repairs at the linked workshops,
    // as the service answers them (signed).
    virtual rt::Task<rt::Json> serverNotices() = 0;
    virtual rt::Task<rt::Json> repairsAnswer() = 0;
    // The users' idea board.
    virtual rt::Task<IdeaList> ideas() = 0;
    virtual rt::Task<void> sendIdea(QString text) = 0;
    virtual rt::Task<void> voteIdea(qint64 ideaId, bool yes) = 0;
    virtual rt::Task<void> dropIdea(qint64 ideaId) = 0;

protected:
    ~AccountFacade() = default;
};

}  // namespace mer
