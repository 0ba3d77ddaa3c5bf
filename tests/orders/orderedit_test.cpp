/*
 * Tests the order-editing helpers on every database engine: the amount of one line, the recomputed
 * order total with its amount in words, and copying an order under a number taken from
 * OrderNumbering. The fixture stores one paid order, 2026120001, with two lines. It also builds a
 * monthly numbering whose clock is fixed at 2026-12-12, so the proposals go on from that order.
 * The copy tests check which header columns the new job keeps, which it drops, and that copying a
 * missing order neither writes a row nor uses up a number.
 */
#include "orders/numbering.h"
#include "orders/orderedit.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

class OrderEditTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Without m_test there is no database to fill, so setup stops before seeding.
        if (!m_test)
            return;
        OrderBuilder(db())
            .number("2026120001")
            .customer("金鼎装饰")
            .date(QDate(2026, 12, 1))
            .set("交货日期", "2026/12/20")
            .state("已收款")
            .total(19.98)
            .set("已收金额", 19.98)
            .set("订单制作", "已制作")
            .set("质检员", "赵强")
            .set("签回人员", "A")
            .set("选择", true)
            .line("灯箱", 2, 9.99, {{"id", 7}, {"状态", "已收款"}})
            .line("展板", 0, 0, {{"id", 9}})
            .insert();
        // Restarting each month with the clock on 2026-12-12 makes the first proposal 2026120002,
        // the number right after the seeded order.
        numbering = std::make_unique<OrderNumbering>(db(), NumberingSettings{QStringLiteral("每月从1开始"), {}},
                                                     [] { return QDate(2026, 12, 12); });
    }
    std::unique_ptr<OrderNumbering> numbering;
};

TEST(EditedLineAmount, PriceTimesQuantityWithDiscount)
{
    // 2 × 9.99 = 19.98 with no discount; 3 × 10 = 30 at discount 50 gives 15; a missing quantity
    // gives 0 rather than failing.
    EXPECT_DOUBLE_EQ(editedLineAmount(2, 9.99, std::nullopt), 19.98);
    EXPECT_DOUBLE_EQ(editedLineAmount(3, 10, 50.0), 15.0);
    EXPECT_DOUBLE_EQ(editedLineAmount(std::nullopt, 10, std::nullopt), 0.0);
}

TEST_P(OrderEditTest, TotalFollowsTheLines)
{
    db().exec(QStringLiteral("UPDATE shdsp SET 金额 = 0.125 WHERE id = 9"));
    EXPECT_DOUBLE_EQ(recomputeOrderTotal(db(), QStringLiteral("2026120001")), 20.10);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 大写金额 FROM shd")).toString(), QStringLiteral("人民币贰拾圆壹角整"));

    // With no lines left, both the figure and the words fall back to zero.
    db().exec(QStringLiteral("DELETE FROM shdsp"));
    EXPECT_DOUBLE_EQ(recomputeOrderTotal(db(), QStringLiteral("2026120001")), 0.0);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 总金额 FROM shd")).toDouble(), 0.0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 大写金额 FROM shd")).toString(), QStringLiteral("人民币零圆整"));
}

TEST_P(OrderEditTest, CopyIsANewUnprintedJob)
{
    // The second proposal is read only after the first copy, so getting 2026120003 shows that
    // copyOrder uses up the number it is given.
    const auto first = copyOrder(db(), *numbering, numbering->ProposeOrderNumber(), QStringLiteral("2026120001"));
    const auto second = copyOrder(db(), *numbering, numbering->ProposeOrderNumber(), QStringLiteral("2026120001"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, QStringLiteral("2026120002"));
    EXPECT_EQ(*second, QStringLiteral("2026120003"));
    // The copy starts as unprinted even though its source is 已收款.
    EXPECT_TRUE(isUnprinted(db(), *first));
    EXPECT_FALSE(isUnprinted(db(), QStringLiteral("2026120001")));

    SqlQuery q(db(), QStringLiteral("SELECT 日期, 日期2, 交货日期, 总金额, 已收金额, 订单制作, 质检员, 签回人员, 选择 FROM shd "
                                    "WHERE 送货单号 = :n"));
    q.bind(QStringLiteral("n"), *first).exec();
    ASSERT_TRUE(q.next());
    // The order date, its date column 日期2, the delivery date and the total are carried over
    // unchanged.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2026年12月01日"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2026/12/20"));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 19.98);
    // Columns 4 to 7 are 已收金额, 订单制作, 质检员 and 签回人员 from the seeded order.
    for (int i = 4; i <= 7; ++i)
        EXPECT_TRUE(q.value(i).isNull()) << "column " << i << " must not be carried into the new job";
    EXPECT_FALSE(q.value(8).toBool());

    // Both lines are copied and keep their ids, 7 and 9, in the new job.
    SqlQuery lines(db(), QStringLiteral("SELECT id, 名称, 金额 FROM shdsp WHERE 送货单号 = :n ORDER BY id"));
    lines.bind(QStringLiteral("n"), *first).exec();
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(0).toInt(), 7);
    EXPECT_EQ(lines.value(1).toString(), QStringLiteral("灯箱"));
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(0).toInt(), 9);
    EXPECT_FALSE(lines.next());
}

TEST_P(OrderEditTest, CopyOfAVanishedOrderChangesNothing)
{
    // The proposal is read before the failed copy so it can be compared afterwards.
    const QString shown = numbering->ProposeOrderNumber();
    EXPECT_FALSE(copyOrder(db(), *numbering, shown, QStringLiteral("2026129999")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd")).toInt(), 1);
    // An unchanged proposal shows that the failed copy used up no number.
    EXPECT_EQ(numbering->ProposeOrderNumber(), shown);
}

INSTANTIATE_ENGINES(OrderEditTest);

} // namespace
