#pragma once
// The car assistant and the service-centre directory as their screens see
// them: consent, reviews, questions and votes; the directory's city, the
// device position, ratings and pictures.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/assistant/ai_records.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class AssistantRepo;
class DirectoryImages;
class MarketApi;
struct ServiceCenter;

// The day's question allowance as the service gives it.
struct AiQuota {
    bool available = false;
    qint64 limit = 0;
    qint64 used = 0;
};

class AssistantFacade : public virtual GarageFacade {
public:
    // The assistant's access and quota, each car's latest review and the
    // owner's votes, read-only; they change through the calls below.
    virtual const AssistantRepo& assistantView() = 0;
    virtual bool aiConsented() const = 0;
    virtual rt::Task<void> agreeToAi() = 0;
    virtual rt::Task<std::optional<AiReview>> reviewCar(bool deep, bool force) = 0;
    virtual rt::Task<AiAnswer> askAi(QString question, bool exact, std::optional<rt::Json> scan) = 0;
    virtual rt::Task<AiQuota> aiQuota() = 0;
    virtual rt::Task<void> voteAi(qint64 caseId, bool helpful) = 0;

    // The directory beside DiagnosisFacade::directory() and origin().
    virtual rt::Task<void> refreshDirectory() = 0;
    virtual rt::Task<void> chooseCity(std::optional<QString> cityKey) = 0;
    // Whether the device position is the origin now.
    virtual bool holdsMyLocation() const = 0;
    virtual rt::Task<void> rateCenter(ServiceCenter center, qint64 stars, QString text) = 0;
    virtual DirectoryImages& directoryImages() = 0;
    // The owner's side of the service market (repair requests, the car's
    // link with its maker's fleet service); its calls run under authed().
    virtual MarketApi market() = 0;

protected:
    ~AssistantFacade() = default;
};

}  // namespace mer
