// The program draws text with its own faces only: a character none of them
// has is drawn as a box. Every character a screen can write, the texts of
// the five languages and the strings written in the screens' and the
// toolkit's own code, is in one of the program's text faces.
#include "tests/support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QSet>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace text_faces_test {

// Whether a character is drawn at all: line breaks, tabs and the marks that
// only steer the direction or the joining of letters are not.
bool drawn(char32_t c) {
    if (c < 0x20) return false;
    return QChar::category(c) != QChar::Other_Format;
}

// The characters every face of one family of assets/brand/fonts has, for
// each of the text families (the icon font is no text face).
std::vector<std::pair<QString, std::vector<QRawFont>>> textFamilies() {
    std::map<QString, std::vector<QRawFont>> families;
    const QDir dir(mtest::sourcePath(QStringLiteral("assets/brand/fonts")));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name)) {
        if (name.startsWith(u"MerIcons")) continue;
        QRawFont face(dir.filePath(name), 16);
        if (face.isValid()) families[name.section(u'-', 0, 0)].push_back(std::move(face));
    }
    return {families.begin(), families.end()};
}

bool inAFace(const std::vector<std::pair<QString, std::vector<QRawFont>>>& families, char32_t c) {
    for (const auto& [family, faces] : families) {
        bool all = !faces.empty();
        for (const QRawFont& f : faces) all = all && f.supportsCharacter(uint(c));
        if (all) return true;
    }
    return false;
}

// The string literals of a C++ source, with the line each starts on;
// comments are left out, \u and \U escapes are read as their characters.
std::vector<std::pair<int, QString>> literalsOf(const QString& src) {
    std::vector<std::pair<int, QString>> out;
    const qsizetype n = src.size();
    int line = 1;
    const auto at = [&](qsizetype i) { return i < n ? src[i] : QChar(); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && src[i] != u'\n') ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(src[i] == u'*' && at(i + 1) == u'/')) line += src[i++] == u'\n';
            i += 2;
        } else if (c == u'R' && at(i + 1) == u'"' && (i == 0 || !src[i - 1].isLetterOrNumber() || src[i - 1] == u'8' || src[i - 1] == u'u')) {
            const qsizetype open = src.indexOf(u'(', i + 2);
            if (open < 0) break;
            const QString end = u')' + src.mid(i + 2, open - i - 2) + u'"';
            const qsizetype close = src.indexOf(end, open);
            if (close < 0) break;
            const QString body = src.mid(open + 1, close - open - 1);
            out.emplace_back(line, body);
            line += int(body.count(u'\n'));
            i = close + end.size();
        } else if (c == u'"') {
            QString body;
            const int first = line;
            for (++i; i < n && src[i] != u'"' && src[i] != u'\n'; ++i) {
                if (src[i] != u'\\') {
                    body += src[i];
                    continue;
                }
                const QChar e = at(i + 1);
                const int digits = e == u'u' ? 4 : e == u'U' ? 8 : 0;
                bool ok = false;
                const uint code = digits ? src.mid(i + 2, digits).toUInt(&ok, 16) : 0;
                if (ok) {
                    body += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    i += 1 + digits;
                } else {
                    body += e;  // the escaped character, taken as it stands
                    ++i;
                }
            }
            ++i;
            out.emplace_back(first, body);
        } else if (c == u'\'' && !(i > 0 && src[i - 1].isLetterOrNumber())) {
            // A character (a quote after a digit is a digit separator).
            for (++i; i < n && src[i] != u'\'' && src[i] != u'\n'; ++i)
                if (src[i] == u'\\') ++i;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// Every text of every language in lib/l10n/texts, by file and key.
void textsOf(const nlohmann::ordered_json& j, const QString& where, const std::function<void(const QString&, const QString&)>& fn) {
    if (j.is_string()) fn(where, QString::fromStdString(j.get<std::string>()));
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) textsOf(it.value(), where + u'.' + QString::fromStdString(it.key()), fn);
    if (j.is_array())
        for (const auto& v : j) textsOf(v, where, fn);
}

// What the check lets stand: a character written in code that never
// reaches the screen.
bool neverShown(const QString& file, char32_t c) {
    // The report's item marks become bullets before its text is shown or sent.
    if (file.endsWith(u"lib/ui/diagnosis/tech_report.cpp")) return c == U'✓' || c == U'✕';
    // The full scan's plain-text report is only handed to other programs.
    if (file.endsWith(u"lib/ui/pro/full_scan_report.cpp")) return c == U'✓' || c == U'✗';
    return false;
}

TEST(TextFaces, EveryCharacterTheScreensWriteIsInAFaceOfTheProgram) {
    const auto families = textFamilies();
    ASSERT_GE(families.size(), 2u) << "the Latin and the Arabic faces";
    QStringList missing;
    QSet<QString> told;
    const auto check = [&](const QString& where, const QString& text, const std::function<bool(char32_t)>& excused) {
        for (const char32_t c : text.toUcs4()) {
            if (c < 0x80 || !drawn(c) || inAFace(families, c) || (excused && excused(c))) continue;
            const QString line = QStringLiteral("U+%1 %2 in %3").arg(uint(c), 4, 16, QChar(u'0')).arg(QString::fromUcs4(&c, 1), where);
            if (!told.contains(line)) missing << line;
            told.insert(line);
        }
    };

    const QDir texts(mtest::sourcePath(QStringLiteral("lib/l10n/texts")));
    const QStringList files = texts.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(texts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        textsOf(nlohmann::ordered_json::parse(f.readAll().toStdString()), name,
                [&](const QString& where, const QString& text) { check(where, text, {}); });
    }

    int sources = 0;
    for (const char* folder : {"lib/ui", "toolkit"}) {
        QDirIterator it(mtest::sourcePath(QString::fromLatin1(folder)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u"/toolkit/testing/")) continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++sources;
            for (const auto& [line, literal] : literalsOf(QString::fromUtf8(f.readAll())))
                check(QStringLiteral("%1:%2").arg(path.section(u'/', -3)).arg(line), literal,
                      [&path](char32_t c) { return neverShown(path, c); });
        }
    }
    ASSERT_GT(sources, 100);
    EXPECT_TRUE(missing.isEmpty()) << "no face of the program draws:\n" << missing.join(u'\n').toStdString();
}

// The reading of literals the check above relies on.
TEST(TextFaces, LiteralsAreReadWithoutTheirComments) {
    const QString src = QStringLiteral(
        "// \"not this\"\n"
        "auto a = QStringLiteral(\"one \\\"two\\\"\"); /* \"nor this\" */\n"
        "char c = '\"'; int n = 1'000;\n"
        "auto b = u\"\\u25B2 up\";\n"
        "auto r = R\"x(raw \"text\")x\";\n");
    const auto found = literalsOf(src);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], std::make_pair(2, QStringLiteral("one \"two\"")));
    EXPECT_EQ(found[1], std::make_pair(4, QString::fromUtf8("▲ up")));
    EXPECT_EQ(found[2], std::make_pair(5, QStringLiteral("raw \"text\"")));
}

}  // namespace text_faces_test
