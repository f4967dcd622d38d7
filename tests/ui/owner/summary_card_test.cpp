// The monthly summary card: the totals per currency with the change against
// the month before, the facts, what comes up and what the sums leave out;
// and the card drawn alone as a PNG at three pixels a point, as the program
// draws it when the owner shares the month.
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "lib/ui/owner/summary_card.h"
#include "tests/ui/owner/forms/forms_fixture.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

using namespace tk::testing;

namespace forms_test {
namespace {

// Builds month summaries by hand, without a log behind them, and reads the card's lines back by
// key; the day is fixed at 20 March 2026, since the wording of the papers depends on it. The card
// is then drawn to a PNG twice: once by calling the renderer directly for two languages, and once
// through the function given to setCardPicture(), which the summary screen reaches when its share
// button is tapped. That last test starts from a saved record, so the sums on its card come from
// the log.
mer::CurrencyReport spent(const char* currency, qint64 total, qint64 count, std::vector<std::pair<QString, mer::Num>> categories = {}) {
    mer::CurrencyReport c;
    c.currency = QString::fromLatin1(currency);
    c.total = mer::Num(total);
    c.count = count;
    c.categories = std::move(categories);
    return c;
}

// Without a title the field keeps its empty default and the card falls back to the name of the
// kind: d1 reads "Insurance", while d2, given a title, reads "Sanawiya" and not its kind.
mer::CarDocument paper(const char* id, const char* kind, const char* expires, const char* title = nullptr) {
    mer::CarDocument d;
    d.id = QString::fromLatin1(id);
    d.vehicleId = QStringLiteral("v1");
    d.kind = QString::fromLatin1(kind);
    d.expiresOn = QString::fromLatin1(expires);
    if (title) d.title = QString::fromLatin1(title);
    return d;
}

mer::Reminder reminder(const char* id, const char* title, const char* state) {
    mer::Reminder r;
    r.id = QString::fromLatin1(id);
    r.title = QString::fromLatin1(title);
    r.state = QString::fromLatin1(state);
    return r;
}

// March 2026 in dinars (more entries) and dollars, with fuel, a visit, four
// papers, four reminders and both notes of what is left out.
mer::MonthlySummary fullMonth() {
    mer::MonthlySummary s;
    using Cat = std::pair<QString, mer::Num>;
    // The four dinar categories add up to the total, 120,000 + 30,000 + 22,500 + 15,000 = 187,500.
    // Tolls come fourth, one more than the card lists. Dollars and the entry with an empty code
    // have no categories, so they get no such line.
    s.report.currencies = {spent("IQD", 187500, 6,
                                 {Cat{QStringLiteral("fuel"), mer::Num(qint64(120000))}, Cat{QStringLiteral("wash"), mer::Num(qint64(30000))},
                                  Cat{QStringLiteral("parking"), mer::Num(qint64(22500))}, Cat{QStringLiteral("tolls"), mer::Num(qint64(15000))}}),
                           spent("USD", 40, 1), spent("", 12, 1)};
    // Chosen to give the three outcomes of the comparison: dinars fall from 200,000 to 187,500,
    // the empty code stays at 12, and dollars have no earlier total to be held against.
    s.previousTotals = {{QStringLiteral("IQD"), mer::Num(qint64(200000))}, {QString(), mer::Num(qint64(12))}};
    s.report.unpriced = 1;
    s.report.distanceKm = 1450;
    s.fuelFills = 1;
    // Zero litres beside one fill: the fuel line then has to show the count without an amount.
    s.fuelLiters = 0;
    s.visits = 2;
    s.simulated = 3;
    // Set around 20 March: d1 runs out that day, d2 the day before, d3 five days later. The fourth
    // paper and the fourth reminder below are there to be cut.
    s.documents = {paper("d1", "insurance", "2026-03-20"), paper("d2", "registration", "2026-03-19", "Sanawiya"),
                   paper("d3", "inspection", "2026-03-25"), paper("d4", "other", "2026-04-10")};
    s.reminders = {reminder("m1", "Oil change", "overdue"), reminder("m2", "Brake fluid", "due_soon"), reminder("m3", "Tyres", "due_soon"),
                   reminder("m4", "Coolant", "due_soon")};
    return s;
}

class SummaryCardTest : public FormsTest {
public:
    // setCardPicture() is a free function, so what it was given would stay in place for later
    // tests. Clearing it in the destructor covers a test that a failed ASSERT ends early as well.
    ~SummaryCardTest() override { mer::setCardPicture({}); }
    void show(mer::MonthlySummary s) {
        mount(tk::Scaffold({.body = tk::SingleChildScrollView(
                                {.child = mer::SummaryCard({.summary = std::move(s), .title = QStringLiteral("Blue Bird"),
                                                            .subtitle = QStringLiteral("March 2026"), .today = rt::LocalDate{2026, 3, 20}})})}));
        t.pumpAndSettle();
    }
};

TEST_F(SummaryCardTest, EachCurrencyHasItsTotalChangeAndFirstThreeCategories) {
    startWithCar();
    show(fullMonth());
    EXPECT_EQ(t.text(find::byKey("sum-total-IQD")), mer::ltrIsolate(QStringLiteral("187,500 IQD")));
    EXPECT_EQ(t.text(find::byKey("sum-change-IQD")), mer::ltrIsolate(QStringLiteral("12,500 IQD")) + QStringLiteral(" less than the month before"));
    // The amounts go in through one arg() call with three values, which fills the places in a
    // single pass. The expected text uses ltrIsolate() as the card does, because the marks it adds
    // are part of the text compared.
    EXPECT_EQ(t.text(find::byKey("sum-categories-IQD")),
              QStringLiteral("Fuel %1 · Washing %2 · Parking %3")
                  .arg(mer::ltrIsolate(QStringLiteral("120,000 IQD")), mer::ltrIsolate(QStringLiteral("30,000 IQD")),
                       mer::ltrIsolate(QStringLiteral("22,500 IQD"))));
    EXPECT_EQ(t.text(find::byKey("sum-total-USD")), mer::ltrIsolate(QStringLiteral("40 USD")));
    EXPECT_FALSE(t.exists(find::byKey("sum-change-USD"))) << "the month before had no dollars";
    EXPECT_EQ(t.text(find::byKey("sum-total-")), mer::ltrIsolate(QStringLiteral("12"))) << "an empty code is left out";
    EXPECT_EQ(t.text(find::byKey("sum-change-")), QStringLiteral("The same as the month before"));
    EXPECT_FALSE(t.exists(find::byKey("sum-categories-USD")));
}

TEST_F(SummaryCardTest, FactsComingUpAndWhatIsLeftOut) {
    startWithCar();
    show(fullMonth());
    // The search is held to the row of the fact, so the same words elsewhere on the card can't
    // satisfy it.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sum-distance"), find::text("1,450 km"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sum-fuel"), find::text("1 fill-up")))) << "no litres: the count alone";
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sum-visits"), find::text("2 visits"))));
    EXPECT_EQ(t.text(find::byKey("sum-doc-d1")), QStringLiteral("Insurance: Runs out today"));
    EXPECT_EQ(t.text(find::byKey("sum-doc-d2")), QStringLiteral("Sanawiya: Ran out yesterday"));
    EXPECT_EQ(t.text(find::byKey("sum-doc-d3")), QStringLiteral("Inspection: 5 days left"));
    EXPECT_FALSE(t.exists(find::byKey("sum-doc-d4"))) << "three papers at most";
    EXPECT_TRUE(t.exists(find::byKey("sum-reminder-m3")));
    EXPECT_FALSE(t.exists(find::byKey("sum-reminder-m4"))) << "three reminders at most";
    EXPECT_EQ(t.text(find::byKey("sum-unpriced")), QStringLiteral("1 entry without a price is not counted."));
    EXPECT_TRUE(t.exists(find::byKey("sum-simulated")));
    EXPECT_TRUE(t.exists(find::text("Kept with Mervane")));
}

TEST_F(SummaryCardTest, AnEmptyMonthShowsADashAndNoFacts) {
    startWithCar();
    mer::MonthlySummary quiet;
    // The fuel row depends on the fills and not on money: with no currency at all it still shows
    // 95.5 litres and the usage, 7.84 cut to one decimal as 7.8.
    quiet.fuelFills = 3;
    quiet.fuelLiters = 95.5;
    quiet.fuelStats = mer::FuelStats{.per100 = 7.84, .km = 1200};
    show(quiet);
    EXPECT_TRUE(t.exists(find::byKey("sum-total-none")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sum-fuel"), find::text("95.5 L · 3 fill-ups"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sum-fuel"), find::text("7.8 L/100 km"))));
    EXPECT_FALSE(t.exists(find::byKey("sum-ahead")));
    EXPECT_FALSE(t.exists(find::byKey("sum-unpriced")));
}

