/*
 * Tests the money rules for one order line: cent rounding and recalculation from quantity, price,
 * discount percentage, tax rate and loose units. It also covers the handlers for a changed
 * tax-inclusive price or tax rate, editedLineAmount, and the input ranges. The rule functions are
 * expected to return false and leave the line as it was when an input is outside its range. The
 * largest in-range line must still fit the money limit and the capitals writer used by
 * orderTotalInWords.
 */
#include "orders/lineamounts.h"

#include "app/capitals.h"
#include "db/dberror.h"
#include "db/valuecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using opt = std::optional<double>;

// Halves go to the even cent: 2.345 to 2.34, 2.355 to 2.36, 0.125 to 0.12 and -1.005 to -1.0.
// These literals are not exact in binary, so the cases fix the result for these exact doubles.
TEST(RoundCents, HalvesGoToTheEvenNeighbour)
{
    EXPECT_DOUBLE_EQ(roundCents(2.345), 2.34);
    EXPECT_DOUBLE_EQ(roundCents(2.355), 2.36);
    EXPECT_DOUBLE_EQ(roundCents(2.675), 2.68);
    EXPECT_DOUBLE_EQ(roundCents(0.125), 0.12);
    EXPECT_DOUBLE_EQ(roundCents(19.98), 19.98);
    EXPECT_DOUBLE_EQ(roundCents(-1.005), -1.0);
}

// amount and tax hold the expected results; an empty tax means recalculateLine must leave
// taxAmount empty rather than zero.
struct LineCase
{
    const char *what;
    LineAmounts in;
    opt amount;
    opt tax;
};

class LineTest : public ::testing::TestWithParam<LineCase>
{
};

// Presence is compared first, then the value; value_or(-1) keeps the value check defined even when
// presence already failed.
TEST_P(LineTest, Recalculates)
{
    LineCase c = GetParam();
    recalculateLine(c.in);
    EXPECT_EQ(c.in.amount.has_value(), c.amount.has_value()) << c.what;
    if (c.amount) {
        EXPECT_DOUBLE_EQ(c.in.amount.value_or(-1), *c.amount) << c.what;
    }
    EXPECT_EQ(c.in.taxAmount.has_value(), c.tax.has_value()) << c.what;
    if (c.tax) {
        EXPECT_DOUBLE_EQ(c.in.taxAmount.value_or(-1), *c.tax) << c.what;
    }
}

// Arguments left out are passed as empty optionals, which the rules treat as absent; an empty
// quantity, for example, counts as 0.
LineAmounts line(opt qty, opt price, opt discount = {}, opt rate = {})
{
    LineAmounts l;
    l.quantity = qty;
    l.price = price;
    l.discount = discount;
    l.taxRate = rate;
    return l;
}

// Amounts include tax. For example, 4 x 25 = 100, 50% discount gives 50, 10% tax adds 5, so the
// amount is 55. Loose units add 3 x 1.5 = 4.5 to 2 x 10 = 20, giving 24.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTest,
    ::testing::Values(LineCase{"2 x 150", line(2, 150), 300.0, {}},
                      LineCase{"3 x 10 at 90%", line(3, 10, 90.0), 27.0, {}},
                      LineCase{"1 x 100 with 17% tax", line(1, 100, {}, 17.0), 117.0, 17.0},
                      LineCase{"empty quantity counts 0", line({}, 150), 0.0, {}},
                      LineCase{"discount and tax", line(4, 25, 50.0, 10.0), 55.0, 5.0},
                      LineCase{"half cent to even", line(1, 0.125), 0.12, {}},
                      LineCase{"loose units add to the gross",
                               [] {
                                   LineAmounts l = line(2, 10);
                                   l.looseQuantity = 3;
                                   l.loosePrice = 1.5;
                                   return l;
                               }(),
                               24.5, {}}));

// With rate 17, a tax-inclusive price of 117 gives price 117 / 1.17 = 100, tax 17 and amount 117.
// With no rate, the price of 80 is kept.
TEST(LineAmountsTest, TaxInclusivePriceSetsThePrice)
{
    LineAmounts l = line(1, {}, {}, 17.0);
    l.taxInclusivePrice = 117;
    taxInclusivePriceChanged(l);
    EXPECT_DOUBLE_EQ(l.price.value_or(-1), 100.0);
    EXPECT_DOUBLE_EQ(l.taxAmount.value_or(-1), 17.0);
    EXPECT_DOUBLE_EQ(l.amount.value_or(-1), 117.0);

    // Without a rate the tax-inclusive price leaves the price alone.
    LineAmounts plain = line(1, 80);
    plain.taxInclusivePrice = 117;
    taxInclusivePriceChanged(plain);
    EXPECT_DOUBLE_EQ(plain.price.value_or(-1), 80.0);
}

// Clearing the rate empties taxAmount and brings the amount back to 100. Setting 13 with a
// tax-inclusive price of 113 derives price 100 and amount 113.
TEST(LineAmountsTest, ClearingTheTaxRateDropsTheTax)
{
    LineAmounts l = line(1, 100, {}, 17.0);
    recalculateLine(l);
    ASSERT_DOUBLE_EQ(l.amount.value_or(-1), 117.0);
    l.taxRate.reset();
    taxRateChanged(l);
    EXPECT_FALSE(l.taxAmount.has_value());
    EXPECT_DOUBLE_EQ(l.amount.value_or(-1), 100.0);

    // A new rate with a tax-inclusive price recomputes the price from it.
    l.taxInclusivePrice = 113;
    l.taxRate = 13.0;
    taxRateChanged(l);
    EXPECT_DOUBLE_EQ(l.price.value_or(-1), 100.0);
    EXPECT_DOUBLE_EQ(l.amount.value_or(-1), 113.0);
}

