// The table of named glyphs against the icon font: every glyph is in the
// bundled font, every name is the font's own name for its code point (when the
// font's list of names is on this machine), and no screen names a glyph by a
// bare code point.
#include "lib/ui/kit/glyphs.h"
#include "tests/support/test_paths.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace glyphs_test {

// The font's names by code point, from the "codepoints" file ("name hex" a
// line) or from the stylesheet map ("name": hex,) the font's package ships;
// empty when neither is here.
QHash<QString, char32_t> fontNames() {
    const struct {
        const char* path;
        const char* line;
    } sources[] = {
        {"/usr/share/fonts-material-design-icons-iconfont/codepoints", R"(^([a-z0-9_]+)\s+([0-9a-f]{4,5})\s*$)"},
        {"/usr/share/fonts/truetype/material-design-icons-iconfont/codepoints", R"(^([a-z0-9_]+)\s+([0-9a-f]{4,5})\s*$)"},
        {"/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss", R"re(^\s*"([a-z0-9_]+)":\s*([0-9a-f]{4,5}),?\s*$)re"},
    };
    for (const auto& s : sources) {
        QFile f(QString::fromLatin1(s.path));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QRegularExpression line(QString::fromLatin1(s.line));
        QHash<QString, char32_t> names;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (const auto m = line.match(l); m.hasMatch()) names.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
        if (!names.isEmpty()) return names;
    }
    return {};
}

TEST(Glyphs, EveryNamedGlyphIsInTheBundledFont) {
    const QRawFont font(mtest::sourcePath(QStringLiteral("assets/brand/fonts/MerIconsRegular.ttf")), 24);
    ASSERT_TRUE(font.isValid());
    QSet<QString> names;
    for (const mer::NamedGlyph& g : mer::namedGlyphs()) {
        EXPECT_FALSE(names.contains(QString::fromLatin1(g.name))) << g.name << " twice";
        names.insert(QString::fromLatin1(g.name));
        EXPECT_TRUE(font.supportsCharacter(uint(g.codePoint))) << g.name;
    }
}

TEST(Glyphs, EveryNameIsTheFontsOwnNameForItsCodePoint) {
    const QHash<QString, char32_t> font = fontNames();
    if (font.isEmpty()) GTEST_SKIP() << "the icon font's list of names is not on this machine";
    for (const mer::NamedGlyph& g : mer::namedGlyphs()) {
        const auto it = font.constFind(QString::fromLatin1(g.name));
        ASSERT_NE(it, font.constEnd()) << g.name << " is no name of the font";
        EXPECT_EQ(*it, g.codePoint) << g.name;
    }
    EXPECT_EQ(mer::glyph::inventory_2, font.value(QStringLiteral("inventory_2")));
    EXPECT_EQ(mer::glyph::delete_, font.value(QStringLiteral("delete")));
}

// A number that can be a code point of the icon font.
bool inGlyphRange(const QString& literal) {
    const uint n = literal.startsWith(u"0x", Qt::CaseInsensitive) ? literal.mid(2).toUInt(nullptr, 16) : literal.toUInt();
    return n >= 0xE000 && n <= 0xF8FF;
}

// A glyph written as a bare code point is what let a bin stand for a box:
// the screens name their glyphs from the table, and only the table holds
// code points.
TEST(Glyphs, NoScreenNamesAGlyphByABareCodePoint) {
    // Hexadecimal, or decimal from 57344 (U+E000) to 63743 (U+F8FF), where
    // the icon font keeps its glyphs, on a line about an icon or a glyph.
    const QRegularExpression bare(QStringLiteral(R"(\b0x[EeFf][0-9A-Fa-f]{3}\b|(?<![0-9.])\b(?:5[7-9]|6[0-3])[0-9]{3}\b)"));
    const QSet<QString> notGlyphs{QStringLiteral("0xFEFF")};  // the byte-order mark
    QStringList found;
    QDirIterator it(mtest::sourcePath(QStringLiteral("lib/ui")), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u"/kit/glyphs.h")) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        int n = 0;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            ++n;
            for (auto m = bare.globalMatch(line); m.hasNext();)
                if (const QString hit = m.next().captured(); !notGlyphs.contains(hit.toUpper().replace(u'X', u'x')) && inGlyphRange(hit) &&
                                                                (hit.startsWith(u"0x", Qt::CaseInsensitive) || line.contains(u"icon", Qt::CaseInsensitive) ||
                                                                 line.contains(u"glyph", Qt::CaseInsensitive) || line.contains(u"char32_t")))
                    found << QStringLiteral("%1:%2: %3").arg(path.section(u'/', -3), QString::number(n), hit);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace glyphs_test
