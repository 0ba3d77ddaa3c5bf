/*
 * Tests the save that turns a customer's working list into a stored order, run once per database
 * engine through INSTANTIATE_ENGINES. Each test starts from one customer with four working-list
 * rows: three for that customer and one for another customer. The numbering runs on a clock fixed
 * to the order date, and the saver is built on that numbering. A test first runs check() on a
 * NewOrder from order(), then passes save() a number taken from ProposeOrderNumber(). It then
 * reads the shd, shdsp, djno and cust_sp tables directly to see what the save wrote, kept or
 * rolled back.
 */
#include "orders/customertree.h"
#include "orders/numbering.h"
#include "orders/ordersave.h"
#include "orders/orderstore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <functional>

namespace {

class OrderSaveTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup leaves m_test null there is nothing to fill, so the numbering and
        // saver stay unset.
        if (!m_test)
            return;
        fill();
        // The clock lambda pins "today" to the same day that order() uses, so proposed numbers
        // take the 202612 prefix, as in 2026120001.
        numbering = std::make_unique<OrderNumbering>(
            db(), NumberingSettings{QStringLiteral("每月从1开始"), {}}, [] { return QDate(2026, 12, 12); });
        saver = std::make_unique<OrderSaver>(db(), *numbering);
    }
    void fill()
    {
        // fill() is also called again after tables are emptied, so customer is overwritten with
        // the new id; the lambdas in the cases test capture this and read that current value.
        customer = CustomerBuilder(db())
                       .name("金鼎装饰")
                       .salesman("张伟")
                       .set("送货地址", "城南路8号")
                       .set("联系电话", "0571-8888")
                       .set("联系人", "王经理")
                       .set("开单人员", "李娜")
                       .set("发货方式", "送货上门")
                       .set("付款方式", "月结")
                       .set("备注", "老客户")
                       .insert();
        // Of the three rows for this customer, only rows 1 and 2 carry a quantity: row 1 through
        // 数量 2, row 2 through 散数 3. Their amounts, 300 + 30, give the 330 total expected on save;
        // row 3 has 数量 0 and no amount.
        item("金鼎装饰", 1, 2.0, 150.0, 300.0, {}, {});
        item("金鼎装饰", 2, {}, 20.0, 30.0, 3.0, 10.0);
        item("金鼎装饰", 3, 0.0, 99.0, {}, {}, {});
        // A row for another customer, used to show that saving or deleting one customer's list
        // leaves other lists alone.
        item("城南烟酒店", 4, 5.0, 10.0, 50.0, {}, {});
    }
    void item(const char *who, int n, QVariant qty, QVariant price, QVariant amount, QVariant loose, QVariant loosePrice)
    {
        // Every row gets the same 条码 value "X" so the save test can show that this column is never
        // carried into shdsp.
        WorkingItemBuilder(db())
            .customer(QString::fromUtf8(who))
            .name(QStringLiteral("项目%1").arg(n))
            .quantity(qty)
            .price(price)
            .amount(amount)
            .set("散数", loose)
            .set("散数单价", loosePrice)
            .set("内容", "门头")
            .set("单位", "平方")
            .set("条码", "X")
            .insert();
    }
    // printed selects whether the stored header state is the printed one or the unprinted one, as
    // the save tests compare.
    NewOrder order(bool printed = false)
    {
        NewOrder o;
        o.customerId = customer;
        o.customerName = QStringLiteral("金鼎装饰");
        o.orderDate = QDate(2026, 12, 12);
        // The text form of the date is derived from the QDate, so 日期 and 日期2 describe the same
        // day.
        o.orderDateText = orderDateText(o.orderDate);
        o.deliveryDateText = QStringLiteral("2026/12/20");
        o.enteredBy = QStringLiteral("A");
        o.now = QDateTime(o.orderDate, QTime(9, 30));
        o.printed = printed;
        return o;
    }
    int count(const QString &sql) { return db().scalar(sql).toInt(); }

    int customer = 0;
    std::unique_ptr<OrderNumbering> numbering;
    std::unique_ptr<OrderSaver> saver;
};

TEST_P(OrderSaveTest, RefusesIncompleteOrders)
{
    NewOrder o = order();
    // A delivery date of only blanks counts as missing, so check() must trim before testing for
    // empty.
    o.deliveryDateText = QStringLiteral("  ");
    EXPECT_EQ(saver->check(o), OrderRefusal::NoDeliveryDate);
    EXPECT_EQ(refusalMessage(OrderRefusal::NoDeliveryDate), QStringLiteral("交货日期不能为空!"));

    db().exec(QStringLiteral("UPDATE cust SET 业务员 = '' WHERE psid = :id"), {{QStringLiteral("id"), customer}});
    EXPECT_EQ(saver->check(order()), OrderRefusal::NoSalesman);
    // The salesman is restored for every customer row before the next case, so NoQuantity is the
    // only refusal left to trigger.
    db().exec(QStringLiteral("UPDATE cust SET 业务员 = '张伟'"));

    // With 数量 0 and 散数 NULL on every row of this customer, no row has a quantity; a zero quantity
    // counts as none.
    db().exec(QStringLiteral("UPDATE cust_sp SET 数量 = 0, 散数 = NULL WHERE 客户名称 = '金鼎装饰'"));
    EXPECT_EQ(saver->check(order()), OrderRefusal::NoQuantity);
    EXPECT_EQ(refusalMessage(OrderRefusal::NoQuantity), QStringLiteral("制作数量不能为零!"));
}

