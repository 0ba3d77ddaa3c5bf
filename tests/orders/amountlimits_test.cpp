#include "orders/numbering.h"
#include "orders/ordersave.h"
#include "orders/orderstore.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSqlQuery>

#include <functional>

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// Totals no money column or capitals can hold, and numbers that are none, met by the stores
// on both engines: refused alike, with nothing stored.
class AmountLimitsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        customer = CustomerBuilder(db()).name(k("金鼎装饰")).salesman(QVariant(k("张伟"))).insert();
        numbering = std::make_unique<OrderNumbering>(db(), NumberingSettings{k("每月从1开始"), {}},
                                                     [] { return QDate(2026, 12, 12); });
    }

    NewOrder order()
    {
        NewOrder o;
        o.customerId = customer;
        o.customerName = k("金鼎装饰");
        o.orderDate = QDate(2026, 12, 12);
        o.orderDateText = orderDateText(o.orderDate);
        o.deliveryDateText = k("2026/12/20");
        o.enteredBy = k("A");
        o.now = QDateTime(o.orderDate, QTime(9, 30));
        return o;
    }

    QString failure(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const DbError &e) {
            return e.message();
        }
        ADD_FAILURE() << "went through";
        return {};
    }

    int count(const char *sql) { return db().scalar(k(sql)).toInt(); }

    int customer = 0;
    std::unique_ptr<OrderNumbering> numbering;
};

TEST_P(AmountLimitsTest, AnOrderWhoseTotalNoColumnCanHoldIsNotSaved)
{
    // Each line fits (a working-list amount is a plain number), their sum has 16 digits.
    for (const char *name : {"楼顶大字", "外墙幕墙"})
        WorkingItemBuilder(db())
            .customer(k("金鼎装饰"))
            .name(k(name))
            .quantity(1)
            .price(6e14)
            .amount(6e14)
            .insert();
    OrderSaver saver(db(), *numbering);
    ASSERT_EQ(saver.check(order()), OrderRefusal::None);
    const QString message = failure([&] { saver.save(order(), numbering->ProposeOrderNumber()); });
    EXPECT_TRUE(message.startsWith(k("合计金额 1200000000000000.00 太大"))) << message.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM shd"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM shdsp"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM cust_sp WHERE 数量 = 1"), 2) << "the working list is kept";
    EXPECT_EQ(count("SELECT 送货单号 FROM djno"), 1) << "no number was used up";
}

TEST_P(AmountLimitsTest, AnEditedOrderWhoseTotalNoColumnCanHoldKeepsItsOldTotal)
{
    OrderBuilder(db())
        .number(k("2026120001"))
        .customer(k("金鼎装饰"))
        .state(k("未打印"))
        .total(30)
        .line(k("门头"), 1, 30)
        .insert();
    // Lines written by the edit window's grid, each within its money column.
    for (int id : {2, 3})
        OrderLineBuilder(db())
            .order(k("2026120001"))
            .id(id)
            .name(k("幕墙"))
            .quantity(1)
            .price(6e14)
            .amount(6e14)
            .insert();
    const QString message = failure([&] { OrderStore(db()).saveEdit(k("2026120001"), {}); });
    EXPECT_TRUE(message.startsWith(k("合计金额 1200000000000030.00 太大"))) << message.toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 总金额 FROM shd")).toDouble(), 30.0);
}

// What an earlier version may have stored: PostgreSQL keeps NaN and infinity in a number
// column and sorts them above every number, so "数量 > 0" let them through.
TEST_P(AmountLimitsTest, NaNAndInfinityAreNoQuantities)
{
    const int id = WorkingItemBuilder(db()).customer(k("金鼎装饰")).name(k("门头")).price(10).insert();
    const bool pg = GetParam() == Engine::PostgreSQL;
    for (const char *value : {"'NaN'", "'Infinity'"}) {
        if (!pg && QByteArray(value) == "'NaN'")
            continue; // SQLite stores NaN as NULL
        SCOPED_TRACE(value);
        const QString literal = pg ? k(value) + k("::float8") : k("9e999");
        QSqlQuery raw(db().handle());
        ASSERT_TRUE(
            raw.exec(k("UPDATE cust_sp SET 数量 = %1, 散数 = %1 WHERE id = %2").arg(literal).arg(id)));
        OrderSaver saver(db(), *numbering);
        EXPECT_EQ(saver.check(order()), OrderRefusal::NoQuantity);
    }
}

INSTANTIATE_ENGINES(AmountLimitsTest);

} // namespace
