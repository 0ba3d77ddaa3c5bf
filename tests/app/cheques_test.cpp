/*
 * Checks the cheque text helpers and the cheque store against fixed tables. Dates go through
 * chequeDate, which gives figures and capitals for year, month and day. Amounts go through
 * chequeFigures for the figure boxes and chequeStubAmount for the stub, and parseChequeAmount
 * turns typed text into an optional amount plus an error message. ChequeStoreTest runs once for
 * each database engine named by INSTANTIATE_ENGINES. It drives insert, update, cheque and remove
 * on the zp table through a ChequeStore built on the fixture's db().
 */
#include "app/chequestore.h"
#include "app/chequetexts.h"

#include "support/testdb.h"

#include <QStringList>

namespace {

// Turns the UTF-8 literals of the tables into QString, so they compare directly with what the
// helpers return.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(ChequeDateTexts, WritesMonthAndDayInCapitalsWithTheLeadingZeroBanksRequire)
{
    struct Case
    {
        QDate date;
        const char *year, *month, *day, *figures;
    };
    // Month and day capitals get a leading 零 for months 1, 2 and 10 and for days 9, 10, 20 and 30,
    // as in the 2026-01-10 row: month 零壹, day 零壹拾. Months 3, 7, 9, 11 and 12 and days 11, 15, 21
    // and 31 get none.
    const Case cases[] = {
        {QDate(2026, 1, 10), "贰零贰陆", "零壹", "零壹拾", "2026-01-10"},
        {QDate(2026, 10, 20), "贰零贰陆", "零壹拾", "零贰拾", "2026-10-20"},
        {QDate(2026, 3, 15), "贰零贰陆", "叁", "壹拾伍", "2026-03-15"},
        {QDate(2012, 2, 9), "贰零壹贰", "零贰", "零玖", "2012-02-09"},
        {QDate(2030, 11, 30), "贰零叁零", "壹拾壹", "零叁拾", "2030-11-30"},
        {QDate(2026, 12, 31), "贰零贰陆", "壹拾贰", "叁拾壹", "2026-12-31"},
        {QDate(2026, 9, 21), "贰零贰陆", "玖", "贰拾壹", "2026-09-21"},
        {QDate(2026, 7, 11), "贰零贰陆", "柒", "壹拾壹", "2026-07-11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figures);
        const ChequeDate d = chequeDate(c.date);
        EXPECT_EQ(d.yearCapitals, u(c.year));
        EXPECT_EQ(d.monthCapitals, u(c.month));
        EXPECT_EQ(d.dayCapitals, u(c.day));
        // The figure fields are joined with dashes, so the year must come out as four digits and
        // month and day as two digits with a leading zero.
        EXPECT_EQ(QStringList({d.year, d.month, d.day}).join(QLatin1Char('-')), u(c.figures));
    }
}

TEST(ChequeAmountTexts, FiguresForTheBoxesAndTheStub)
{
    struct Case
    {
        double amount;
        const char *currency, *figures, *stub;
    };
    // The box figures are the amount in cents after the currency's symbol, with no point, so
    // 123.45 gives ￥12345 and 0.07 gives USD007, keeping the zero yuan digit. The stub keeps two
    // decimals. An empty currency gives no symbol, so 5 gives 500 and 5.00.
    const Case cases[] = {
        {123.45, "人民币", "￥12345", "￥123.45"},
        {1234.5, "人民币", "￥123450", "￥1234.50"},
        {0.07, "美元", "USD007", "USD0.07"},
        {0.5, "人民币", "￥050", "￥0.50"},
        {999999999.99, "港币", "HKD99999999999", "HKD999999999.99"},
        {20.1, "欧元", "EUR2010", "EUR20.10"},
        {5, "", "500", "5.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figures);
        EXPECT_EQ(chequeFigures(c.amount, u(c.currency)), u(c.figures));
        EXPECT_EQ(chequeStubAmount(c.amount, u(c.currency)), u(c.stub));
    }
}

TEST(ChequeAmountInput, TakesAmountsToTheCentAndRefusesEverythingElseWithAReason)
{
    struct Case
    {
        const char *typed;
        double amount; // 0: refused
        const char *says;
    };
    // An amount of 0 marks a row that must be refused, and says then need only be part of the
    // error, so several rows check just a key phrase.
    const Case cases[] = {
        {"1234.56", 1234.56, ""},
        {"0.1", 0.10, ""},
        {"0.29", 0.29, ""}, // no binary fraction: 0.29 * 100 is 28.999…
        {"1,234,567.8", 1234567.80, ""},
        {"￥ 50", 50, ""},
        {"999999999.99", 999999999.99, ""},
        {"一百", 0, "金额必须是数字（例如 1234.50），请重新输入！"},
        {"12a", 0, "必须是数字"},
        {"1e5", 0, "必须是数字"},
        {"", 0, "请输入金额！"},
        {"1.2.3", 0, "必须是数字"},
        {"-5", 0, "金额必须大于零！"},
        {"1.234", 0, "金额只能精确到分（最多两位小数），请重新输入！"},
        {"0", 0, "大于零"},
        {"0.00", 0, "大于零"},
        {"1000000000", 0, "金额太大，最多 9 位整数，请检查后重新输入！"},
        {"123456789012345678901", 0, "最多 9 位整数"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QString error;
        const std::optional<double> amount = parseChequeAmount(u(c.typed), &error);
        if (c.amount > 0) {
            ASSERT_TRUE(amount) << error.toStdString();
            // Compared in whole cents, so binary rounding of the parsed double, as for 0.29,
            // cannot fail the check.
            EXPECT_EQ(std::llround(*amount * 100), std::llround(c.amount * 100));
        } else {
            EXPECT_FALSE(amount);
            EXPECT_TRUE(error.contains(u(c.says))) << error.toStdString();
        }
    }
}

class ChequeStoreTest : public EngineTest
{
};

TEST_P(ChequeStoreTest, AddsChangesAndDeletesCheques)
{
    ChequeStore store(db());
    // A cheque is a map from column name to value; columns left out of it, such as 用途, read back
    // as null.
    ChequeStore::Cheque c{{u("银行名称"), u("工商银行")}, {u("金额小写"), 1234.56}, {u("币别"), u("人民币")},
                          {u("收款人"), u("金鼎装饰")}};
    const int first = store.insert(c);
    c[u("收款人")] = u("华美灯箱");
    const int second = store.insert(c);
    // Ids returned by insert grow, so the second cheque's id is larger than the first's.
    EXPECT_GT(second, first);
    EXPECT_EQ(store.cheque(first).value(u("收款人")).toString(), u("金鼎装饰"));
    EXPECT_DOUBLE_EQ(store.cheque(first).value(u("金额小写")).toDouble(), 1234.56);
    EXPECT_TRUE(store.cheque(first).value(u("用途")).isNull());

    c[u("用途")] = u("材料款");
    EXPECT_TRUE(store.update(first, c));
    EXPECT_EQ(store.cheque(first).value(u("用途")).toString(), u("材料款"));
    // Only the first cheque takes the new purpose. The second was inserted before 用途 was put in
    // the map and still has none, which toString gives as an empty string.
    EXPECT_EQ(store.cheque(second).value(u("用途")).toString(), QString());

    store.remove(first);
    EXPECT_TRUE(store.cheque(first).isEmpty());
    EXPECT_FALSE(store.update(first, c)) << "a cheque deleted elsewhere is not written again";
    // One row is left: remove deleted only the first cheque, and the refused update did not write
    // it back.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(), 1);
}

INSTANTIATE_ENGINES(ChequeStoreTest);

} // namespace
