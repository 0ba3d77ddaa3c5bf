/*
 * Tests how MoneyInput::read turns typed text or a computed number into a stored amount or a
 * refusal message, and how Cents::of turns amounts into integer cents. A Field carries the name
 * used in messages and a number of decimal places; the fields made by receiptAmount, chequeAmount
 * and creditLimit add rules of their own. Each case expects either a refusal with no valid value,
 * or exactly the named double together with matching cents. Rounding is half to even and is
 * decided on the typed digits; the limit is 15 whole digits unless the field sets fewer.
 */
#include "money/cents.h"
#include "money/moneyinput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Gives a field only a name and its places, so only the general rules apply to it.
MoneyInput::Field plain(const char *name, int places = 2)
{
    MoneyInput::Field f;
    f.name = u(name);
    f.places = places;
    return f;
}

// What a typed text gives: the stored value, or the message that refuses it.
struct Case
{
    const char *what;
    MoneyInput::Field field;
    QVariant input;
    double value;          // when taken
    const char *refusal;   // nullptr: taken
};

void expectReadings(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MoneyInput::Reading r = MoneyInput::read(c.input, c.field);
        if (c.refusal) {
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.message.toStdString(), u(c.refusal).toStdString());
            EXPECT_FALSE(r.value.isValid());
        } else {
            EXPECT_TRUE(r.ok()) << r.message.toStdString();
            EXPECT_EQ(r.value.toDouble(), c.value) << "the double the text names, nothing near it";
            // The reading's cents must agree with Cents::of of the expected value, so both round
            // in the same way.
            EXPECT_EQ(r.cents, Cents::of(c.value));
        }
    }
}

