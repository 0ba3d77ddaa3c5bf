/*
 * Tests StatementStore's lines query and received row against real orders and receipts on each
 * engine. SetUp builds the data described in the fixture comment. items and billed wrap the lines
 * statement for given filter values in a subquery: items reads 名称 in the statement's order, and
 * billed sums 金额 in cents. The tests check that billed less receivedRow's amount equals what the
 * orders still owe, with and without xs, and how khedit, fedit, tedit and xmedit narrow the lines.
 */
#include "db/database.h"
#include "money/cents.h"
#include "money/statementstore.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// 金鼎装饰: S1 paid (200), S2 part-paid (300, 100 received), S3 unpaid (50, state 已签回), all
// receipts written off; 华联超市 has an unpaid order of its own.
class StatementStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When EngineTest::SetUp leaves no m_test there is no database to fill, so SetUp stops
        // here.
        if (!m_test)
            return;
        order("S1", "金鼎装饰", QDate(2026, 11, 3), "灯箱", 2, 100, 200, "已收款");
        order("S2", "金鼎装饰", QDate(2026, 11, 10), "门头", 1, 300, 100, nullptr);
        order("S3", "金鼎装饰", QDate(2026, 11, 10), "名片", 5, 10, 0, "已签回");
        order("H1", "华联超市", QDate(2026, 11, 10), "灯箱", 1, 80, 0, nullptr);
        ReceiptBuilder(db()).customer(u("金鼎装饰")).amount(200).set(u("已核销"), 200).insert();
        ReceiptBuilder(db()).customer(u("金鼎装饰")).amount(100).set(u("已核销"), 100).insert();
    }
    // Adds one order holding one line, with total quantity × price, 已收金额 as received and 日期2 at
    // the start of the day.
    void order(const char *number, const char *customer, const QDate &day, const char *item, double quantity, double price,
               double received, const char *state)
    {
        OrderBuilder b(db());
        b.number(u(number)).customer(u(customer)).total(quantity * price).set(u("已收金额"), received);
        b.set(u("日期2"), day.startOfDay()).line(u(item), quantity, price, {{u("客户名称"), u(customer)}});
        if (state)
            b.state(u(state));
        b.insert();
    }
    ListStatement lines(const QVariantMap &values) { return StatementStore::linesQuery().statement(db().dialect(), values); }
    QStringList items(const QVariantMap &values)
    {
        const ListStatement s = lines(values);
        // The lines statement is wrapped as a subquery and ordered by its own orderBy.
        const RowSet rows = RowSet::read(db(), QStringLiteral("SELECT 名称 FROM (%1) AS t ORDER BY %2").arg(s.select, s.orderBy),
                                         s.params);
        QStringList names;
        for (const QVariantList &row : rows.rows)
            names << row.value(0).toString();
        return names;
    }
    qint64 billed(const QVariantMap &values)
    {
        const ListStatement s = lines(values);
        return Cents::of(db().scalar(QStringLiteral("SELECT SUM(金额) FROM (%1) AS t").arg(s.select), s.params));
    }
};

TEST_P(StatementStoreTest, WhatIsStillOwedAgreesWithTheOrdersInBothModes)
{
    StatementStore store(db());
    const QVariantMap owing{{u("khedit"), u("金鼎装饰")}};
    // Without xs the lines leave out S1, which is 已收款, and keep S2, which has no state.
    EXPECT_EQ(items(owing), (QStringList{u("门头"), u("名片")}))
        << "the paid order left out, the one without a state kept";
    auto received = [&](const QVariantMap &values) {
        return Cents::of(store.receivedRow(u("金鼎装饰"), lines(values)).rows[0].value(1));
    };
    // Worked: the owing lines bill 300 + 50 = 350, and receivedRow gives 100, which leaves 250.
    // The orders show the same: S1 200 − 200, S2 300 − 100, S3 50 − 0 also total 250.
    const qint64 owed = billed(owing) - received(owing);
    const qint64 orders = Cents::of(db().scalar(
        u("SELECT SUM(COALESCE(总金额, 0) - COALESCE(已收金额, 0)) FROM shd WHERE 客户名称 = '金鼎装饰'")));
    EXPECT_EQ(orders, 25000);
    EXPECT_EQ(owed, orders);

    QVariantMap all = owing;
    // With xs every line is listed: 550 billed, 300 received from both receipts, again 250 owed.
    all.insert(u("xs"), 1);
    EXPECT_EQ(items(all), (QStringList{u("灯箱"), u("门头"), u("名片")}));
    EXPECT_EQ(received(all), 30000);
    EXPECT_EQ(billed(all) - received(all), orders);

    // The blanks around the customer name are trimmed; the single row holds the name and the
    // amount received.
    const RowSet row = store.receivedRow(u(" 金鼎装饰 "), lines(all));
    ASSERT_EQ(row.rows.size(), 1);
    EXPECT_EQ(row.rows[0].value(0).toString(), u("金鼎装饰"));
    EXPECT_EQ(row.rows[0].value(1).toDouble(), 300.0);
}

TEST_P(StatementStoreTest, CustomerDatesAndItemNarrowTheLines)
{
    struct Case
    {
        const char *name;
        QVariantMap values;
        QStringList items;
    };
    // "金鼎" alone matches no customer, so the name must match whole. The list with no values shows
    // 灯箱 from H1, since S1's 灯箱 is paid.
    const Case cases[] = {
        {"blanks around the name", {{u("khedit"), u("  金鼎装饰 ")}, {u("xs"), 1}}, {u("灯箱"), u("门头"), u("名片")}},
        {"a part of a name matches nothing", {{u("khedit"), u("金鼎")}, {u("xs"), 1}}, {}},
        {"one date box alone is no range",
         {{u("khedit"), u("金鼎装饰")}, {u("xs"), 1}, {u("fedit"), u("2026-11-10")}},
         {u("灯箱"), u("门头"), u("名片")}},
        {"a same-day range",
         {{u("khedit"), u("金鼎装饰")}, {u("xs"), 1}, {u("fedit"), u("2026-11-10")}, {u("tedit"), u("2026-11-10")}},
         {u("门头"), u("名片")}},
        {"one item", {{u("khedit"), u("金鼎装饰")}, {u("xs"), 1}, {u("xmedit"), u("灯箱")}}, {u("灯箱")}},
        {"every customer's open lines", {}, {u("灯箱"), u("门头"), u("名片")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(items(c.values), c.items) << c.name;
    // itemNames includes the paid S1's 灯箱 and lists the names in a different order from the lines.
    EXPECT_EQ(StatementStore(db()).itemNames(u("金鼎装饰")), (QStringList{u("名片"), u("灯箱"), u("门头")}));
}

INSTANTIATE_ENGINES(StatementStoreTest);

} // namespace
