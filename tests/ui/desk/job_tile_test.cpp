// The job tile: its title and status pill, the second line, the promised
// time in the error colour when late, at most four codes, taps; and renders
// in English and Arabic (desk-job-tiles-*.png in this test's build folder).
#include "lib/ui/desk/job_tile.h"

#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace job_tile_test {

using namespace tk::testing;
using mer::JobCard;
using mer::PlaceJob;

// Unicode marks that set a piece of text apart from the direction around it: LRI makes it run left
// to right, FSI takes the direction from its first strong letter, and PDI ends either. They are
// invisible but part of the tile's text, so the expected texts must contain them too.
const QChar kLri(0x2066), kFsi(0x2068), kPdi(0x2069);

// The barest job a tile can show here. A test adds only the values it is about.
PlaceJob row(qint64 id, const char* no) {
    PlaceJob j;
    j.id = id;
    j.no = QString::fromUtf8(no);
    j.status = QStringLiteral("working");
    return j;
}

tk::WidgetPtr tiles(std::vector<PlaceJob> rows, std::function<void(qint64)> onTap = {}) {
    std::vector<tk::WidgetPtr> cards;
    for (const PlaceJob& r : rows) {
        // Without `onTap` the callback stays empty. A lambda around an empty function would make
        // the tile react to taps and then throw when called.
        tk::VoidCallback tap;
        // Holds copies of the function and the id, because `rows` is gone by the time a tile is
        // tapped.
        if (onTap) tap = [onTap, id = r.id] { onTap(id); };
        cards.push_back(JobCard({.row = r, .onTap = tap}));
    }
    return tk::ListView({.padding = tk::EdgeInsets::all(12), .children = std::move(cards)});
}

// The order of the members matters: the harness is built on the clock of `t`, so `t` has to come
// first.
struct JobTileTest : ::testing::Test {
    WidgetTester t{mer::kit_test::withTexts()};
    mtest::AppHarness h{t.clock()};
    void SetUp() override { h.start(); }
    void show(std::vector<PlaceJob> rows, std::function<void(qint64)> onTap = {}) {
        t.pumpWidget(h.wrap(tiles(std::move(rows), std::move(onTap))));
    }
    // The pills of one tile in tree order, with the status first and the codes after it. The
    // pointers lead into the widgets on screen, so ask again after another show().
    std::vector<const mer::Pill*> pills(qint64 id) {
        std::vector<const mer::Pill*> out;
        for (tk::Element* e : t.all(find::descendant(find::byKey(QStringLiteral("job-%1").arg(id)), find::byType<mer::Pill>())))
            out.push_back(dynamic_cast<const mer::Pill*>(&e->widget()));
        return out;
    }
};

TEST_F(JobTileTest, TitleStatusAndTheSecondLine) {
    PlaceJob bare = row(7, "A-12");
    bare.status = QStringLiteral("ready");
    PlaceJob full = row(8, "A-13");
    full.car = QStringLiteral("Kia Rio");
    full.name = QStringLiteral("Sara");
    full.technician = QStringLiteral("Ali");
    full.status = QStringLiteral("delivered");
    PlaceJob odd = row(9, "A-14");
    odd.status = QString();
    show({bare, full, odd});

    // Neither car nor people: the card number twice.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("job-7"), find::text(kFsi + QStringLiteral("A-12") + kPdi))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("job-7"), find::text(kLri + QStringLiteral("A-12") + kPdi))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("job-8"), find::text(kFsi + QStringLiteral("Kia Rio") + kPdi))));
    // Only the number is forced left to right; the names follow it unmarked, joined by a dot.
    EXPECT_TRUE(t.exists(
        find::descendant(find::byKey("job-8"), find::text(mer::ltrIsolate("A-13") + QStringLiteral(" · Sara · Ali")))));

    struct Case {
        qint64 id;
        const char* text;
        bool strong;
    };
    // Of these three only "ready" is strong. A job whose status was cleared still gets a pill, and
    // it says "Closed".
    for (const Case& c : {Case{7, "Ready", true}, Case{8, "Delivered", false}, Case{9, "Closed", false}}) {
        const auto p = pills(c.id);
        ASSERT_EQ(p.size(), 1u) << c.id;
        EXPECT_EQ(p[0]->args.text, QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(p[0]->args.strong, c.strong) << c.id;
    }
}

TEST_F(JobTileTest, ThePromisedLineIsRedOnlyWhenLateAndNeedsATime) {
    PlaceJob late = row(1, "L-1");
    late.late = true;
    late.promisedAt = rt::utcTime(2026, 3, 2, 11, 5);
    // A copy of the late job with only the id and the flag changed, so a difference in colour can
    // come from nothing but `late`.
    PlaceJob onTime = late;
    onTime.id = 2;
    onTime.late = false;
    // Being late is not enough for the line: without a promised time there is nothing to write.
    PlaceJob lateNoTime = row(3, "L-3");
    lateNoTime.late = true;
    show({late, onTime, lateNoTime});
    const tk::Color error = t.options().theme.colorScheme.error;
    const auto promised = [&](qint64 id) { return find::descendant(find::byKey(QStringLiteral("job-%1").arg(id)), find::byKey("job-promised")); };
    // Asserted first, because the next lines read the found widget.
    ASSERT_TRUE(t.exists(promised(1)));
    EXPECT_TRUE(t.text(promised(1)).startsWith("Promised: ")) << t.text(promised(1)).toStdString();
    EXPECT_EQ(t.widget<tk::Text>(promised(1)).args.style.color, error);
    ASSERT_TRUE(t.exists(promised(2)));
    EXPECT_NE(t.widget<tk::Text>(promised(2)).args.style.color, error);
    EXPECT_FALSE(t.exists(promised(3)));
}

TEST_F(JobTileTest, AtMostFourCodesAndOnlyKnownOnes) {
    PlaceJob many = row(1, "C-1");
    // Codes are taken from the complaint first and then from what was found, and c0035 comes out
    // in capitals. Of the seven written here, P1234 is dropped and six remain; the tile shows the
    // first four, which leaves out P0420 and B0001.
    many.complaint = QStringLiteral("P0301 P0302 and c0035");
    many.found = QStringLiteral("U0100, P0420, B0001 and P1234");
    PlaceJob none = row(2, "C-2");
    none.complaint = QStringLiteral("Noise from the back");
    PlaceJob maker = row(3, "C-3");
    maker.complaint = QStringLiteral("P1234");
    show({many, none, maker});
    EXPECT_EQ(mer::jobCodes(*h.app, many), (QStringList{"P0301", "P0302", "C0035", "U0100", "P0420", "B0001"}))
        << "P1234 is a maker's code the empty catalog does not know";
    const auto p = pills(1);
    ASSERT_EQ(p.size(), 5u) << "the status and four codes";
    QStringList shown;
    // Starts at 1 because pill 0 is the status.
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_FALSE(p[i]->args.strong);
        shown << p[i]->args.text;
    }
    EXPECT_EQ(shown, (QStringList{mer::ltrIsolate("P0301"), mer::ltrIsolate("P0302"), mer::ltrIsolate("C0035"),
                                  mer::ltrIsolate("U0100")}));
    EXPECT_EQ(pills(2).size(), 1u) << "no code row";
    // A code the catalog does not know counts as none, even when it is the only one.
    EXPECT_EQ(pills(3).size(), 1u);
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("job-2"), find::text("Noise from the back"))));
}