TEST(MoneyInputTest, ATypedAmountIsDigitsWithin15WholeDigitsRoundedToItsPlacesHalvesToEven)
{
    // 0.005 becomes 0.00 and 0.015 becomes 0.02, halves going to the even cent. Typed 2.675 gives
    // 2.68 because the digits decide, not the nearest double. 999999999999999.995 rounds up to the
    // limit, and 999999999999999.99 is refused because no double below the limit represents it.
    const MoneyInput::Field amount = plain("金额");
    const MoneyInput::Field price = plain("售价", 4);
    expectReadings({
        {"separators and a sign", amount, u("-1,234.5"), -1234.5, nullptr},
        {"a half cent goes to the even cent, down", amount, u("0.005"), 0.0, nullptr},
        {"a half cent goes to the even cent, up", amount, u("0.015"), 0.02, nullptr},
        {"decided on the digits, not on binary", amount, u("2.675"), 2.68, nullptr},
        {"past the half", amount, u("2.6650001"), 2.67, nullptr},
        {"a price keeps four places", price, u("1.23445"), 1.2344, nullptr},
        {"a price rounds at the fifth", price, u("1.23455"), 1.2346, nullptr},
        {"leading zeros are no digits", amount, u("0000000000000000012.5"), 12.5, nullptr},
        {"the largest whole amount", amount, u("999,999,999,999,999"), 999999999999999.0, nullptr},
        {"an empty field stays empty", amount, u("  "), 0.0, nullptr},
        {"an exponent", amount, u("1e5"), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"words", amount, u("一百"), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"two points", amount, u("1.2.3"), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"a sign alone", amount, u("-"), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"16 whole digits", amount, u("1000000000000000"), 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"20 whole digits", amount, u("12345678901234567890"), 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"rounded up past the limit", amount, u("999999999999999.995"), 0,
         "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"no double below the limit names it", amount, u("999999999999999.99"), 0,
         "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"a price past the limit", price, u("-1000000000000000"), 0, "售价太大，最多 15 位整数，请检查后重新输入！"},
    });
    // The empty field is no value at all.
    EXPECT_TRUE(MoneyInput::read(u(""), amount).value.isNull());
}

// For computed doubles, 0.1 + 0.2 still gives 0.3. The limit 1e15 and its negative are themselves
// refused while 999999999999999 is taken, and NaN and infinity are refused as not a number rather
// than as too large.
TEST(MoneyInputTest, AComputedAmountIsHeldToTheSameLimitAndPlaces)
{
    const MoneyInput::Field amount = plain("金额");
    expectReadings({
        {"binary noise", amount, QVariant(0.1 + 0.2), 0.3, nullptr},
        {"a true half in binary", amount, QVariant(2.675), 2.68, nullptr},
        {"an integer", amount, QVariant(qint64(5)), 5.0, nullptr},
        {"beyond the limit", amount, QVariant(1.23e19), 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"the limit itself", amount, QVariant(1e15), 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"the limit's negative", amount, QVariant(-1e15), 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"just below the limit", amount, QVariant(999999999999999.0), 999999999999999.0, nullptr},
        {"NaN", amount, QVariant(std::nan("")), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"infinity", amount, QVariant(HUGE_VAL), 0, "金额必须是数字（例如 1234.50），请重新输入！"},
    });
}

TEST(MoneyInputTest, FieldsWithRulesOfTheirOwnRefuseInTheirWords)
{
    // The receipt field rounds before it checks for a positive amount: 0.005 becomes 0.00 and is
    // refused, while 0.006 becomes 0.01. Receipts allow 10 whole digits, cheques 9 and at most two
    // decimals without rounding, and a credit limit may be zero but not negative.
    const MoneyInput::Field receipt = MoneyInput::receiptAmount();
    const MoneyInput::Field cheque = MoneyInput::chequeAmount();
    const MoneyInput::Field credit = MoneyInput::creditLimit();
    expectReadings({
        {"receipt: empty", receipt, u(""), 0, "请输入收款金额！"},
        {"receipt: zero", receipt, u("0"), 0, "收款金额必须大于零！"},
        {"receipt: negative", receipt, u("-5"), 0, "收款金额必须大于零！"},
        {"receipt: half a cent rounds to nothing", receipt, u("0.005"), 0, "收款金额必须大于零！"},
        {"receipt: computed half a cent", receipt, QVariant(0.005), 0, "收款金额必须大于零！"},
        {"receipt: a cent", receipt, u("0.006"), 0.01, nullptr},
        {"receipt: the largest", receipt, u("9999999999.99"), 9999999999.99, nullptr},
        {"receipt: past its capitals", receipt, u("10000000000"), 0, "收款金额太大，最多 10 位整数，请检查后重新输入！"},
        {"cheque: exact cents", cheque, u("1.234"), 0, "金额只能精确到分（最多两位小数），请重新输入！"},
        {"cheque: the largest", cheque, u("999999999.99"), 999999999.99, nullptr},
        {"cheque: past its boxes", cheque, u("1000000000"), 0, "金额太大，最多 9 位整数，请检查后重新输入！"},
        {"credit: zero", credit, u("0"), 0.0, nullptr},
        {"credit: negative", credit, u("-0.01"), 0, "信用额度不能小于零！"},
    });
}

TEST(MoneyInputTest, AProductNoMoneyColumnHoldsIsRefused)
{
    const QString what = u("金额（数量 × 单价）");
    // productRefusal judges a product that is already computed: 9e14 passes, ±1e15 reach the
    // limit, and an overflow to infinity or a NaN is refused in the same words.
    EXPECT_TRUE(MoneyInput::productRefusal(2 * 4.5e14, what).isEmpty());
    for (double product : {2 * 5e14, -2 * 5e14, 1e200 * 1e200, std::nan("")})
        EXPECT_EQ(MoneyInput::productRefusal(product, what), u("金额（数量 × 单价）太大，最多 15 位整数，请检查后重新输入！"))
            << product;
}

TEST(MoneyInputTest, CentsOfAHugeAmountNeverWrapToTheOtherSign)
{
    // Cents::of clamps to the qint64 range instead of wrapping: 9.3e16 is 9.3e18 cents, past the
    // largest value, and negatives clamp to -max rather than the minimum. 123456.785 gives
    // 12345678 as the half goes to the even 8.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Past 2^63 cents a conversion to an integer used to come out as the most negative count.
    const std::pair<double, qint64> amounts[] = {
        {1.23e19, largest}, {-1.23e19, -largest}, {9.3e16, largest}, {-1e300, -largest}, {123456.785, 12345678},
        {1e15, 100000000000000000LL}, {-98765432109876.5, -9876543210987650LL},
    };
    for (const auto &[amount, cents] : amounts)
        EXPECT_EQ(Cents::of(amount), cents) << amount;
    EXPECT_EQ(Cents::of(QVariant(1.23e19)), largest) << "a stored amount as well";
}

} // namespace