TEST_P(OrderSaveTest, WritesHeaderLinesCounterAndClearsTheList)
{
    ASSERT_EQ(saver->check(order(true)), OrderRefusal::None);
    // The number shown to the user is proposed first and handed to save(); the saved number is
    // what save() returns.
    const QString shown = numbering->ProposeOrderNumber();
    const SavedOrder saved = saver->save(order(true), shown);
    EXPECT_EQ(saved.number, QStringLiteral("2026120001"));
    EXPECT_DOUBLE_EQ(saved.total, 330.0);

    SqlQuery h(db(), QStringLiteral("SELECT 客户名称, 送货地址, 联系电话, 联系人, 开单人员, 发货方式, 付款方式, 业务员, 备注, 录入人员, "
                                    "日期, 日期2, 交货日期, 总金额, 大写金额, 状态, 送货车牌 FROM shd"));
    h.exec();
    ASSERT_TRUE(h.next());
    const QStringList expected = {QStringLiteral("金鼎装饰"), QStringLiteral("城南路8号"), QStringLiteral("0571-8888"),
                                  QStringLiteral("王经理"),   QStringLiteral("李娜"),     QStringLiteral("送货上门"),
                                  QStringLiteral("月结"),     QStringLiteral("张伟"),     QStringLiteral("老客户"),
                                  QStringLiteral("A"),        QStringLiteral("2026年12月12日")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(h.value(i).toString(), expected[i]) << i;
    EXPECT_EQ(h.value(11).toDate(), QDate(2026, 12, 12));
    EXPECT_EQ(h.value(12).toString(), QStringLiteral("2026/12/20"));
    EXPECT_DOUBLE_EQ(h.value(13).toDouble(), 330.0);
    EXPECT_EQ(h.value(14).toString(), QStringLiteral("人民币叁佰叁拾圆整"));
    EXPECT_EQ(h.value(15).toString(), QStringLiteral("已打印"));
    // 送货车牌 is left NULL by a new order.
    EXPECT_TRUE(h.value(16).isNull());

    // Only the two rows with a quantity become order lines; the zero-quantity row 3 is not copied.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = '2026120001'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp WHERE 条码 IS NOT NULL")), 0) << "条码 is not copied";
    // The djno counter goes from 1 to 2 after one save; the failure test shows it still at 1 when
    // the save fails.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 送货单号 FROM djno")).toInt(), 2);
    // The list keeps its rows, without quantities or amounts; another customer's list is untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰'")), 3);
    // After the save, 数量, 金额 and 散数 are all NULL on this customer's rows; the rows themselves
    // stay.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰' AND (数量 IS NOT NULL OR 金额 IS NOT NULL "
                                   "OR 散数 IS NOT NULL)")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp WHERE 客户名称 = '城南烟酒店' AND 数量 = 5")), 1);
}

TEST_P(OrderSaveTest, ACustomerFromBeforeGivesTheOrderTheAddressAndTelephoneItHasInItsOldColumns)
{
    // An empty 送货地址 and a NULL 联系电话 both make customerHeader() fall back to 客户地址 and 电话, and the
    // saved header takes the fallback values.
    db().exec(QStringLiteral(
        "UPDATE cust SET 送货地址 = '', 联系电话 = NULL, 客户地址 = '江南大道1号', 电话 = '0571-7777'"));
    const auto header = OrderStore(db()).customerHeader(customer);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->value(QStringLiteral("送货地址")), QStringLiteral("江南大道1号"));
    EXPECT_EQ(header->value(QStringLiteral("联系电话")), QStringLiteral("0571-7777"));
    const SavedOrder saved = saver->save(order(true), numbering->ProposeOrderNumber());
    SqlQuery h(db(), QStringLiteral("SELECT 送货地址, 联系电话 FROM shd WHERE 送货单号 = :n"));
    h.bind(QStringLiteral("n"), saved.number).exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), QStringLiteral("江南大道1号"));
    EXPECT_EQ(h.value(1).toString(), QStringLiteral("0571-7777"));
}

TEST_P(OrderSaveTest, DeletesTheListWhenTheCompanySaysSo)
{
    NewOrder o = order();
    // With deleteWorkingList set, this customer's rows are removed instead of cleared; the other
    // customer's single row remains.
    o.deleteWorkingList = true;
    saver->save(o, numbering->ProposeOrderNumber());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp")), 1);
    // order() defaults to unprinted, so the stored state is the unprinted one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("未打印"));
}

