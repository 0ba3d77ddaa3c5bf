#include "orders/numbering.h"
#include "orders/orderstore.h"
#include "support/testdb.h"

namespace {

// Converts a UTF-8 literal to QString; the tests use it for column names, values and SQL text.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

class OrderStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        // The paid order fills 已收金额, 订单制作, 质检员, 签回人员 and 选择, so the copy test can show that these
        // are not carried into a copy.
        db().exec(k("INSERT INTO shd (送货单号, 客户名称, 日期, 日期2, 交货日期, 状态, 总金额, 已收金额, "
                    "订单制作, 质检员, "
                    "签回人员, 选择) VALUES ('2026120001', '金鼎装饰', '2026年12月01日', :d, '2026/12/20', "
                    "'已收款', "
                    "19.98, 19.98, '已制作', '赵强', 'A', :t)"),
                  {{k("d"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))}, {k("t"), true}});
        db().exec(k("INSERT INTO shdsp (id, 送货单号, 名称, 数量, 售价, 金额, 状态) VALUES (7, '2026120001', "
                    "'灯箱', 2, "
                    "9.99, 19.98, '已收款')"));
        db().exec(k("INSERT INTO shdsp (id, 送货单号, 名称, 数量, 售价, 金额) VALUES (9, '2026120001', "
                    "'展板', 0, 0, 0)"));
        numbering = std::make_unique<OrderNumbering>(db(), NumberingSettings{k("每月从1开始"), {}},
                                                     [] { return QDate(2026, 12, 12); });
    }

    // An order being worked on: 未打印, one line of 30.00, total and words to match.
    void unprintedOrder(const char *number)
    {
        db().exec(k("INSERT INTO shd (送货单号, 客户名称, 日期, 日期2, 状态, 备注, 总金额, 大写金额) VALUES "
                    "(:n, '城南烟酒店', "
                    "'2026年12月02日', :d, '未打印', '加急', 30, '人民币叁拾圆整')"),
                  {{k("n"), k(number)}, {k("d"), QDateTime(QDate(2026, 12, 2), QTime(0, 0))}});
        db().exec(k("INSERT INTO shdsp (id, 送货单号, 名称, 金额) VALUES (1, :n, '门头', 30)"),
                  {{k("n"), k(number)}});
    }
    // column is spliced into the SQL text, so only column names from the tests themselves are
    // passed here.
    QVariant shd(const char *number, const char *column)
    {
        return db().scalar(k("SELECT %1 FROM shd WHERE 送货单号 = :n").arg(k(column)), {{k("n"), k(number)}});
    }
    int count(const QString &sql) { return db().scalar(sql).toInt(); }

    // A second workstation that gives up on a held lock after a moment instead of waiting.
    std::unique_ptr<Database> impatientWorkstation()
    {
        auto other = m_test->reopen();
        other->exec(other->engine() == Engine::SQLite ? k("PRAGMA busy_timeout = 200")
                                                      : k("SET lock_timeout = '200ms'"));
        return other;
    }

    OrderStore store() { return OrderStore(db()); }
    std::unique_ptr<OrderNumbering> numbering;
};

TEST_P(OrderStoreTest, TotalFollowsTheLines)
{
    // The lines become 19.98 + 0.125 = 20.105; the recomputed total is expected at 20.10, and the
    // amount in words follows it.
    db().exec(k("UPDATE shdsp SET 金额 = 0.125 WHERE id = 9"));
    EXPECT_DOUBLE_EQ(store().recomputeTotal(k("2026120001")), 20.10);
    EXPECT_EQ(shd("2026120001", "大写金额").toString(), k("人民币贰拾圆壹角整"));

    // With no lines left, the total is 0 and the words still name a zero amount, not an empty
    // string.
    db().exec(k("DELETE FROM shdsp"));
    EXPECT_DOUBLE_EQ(store().recomputeTotal(k("2026120001")), 0.0);
    EXPECT_DOUBLE_EQ(shd("2026120001", "总金额").toDouble(), 0.0);
    EXPECT_EQ(shd("2026120001", "大写金额").toString(), k("人民币零圆整"));
}

