#pragma once
// A workshop user signed in on this device before the program starts, as
// the workshop window tests need it: onboarding done, workshop mode on, the
// first-start offers answered, the user and their token kept.
#include "lib/controller/secret_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <utility>

namespace mtest {

inline void seedSignedInWorkshop(mer::KvStore& kv, mer::SecretStore& secrets, const rt::Json& user, const QString& lang) {
    for (const auto& [key, value] : {std::pair{"prefs.onboarded", QStringLiteral("1")}, std::pair{"prefs.shopMode", QStringLiteral("1")},
                                     std::pair{"prefs.locale", lang}, std::pair{"training.offered", QStringLiteral("1")},
                                     std::pair{"push.prompt.answered", QStringLiteral("1")},
                                     std::pair{"auth.user", QString::fromStdString(user.dump())}})
        rt::waitFor(kv.setString(QString::fromLatin1(key), value));
    rt::waitFor(secrets.write(QStringLiteral("auth.token"), QStringLiteral("t1")));
}

}  // namespace mtest