TEST_P(OrderSaveTest, TwoSavesGetConsecutiveNumbers)
{
    saver->save(order(), numbering->ProposeOrderNumber());
    // The first save cleared every quantity. Giving row 3 a quantity again lets the second save
    // find something to order; without it, save() would refuse with QuantitiesGone.
    db().exec(QStringLiteral("UPDATE cust_sp SET 数量 = 1, 金额 = 99 WHERE 名称 = '项目3'"));
    EXPECT_EQ(saver->save(order(), numbering->ProposeOrderNumber()).number, QStringLiteral("2026120002"));
    // After two saves the next proposal is the third number, so each save advances the counter by
    // one.
    EXPECT_EQ(numbering->ProposeOrderNumber(), QStringLiteral("2026120003"));
}

TEST_P(OrderSaveTest, FailureBetweenHeaderAndLinesLeavesNothingHalfSaved)
{
    // The lines cannot be written: the header written just before must go too.
    db().exec(QStringLiteral("ALTER TABLE shdsp RENAME TO shdsp_away"));
    EXPECT_THROW(saver->save(order(), numbering->ProposeOrderNumber()), DbError);
    db().exec(QStringLiteral("ALTER TABLE shdsp_away RENAME TO shdsp"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 0);
    // The counter stays at 1 and the three rows that had a quantity keep it, so the counter step
    // and the list clearing were rolled back with the header.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 送货单号 FROM djno")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp WHERE 数量 > 0 OR 散数 > 0")), 3);
}

// The checks ran before the contract preview; while it was on screen another workstation
// changed what the order is cut from. The save checks again in its own transaction and then
// stores nothing at all: no empty order, no lines, no counter step, the list as the other left it.
TEST_P(OrderSaveTest, NothingIsStoredWhenAnotherWorkstationTookTheOrderAwayMeanwhile)
{
    struct Case
    {
        const char *what;
        std::function<void(Database &other)> meanwhile;
        OrderRefusal refusal;
    };
    // Each case makes a different change through a second connection, between check() and save().
    // The first two cases expect QuantitiesGone; the rename and the removal expect
    // CustomerChanged.
    const Case cases[] = {
        {"saved the same list",
         [this](Database &other) {
             OrderNumbering n(other, NumberingSettings{QStringLiteral("每月从1开始"), {}},
                              [] { return QDate(2026, 12, 12); });
             // This second saver saves the same list on the other connection and clears its
             // quantities. It also advances the counter, so the number shown earlier is stale as
             // well.
             OrderSaver(other, n).save(order(), n.ProposeOrderNumber());
         },
         OrderRefusal::QuantitiesGone},
        {"cleared the quantities",
         [](Database &other) { other.exec(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = 0")); },
         OrderRefusal::QuantitiesGone},
        {"renamed the customer",
         [this](Database &other) {
             ASSERT_TRUE(CustomerTreeStore(other).rename(customer, QStringLiteral("金鼎装饰集团")));
         },
         OrderRefusal::CustomerChanged},
        {"removed the customer",
         [this](Database &other) {
             // The customer's list rows are deleted before the customer itself, and the tree
             // removal is asserted to report Deleted.
             other.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = '金鼎装饰'"));
             ASSERT_EQ(CustomerTreeStore(other).remove(customer), CustomerTreeStore::Removal::Deleted);
         },
         OrderRefusal::CustomerChanged},
    };
    const QStringList tables = {QStringLiteral("shd"), QStringLiteral("shdsp"), QStringLiteral("cust_sp"),
                                QStringLiteral("cust")};
    // djno is not emptied between cases, so the counter carries over, but it is part of the
    // snapshot and must not change within a case.
    const QStringList written = tables + QStringList{QStringLiteral("djno")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tables are emptied and refilled so every case starts from the same list; fill()
        // gives the customer a new id.
        for (const QString &table : tables)
            db().exec(QStringLiteral("DELETE FROM ") + table);
        fill();
        const QString shown = numbering->ProposeOrderNumber();
        ASSERT_EQ(saver->check(order(true)), OrderRefusal::None);
        auto other = m_test->reopen();
        c.meanwhile(*other);
        // The snapshot is taken after the other connection's change, so the comparison shows only
        // what this save itself wrote.
        const std::string before = tableSnapshot(db(), written).join(QLatin1Char('\n')).toStdString();
        const SavedOrder saved = saver->save(order(true), shown);
        EXPECT_EQ(saved.refusal, c.refusal);
        EXPECT_TRUE(saved.number.isEmpty());
        EXPECT_EQ(tableSnapshot(db(), written).join(QLatin1Char('\n')).toStdString(), before);
        // The refused save must leave no transaction open on this connection.
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_FALSE(refusalMessage(c.refusal).isEmpty());
    }
}

INSTANTIATE_ENGINES(OrderSaveTest);

} // namespace
