// Every long text of the text table, in each of the five languages, laid out
// at the window's minimum width (900 px) the ways the screens lay out an
// introduction or a card's body: in a centred column of limited width above
// a control, in a card's stretched column between its title and its button,
// and in a column whose children keep to its start. No line of any of them
// may be cut by what follows it.
#include "lib/core/look/look.h"
#include "lib/l10n/text_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "tests/support/text_fit.h"
#include "tests/support/offscreen_render.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"

#include <gtest/gtest.h>
#include <vector>

namespace long_texts_render_test {

using mer::l10n::Lang;

// The texts of a language at least `chars` long, with their parameters
// filled in.
QStringList longTexts(Lang lang, int chars) {
    QStringList out;
    for (int key = 0; key < mer::l10n::keyCount(); ++key) {
        const mer::l10n::KeyInfo info = mer::l10n::keyInfo(key);
        std::vector<QString> texts;
        std::vector<mer::l10n::Arg> args;
        texts.reserve(std::size_t(info.params.size()));
        for (const mer::l10n::ParamInfo& p : info.params) texts.push_back(p.isNumber ? QString() : QStringLiteral("Toyota Camry"));
        for (qsizetype i = 0; i < info.params.size(); ++i) {
            if (info.params[i].isNumber) args.emplace_back(qint64(12));
            else args.emplace_back(texts[std::size_t(i)]);
        }
        const QString text = mer::l10n::formatKey(lang, key, args);
        if (text.size() >= chars && !text.contains(u'\n')) out << text;
    }
    return out;
}

tk::WidgetPtr blocks(const QStringList& texts) {
    std::vector<tk::WidgetPtr> list;
    const auto button = [] { return tk::FilledButton({.onPressed = [] {}, .child = tk::Text(QStringLiteral("OK"))}); };
    for (const QString& text : texts) {
        list.push_back(tk::MaxWidthBox({.maxWidth = 760,
                                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                             .spacing = 12,
                                                             .children = {tk::Text(text), button()}})}));
        list.push_back(tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(16),
                                                       .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 10,
                                                                            .children = {tk::Text(QStringLiteral("Title")), tk::Text(text),
                                                                                         tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                                                    .child = button()})}})})}));
        list.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 8, .children = {tk::Text(text), button()}}));
    }
    return tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(list)})});
}

TEST(LongTextsRender, EveryLongTextGetsEveryLineAtTheNarrowestWindow) {
    const QSize size(900, 4000);
    constexpr int kBatch = 8;
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    for (const Lang lang : {Lang::en, Lang::ar, Lang::ckb, Lang::es, Lang::fr}) {
        const QString tag = mer::l10n::languageTag(lang);
        SCOPED_TRACE(tag.toStdString());
        const QStringList texts = longTexts(lang, 80);
        ASSERT_GT(texts.size(), 100) << "the table has long texts";
        rt::FakeClock clock;
        mtest::offscreen::Page window(tk::SizedBox::shrink(), size, clock, 2);
        QStringList cut;
        for (qsizetype from = 0; from < texts.size(); from += kBatch) {
            window.host.setRoot(tk::App({.home = blocks(texts.mid(from, kBatch)),
                                         .theme = theme,
                                         .themeMode = tk::ThemeMode::light,
                                         .locale = tk::Locale{tag},
                                         .localizationsDelegates = mer::appDelegates()}));
            window.settle(4);
            cut << mtest::clippedTexts(window.host);
        }
        EXPECT_EQ(cut, QStringList());
    }
}

}  // namespace long_texts_render_test
