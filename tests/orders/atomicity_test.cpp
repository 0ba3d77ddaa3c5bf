/*
 * Runs the order and customer actions that write several rows through expectAtomic. For orders it
 * watches shd, shdsp, cust_sp and djno; for customers it watches cust and cust_sp. The fixture
 * stores one customer with two working-list items, a second customer with one item, the unprinted
 * order 2026110001 with two lines and the printed order 2026110002 with one line. It also sets up
 * a numbering that restarts each month with a fixed today, so the first proposed number is
 * 2026120001. Each test then checks what the successful run stored.
 */
#include "orders/customertree.h"
#include "orders/numbering.h"
#include "orders/orderstore.h"
#include "orders/orderrecords.h"
#include "orders/ordersave.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

// Each action that writes several statements is run once for every statement it makes, with
// that statement refused by the database: it must fail and leave the data as it was, and the
// run in which nothing fails must do the whole job.

namespace {

// Tables an order action can touch; expectAtomic compares them before and after each refused
// statement.
const QStringList kOrderTables = {QStringLiteral("shd"), QStringLiteral("shdsp"), QStringLiteral("cust_sp"),
                                  QStringLiteral("djno")};

class AtomicityTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        customer =
            CustomerBuilder(db()).name("金鼎装饰").salesman("张伟").set("送货地址", "城南路8号").insert();
        WorkingItemBuilder(db())
            .customer("金鼎装饰")
            .name("门头")
            .quantity(2)
            .price(150)
            .amount(300)
            .insert();
        // This item has only 散数 set, no 数量, and still becomes a line of the first save.
        WorkingItemBuilder(db())
            .customer("金鼎装饰")
            .name("灯箱")
            .set("散数", 3)
            .price(10)
            .amount(30)
            .insert();
        WorkingItemBuilder(db())
            .customer("城南烟酒店")
            .name("展板")
            .quantity(5)
            .price(10)
            .amount(50)
            .insert();
        // The unprinted order that the copy, delete and edit tests act on: 灯箱 at 2 × 9.99 and 展板
        // with nothing.
        OrderBuilder(db())
            .number("2026110001")
            .customer("金鼎装饰")
            .state("未打印")
            .date(QDate(2026, 11, 30))
            .total(19.98)
            .line("灯箱", 2, 9.99)
            .line("展板", 0, 0)
            .insert();
        OrderBuilder(db())
            .number("2026110002")
            .customer("城南烟酒店")
            .state("已打印")
            .line("名片", 1, 50)
            .insert();
        // The clock is fixed, so every proposal falls in the same month and numbers count up
        // within it.
        numbering = std::make_unique<OrderNumbering>(
            db(), NumberingSettings{QStringLiteral("每月从1开始"), {}}, [] { return QDate(2026, 12, 12); });
        // The window proposes the number when it opens, before the action.
        shown = numbering->ProposeOrderNumber();
    }
    int count(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }

    int customer = 0;
    std::unique_ptr<OrderNumbering> numbering;
    QString shown;
};

TEST_P(AtomicityTest, OrderSave)
{
    struct Case
    {
        bool deleteWorkingList;
        int lines;
        double total;
        int listLeft;
    };
    // Keeping the list, 门头 (300) and 灯箱 (30) give two lines and 330, and both rows stay. Deleting
    // it, the two rows the first pass kept have no 金额 by then, so the only line is the 门头 of 300
    // added after the first pass, and the list is emptied.
    const Case cases[] = {{false, 2, 330.0, 2}, {true, 1, 300.0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleteWorkingList ? "the working list is deleted" : "the working list is kept");
        NewOrder order;
        order.customerId = customer;
        order.customerName = QStringLiteral("金鼎装饰");
        order.orderDate = QDate(2026, 12, 12);
        order.orderDateText = orderDateText(order.orderDate);
        order.deliveryDateText = QStringLiteral("2026/12/20");
        order.enteredBy = QStringLiteral("A");
        order.now = QDateTime(order.orderDate, QTime(9, 30));
        order.deleteWorkingList = c.deleteWorkingList;
        OrderSaver saver(db(), *numbering);
        SavedOrder saved;
        // The count must exceed 1, so the save is checked with more than one of its statements
        // refused.
        EXPECT_GT(expectAtomic(db(), kOrderTables,
                               [&] {
                                   saved = saver.save(order, shown);
                                   return true;
                               }),
                  1);
        EXPECT_EQ(saved.number, shown);
        EXPECT_DOUBLE_EQ(saved.total, c.total);
        const QVariantMap number{{QStringLiteral("n"), shown}};
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT 客户名称 FROM shd WHERE 送货单号 = :n"), number).toString(),
            QStringLiteral("金鼎装饰"));
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = :n"), number).toInt(),
            c.lines);
        // Whether or not the list is deleted, the save leaves none of the customer's working rows
        // with a 金额; listLeft says whether the rows themselves remain.
        EXPECT_EQ(count("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰' AND 金额 IS NOT NULL"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰'"), c.listLeft);
        // The other customer's item is untouched.
        EXPECT_EQ(count("SELECT count(*) FROM cust_sp WHERE 客户名称 = '城南烟酒店' AND 金额 = 50"), 1);

        // The next order of the customer, under the next number.
        shown = numbering->ProposeOrderNumber();
        // Adds a priced item for the second pass, since the first pass left no row with an amount.
        WorkingItemBuilder(db())
            .customer("金鼎装饰")
            .name("门头")
            .quantity(1)
            .price(300)
            .amount(300)
            .insert();
    }
    // The two saves took 2026120001 and 2026120002, so the third proposal is 2026120003; no
    // refused run used a number up.
    EXPECT_EQ(shown, QStringLiteral("2026120003"));
}

