// Plural form selection: the exact forms for 0, 1 and 2, then each
// language's category, then the fall-back to a form the message offers.
#include "lib/l10n/text_table.h"

#include <gtest/gtest.h>

namespace plural_rules_test {

using mer::l10n::chooseForm;
using mer::l10n::formBit;
using mer::l10n::FormMask;
using mer::l10n::Lang;
using mer::l10n::PluralForm;

constexpr FormMask kAll = 0x3F;
constexpr FormMask kOther = formBit(PluralForm::other);
constexpr FormMask kOneOther = kOther | formBit(PluralForm::one);
constexpr FormMask kZeroOneOther = kOneOther | formBit(PluralForm::zero);
constexpr FormMask kManyOneOther = kOneOther | formBit(PluralForm::many);
// Arabic without a two form.
constexpr FormMask kArNoTwo = kAll & ~formBit(PluralForm::two);

struct Case {
    Lang lang;
    FormMask offered;
    qint64 count;
    PluralForm expected;
};

const char* formName(PluralForm f) {
    static const char* names[] = {"zero", "one", "two", "few", "many", "other"};
    return names[int(f)];
}

TEST(PluralRules, ChoosesTheFormOfEachLanguage) {
    using F = PluralForm;
    const Case cases[] = {
        // Arabic with all six forms: the last two digits decide.
        {Lang::ar, kAll, 0, F::zero},
        {Lang::ar, kAll, 1, F::one},
        {Lang::ar, kAll, 2, F::two},
        {Lang::ar, kAll, 3, F::few},
        {Lang::ar, kAll, 10, F::few},
        {Lang::ar, kAll, 11, F::many},
        {Lang::ar, kAll, 99, F::many},
        {Lang::ar, kAll, 100, F::other},
        {Lang::ar, kAll, 101, F::other},
        {Lang::ar, kAll, 102, F::other},
        {Lang::ar, kAll, 103, F::few},
        {Lang::ar, kAll, 111, F::many},
        {Lang::ar, kAll, 1000000, F::other},
        // A two that is not offered falls back to few, then other.
        {Lang::ar, kArNoTwo, 2, F::few},
        {Lang::ar, kOneOther, 2, F::other},
        {Lang::ar, kOneOther, 0, F::other},
        {Lang::ar, kOneOther, 5, F::other},
        // English: zero only where offered, else other with the count.
        {Lang::en, kOneOther, 0, F::other},
        {Lang::en, kZeroOneOther, 0, F::zero},
        {Lang::en, kOneOther, 1, F::one},
        {Lang::en, kAll, 2, F::two},  // exact form before the category
        {Lang::en, kOneOther, 2, F::other},
        {Lang::en, kOneOther, 1000000, F::other},
        // French: 0 and 1 are "one"; multiples of a million are "many".
        {Lang::fr, kOneOther, 0, F::one},
        {Lang::fr, kZeroOneOther, 0, F::zero},
        {Lang::fr, kOneOther, 1, F::one},
        {Lang::fr, kOneOther, 2, F::other},
        {Lang::fr, kManyOneOther, 1000000, F::many},
        {Lang::fr, kOneOther, 1000000, F::other},
        {Lang::fr, kManyOneOther, 2000000, F::many},
        {Lang::fr, kManyOneOther, 1000001, F::other},
        // Spanish: 0 is "other"; multiples of a million are "many".
        {Lang::es, kOneOther, 0, F::other},
        {Lang::es, kOneOther, 1, F::one},
        {Lang::es, kManyOneOther, 1000000, F::many},
        {Lang::es, kOneOther, 1000000, F::other},
        {Lang::es, kManyOneOther, 5, F::other},
        // Kurdish: no rule of its own; only the exact forms beat "other".
        {Lang::ckb, kOneOther, 1, F::one},
        {Lang::ckb, kOther, 1, F::other},
        {Lang::ckb, kAll, 5, F::other},
        {Lang::ckb, kAll, 1000, F::other},
        {Lang::ckb, kZeroOneOther, 0, F::zero},
        {Lang::ckb, kAll, 2, F::two},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseForm(c.lang, c.count, c.offered), c.expected)
            << "language " << mer::l10n::languageTag(c.lang).toStdString() << ", count " << c.count
            << ", offered 0x" << std::hex << int(c.offered) << std::dec << ": expected "
            << formName(c.expected) << ", got " << formName(chooseForm(c.lang, c.count, c.offered));
    }
}

}  // namespace plural_rules_test
