#pragma once
// What the kit's tests share: the English table and a tester with the app's texts.
#include "lib/ui/kit/format.h"
#include "toolkit/testing/tester.h"

namespace mer::kit_test {

inline const AppLocalizations& enTexts() {
    static const auto table = lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline tk::testing::TesterOptions withTexts(tk::testing::TesterOptions o = {}) {
    o.delegates.push_back(appLocalizationsDelegate());
    return o;
}

}  // namespace mer::kit_test