TEST_P(AtomicityTest, OrderCopy)
{
    std::optional<QString> copy;
    EXPECT_GT(expectAtomic(db(), kOrderTables,
                           [&] {
                               // The copy is stored under the number shown, as a new unprinted
                               // order with the original's two lines.
                               copy = OrderStore(db()).copy(*numbering, shown, QStringLiteral("2026110001"));
                               return copy.has_value();
                           }),
              1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, shown);
    EXPECT_TRUE(OrderStore(db()).isUnprinted(*copy));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = :n"),
                          {{QStringLiteral("n"), *copy}})
                  .toInt(),
              2);
    // The number is used up, so the next proposal moves on to 2026120002.
    EXPECT_EQ(numbering->ProposeOrderNumber(), QStringLiteral("2026120002"));
}

TEST_P(AtomicityTest, DeleteOfAnUnprintedOrder)
{
    EXPECT_GT(expectAtomic(db(), kOrderTables,
                           [&] {
                               // deleteUnprinted removes the order row and its lines together.
                               return OrderStore(db()).deleteUnprinted(QStringLiteral("2026110001"));
                           }),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM shd WHERE 送货单号 = '2026110001'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM shdsp WHERE 送货单号 = '2026110001'"), 0);
    // Only 2026110002's line is left.
    EXPECT_EQ(count("SELECT count(*) FROM shdsp"), 1) << "the other order keeps its line";
}

TEST_P(AtomicityTest, OrderEditSave)
{
    const QVariantMap header = {{QStringLiteral("联系人"), QStringLiteral("王五")},
                                {QStringLiteral("日期2"), QDateTime(QDate(2026, 11, 5), QTime(0, 0))}};
    EXPECT_GT(expectAtomic(db(), kOrderTables,
                           [&] {
                               // The line update and saveEdit share one transaction, committed
                               // only when saveEdit succeeds, so a refused statement in either
                               // must leave both unchanged; here the count must exceed 2.
                               Transaction t(db());
                               db().exec(QStringLiteral("UPDATE shdsp SET 数量 = 3, 金额 = 30 WHERE 送货单号 = '2026110001'"));
                               if (!OrderStore(db()).saveEdit(QStringLiteral("2026110001"), header))
                                   return false;
                               t.commit();
                               return true;
                           }),
              2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 联系人 FROM shd WHERE 送货单号 = '2026110001'")).toString(),
              QStringLiteral("王五"));
    // saveEdit recomputes the total from the lines: two lines of 30 give 60, not the stored 19.98.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = '2026110001'")).toDouble(),
              30.0 * count("SELECT count(*) FROM shdsp WHERE 送货单号 = '2026110001'"));
}

TEST_P(AtomicityTest, CustomerRenameAndRemove)
{
    // A customer's name is stored in cust and repeated in its working rows.
    const QStringList tables = {QStringLiteral("cust"), QStringLiteral("cust_sp")};
    CustomerTreeStore store(db());
    EXPECT_GT(
        expectAtomic(db(), tables, [&] { return store.rename(customer, QStringLiteral("金鼎装饰集团")); }),
        1);
    // Both working rows of the customer carry the new name.
    EXPECT_EQ(count("SELECT count(*) FROM cust_sp WHERE 客户名称 = '金鼎装饰集团'"), 2);

    // A sub-customer with no working list, so remove() can delete it.
    const int branch = CustomerBuilder(db()).name("城南店").parent(customer).insert();
    EXPECT_GT(expectAtomic(db(), tables,
                           [&] { return store.remove(branch) == CustomerTreeStore::Removal::Deleted; }),
              1);
    // Only the renamed customer remains.
    EXPECT_EQ(count("SELECT count(*) FROM cust"), 1);
}

INSTANTIATE_ENGINES(AtomicityTest);

} // namespace
