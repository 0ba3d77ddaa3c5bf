/*
 * Tests ProductionStore's batch against each engine. Ticked shd orders get the chosen quality
 * check, inspector and 订单制作 state, cp gains finished goods once per product name, and the
 * workstation's ticks are cleared. SetUp seeds three orders plus an existing cp row for P2, and
 * goods() and state() read the results back. The tests cover voided orders, empty and repeated
 * batches, failure at any statement, and two connections batching one order at the same time.
 */
#include "db/database.h"
#include "list/tickedrows.h"
#include "production/productionstore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <QThread>

namespace {

// Turns UTF-8 literals into QString so the Chinese table, column and value names reach the
// database intact.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Three orders: P1 with two lines of one name, P2 produced already with its goods, P3 open.
class ProductionStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Without m_test there is no database to seed, so SetUp stops before any insert.
        if (!m_test)
            return;
        // The two 灯箱 lines (quantities 2 and 1) must fold into one product; the second test
        // expects that product with 数量 2, not the sum 3.
        OrderBuilder(db()).number("P1").customer("金鼎装饰").line("灯箱", 2, 100).line("灯箱", 1, 80).line("门头", 1, 500).insert();
        OrderBuilder(db()).number("P2").customer("城南烟酒店").set(u("订单制作"), u("已制作")).line("展板", 3, 20).insert();
        OrderBuilder(db()).number("P3").customer("华联超市").line("名片", 5, 16).insert();
        // P2 already counts as produced and owns its cp row, so a later batch on P2 must not add a
        // second one.
        db().exec(u("INSERT INTO cp (业务单号, 客户名称, 成品名称, 数量) VALUES ('P2', '城南烟酒店', '展板', 3)"));
    }
    // Ticks are kept per owner, so "ws1" and "ws2" act as two workstations ticking rows of the
    // same shd table keyed by 送货单号.
    TickedRows ticks(Database &on, const char *owner) { return TickedRows(on, u(owner), u("shd"), u("送货单号")); }
    QStringList goods()
    {
        // Sorting by number, then name, keeps the QStringList comparisons independent of insertion
        // order.
        SqlQuery q(db(), u("SELECT 业务单号, 成品名称, 数量 FROM cp ORDER BY 业务单号, 成品名称"));
        q.exec();
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
    QString state(const char *number)
    {
        // A NULL 订单制作 reads back as an empty QString, which is why untouched orders compare equal
        // to QString().
        return db().scalar(u("SELECT 订单制作 FROM shd WHERE 送货单号 = :n"), {{u("n"), u(number)}}).toString();
    }
    // The tables expectAtomic snapshots before and after each failed attempt.
    const QStringList kTables = {u("shd"), u("cp"), u("list_ticks")};
};

TEST_P(ProductionStoreTest, ABatchPassesVoidedOrdersByAndKeepsTheQualityCheckItWasNotGiven)
{
    // P1's quality check and inspector are set first, so the batch's blank values can be shown to
    // leave them alone.
    db().exec(u("UPDATE shd SET 质检 = '全检', 质检员 = '张伟' WHERE 送货单号 = 'P1'"));
    db().exec(u("UPDATE shd SET 状态 = '已作废' WHERE 送货单号 = 'P3'"));
    ProductionStore store(db());
    TickedRows mine = ticks(db(), "ws1");
    for (const char *number : {"P1", "P3"})
        mine.setTicked(u(number), true);
    EXPECT_EQ(store.batchSize(mine), 1) << "the voided order is not counted";
    // The check is QString() and the inspector a single space, and both count as not given. The
    // result is 1 because the voided P3 is skipped.
    EXPECT_EQ(store.markProduced(mine, {QString(), u(" "), u("已制作")}), 1);
    EXPECT_EQ(db().scalar(u("SELECT 质检 FROM shd WHERE 送货单号 = 'P1'")).toString(), u("全检"));
    EXPECT_EQ(db().scalar(u("SELECT 质检员 FROM shd WHERE 送货单号 = 'P1'")).toString(), u("张伟"));
    EXPECT_EQ(state("P1"), u("已制作"));
    EXPECT_EQ(state("P3"), QString()) << "a voided order is not made";
    EXPECT_FALSE(goods().contains(u("P3 名片 5"))) << "nor does it get finished goods";
    // The voided P3's tick is cleared too, not only P1's.
    EXPECT_EQ(mine.count(), 0);
}

