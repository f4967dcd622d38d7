// The workshop app's shared rules: the order of job lists, the tabs and
// more-tab tiles a staff member reaches, the job chips and search, the
// message that tells a customer and the notes body.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/workshop/job_notes.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/tell_customer.h"

#include <gtest/gtest.h>

namespace place_bits_cases {

const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

mer::MyPlace placeOf(const QString& type, QStringList may, const QString& role = QStringLiteral("owner")) {
    mer::MyPlace p;
    p.id = 3;
    p.name = QStringLiteral("Garage");
    p.status = QStringLiteral("verified");
    p.type = type;
    p.role = role;
    p.may = std::move(may);
    return p;
}

mer::PlaceJob job(qint64 id, bool late = false, const char* status = "waiting") {
    mer::PlaceJob j;
    j.id = id;
    j.no = QStringLiteral("J-%1").arg(id);
    j.status = QString::fromLatin1(status);
    j.late = late;
    return j;
}

QStringList ids(const std::vector<mer::PlaceJob>& jobs) {
    QStringList out;
    for (const auto& j : jobs) out << QString::number(j.id);
    return out;
}

TEST(PlaceBits, LateJobsComeFirstEachGroupInTheGivenOrder) {
    EXPECT_EQ(ids(mer::lateFirst({job(1), job(2, true), job(3), job(4, true)})), QStringList({"2", "4", "1", "3"}));
}

TEST(PlaceBits, TabsFollowTheRightsAndTheKindOfPlace) {
    struct Case {
        const char* type;
        QStringList may;
        QStringList tabs;
    };
    const Case cases[] = {
        {"workshop", {"money", "jobs"}, {"place-home", "place-cases", "place-people", "place-jobs", "place-more"}},
        {"workshop", {"jobs"}, {"place-home", "place-jobs", "place-more"}},
        {"workshop", {}, {"place-home", "place-jobs", "place-more"}},
        {"parts", {"money"}, {"place-home", "place-people", "place-more"}},
        {"parts", {"sell", "stock"}, {"place-home", "place-more"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::placeTabIds(placeOf(QString::fromLatin1(c.type), c.may)), c.tabs) << c.type << " " << c.may.join(',').toStdString();
}

QStringList tileKeys(const mer::MyPlace& place) {
    QStringList out;
    for (const auto& t : mer::moreTiles(en(), place)) out << t.key;
    return out;
}

TEST(PlaceBits, MoreTilesFollowTheRightsAndTheKindOfPlace) {
    EXPECT_EQ(tileKeys(placeOf("workshop", {})),
              QStringList({"more-scan", "more-full", "more-record", "more-wiring", "more-circuits", "more-code", "more-settings", "more-mycar"}));
    const QStringList every{"work", "sell", "money", "jobs", "stock", "reports", "setup", "undo", "cost"};
    EXPECT_EQ(tileKeys(placeOf("parts", every)), QStringList({"more-search", "more-sell", "more-docs", "more-stock", "more-buy", "more-asks", "more-cash",
                                                              "more-reports", "more-setup", "more-settings", "more-mycar"}));
    // One right each: due needs jobs, mail and search need work, the three stock tiles hang on stock.
    EXPECT_TRUE(tileKeys(placeOf("workshop", {"jobs"})).contains("more-due"));
    EXPECT_FALSE(tileKeys(placeOf("workshop", {"money"})).contains("more-due"));
    const QStringList work = tileKeys(placeOf("workshop", {"work"}));
    EXPECT_TRUE(work.contains("more-mail") && work.contains("more-search"));
    const QStringList stock = tileKeys(placeOf("workshop", {"stock"}));
    EXPECT_TRUE(stock.contains("more-stock") && stock.contains("more-buy") && stock.contains("more-asks"));
    // Every tile that opens a page names it; "record" opens the OBD page in its mode.
    for (const auto& t : mer::moreTiles(en(), placeOf("workshop", every))) {
        const bool local = t.key == u"more-code" || t.key == u"more-settings" || t.key == u"more-mycar";
        EXPECT_EQ(!t.page.has_value(), local) << t.key.toStdString();
        if (t.key == u"more-record") EXPECT_TRUE(t.page && t.page->holds<mer::ObdPage<mer::ObdMode::record>>());
    }
}

// A technician's "Mine" holds the jobs marked mine and every job that names a
// technician; for other roles only the marked ones count.
TEST(PlaceBits, MineOfATechnicianHoldsTheJobsThatNameATechnician) {
    std::vector<mer::PlaceJob> jobs{job(1), job(2), job(3, false, "ready"), job(4, true)};
    jobs[0].mine = true;
    jobs[1].technician = QStringLiteral("Omar");
    jobs[2].technician = QString();  // an empty name names nobody
    auto filters = mer::jobFilters(en(), placeOf("workshop", {}, "technician"), jobs);
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[1].key, "mine");
    EXPECT_EQ(ids(filters[1].jobs), QStringList({"1", "2"}));
    EXPECT_EQ(ids(mer::jobFilters(en(), placeOf("workshop", {}, "owner"), jobs)[1].jobs), QStringList({"1"}));
    EXPECT_EQ(ids(filters[2].jobs), QStringList({"3"}));
    EXPECT_EQ(ids(filters[3].jobs), QStringList({"4"}));
    // Another role without a job of its own gets no Mine chip.
    jobs[0].mine = false;
    filters = mer::jobFilters(en(), placeOf("workshop", {}, "owner"), jobs);
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1].key, "ready");
    // A technician sees the chip even with nothing in it.
    jobs[1].technician.reset();
    EXPECT_EQ(mer::jobFilters(en(), placeOf("workshop", {}, "technician"), jobs)[1].jobs.size(), 0u);
}

