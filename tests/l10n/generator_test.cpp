// The text generator, run on small fixtures: what it writes for a good file
// and the build-stopping message for each kind of fault.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace generator_test {

// Runs the text generator as a separate process on throwaway JSON fixtures and checks its exit
// code, its error output and the two C++ files it writes. Each run gets a fresh temporary folder,
// so no state passes between runs or tests. The results are copied into strings before that folder
// is removed, and the tests look only at those copies. One test covers a good pair of files, one
// walks a table of faults, and the last covers the two permitted ways of leaving something out.
struct GenRun {
    int exitCode = -1;
    QString errors;
    QString members;
    QString data;
};

// Writes the given text files (name -> content) and runs the generator.
GenRun runGenerator(const QList<QPair<QString, QByteArray>>& files, const QByteArray& pending = {}) {
    // Deleted with everything in it when this function returns, so the output has to be read
    // before then. The checks here are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("texts"));
    for (const auto& [name, content] : files) {
        QFile f(dir.filePath(QStringLiteral("texts/") + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFile p(dir.filePath(QStringLiteral("pending.txt")));
    EXPECT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(pending);
    // Closed by hand because p lives until the function ends: without this, buffered text might
    // not be on disk when the generator reads it. The fixture files above are closed by leaving
    // their loop body.
    p.close();

    QProcess proc;
    // The arguments go as a list with no shell between, so a folder path with spaces arrives
    // whole.
    proc.start(QStringLiteral(MER_PYTHON),
               {QStringLiteral(MER_GEN_L10N), QStringLiteral("--texts"), dir.filePath(QStringLiteral("texts")),
                QStringLiteral("--pending"), dir.filePath(QStringLiteral("pending.txt")), QStringLiteral("--out"),
                dir.filePath(QStringLiteral("out"))});
    EXPECT_TRUE(proc.waitForFinished(60000));
    GenRun run;
    run.exitCode = proc.exitCode();
    run.errors = QString::fromUtf8(proc.readAllStandardError());
    auto read = [&](const char* name) {
        QFile f(dir.filePath(QStringLiteral("out/") + QLatin1String(name)));
        // A file that was not written reads as an empty string, which is how the fault cases see
        // that no members came out.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    run.members = read("app_localizations_members.inc");
    run.data = read("app_localizations_data.cpp");
    return run;
}

// One complete entry in which only the English varies, so two entries for a key differ exactly
// when their English does. Key and text are pasted in unescaped, so they must already be valid
// inside a JSON string.
QByteArray fixed(const char* key, const char* en) {
    return QByteArray("\"") + key + "\": {\"en\": \"" + en + "\", \"ar\": \"ع\", \"ckb\": \"ک\", \"es\": \"e\", \"fr\": \"f\"}";
}

TEST(L10nGenerator, WritesMembersAndDataForGoodFiles) {
    // Files are read in name order; a key repeated with identical texts merges.
    const GenRun run = runGenerator({
        {"b.json", "{" + fixed("delete", "Delete") + "," + fixed("shared", "Same") + "}"},
        {"a.json", "{" + fixed("shared", "Same") + ","
                       "\"siteHint\": {\"params\": [\"n:number\", \"who:value\"], \"plural\": \"n\","
                       " \"en\": {\"one\": \"1 at {site} {{x}}\", \"other\": \"{n} at {site} for {who}\"},"
                       " \"ar\": {\"zero\": \"صفر {who}\", \"other\": \"{n} {who}\"}, \"ckb\": \"{n} {who}\","
                       " \"es\": \"{n} {who}\", \"fr\": \"{n} {who}\"}}"},
    });
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.members.contains(u"QString shared() const"));
    // delete is a C++ keyword, so the method name gets a trailing underscore.
    EXPECT_TRUE(run.members.contains(u"QString delete_() const"));
    EXPECT_TRUE(run.members.contains(u"QString siteHint(qint64 n, const QString& who) const"));
    // b.json is handed over first, yet siteHint from a.json must come out ahead of delete from
    // b.json.
    EXPECT_LT(run.members.indexOf(u"siteHint"), run.members.indexOf(u"delete_"));
    EXPECT_EQ(run.members.count(u"QString shared()"), 1);
    // {site} is accepted without being listed in params and becomes mervane.app, while the doubled
    // braces in {{x}} come out as single ones.
    EXPECT_TRUE(run.data.contains(u"1 at mervane.app {x}")) << run.data.toStdString();
}

TEST(L10nGenerator, StopsTheBuildWithAClearMessage) {
    struct Case {
        const char* what;
        QList<QPair<QString, QByteArray>> files;
        QByteArray pending;
        // A fragment to be found anywhere in the error output, not the whole message.
        const char* message;
    };
    const QList<Case> cases = {
        {"malformed JSON", {{"a.json", "{\"k\": {\"en\": \"x\",}}"}}, {}, "malformed JSON"},
        {"not an object", {{"a.json", "[1, 2]"}}, {}, "one JSON object"},
        {"key twice in one file", {{"a.json", "{" + fixed("k", "x") + "," + fixed("k", "x") + "}"}}, {}, "appears twice"},
        {"different texts in two files",
         {{"a.json", "{" + fixed("k", "one") + "}"}, {"b.json", "{" + fixed("k", "two") + "}"}}, {},
         "also defined in a.json with different texts"},
        {"missing language", {{"a.json", "{\"k\": {\"en\": \"x\", \"ar\": \"x\", \"ckb\": \"x\", \"es\": \"x\"}}"}}, {},
         "language(s) missing: fr"},
        {"unknown parameter kind",
         {{"a.json", "{\"k\": {\"params\": [\"n:float\"], \"en\": \"{n}\", \"ar\": \"{n}\", \"ckb\": \"{n}\", "
                     "\"es\": \"{n}\", \"fr\": \"{n}\"}}"}}, {},
         "unknown kind 'float'"},
        {"placeholder missing in one language",
         {{"a.json", "{\"k\": {\"params\": [\"car:text\"], \"en\": \"{car}\", \"ar\": \"{car}\", \"ckb\": \"x\", "
                     "\"es\": \"{car}\", \"fr\": \"{car}\"}}"}}, {},
         "[ckb]: does not insert {car}"},
        {"unknown placeholder",
         {{"a.json", "{\"k\": {\"en\": \"{car}\", \"ar\": \"x\", \"ckb\": \"x\", \"es\": \"x\", \"fr\": \"x\"}}"}}, {},
         "unknown placeholder {car}"},
        {"plural without other",
         {{"a.json", "{\"k\": {\"params\": [\"n:number\"], \"plural\": \"n\", \"en\": {\"one\": \"{n}\"}, "
                     "\"ar\": \"{n}\", \"ckb\": \"{n}\", \"es\": \"{n}\", \"fr\": \"{n}\"}}"}}, {},
         "[en]: a plural message needs the \"other\" form"},
        {"count that is not a number",
         {{"a.json", "{\"k\": {\"params\": [\"n:text\"], \"plural\": \"n\", \"en\": {\"other\": \"{n}\"}, "
                     "\"ar\": \"{n}\", \"ckb\": \"{n}\", \"es\": \"{n}\", \"fr\": \"{n}\"}}"}}, {},
         "must be of kind number"},
        {"stray brace", {{"a.json", "{" + fixed("k", "a } b") + "}"}}, {}, "stray '}'"},
        {"unknown member", {{"a.json", "{\"k\": {\"note\": \"x\", \"en\": \"x\", \"ar\": \"x\", \"ckb\": \"x\", "
                                       "\"es\": \"x\", \"fr\": \"x\"}}"}}, {},
         "unknown member(s) note"},
    };
    for (const Case& c : cases) {
        const GenRun run = runGenerator(c.files, c.pending);
        EXPECT_NE(run.exitCode, 0) << c.what;
        // A non-zero exit alone could come from some other fault; the text ties the failure to the
        // one this case is about.
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message)))
            << c.what << ": expected \"" << c.message << "\" in:\n" << run.errors.toStdString();
        EXPECT_TRUE(run.members.isEmpty()) << c.what << ": nothing is written";
    }
}

// Here late lacks three languages but is listed as pending, and k drops {car} outside English but
// names it under omit. Without those allowances, the same gaps are errors in the fault table.
TEST(L10nGenerator, PendingKeysMayLackLanguagesAndOmitAllowsLeavingOut) {
    const GenRun run = runGenerator(
        {{"a.json", "{\"late\": {\"en\": \"Later\", \"ar\": \"بعدين\"},"
                    " \"k\": {\"params\": [\"car:text\", \"n:number\"], \"omit\": [\"car\"],"
                    " \"en\": \"{car} {n}\", \"ar\": \"{n}\", \"ckb\": \"{n}\", \"es\": \"{n}\", \"fr\": \"{n}\"}}"}},
        "# waiting for the translators\nlate\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.members.contains(u"QString late() const"));
    // The missing languages show the English until the translation arrives.
    EXPECT_EQ(run.data.count(u"u\"Later\""), 4);
}

}  // namespace generator_test
