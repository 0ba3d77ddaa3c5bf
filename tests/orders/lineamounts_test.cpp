#include "orders/lineamounts.h"

#include <gtest/gtest.h>

namespace {

using opt = std::optional<double>;

TEST(RoundCents, HalvesGoToTheEvenNeighbour)
{
    EXPECT_DOUBLE_EQ(roundCents(2.345), 2.34);
    EXPECT_DOUBLE_EQ(roundCents(2.355), 2.36);
    EXPECT_DOUBLE_EQ(roundCents(2.675), 2.68);
    EXPECT_DOUBLE_EQ(roundCents(0.125), 0.12);
    EXPECT_DOUBLE_EQ(roundCents(19.98), 19.98);
    EXPECT_DOUBLE_EQ(roundCents(-1.005), -1.0);
}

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

LineAmounts line(opt qty, opt price, opt discount = {}, opt rate = {})
{
    LineAmounts l;
    l.quantity = qty;
    l.price = price;
    l.discount = discount;
    l.taxRate = rate;
    return l;
}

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

TEST(EditedLineAmount, PriceTimesQuantityWithDiscount)
{
    EXPECT_DOUBLE_EQ(editedLineAmount(2, 9.99, std::nullopt), 19.98);
    EXPECT_DOUBLE_EQ(editedLineAmount(3, 10, 50.0), 15.0);
    EXPECT_DOUBLE_EQ(editedLineAmount(std::nullopt, 10, std::nullopt), 0.0);
}

} // namespace