TEST(PlaceBits, SearchMatchesEveryWordAnywhereWithLatinDigits) {
    mer::PlaceJob j = job(7);
    j.no = QStringLiteral("J-120");
    j.car = QStringLiteral("Kia Rio");
    j.phone = QStringLiteral("07701234567");
    struct Case {
        QString query;
        bool match;
    };
    const Case cases[] = {
        {QStringLiteral("   "), true},
        {QStringLiteral("rio 0770"), true},
        {QStringLiteral("0770 KIA"), true},
        {QStringLiteral("\u0661\u0662\u0660"), true},  // 120 in Arabic-Indic digits
        {QStringLiteral("rio toyota"), false},
        {QStringLiteral("omar"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::jobMatches(j, c.query), c.match) << c.query.toStdString();
}

TEST(TellCustomer, TheMessageAndItsLink) {
    mer::PlaceJob j = job(5, false, "ready");
    j.car = QStringLiteral("Kia Rio");
    j.name = QStringLiteral("Ali");
    EXPECT_EQ(mer::tellText(en(), j, "Garage"), "Hello Ali. Your Kia Rio is ready to collect. — Garage");
    j.name.reset();
    j.car.reset();
    EXPECT_EQ(mer::tellText(en(), j, ""), "Your J-5 is ready to collect. — ");
    j.tellText = QStringLiteral("Come at five.");
    j.name = QStringLiteral("Ali");
    EXPECT_EQ(mer::tellText(en(), j, "Garage"), "Come at five.");

    // A short phone gives no link; a number and the message make one.
    j.phone = QStringLiteral("12345");
    EXPECT_FALSE(mer::tellUri(j, "hi").has_value());
    j.phone = QStringLiteral("07701234567");
    EXPECT_EQ(mer::tellUri(j, "hi"), mer::waUri("9647701234567", QStringLiteral("hi")));
    // The service's chat link is used as it is; anything else is ignored.
    const QString chat = mer::whatsappChatBase() + QStringLiteral("9647700000000?text=x");
    j.tellWhatsapp = chat;
    EXPECT_EQ(mer::tellUri(j, "hi"), QUrl(chat));
    j.tellWhatsapp = QStringLiteral("9647700000000");
    EXPECT_EQ(mer::tellUri(j, "hi"), mer::waUri("9647701234567", QStringLiteral("hi")));
}

TEST(TellCustomer, OnlyWithTheJobsRightAndSomeoneToTell) {
    mer::PlaceJob j = job(5, false, "ready");
    EXPECT_FALSE(mer::canTell(placeOf("workshop", {"jobs"}), j));
    j.phone = QStringLiteral("07701234567");
    EXPECT_TRUE(mer::canTell(placeOf("workshop", {"jobs"}), j));
    EXPECT_FALSE(mer::canTell(placeOf("workshop", {"money"}), j));
    EXPECT_FALSE(mer::canTell(std::nullopt, j));
}

TEST(JobNotes, TheBodySendsBothTextsAndTheOdometerOnlyWhenGiven) {
    EXPECT_EQ(mer::jobNotesBody("", "", "  "), rt::parseJson(std::string_view(R"({"found":"","waiting_for":""})")));
    EXPECT_EQ(mer::jobNotesBody(" brakes ", "part", "120500"), rt::parseJson(std::string_view(R"({"found":"brakes","waiting_for":"part","km":120500})")));
    EXPECT_EQ(mer::jobNotesBody("a", "b", "12km"), rt::parseJson(std::string_view(R"({"found":"a","waiting_for":"b","km":null})")));
}

}  // namespace place_bits_cases