TEST_P(OrderStoreTest, CopyIsANewUnprintedJob)
{
    // Two copies of the same source take consecutive numbers after the stored 2026120001, so each
    // copy advances the counter once.
    const auto first = store().copy(*numbering, numbering->ProposeOrderNumber(), k("2026120001"));
    const auto second = store().copy(*numbering, numbering->ProposeOrderNumber(), k("2026120001"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, k("2026120002"));
    EXPECT_EQ(*second, k("2026120003"));
    EXPECT_TRUE(store().isUnprinted(*first));
    EXPECT_FALSE(store().isUnprinted(k("2026120001")));

    SqlQuery q(db(),
               k("SELECT 日期, 日期2, 交货日期, 总金额, 已收金额, 订单制作, 质检员, 签回人员, 选择 FROM shd "
                 "WHERE 送货单号 = :n"));
    q.bind(k("n"), *first).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), k("2026年12月01日"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(q.value(2).toString(), k("2026/12/20"));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 19.98);
    // Columns 4 to 7 (已收金额, 订单制作, 质检员, 签回人员) are NULL in the copy, and 选择 reads false; dates,
    // delivery date and total are copied as they are.
    for (int i = 4; i <= 7; ++i)
        EXPECT_TRUE(q.value(i).isNull()) << "column " << i << " must not be carried into the new job";
    EXPECT_FALSE(q.value(8).toBool());

    // The lines start as a newly taken order's lines do: the source's line 状态 (已收款) stays
    // with the source.
    SqlQuery lines(db(), k("SELECT id, 名称, 金额, 状态 FROM shdsp WHERE 送货单号 = :n ORDER BY id"));
    lines.bind(k("n"), *first).exec();
    ASSERT_TRUE(lines.next());
    // Line ids are kept in the copy: 7 and 9, in that order.
    EXPECT_EQ(lines.value(0).toInt(), 7);
    EXPECT_EQ(lines.value(1).toString(), k("灯箱"));
    EXPECT_TRUE(lines.value(3).isNull()) << lines.value(3).toString().toStdString();
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(0).toInt(), 9);
    EXPECT_TRUE(lines.value(3).isNull());
    EXPECT_FALSE(lines.next());
    EXPECT_EQ(db().scalar(k("SELECT 状态 FROM shdsp WHERE 送货单号 = '2026120001' AND id = 7")).toString(),
              k("已收款"));
}

TEST_P(OrderStoreTest, CopyOfAVanishedOrderChangesNothing)
{
    const QString shown = numbering->ProposeOrderNumber();
    // copy() of a number that does not exist returns an empty optional. No header is added and the
    // proposal stays the same, so the counter was not advanced.
    EXPECT_FALSE(store().copy(*numbering, shown, k("2026129999")));
    EXPECT_EQ(count(k("SELECT count(*) FROM shd")), 1);
    EXPECT_EQ(numbering->ProposeOrderNumber(), shown);
}

// The state read for a decision holds the order until the deciding transaction ends: another
// workstation cannot print it in between.
TEST_P(OrderStoreTest, StateReadUnderLockHoldsOffAnotherWorkstation)
{
    unprintedOrder("2026120005");
    auto other = impatientWorkstation();
    {
        // lockedState() is read inside a transaction that stays open while the other connection
        // tries to print; it returns nullopt for a missing order.
        Transaction t(db());
        EXPECT_EQ(store().lockedState(k("2026120005")), k("未打印"));
        EXPECT_EQ(store().lockedState(k("2026129999")), std::nullopt);
        // The other connection's markPrinted blocks on the held order and gives up with DbError
        // after its 200 ms timeout.
        EXPECT_THROW(OrderStore(*other).markPrinted(k("2026120005")), DbError);
        t.commit();
    }
    // Once the transaction commits, the same call from the other connection succeeds.
    OrderStore(*other).markPrinted(k("2026120005"));
    EXPECT_EQ(shd("2026120005", "状态").toString(), k("已打印"));
    EXPECT_FALSE(store().isUnprinted(k("2026120005")));
}

