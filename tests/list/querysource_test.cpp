/*
 * Tests, run once per engine, for QuerySource, which pages through a select with bound parameters,
 * an order, a key column and sum fields. The fixture writes 600 orders Q0001 to Q0600 in one
 * transaction. Order i has the amount 0.01·i and the customer 甲 when i is divisible by 3. The
 * expected sums are therefore arithmetic series: 1803 for all orders and 603 for the 200 甲 orders.
 */
#include "db/database.h"
#include "list/querysource.h"
#include "support/testdb.h"

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// 600 orders over three customers: more than two pages, with amounts whose sum is known.
class QuerySourceTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        Transaction t(db());
        // i % 3 == 0 picks i = 3, 6, …, 600, giving 200 orders for 甲 and 400 for 乙.
        for (int i = 1; i <= 600; ++i)
            db().exec(u("INSERT INTO shd (送货单号, 客户名称, 总金额) VALUES (:n, :c, :t)"),
                      {{u("n"), QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'))},
                       {u("c"), i % 3 == 0 ? u("甲") : u("乙")},
                       {u("t"), 0.01 * i}});
        t.commit();
    }
    std::unique_ptr<QuerySource> source(const QString &where = {})
    {
        // The :c parameter is passed on every call, including the one whose select has no WHERE
        // that uses it.
        auto s = std::make_unique<QuerySource>(db(), u("SELECT 送货单号, 客户名称, 总金额 FROM shd") + where,
                                               QVariantMap{{u("c"), u("甲")}}, u("送货单号 DESC"), u("送货单号"));
        s->setSumFields({u("总金额")});
        return s;
    }
};

TEST_P(QuerySourceTest, PagesCountsAndSumsComeFromTheSameStatement)
{
    auto all = source();
    all->open(true);
    // After open(true), only the first page is counted until readTotals() runs. readTotals() then
    // gives all 600 rows and the sum 0.01·600·601/2 = 1803.
    ASSERT_TRUE(all->totalsPending()) << "a long list leaves its count to the caller";
    EXPECT_EQ(all->rowCount(), QuerySource::kPageSize);
    all->readTotals();
    EXPECT_EQ(all->rowCount(), 600);
    EXPECT_NEAR(all->sums({2}).at(0).toDouble(), 0.01 * 600 * 601 / 2, 1e-6);
    EXPECT_EQ(all->value(0, 0).toString(), u("Q0600"));
    EXPECT_EQ(all->value(599, 0).toString(), u("Q0001")) << "the last page";
    // Reading row 599 loads the last page, yet no more than two pages are held, so the pages in
    // between are never fetched.
    EXPECT_LE(all->loadedRowCount(), 2 * QuerySource::kPageSize);

    all->setOrder(u("送货单号"));
    // After setOrder puts the list in ascending order, Q0300 is found at index 299 even though
    // that page was never loaded. An unknown key gives -1.
    EXPECT_EQ(all->positionOf(u("Q0300")), 299) << "found past the loaded pages";
    EXPECT_EQ(all->positionOf(u("X")), -1);

    auto some = source(u(" WHERE 客户名称 = :c"));
    some->open();
    EXPECT_EQ(some->rowCount(), 200);
    EXPECT_NEAR(some->sums({2}).at(0).toDouble(), 0.01 * 3 * 200 * 201 / 2, 1e-6);
    int visited = 0;
    some->forEachRow([&](const QSqlRecord &row) {
        EXPECT_EQ(row.value(1).toString(), u("甲"));
        // Returning false ends the visit, so the callback stops the visit on the 150th row.
        return ++visited < 150;
    });
    EXPECT_EQ(visited, 150) << "the visit stops when asked";
}

TEST_P(QuerySourceTest, SumsCanTakeEachKeyOnceWhereRowsRepeat)
{
    // Every order listed twice, as a join lists an order once per matching line.
    auto twice = [&](const QString &where, bool sumFields) {
        auto s = std::make_unique<QuerySource>(
            db(), u("SELECT shd.送货单号, shd.总金额 FROM shd CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) AS d") + where,
            QVariantMap{}, u("送货单号 DESC"), u("送货单号"));
        if (sumFields)
            s->setSumFields({u("总金额")});
        // The cross join lists each order twice, 1200 rows in all. Summing once per 送货单号 still
        // gives 1803, not 3606, whether the sum comes with the count or is asked for later.
        s->setSumsOncePerKey(true);
        return s;
    };
    const double all = 0.01 * 600 * 601 / 2;
    auto counted = twice({}, true);
    counted->open(true);
    ASSERT_TRUE(counted->totalsPending());
    counted->readTotals();
    EXPECT_EQ(counted->rowCount(), 1200) << "every row listed is counted";
    EXPECT_NEAR(counted->sums({1}).at(0).toDouble(), all, 1e-6) << "with the count";
    auto asked = twice({}, false);
    asked->open();
    EXPECT_NEAR(asked->sums({1}).at(0).toDouble(), all, 1e-6) << "asked on its own";
    auto firstPage = twice(u(" WHERE shd.送货单号 IN ('Q0001', 'Q0002')"), true);
    firstPage->open();
    EXPECT_EQ(firstPage->rowCount(), 4);
    // Q0001 and Q0002 give four listed rows, and taking each key once sums 0.01 + 0.02 = 0.03.
    EXPECT_NEAR(firstPage->sums({1}).at(0).toDouble(), 0.03, 1e-9) << "summed from the first page";
}

INSTANTIATE_ENGINES(QuerySourceTest);

} // namespace