TEST_F(JobTileTest, TapsReachTheActionOnlyWhenThereIsOne) {
    std::vector<qint64> tapped;
    show({row(4, "T-4")}, [&](qint64 id) { tapped.push_back(id); });
    t.tap(find::byKey("job-4"));
    EXPECT_EQ(tapped, std::vector<qint64>{4});
    // Shows the same tile again without an action. The tap must now fail, and the count must stay
    // at the one tap from before.
    show({row(4, "T-4")});
    EXPECT_THROW(t.tap(find::byKey("job-4")), TesterError) << "nothing on the tile reacts to a tap";
    EXPECT_EQ(tapped.size(), 1u);
    EXPECT_TRUE(t.exists(find::text(kFsi + QStringLiteral("T-4") + kPdi)));
}

// ---- renders ----

QString outDir() {
    // The folder of the test program, so the pictures land there whatever the working directory
    // is.
    const QString d = QCoreApplication::applicationDirPath();
    QDir().mkpath(d);
    return d;
}

// Does not use the fixture: each language gets its own clock, harness and app, and the page goes
// through the image renderer, not the tester.
TEST(JobTileRender, EnglishAndArabic) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const bool ar : {false, true}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        h.start();
        PlaceJob a = row(1, "J-1024");
        a.car = QString::fromUtf8(ar ? "كيا ريو ٢٠١٨" : "Kia Rio 2018");
        a.name = QString::fromUtf8(ar ? "سارة" : "Sara");
        a.technician = QString::fromUtf8(ar ? "علي" : "Ali");
        a.status = QStringLiteral("ready");
        // Long enough to need more than one line at this width. P0301 stays in Latin letters in
        // the Arabic text as well, so both pictures have the same codes.
        a.complaint = QString::fromUtf8(ar ? "صوت من المحرك عند التشغيل صباحاً، ولمبة المحرك مشتعلة منذ أسبوع مع رمز P0301"
                                           : "Engine knocks on cold start and the check-engine lamp has been on for a week with P0301");
        // With P0301 from the complaint these make six codes, two more than a tile shows.
        a.found = QStringLiteral("P0302 P0303 P0420 U0100 C0035");
        a.promisedAt = rt::utcTime(2026, 3, 2, 11, 5);
        a.late = true;
        // The sparse cases: this job has a time but no car or people, and the next one has a car
        // but no time.
        PlaceJob b = row(2, "J-1025");
        b.status = QStringLiteral("waiting");
        b.promisedAt = rt::utcTime(2026, 3, 3, 9, 0);
        PlaceJob c = row(3, "J-1026");
        c.car = QStringLiteral("Toyota Hilux");
        c.status = QStringLiteral("cancelled");
        tk::ThemeData theme = tk::ThemeData::light();
        theme.withExtension(mer::MerStyle{.shape = QStringLiteral("soft"), .pattern = QStringLiteral("trace"), .motion = QStringLiteral("standard")});
        std::vector<tk::WidgetPtr> cards;
        for (const PlaceJob& r : {a, b, c}) cards.push_back(JobCard({.row = r}));
        tk::WidgetPtr page = tk::Padding({.padding = tk::EdgeInsets::all(12),
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .children = std::move(cards)})});
        // Aligned to the top, so the column keeps its own height and is not stretched over the
        // whole picture.
        tk::WidgetPtr app = tk::App({.home = h.wrap(tk::Align({.alignment = tk::Alignment::topCenter(), .child = page})),
                                     .theme = theme,
                                     .darkTheme = theme,
                                     .themeMode = tk::ThemeMode::light,
                                     .locale = tk::Locale{ar ? "ar" : "en"},
                                     .localizationsDelegates = {mer::appLocalizationsDelegate()}});
        const QImage img = tk::qt::renderToImage(app, {400, 560});
        const QString path = QStringLiteral("%1/desk-job-tiles-%2.png").arg(outDir(), ar ? "ar" : "en");
        // A picture that cannot be written ends the test here, before the next language is drawn.
        ASSERT_TRUE(img.save(path)) << path.toStdString();
    }
}

}  // namespace job_tile_test