TEST_P(ProductionStoreTest, ABatchMarksTheTickedOrdersAndMakesOneProductPerName)
{
    ProductionStore store(db());
    TickedRows mine = ticks(db(), "ws1");
    // With nothing ticked the batch returns 0 and writes nothing.
    EXPECT_EQ(store.markProduced(mine, {u("全检"), u("张伟"), u("已制作")}), 0);
    EXPECT_EQ(goods(), QStringList{u("P2 展板 3")}) << "nothing ticked, nothing written";

    mine.setTicked(u("P1"), true);
    mine.setTicked(u("P2"), true);
    // 外发生产 is a non-empty state here and still creates goods. P1 gets 灯箱 and 门头, while P2 keeps
    // its single row.
    EXPECT_EQ(store.markProduced(mine, {u("全检"), u("张伟"), u("外发生产")}), 2);
    EXPECT_EQ(goods(), (QStringList{u("P1 灯箱 2"), u("P1 门头 1"), u("P2 展板 3")}))
        << "two lines of one name give one product; P2 keeps its one; 外发生产 makes goods too";
    EXPECT_EQ(state("P1"), u("外发生产"));
    EXPECT_EQ(db().scalar(u("SELECT 质检员 FROM shd WHERE 送货单号 = 'P2'")).toString(), u("张伟"));
    EXPECT_EQ(state("P3"), QString());
    EXPECT_EQ(mine.count(), 0) << "the ticks are cleared";

    mine.setTicked(u("P1"), true);
    // A repeat on P1 updates its state and quality fields, but cp stays at three rows.
    EXPECT_EQ(store.markProduced(mine, {u("半检"), u("李四"), u("已制作")}), 1);
    EXPECT_EQ(goods().size(), 3) << "a second batch adds no second product";
    EXPECT_EQ(state("P1"), u("已制作"));

    // The list's 未制作订单 box finds what the counter counts.
    const ListStatement open = ProductionStore::ordersQuery().statement(db().dialect(), {{u("sfzz"), true}});
    // Only P3 is still unproduced after the two batches, so the 未制作订单 filter (sfzz) counts 1.
    EXPECT_EQ(db().scalar(open.countSql(), open.params).toInt(), 1);
}

TEST_P(ProductionStoreTest, ABatchIsWholeOrNotAtAllAndLeavesOtherWorkstationsTicks)
{
    TickedRows theirs = ticks(db(), "ws2");
    theirs.setTicked(u("P3"), true);
    TickedRows mine = ticks(db(), "ws1");
    mine.setTicked(u("P1"), true);
    // A failure at any statement leaves orders, goods and the ticks as they were.
    EXPECT_GT(expectAtomic(db(), kTables,
                           [&] {
                               // The batch must reach its one ticked order. expectAtomic's
                               // returned count has to exceed 2, and after each injected failure
                               // shd, cp and list_ticks must match their snapshot.
                               return ProductionStore(db()).markProduced(mine, {u("全检"), u("张伟"), u("已制作")}) == 1;
                           }),
              2);
    // The final successful run leaves P2's row plus P1's two products, which makes 3.
    EXPECT_EQ(goods().size(), 3);
    // The ws2 tick on P3 survives because the batch clears only its own owner's ticks.
    EXPECT_EQ(theirs.count(), 1) << "the other workstation's tick stays";
    EXPECT_EQ(state("P3"), QString());
}

TEST_P(ProductionStoreTest, TwoWorkstationsBatchingOneOrderAtOnceMakeItsGoodsOnce)
{
    // The first workstation's batch is under way (not committed) when the second starts its
    // own on the same order: the second must wait and then add nothing.
    std::unique_ptr<Database> first = m_test->reopen();
    // reopen gives a connection separate from db(), so its transaction can stay open while db()
    // and the thread read.
    TickedRows firstTicks(*first, u("ws1"), u("shd"), u("送货单号"));
    firstTicks.setTicked(u("P3"), true);

    // Holding this transaction leaves the first batch's writes uncommitted, so the second
    // connection touching P3 has to wait.
    auto open = std::make_unique<Transaction>(*first);
    ProductionStore(*first).markProduced(firstTicks, {u("全检"), u("一号机"), u("已制作")});
    QString failure;
    // A connection belongs to the thread that opens it.
    QThread *other = QThread::create([&] {
        try {
            std::unique_ptr<Database> second = m_test->reopen();
            TickedRows secondTicks(*second, u("ws2"), u("shd"), u("送货单号"));
            secondTicks.setTicked(u("P3"), true);
            ProductionStore(*second).markProduced(secondTicks, {u("全检"), u("二号机"), u("已制作")});
        } catch (const DbError &e) {
            failure = e.message();
        }
    });
    other->start();
    // The pause gives the thread time to reach P3 and block before the commit releases it.
    QThread::msleep(300);
    open->commit();
    open.reset();
    other->wait();
    delete other;
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Exactly one cp row for P3 means the second batch, once let through, saw the committed
    // product and added none.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM cp WHERE 业务单号 = 'P3'")).toInt(), 1);
    // The second batch still ran its update after waiting, so its inspector is the one stored.
    EXPECT_EQ(db().scalar(u("SELECT 质检员 FROM shd WHERE 送货单号 = 'P3'")).toString(), u("二号机"));
}

INSTANTIATE_ENGINES(ProductionStoreTest);

} // namespace
