// The number fields drawn offscreen in a real Qt window, in English, Arabic
// and Spanish, to number-fields-<lang>.png beside the test program: every
// refusal line under its field, and a whole number typed key by key into
// the real line edit ("2", "." and "5") kept as typed with its line.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace number_fields_render_cases {

using Ctl = std::shared_ptr<tk::TextEditingController>;

TEST(NumberFieldsRender, EveryRefusalIsSaidUnderItsField) {
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    for (const char* lang : {"en", "ar", "es"}) {
        SCOPED_TRACE(lang);
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        const auto ctl = [](const char* text) { return std::make_shared<tk::TextEditingController>(QString::fromUtf8(text)); };
        // This controller is kept by name because the test later reads from it what the keys
        // wrote. The others are handed over with their text already in place.
        const Ctl typed = ctl("");
        // The whole-number fields hold a sign, a letter and, once typed, a point. The money fields
        // hold commas and points in different places, since either mark can be read as grouping or
        // as a decimal.
        std::vector<tk::WidgetPtr> fields{
            mer::NumberField({.controller = typed, .label = l->dsCopies(), .maxLength = 4, .key = "typed"}),
            mer::NumberField({.controller = ctl("-3"), .label = l->dsCopies()}),
            mer::NumberField({.controller = ctl("20a"), .label = l->gwYear(), .maxLength = 4}),
            mer::NumberField({.controller = ctl("12,5"), .label = l->dsDiscount(), .money = true}),
            mer::NumberField({.controller = ctl("25.000"), .label = l->dsPaidOut(), .money = true}),
            mer::NumberField({.controller = ctl("1,250.5"), .label = l->dsCostEach(), .money = true}),
        };
        tk::WidgetPtr page = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l->dsBuy())}),
                                           .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(fields)})});
        rt::FakeClock clock;
        mtest::offscreen::Page window(tk::App({.home = std::move(page),
                                               .theme = theme,
                                               .themeMode = tk::ThemeMode::light,
                                               .locale = tk::Locale{QString::fromLatin1(lang)},
                                               .localizationsDelegates = mer::appDelegates()}),
                                      {900, 760}, clock);
        // The key "typed" leads to the Qt line edit behind the first field. The assertion stops
        // the whole test, the remaining languages included, since the next lines would use a null
        // pointer.
        QLineEdit* edit = mtest::window::lineEditAt(window.host, mtest::window::byKey(window.host, "typed"));
        ASSERT_TRUE(edit);
        mtest::window::focus(edit);
        // The keys arrive one at a time, so a field that swallowed the point would end with "25".
        // Checking the line edit and the controller shows that the screen and the stored text
        // agree on "2.5".
        mtest::window::typeKeys(edit, QStringLiteral("2.5"));
        window.settle(10);
        EXPECT_EQ(edit->text(), QStringLiteral("2.5"));
        EXPECT_EQ(typed->text(), QStringLiteral("2.5"));
        // The refusal lines expected on the page. Spanish has one more, about points that group
        // thousands, because there "25.000" is the usual way to write twenty-five thousand.
        QStringList words{l->fieldDigitsOnly(), l->fieldCommaThousands()};
        if (QString::fromLatin1(lang) == u"es") words << l->fieldPointThousands();
        QCoreApplication::processEvents();
        // The language is part of the file name, so the three rounds don't overwrite each other's
        // picture.
        mtest::offscreen::saveShowing(window.host, window.picture(),
                                      QStringLiteral("%1/number-fields-%2.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang)),
                                      words);
    }
}

}  // namespace number_fields_render_cases
