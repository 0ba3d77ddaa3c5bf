#include "db/database.h"
#include "list/querysource.h"
#include "list/tickedrows.h"
#include "production/finishedgoodsstore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <algorithm>
#include <iterator>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Four products: waiting, delivered, returned, and one of a customer not in the register.
class FinishedGoodsStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        CustomerBuilder(db()).name(u("金鼎装饰")).set(u("客户地址"), u("城南路1号")).insert();
        waiting = product("金鼎装饰", "灯箱", QString());
        delivered = product("金鼎装饰", "门头", u("已送货"));
        returned = product("金鼎装饰", "展板", u("已退货"));
        stranger = product("无名客户", "名片", QString());
    }
    int product(const char *customer, const char *name, const QString &state)
    {
        return db()
            .scalar(u("INSERT INTO cp (业务单号, 客户名称, 成品名称, 数量, 送货, 送货日期) VALUES ('P1', :c, :n, 1, :s, :d) "
                      "RETURNING rid"),
                    {{u("c"), u(customer)},
                     {u("n"), u(name)},
                     {u("s"), state.isEmpty() ? QVariant() : QVariant(state)},
                     {u("d"), state.isEmpty() ? QVariant() : QVariant(QDateTime(QDate(2026, 11, 1), QTime(0, 0)))}})
            .toInt();
    }
    QString state(int rid)
    {
        return db().scalar(u("SELECT 送货 FROM cp WHERE rid = :r"), {{u("r"), rid}}).toString();
    }
    QDate day(int rid)
    {
        return db().scalar(u("SELECT 送货日期 FROM cp WHERE rid = :r"), {{u("r"), rid}}).toDateTime().date();
    }
    int count(const char *sql) { return db().scalar(u(sql)).toInt(); }

    const QDate today{2026, 12, 13};
    const QStringList kTables = {u("cp"), u("list_ticks")};
    int waiting = 0, delivered = 0, returned = 0, stranger = 0;
};

