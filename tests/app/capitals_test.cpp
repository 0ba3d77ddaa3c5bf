#include "app/capitals.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Case
{
    double amount;
    const char *expected;
};

class CapitalsTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(CapitalsTest, WritesAmountInCapitals)
{
    const Case c = GetParam();
    EXPECT_EQ(AmountInCapitals(c.amount).toStdString(), c.expected) << "amount " << c.amount;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CapitalsTest,
    ::testing::Values(Case{0, "零圆整"}, Case{0.004, "零圆整"}, Case{0.05, "伍分"}, Case{0.50, "伍角整"},
                      Case{1.00, "壹圆整"}, Case{1.05, "壹圆零伍分"}, Case{1.50, "壹圆伍角整"}, Case{1.999, "贰圆整"},
                      Case{10.00, "壹拾圆整"}, Case{20.00, "贰拾圆整"}, Case{1001.10, "壹仟零壹圆壹角整"},
                      Case{1005.08, "壹仟零伍圆零捌分"}, Case{12345.67, "壹万贰仟叁佰肆拾伍圆陆角柒分"},
                      Case{100005.00, "壹拾万零伍圆整"}, Case{100500.30, "壹拾万零伍佰圆叁角整"},
                      Case{1200000.00, "壹佰贰拾万圆整"}, Case{100000005.00, "壹亿零伍圆整"},
                      Case{100010000.00, "壹亿零壹万圆整"}, Case{3000000000000.00, "叁万亿圆整"},
                      // beyond the table: a zero group between non-zero groups, cents with a
                      // zero jiao after a whole number of ten-thousands, and sign handling
                      Case{100000000.01, "壹亿圆零壹分"}, Case{10000.06, "壹万圆零陆分"},
                      Case{-5, "负伍圆整"}, Case{-0.5, "负伍角整"}, Case{99999999.99, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分"},
                      // the largest whole amount below 10^16 a double holds: all four groups full
                      Case{9999999999999998.0, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌圆整"},
                      Case{-9999999999999998.0, "负玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌圆整"}));

// What four groups of four digits cannot hold is refused with an empty text, never written as
// a wrong amount ("零圆整" for 10^16 once was).
TEST(CapitalsLimits, RefusesWhatFourGroupsCannotHold)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double amount : {1e16, -1e16, 1e17, 1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(fitsInCapitals(amount)) << amount;
        EXPECT_TRUE(AmountInCapitals(amount).isEmpty()) << amount;
    }
    for (double amount : {0.0, 9999999999999998.0, -9999999999999998.0, 999999999999999.9})
        EXPECT_TRUE(fitsInCapitals(amount)) << amount;
}

} // namespace
