// The one folding of this market's digits, per set: a character outside the
// set stays as typed, so a reader that takes only Arabic-Indic digits never
// sees a Persian one made Latin.
#include "lib/core/base/latin_digits.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

TEST(LatinDigits, EachSetFoldsItsOwnCharactersOnly) {
    // Arabic-Indic 1 2, Persian 3 4, the Arabic decimal and thousands marks,
    // an emoji outside the basic plane.
    const QString typed = QString::fromUtf16(u"\u0661\u0662\u06F3\u06F4\u066B\u066C\U0001F697x");
    struct Case {
        DigitSet set;
        const char16_t* want;
    };
    const Case cases[] = {
        {DigitSet::arabicIndic, u"12\u06F3\u06F4\u066B\u066C\U0001F697x"},
        {DigitSet::arabicIndicAndPersian, u"1234\u066B\u066C\U0001F697x"},
        {DigitSet::withSeparators, u"1234.,\U0001F697x"},
    };
    for (const Case& c : cases) EXPECT_EQ(latinDigits(typed, c.set), QString::fromUtf16(c.want)) << int(c.set);
    EXPECT_EQ(latinDigits(u""), QString());
}

}  // namespace
}  // namespace mer