// The card drawn alone as the program shares it: three pixels a point, the
// card's own height, its rounded shape leaving the corners clear.
TEST_F(SummaryCardTest, TheCardIsDrawnAloneAsAPngAtThreePixelsAPoint) {
    startWithCar();
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        const mer::CardToDraw card{.card = mer::SummaryCard({.summary = fullMonth(), .title = QStringLiteral("Blue Bird"),
                                                            .subtitle = QStringLiteral("March 2026"), .today = rt::LocalDate{2026, 3, 20}}),
                                   .theme = t.options().theme,
                                   .lang = QString::fromLatin1(lang),
                                   .width = 420,
                                   .ratio = 3};
        // The key picks the card out of its frame. The 4096 points are room to lay out in, not the
        // size of the picture: a frame drawn whole would be 12,288 pixels high, far over the 4,200
        // allowed below, while the width is 420 × 3 = 1,260.
        const QByteArray png = tk::qt::renderSubtreeToPng(mer::cardToDrawFrame(card), mer::kCardToDrawKey, QSize(420, 4096), card.ratio);
        const QString path = QStringLiteral("%1/owner-summary-card-%2.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
        // Closing writes out what the file still buffers; the image is read back from the same
        // path next.
        file.close();

        const QImage img(path, "PNG");
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), 420 * 3);
        EXPECT_GT(img.height(), 300 * 3) << "the whole card";
        EXPECT_LT(img.height(), 1400 * 3) << "its own height, not the frame's";
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "outside the rounded corner";
        qint64 drawn = 0, distinct = 0;
        QSet<QRgb> colours;
        // Steps of three pixels take one sample a point in both directions, which keeps the loop
        // short on a picture this large.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) {
                const QRgb p = img.pixel(x, y);
                if (qAlpha(p) > 0) ++drawn;
                // The set stops growing at 64 colours, well past the 16 asked for, so a gradient
                // can't swell it.
                if (colours.size() < 64 && !colours.contains(p)) colours.insert(p);
            }
        distinct = colours.size();
        // Nine tenths of the samples must have some colour. At 1,260 by 1,800 pixels that is 420 ×
        // 600 = 252,000 samples, of which more than 226,800 have to be drawn; the clear corners
        // fit in the rest.
        EXPECT_GT(drawn, qint64(img.width() / 3) * (img.height() / 3) * 9 / 10) << "the card fills its picture";
        EXPECT_GE(distinct, 16) << "text and gradient, not one flat colour";
    }
}

