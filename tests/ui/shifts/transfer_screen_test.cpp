// "Move my data": the import preview with its currency and duplicate check,
// saving and undoing an import, refused files and the export.
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/ui/transfer/transfer_screen.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/support/odd_files.h"
#include "tests/ui/shifts/shift_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace transfer_screen_test {

using mtest::ShiftRig;
using mtest::texts;

// A rig that opens the transfer screen as soon as it is built, so a test can begin by picking a
// file. The car, the fakes and the tapping helpers come from ShiftRig.
struct TransferRig : ShiftRig {
    TransferRig() {
        show(std::make_shared<mer::TransferScreen>());
        t.pump();
    }
    // Picks a file given as bytes, with nothing on disk. The file is set before the tap because
    // the tap is what asks for it.
    void pick(const QByteArray& bytes, const char* name = "log.csv") {
        fakes->files->next = tk::ChosenFile{QString::fromLatin1(name), bytes};
        tapKey("tr-pick");
        settle();
    }
    // A file picked on disk, read as the desktop's chooser reads it.
    void pickPath(const QString& path) {
        fakes->files->nextPath = path;
        tapKey("tr-pick");
        settle();
        // The path serves this one pick only, so a later pick by bytes is not mixed up with it.
        fakes->files->nextPath.reset();
    }
    // Asks the store on each call, so a test sees what was really saved or removed and not what
    // the screen claims.
    std::vector<mer::Expense> expenses() { return h.features->owner().expenses().entries(v1); }
};

QByteArray rows(int count, int from = 1) {
    QByteArray csv = "Date,Amount,Note\n";
    // rows(2) gives 1/12/2024 with 1000 and 2/12/2024 with 2000. The row number is also the day in
    // December, so from + count - 1 must stay within 31. The same arguments give the same bytes,
    // which the duplicate check relies on.
    for (int i = from; i < from + count; ++i) csv += QByteArray::number(i) + "/12/2024," + QByteArray::number(1000 * i) + ",Oil\n";
    return csv;
}

TEST(TransferScreenView, SmallDinarAmountsAreThousandsUntilAnotherCurrencyIsChosen) {
    TransferRig r;
    // Two amounts small enough to be meant as thousands of dinars, 25 and 120, beside one written
    // out in full.
    r.pick("Date,Amount,Note\n05/03/2024,25,Wash\n06/03/2024,40000,Oil\n07/03/2024,120,Tax\n");
    EXPECT_EQ(r.shown("tr-found"), texts().trFound(QStringLiteral("3"), QStringLiteral("3")));
    EXPECT_TRUE(r.t.exists(find::byKey("tr-dinar")));
    EXPECT_EQ(r.t.selected(find::byKey("tr-cur-IQD")), std::optional<bool>(true));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("25,000 IQD")))));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("120,000 IQD")))));
    // The change of currency works on the file already picked: 25 goes from 25,000 IQD to 25 USD,
    // and the note about dinars goes away.
    r.tapKey("tr-cur-USD");
    EXPECT_FALSE(r.t.exists(find::byKey("tr-dinar")));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("25 USD")))));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("40,000 USD")))));
}

TEST(TransferScreenView, SavingAddsTheNewRowsOnceAndUndoRemovesExactlyThem) {
    TransferRig r;
    // An entry the user made before the import. Its date lies outside the December rows, so it
    // can't be taken for one of them, and it must outlive the undo.
    mer::Expense mine;
    mine.id = QStringLiteral("mine");
    mine.vehicleId = r.v1;
    mine.spentOn = QStringLiteral("2024-11-30");
    mine.amount = mer::Num(qint64(9000));
    mine.currency = QStringLiteral("IQD");
    r.h.run(r.h.features->owner().saveExpenses(r.v1, {mine}));
    r.pick(rows(10));
    EXPECT_EQ(r.shown("tr-save"), texts().trSave(QStringLiteral("10")));
    r.tapKey("tr-save");
    r.settle();
    // The ten imported rows and the one that was there before.
    EXPECT_EQ(r.expenses().size(), 11u);
    EXPECT_FALSE(r.t.exists(find::byKey("tr-preview")));
    EXPECT_EQ(r.shown("tr-done"), texts().trDone(QStringLiteral("10")));

    // The same file again brings nothing new.
    r.pick(rows(10));
    // The first number counts the new rows, the second the rows found in the file.
    EXPECT_EQ(r.shown("tr-found"), texts().trFound(QStringLiteral("0"), QStringLiteral("10")));
    EXPECT_FALSE(r.t.enabled(find::byKey("tr-save")));
    EXPECT_EQ(r.shown("tr-save"), texts().trSave(QStringLiteral("0")));

    // Undo still belongs to the first save, although a second file has been previewed since. It
    // removes those ten rows and leaves the user's own.
    r.tapKey("tr-undo");
    r.settle();
    const auto left = r.expenses();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().id, "mine");
    EXPECT_FALSE(r.t.exists(find::byKey("tr-done")));
}