// The discount is a percentage: 3 x 10 at 50 gives 15. An overflowing product (1e308 x 10), a NaN
// price or a negative discount give an empty result instead of a number.
TEST(EditedLineAmount, PriceTimesQuantityWithDiscount)
{
    EXPECT_DOUBLE_EQ(editedLineAmount(2, 9.99, std::nullopt).value_or(-1), 19.98);
    EXPECT_DOUBLE_EQ(editedLineAmount(3, 10, 50.0).value_or(-1), 15.0);
    EXPECT_DOUBLE_EQ(editedLineAmount(std::nullopt, 10, std::nullopt).value_or(-1), 0.0);
    EXPECT_FALSE(editedLineAmount(1e308, 10, std::nullopt));
    EXPECT_FALSE(editedLineAmount(1, std::nan(""), std::nullopt));
    EXPECT_FALSE(editedLineAmount(1, 10, -50.0));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Numbers out of their ranges, driven straight into the rules: no NaN or infinity is computed
// and the line keeps what it had.
TEST(LineAmountsLimits, RefusesNumbersOutsideTheirRanges)
{
    struct Case
    {
        const char *what;
        std::function<void(LineAmounts &)> set;
        bool (*rule)(LineAmounts &);
    };
    const Case cases[] = {
        {"quantity 1e308 x price 10", [](LineAmounts &l) { l.quantity = 1e308; }, recalculateLine},
        {"NaN quantity", [](LineAmounts &l) { l.quantity = std::nan(""); }, recalculateLine},
        {"infinite loose quantity", [](LineAmounts &l) { l.looseQuantity = kInf; }, recalculateLine},
        {"loose price beyond ten million", [](LineAmounts &l) { l.loosePrice = 1e7 + 1; }, recalculateLine},
        {"negative discount", [](LineAmounts &l) { l.discount = -10; }, recalculateLine},
        {"tax rate -100 with a tax-inclusive price",
         [](LineAmounts &l) {
             l.taxInclusivePrice = 117;
             l.taxRate = -100;
         },
         taxRateChanged},
        {"tax rate above 100", [](LineAmounts &l) { l.taxRate = 101; }, taxRateChanged},
        {"NaN tax-inclusive price",
         [](LineAmounts &l) {
             l.taxRate = 17;
             l.taxInclusivePrice = std::nan("");
         },
         taxInclusivePriceChanged},
    };
    // Each case starts from 2 x 10 with amount 20 and no tax, breaks one input, and expects the
    // rule to return false with amount, price and tax unchanged.
    for (const Case &c : cases) {
        LineAmounts l = line(2, 10);
        l.amount = 20;
        c.set(l);
        EXPECT_FALSE(c.rule(l)) << c.what;
        EXPECT_DOUBLE_EQ(l.amount.value_or(-1), 20.0) << c.what;
        EXPECT_DOUBLE_EQ(l.price.value_or(-1), 10.0) << c.what;
        EXPECT_FALSE(l.taxAmount) << c.what;
    }
}

// The ranges are chosen so that the largest line still fits the money columns and the capitals.
TEST(LineAmountsLimits, TheLargestLineFitsWhereItIsStored)
{
    // Tried with both signs of the highest price. The highest quantities, prices and percentages
    // give an absolute amount of 4e14, which must stay under kMoneyLimit and be writable in
    // capitals.
    for (double sign : {1.0, -1.0}) {
        LineAmounts l = line(kQuantityRange.highest, sign * kPriceRange.highest, kPercentRange.highest,
                             kPercentRange.highest);
        l.looseQuantity = kQuantityRange.highest;
        l.loosePrice = sign * kPriceRange.highest;
        ASSERT_TRUE(recalculateLine(l));
        EXPECT_DOUBLE_EQ(std::fabs(l.amount.value_or(0)), 4e14);
        EXPECT_LT(std::fabs(*l.amount), ValueCheck::kMoneyLimit);
        EXPECT_TRUE(fitsInCapitals(*l.amount));
    }
    // 税率 accepts up to 100, while 金额 has no input range at all.
    EXPECT_EQ(lineInputRange(QStringLiteral("税率"))->highest, 100.0);
    EXPECT_FALSE(lineInputRange(QStringLiteral("金额")));
}

// 1234.5 is written in capitals after the 人民币 prefix, and 999999999999999 is still written. Totals
// of 1e15 and beyond in either sign, infinity and NaN throw DbError.
TEST(OrderTotalInWords, WritesOrRefusesTheTotal)
{
    EXPECT_EQ(orderTotalInWords(1234.5), QStringLiteral("人民币壹仟贰佰叁拾肆圆伍角整"));
    EXPECT_EQ(orderTotalInWords(999999999999999.0).left(5), QStringLiteral("人民币玖佰"));
    for (double total : {1e15, -1e15, 1e16, kInf, std::nan("")})
        EXPECT_THROW(orderTotalInWords(total), DbError) << total;
}

} // namespace