TEST_F(SummaryCardTest, SharingAMonthSendsThePictureTheProgramDraws) {
    // Early April, so that March 2025, the month asked for below, is over and holds the record of
    // the 8th.
    t.clock().setNow(rt::utcTime(2025, 4, 2, 12));
    startWithCar();
    h.service.offline = true;
    mer::ServiceRecord r;
    r.id = QStringLiteral("r1");
    r.vehicleId = QStringLiteral("v1");
    r.performedOn = QStringLiteral("2025-03-08");
    r.title = QStringLiteral("Look-over");
    r.totalAmount = mer::Num(qint64(45000));
    r.currency = QStringLiteral("IQD");
    h.run(owner().records().save(r));
    // As the program installs it at start-up.
    mer::setCardPicture([](const mer::CardToDraw& c) -> std::optional<QByteArray> {
        const QByteArray png = tk::qt::renderSubtreeToPng(mer::cardToDrawFrame(c), mer::kCardToDrawKey, QSize(int(c.width), 4096), c.ratio);
        // An empty result becomes no value, so a failed drawing isn't passed on as a picture of
        // zero bytes.
        return png.isEmpty() ? std::nullopt : std::optional<QByteArray>(png);
    });
    mount(std::make_shared<mer::MonthlySummaryScreen>(mer::MonthlySummaryArgs{.year = 2025, .month = 3}));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("sum-total-IQD")));
    t.tap(find::byKey("sum-share"));
    t.pumpAndSettle();
    // Has to stop the test when it fails, since the next line reads the first file.
    ASSERT_EQ(platform->share->files.size(), 1u);
    const QImage img = QImage::fromData(platform->share->files[0].bytes, "PNG");
    EXPECT_EQ(img.width(), 420 * 3);
    EXPECT_LT(img.height(), 1400 * 3);
    EXPECT_FALSE(t.snackShown());
}

}  // namespace
}  // namespace forms_test