TEST(TransferScreenView, ListsSixNewRowsAndAMoreLine) {
    TransferRig r;
    r.pick(rows(7));
    // Row keys count from zero, so six listed rows end at tr-row-5, and the seventh is covered by
    // the line for more.
    EXPECT_TRUE(r.t.exists(find::byKey("tr-row-5")));
    EXPECT_FALSE(r.t.exists(find::byKey("tr-row-6")));
    EXPECT_TRUE(r.t.exists(find::byKey("tr-more")));
    // Exactly six rows is the edge where no such line is needed.
    r.pick(rows(6));
    EXPECT_FALSE(r.t.exists(find::byKey("tr-more")));
}

TEST(TransferScreenView, AFileNotUnderstoodIsRefusedAndCancellingKeepsThePreview) {
    TransferRig r;
    r.pick(rows(2));
    ASSERT_TRUE(r.t.exists(find::byKey("tr-preview")));
    // An empty choice is how the fake chooser plays a cancelled dialog. Unlike a refused file, it
    // must leave the preview as it was.
    r.fakes->files->next.reset();
    r.tapKey("tr-pick");  // cancelled: nothing picked
    r.settle();
    EXPECT_TRUE(r.t.exists(find::byKey("tr-preview")));
    r.pick(mer::kit_test::pngOf(0xFF336699), "photo.png");
    EXPECT_TRUE(r.t.exists(find::byKey("tr-bad")));
    EXPECT_FALSE(r.t.exists(find::byKey("tr-preview")));
    // One byte past the import's limit.
    r.pick(QByteArray(mer::kImportMaxBytes + 1, 'a'));
    EXPECT_TRUE(r.t.exists(find::byKey("tr-bad"))) << "too large";
    // A good file clears the refusal left by the one before it.
    r.pick(rows(1));
    EXPECT_FALSE(r.t.exists(find::byKey("tr-bad")));
}

// A picked file is read only when it is a regular file within the import's
// limit: a huge one, a pipe or a device is refused unread, in the screen's
// words, and the screen stays ready for the next pick.
TEST(TransferScreenView, APickedFileIsReadWithinTheLimitOrRefusedByName) {
    TransferRig r;
    QTemporaryDir dir;
    const QDir at(dir.path());
    QFile csv(at.filePath(QStringLiteral("log.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(rows(2));
    // Closed before the first pick, so the rows are on disk when the screen reads them.
    csv.close();
    struct Case {
        const char* what;
        QString path;
        QString text;
    };
    // Each case pairs a path with the exact words expected. The sparse files have the size without
    // taking up the disk space. Reading the pipe would wait for a writer that doesn't come, and
    // /dev/zero has no end, so for these the kind of file must be checked before reading. The last
    // path is simply not created.
    const Case cases[] = {
        {"a sparse file of 2 GiB", mtest::sparseFile(at, QStringLiteral("huge.csv"), qint64(2) << 30), texts().trTooLarge()},
        {"one byte over", mtest::sparseFile(at, QStringLiteral("over.csv"), mer::kImportMaxBytes + 1), texts().trTooLarge()},
        {"a pipe", mtest::fifoFile(at, QStringLiteral("pipe.csv")), texts().trNotAFile()},
        {"a link to /dev/zero", mtest::linkToZero(at, QStringLiteral("zero.csv")), texts().trNotAFile()},
        {"a folder", dir.path(), texts().trNotAFile()},
        {"gone", at.filePath(QStringLiteral("gone.csv")), texts().trUnreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        // A good file goes first in each round, so there is a preview for the refusal to take
        // away. It also shows that the screen still works after the refusal of the round before.
        r.pickPath(csv.fileName());
        ASSERT_TRUE(r.t.exists(find::byKey("tr-preview")));
        r.pickPath(c.path);
        EXPECT_EQ(r.shown("tr-bad"), c.text);
        EXPECT_FALSE(r.t.exists(find::byKey("tr-preview")));
        // The screen must pass its limit on to the chooser, since it is the chooser that does the
        // reading.
        EXPECT_EQ(r.fakes->files->limits.back(), mer::kImportMaxBytes);
    }
    r.pickPath(csv.fileName());
    EXPECT_FALSE(r.t.exists(find::byKey("tr-bad")));
    EXPECT_EQ(r.shown("tr-found"), texts().trFound(QStringLiteral("2"), QStringLiteral("2")));
}

TEST(TransferScreenView, ExportsTheCarLogAsOneSpreadsheet) {
    TransferRig r;
    r.pick(rows(2));
    r.tapKey("tr-save");
    r.settle();
    r.tapKey("tr-export");
    r.settle();
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    const auto& file = r.fakes->share->files.front();
    EXPECT_EQ(file.name, "Mervane.csv");
    EXPECT_EQ(file.mimeType, "text/csv");
    // Lines end in CRLF, and skipping empty parts drops the piece after the last one. What remains
    // is the heading and the two saved rows.
    const QStringList lines = QString::fromUtf8(file.bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The headings are kept as one translated text with bars between them, so the first piece is
    // the first column's name.
    EXPECT_TRUE(lines[0].contains(texts().trHeads().split(u'|').front()));
    EXPECT_TRUE(lines[1].contains(texts().trKindExpense()));
}

}  // namespace transfer_screen_test