// A reprint turns only an unprinted order into a printed one: an order made, paid or void stays
// so (a paid order must not count as unpaid again).
TEST_P(OrderStoreTest, ReprintMarksOnlyAnUnprintedOrderPrinted)
{
    struct Case
    {
        const char *state; // nullptr: a null state
        const char *after;
        bool changed;
    };
    const Case cases[] = {
        {"未打印", "已打印", true},  {"已打印", "已打印", false}, {"已制作", "已制作", false},
        {"已收款", "已收款", false}, {"已作废", "已作废", false}, {nullptr, nullptr, false},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case gets its own number, 2026120101 to 2026120106, by zero-padding the counter to
        // two digits.
        const QString number = k("20261201%1").arg(++i, 2, 10, QLatin1Char('0'));
        SCOPED_TRACE(c.state ? c.state : "null");
        db().exec(k("INSERT INTO shd (送货单号, 状态) VALUES (:n, :s)"),
                  {{k("n"), number},
                   {k("s"), c.state ? QVariant(k(c.state)) : QVariant(QMetaType(QMetaType::QString))}});
        // markPrinted() returns true only when it changed the state; a NULL state stays NULL and
        // reports false.
        EXPECT_EQ(store().markPrinted(number), c.changed);
        const QVariant after = db().scalar(k("SELECT 状态 FROM shd WHERE 送货单号 = :n"), {{k("n"), number}});
        EXPECT_EQ(after.isNull(), c.after == nullptr);
        EXPECT_EQ(after.toString(), c.after ? k(c.after) : QString());
    }
    EXPECT_FALSE(store().markPrinted(k("2026129999")));
}