TEST_P(FinishedGoodsStoreTest, DeleteRemovesOnlyUndeliveredTickedProductsAndClearsTheTicks)
{
    TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws1"));
    for (int rid : {waiting, delivered, returned})
        ticks.setTicked(rid, true);
    EXPECT_GT(expectAtomic(db(), kTables, [&] { return FinishedGoodsStore(db()).deleteTicked(ticks) == 2; }), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cp"), 2) << "the delivered product and the unticked one stay";
    EXPECT_EQ(state(delivered), u("已送货"));
    EXPECT_EQ(ticks.count(), 0);
}

TEST_P(FinishedGoodsStoreTest, ReturnMarksEveryTickedProduct)
{
    TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws1"));
    ticks.setTicked(waiting, true);
    ticks.setTicked(delivered, true);
    EXPECT_GT(expectAtomic(db(), kTables, [&] { return FinishedGoodsStore(db()).returnTicked(ticks, today) == 2; }), 1);
    EXPECT_EQ(state(waiting), u("已退货"));
    EXPECT_EQ(day(waiting), today);
    EXPECT_EQ(state(delivered), u("已退货"));
    EXPECT_EQ(day(returned), QDate(2026, 11, 1)) << "an unticked product keeps its date";
    EXPECT_EQ(ticks.count(), 0);
}

TEST_P(FinishedGoodsStoreTest, TheDeliveryNotePrintsKnownCustomersAndMarksEveryTickedProductNotYetDelivered)
{
    FinishedGoodsStore store(db());
    TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws1"));
    EXPECT_TRUE(store.deliveryNoteRows(ticks).rows.isEmpty()) << "nothing ticked: 无成品可以打印送货单！";
    for (int rid : {waiting, delivered, returned, stranger})
        ticks.setTicked(rid, true);
    const RowSet note = store.deliveryNoteRows(ticks);
    ASSERT_EQ(note.rows.size(), 3) << "the product of a customer not in the register is not printed";
    EXPECT_EQ(note.fields.mid(0, 3), (QStringList{u("客户名称"), u("客户地址"), u("联系电话")}));
    EXPECT_EQ(note.rows.at(0).at(1).toString(), u("城南路1号"));

    EXPECT_GT(expectAtomic(db(), kTables, [&] { return store.markDelivered(ticks, today) == 3; }), 1);
    for (int rid : {waiting, returned, stranger}) {
        EXPECT_EQ(state(rid), u("已送货")) << rid;
        EXPECT_EQ(day(rid), today) << rid;
    }
    EXPECT_EQ(day(delivered), QDate(2026, 11, 1)) << "delivered before: not marked again";
    EXPECT_EQ(ticks.count(), 1) << "it keeps its tick; the marked ones lose theirs";

    const ListStatement waitingOnes = FinishedGoodsStore::goodsQuery().statement(db().dialect(), {{u("cploc"), u("2026-12-13")}});
    EXPECT_EQ(db().scalar(waitingOnes.countSql(), waitingOnes.params).toInt(), 3) << "the find box reads the delivery date";
}

TEST_P(FinishedGoodsStoreTest, TheDeliveryNotePrintsTheAddressAndTelephoneTheCustomerRegisterWrites)
{
    // The register's form writes 送货地址 and 联系电话; a customer from before may have only
    // 客户地址 and 电话, which then print instead.
    struct Case
    {
        const char *customer;
        QVariant deliveryAddress, address, contactPhone, phone;
        const char *printedAddress;
        const char *printedPhone;
    };
    const QVariant none;
    const Case cases[] = {
        {"填表客户", u("城东路8号"), none, u("5550001"), none, "城东路8号", "5550001"},
        {"旧库客户", none, u("城北路4号"), none, u("5550002"), "城北路4号", "5550002"},
        {"两处都有", u("城西路3号"), u("城北路4号"), u("5550003"), u("5550004"), "城西路3号", "5550003"},
        {"填表留空", u(""), u("城中路5号"), u(""), u("5550005"), "城中路5号", "5550005"},
    };
    TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws1"));
    for (const Case &c : cases) {
        CustomerBuilder(db())
            .name(u(c.customer))
            .set(u("送货地址"), c.deliveryAddress)
            .set(u("客户地址"), c.address)
            .set(u("联系电话"), c.contactPhone)
            .set(u("电话"), c.phone)
            .insert();
        ticks.setTicked(product(c.customer, "灯箱", QString()), true);
    }
    const RowSet note = FinishedGoodsStore(db()).deliveryNoteRows(ticks);
    ASSERT_EQ(note.rows.size(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.customer);
        const auto row = std::find_if(note.rows.cbegin(), note.rows.cend(), [&](const QVariantList &r) {
            return r.at(0).toString() == u(c.customer);
        });
        ASSERT_NE(row, note.rows.cend());
        EXPECT_EQ(row->at(note.fields.indexOf(u("客户地址"))).toString(), u(c.printedAddress));
        EXPECT_EQ(row->at(note.fields.indexOf(u("联系电话"))).toString(), u(c.printedPhone));
    }
}

TEST_P(FinishedGoodsStoreTest, ProductsWaitingForDeliveryComeFirstOnBothEngines)
{
    const ListStatement all = FinishedGoodsStore::goodsQuery().statement(db().dialect());
    QuerySource list(db(), all.select, all.params, all.orderBy, all.key);
    list.open();
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_TRUE(list.record(0).value(u("送货")).toString().isEmpty());
    EXPECT_TRUE(list.record(1).value(u("送货")).toString().isEmpty());
    EXPECT_FALSE(list.record(2).value(u("送货")).toString().isEmpty());
    EXPECT_GE(list.positionOf(delivered), 2);
    EXPECT_GE(list.positionOf(returned), 2);
}

INSTANTIATE_ENGINES(FinishedGoodsStoreTest);

} // namespace
