// The VIN a history look-up sends, why one is refused before sending, and
// which provider addresses may be opened as web pages.
#include "lib/core/carlog/car_history.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryLookupRules, TheTypedNumberIsCleanedBeforeItIsChecked) {
    const struct {
        const char* typed;
        const char* vin;
        const char* problem;  // "" for none
    } cases[] = {
        {"jtdbr32e7 2-00.12345", "JTDBR32E720012345", ""},
        {"  wvw-zzz.1kz 6w000001 ", "WVWZZZ1KZ6W000001", ""},
        {"JTDBR32E72001234", "JTDBR32E72001234", "length"},  // 16 places
        {"", "", "length"},
        {"JTDBR32E72001234567", "JTDBR32E72001234567", "length"},
        {"JTDBR32E7O0012345", "JTDBR32E7O0012345", "letters"},  // an O
        {"JTDBR32E7Q0012345", "JTDBR32E7Q0012345", "letters"},
        {"JTDBR32E7Ä0012345", "JTDBR32E7Ä0012345", "chars"},
        {"JTDBR32E7_0012345", "JTDBR32E7_0012345", "chars"},
    };
    for (const auto& c : cases) {
        const QString vin = mer::lookupVinOf(QString::fromUtf8(c.typed));
        EXPECT_EQ(vin, QString::fromUtf8(c.vin)) << c.typed;
        EXPECT_EQ(mer::lookupVinProblem(vin).value_or(QString()), QString::fromLatin1(c.problem)) << c.typed;
    }
}

TEST(HistoryLookupRules, OnlyWebPagesOfAHostOpen) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://provider.example/report", true},
        {"http://provider.example", true},
        {"HTTPS://Provider.example/a?b=c", true},
        {"  https://provider.example/  ", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mervane://pay?to=x", false},
        {"mailto:someone@provider.example", false},
        {"tel:+9647700000000", false},
        {"data:text/html,<b>x</b>", false},
        {"/car-history/provider", false},
        {"provider.example", false},
        {"https://", false},
        {"https://user:secret@provider.example/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> link = mer::webPageLink(QString::fromLatin1(c.address));
        EXPECT_EQ(link.has_value(), c.opens) << c.address;
        if (link) EXPECT_TRUE(link->scheme() == u"https" || link->scheme() == u"http") << c.address;
    }
}

}  // namespace