TEST_P(OrderStoreTest, SavedEditWritesTheHeaderAndTheTotalFromTheLines)
{
    unprintedOrder("2026120005");
    // What the line grid wrote just before, in the same transaction.
    db().exec(k("UPDATE shdsp SET 金额 = 45.5 WHERE 送货单号 = '2026120005'"));
    // A typed-null value in the map writes NULL to that column; columns not in the map, such as
    // 日期, keep their stored values.
    const QVariantMap changed{{k("客户名称"), k("城北烟酒店")},
                              {k("备注"), QVariant(QMetaType(QMetaType::QString))},
                              {k("日期2"), QDateTime(QDate(2026, 12, 3), QTime(0, 0))}};
    EXPECT_TRUE(store().saveEdit(k("2026120005"), changed));

    const auto header = store().editableHeader(k("2026120005"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->texts.value(k("客户名称")), k("城北烟酒店"));
    EXPECT_TRUE(shd("2026120005", "备注").isNull());
    EXPECT_EQ(header->orderDay, QDate(2026, 12, 3));
    EXPECT_EQ(header->texts.value(k("日期")), k("2026年12月02日"))
        << "a column not handed over stays as it was";
    EXPECT_DOUBLE_EQ(shd("2026120005", "总金额").toDouble(), 45.5);
    EXPECT_EQ(shd("2026120005", "大写金额").toString(), k("人民币肆拾伍圆伍角整"));
    // editableHeader() of a missing number returns an empty optional.
    EXPECT_FALSE(store().editableHeader(k("2026129999")));
}

// The window was opened while the order was 未打印; another workstation printed it before the
// save. Nothing of the save stays: not the header, not the total, not the lines written in the
// same transaction.
TEST_P(OrderStoreTest, EditOfAnOrderPrintedMeanwhileLeavesEverythingAsItWas)
{
    unprintedOrder("2026120005");
    ASSERT_TRUE(store().isUnprinted(k("2026120005")));
    // A separate connection prints the order after isUnprinted() has reported it unprinted, as a
    // window opened earlier would see it.
    OrderStore(*m_test->reopen()).markPrinted(k("2026120005"));
    {
        // The Transaction is never committed, so leaving the block rolls back the line update as
        // well. The checks below expect the name, the total 30 and the line amount 30 unchanged.
        Transaction linesAndHeader(db());
        db().exec(k("UPDATE shdsp SET 金额 = 99 WHERE 送货单号 = '2026120005'"));
        EXPECT_FALSE(store().saveEdit(k("2026120005"), {{k("客户名称"), k("城北烟酒店")}}));
    }
    EXPECT_EQ(shd("2026120005", "客户名称").toString(), k("城南烟酒店"));
    EXPECT_DOUBLE_EQ(shd("2026120005", "总金额").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 金额 FROM shdsp WHERE 送货单号 = '2026120005'")).toDouble(), 30.0);
}

TEST_P(OrderStoreTest, EditTakesOnlyTheHeadersOwnColumns)
{
    unprintedOrder("2026120005");
    // Neither a column outside the header nor a key shaped like extra assignments is accepted.
    // Each call throws DbError, and the valid 备注 change in the same map is not stored either.
    for (const char *column : {"状态", "总金额 = 0, 状态"}) {
        EXPECT_THROW(store().saveEdit(k("2026120005"), {{k(column), k("已收款")}, {k("备注"), k("改")}}),
                     DbError)
            << column;
    }
    EXPECT_EQ(shd("2026120005", "状态").toString(), k("未打印"));
    EXPECT_EQ(shd("2026120005", "备注").toString(), k("加急"));
}

TEST_P(OrderStoreTest, OnlyAnUnprintedOrderIsDeleted)
{
    struct Case
    {
        const char *number;
        const char *state; // nullptr: a null state
        bool exists;
        bool deleted;
    };
    // Only the 未打印 case is deleted; printed, paid, void, NULL-state and missing orders all return
    // false.
    const Case cases[] = {
        {"2026120010", "已打印", true, false}, {"2026120011", "已收款", true, false},
        {"2026120012", "已作废", true, false}, {"2026120013", nullptr, true, false},
        {"2026120014", nullptr, false, false}, {"2026120015", "未打印", true, true},
    };
    for (const Case &c : cases) {
        const QVariantMap n{{k("n"), k(c.number)}};
        if (c.exists) {
            db().exec(k("INSERT INTO shd (送货单号, 状态) VALUES (:n, :s)"),
                      {{k("n"), k(c.number)},
                       {k("s"), c.state ? QVariant(k(c.state)) : QVariant(QMetaType(QMetaType::QString))}});
            // Each existing order gets one line, so a deletion must remove the header and its
            // lines together.
            db().exec(k("INSERT INTO shdsp (id, 送货单号) VALUES (1, :n)"), n);
        }
        EXPECT_EQ(store().deleteUnprinted(k(c.number)), c.deleted) << c.number;
        // left is 1 for an order that exists and was not deleted, and 0 otherwise; header and line
        // counts must both match it.
        const int left = c.exists && !c.deleted ? 1 : 0;
        EXPECT_EQ(db().scalar(k("SELECT count(*) FROM shd WHERE 送货单号 = :n"), n).toInt(), left)
            << c.number;
        EXPECT_EQ(db().scalar(k("SELECT count(*) FROM shdsp WHERE 送货单号 = :n"), n).toInt(), left)
            << c.number;
    }
}

TEST_P(OrderStoreTest, CustomerHeaderIsReadAndWrittenBackColumnByColumn)
{
    const int psid = db().scalar(k("INSERT INTO cust (fatherid, 客户名称, 联系电话, 备注, 邮箱) VALUES (0, "
                                   "'金鼎装饰', '0571-1', "
                                   "'老客户', 'a@b.c') RETURNING psid"))
                         .toInt();
    auto header = store().customerHeader(psid);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->value(k("客户名称")), k("金鼎装饰"));
    EXPECT_EQ(header->value(k("联系电话")), k("0571-1"));
    // A header column with no stored value reads as an empty QString, and the header always holds
    // exactly the columns listed by customerHeaderColumns().
    EXPECT_EQ(header->value(k("传真")), QString());
    EXPECT_EQ(header->size(), OrderStore::customerHeaderColumns().size());

    store().writeCustomerHeader(psid, k("联系电话"), k("0571-2"));
    // Writing an empty string stores NULL, not an empty text.
    store().writeCustomerHeader(psid, k("备注"), QString());
    const QVariantMap id{{k("id"), psid}};
    EXPECT_EQ(db().scalar(k("SELECT 联系电话 FROM cust WHERE psid = :id"), id).toString(), k("0571-2"));
    EXPECT_TRUE(db().scalar(k("SELECT 备注 FROM cust WHERE psid = :id"), id).isNull());

    // The name is renamed through the tree; columns outside the header are not this window's.
    for (const char *column : {"客户名称", "邮箱", "psid"})
        EXPECT_THROW(store().writeCustomerHeader(psid, k(column), k("x")), DbError) << column;
    EXPECT_EQ(db().scalar(k("SELECT 客户名称 || 邮箱 FROM cust WHERE psid = :id"), id).toString(),
              k("金鼎装饰a@b.c"));
    // customerHeader() of an unknown psid returns an empty optional.
    EXPECT_FALSE(store().customerHeader(psid + 1000));
}

TEST_P(OrderStoreTest, PrintRowsHoldTheOrderAndItsLinesInOrder)
{
    db().exec(k("INSERT INTO shdsp (id, 送货单号, 名称, 金额) VALUES (3, '2026120001', '写真', 12.5)"));
    const OrderPrintRows rows = store().printRows(k("2026120001"));
    ASSERT_EQ(rows.order.rows.size(), 1);
    const int state = rows.order.fields.indexOf(k("状态"));
    ASSERT_GE(state, 0);
    EXPECT_EQ(rows.order.rows[0][state].toString(), k("已收款"));
    const int name = rows.lines.fields.indexOf(k("名称"));
    const int amount = rows.lines.fields.indexOf(k("金额"));
    ASSERT_EQ(rows.lines.rows.size(), 3);
    EXPECT_EQ(rows.lines.rows[0][name].toString(), k("写真"));
    EXPECT_EQ(rows.lines.rows[2][name].toString(), k("展板"));
    // A money column prints as a number on both engines.
    EXPECT_EQ(rows.lines.rows[0][amount].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rows.lines.rows[0][amount].toDouble(), 12.5);
}

TEST_P(OrderStoreTest, WorkingListPrintTakesTheCustomersLinesWithAQuantity)
{
    const int psid =
        db().scalar(k("INSERT INTO cust (fatherid, 客户名称) VALUES (0, '金鼎装饰') RETURNING psid")).toInt();
    // Only two of the customer's rows have a non-zero quantity: 灯箱 through 数量 2 and 写真 through 散数
    // 3. The row with no quantity, the all-zero row and the other customer's row are left out.
    const char *lines[][4] = {
        // name, customer, 数量, 散数
        {"灯箱", "金鼎装饰", "2", nullptr}, {"展板", "金鼎装饰", nullptr, nullptr},
        {"写真", "金鼎装饰", nullptr, "3"}, {"门头", "华联超市", "1", nullptr},
        {"旗帜", "金鼎装饰", "0", "0"},
    };
    for (const auto &l : lines) {
        auto number = [](const char *v) {
            return v ? QVariant(QString::fromUtf8(v).toDouble()) : QVariant(QMetaType(QMetaType::Double));
        };
        db().exec(k("INSERT INTO cust_sp (客户名称, 名称, 数量, 散数, 金额) VALUES (:c, :n, :q, :s, 10.004)"),
                  {{k("c"), k(l[1])}, {k("n"), k(l[0])}, {k("q"), number(l[2])}, {k("s"), number(l[3])}});
    }
    const WorkingListPrintRows rows = store().workingListPrintRows(psid, k("金鼎装饰"));
    ASSERT_EQ(rows.customer.rows.size(), 1);
    const int name = rows.lines.fields.indexOf(k("名称"));
    ASSERT_EQ(rows.lines.rows.size(), 2);
    EXPECT_EQ(rows.lines.rows[0][name].toString(), k("灯箱"));
    EXPECT_EQ(rows.lines.rows[1][name].toString(), k("写真"));
    // Each printed row has 金额 10.004, so the two rows sum to 20.008 and the total is expected as
    // 20.01.
    EXPECT_DOUBLE_EQ(rows.total, 20.01);

    // Clearing the customer's list removes all of that customer's rows, including those without a
    // quantity, and leaves only the other customer's row.
    store().clearWorkingList(k("金鼎装饰"));
    EXPECT_EQ(count(k("SELECT count(*) FROM cust_sp")), 1);
}

INSTANTIATE_ENGINES(OrderStoreTest);

} // namespace
