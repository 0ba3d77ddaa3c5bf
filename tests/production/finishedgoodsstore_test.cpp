/*
 * Exercises FinishedGoodsStore once per database engine. Each test ticks cp rows in the TickedRows
 * that FinishedGoodsStore::ticks returns for ws1, calls deleteTicked, returnTicked, deliveryNotes
 * or notePrinted, and then reads the 送货 state and 送货日期 back with plain SQL. The fixture registers
 * one customer and gives it three products, plus a fourth for a customer who has no register
 * entry. Writing calls run inside expectAtomic over cp and list_ticks. Each test also checks which
 * ticks a call removed and which it left.
 */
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

// Converts a UTF-8 literal to QString; table columns, customer names and expected messages are all
// non-ASCII, so every literal passes through here.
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
        // Nothing is seeded when m_test is not set after the base SetUp.
        if (!m_test)
            return;
        // Only this customer is registered; the stranger product's customer has no register row,
        // which deliveryNotes later reports instead of printing.
        CustomerBuilder(db()).name(u("金鼎装饰")).set(u("客户地址"), u("城南路1号")).insert();
        waiting = product("金鼎装饰", "灯箱", QString());
        delivered = product("金鼎装饰", "门头", u("已送货"));
        returned = product("金鼎装饰", "展板", u("已退货"));
        stranger = product("无名客户", "名片", QString());
    }
    // Inserts one cp row of quantity 1 and returns its rid. An empty state stores NULL in both 送货
    // and 送货日期, so a waiting product has no date. Any other state also gets one fixed earlier
    // delivery date, which a reprint or an untouched row is expected to keep.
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
    // For queries whose single result is a number, such as COUNT(*).
    int count(const char *sql) { return db().scalar(u(sql)).toInt(); }

    // Later than the seeded delivery date, so a row the store re-dated is told apart from one it
    // left alone.
    const QDate today{2026, 12, 13};
    const QStringList kTables = {u("cp"), u("list_ticks")};
    int waiting = 0, delivered = 0, returned = 0, stranger = 0;
};

// Three products are ticked, but only waiting and returned lack 已送货, so deleteTicked reports 2.
// Four rows minus two leaves the delivered product and the unticked stranger. The tick on the kept
// delivered row is cleared as well.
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

// Returning ignores the current state: the waiting and the delivered product both become 已退货 dated
// today, a count of 2. The unticked returned product keeps its seeded date.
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

// With nothing ticked there are no notes. With five ticked there are three notes: the second
// customer's waiting product today, a reprint for the delivered product on its own delivery day,
// and the registered customer's waiting and returned products together today. The unregistered
// customer's product is counted in unknownCustomers and unknownProducts rather than getting a
// note.
TEST_P(FinishedGoodsStoreTest, ANoteIsOneCustomersDeliveryOfOneDayAndMarksOnlyWhatItPrinted)
{
    FinishedGoodsStore store(db());
    TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws1"));
    EXPECT_TRUE(store.deliveryNotes(ticks, today).notes.isEmpty())
        << "nothing ticked: 无成品可以打印送货单！";
    CustomerBuilder(db()).name(u("华美广告")).insert();
    const int other = product("华美广告", "招牌", QString());
    for (int rid : {waiting, delivered, returned, stranger, other})
        ticks.setTicked(rid, true);

    const FinishedGoodsStore::DeliveryNotes found = store.deliveryNotes(ticks, today);
    // 华美广告 today; 金鼎装饰's reprint of 1 November and its note of today.
    ASSERT_EQ(found.notes.size(), 3);
    // Renders each note as customer, MM-dd day, reprint marker and product names, so grouping,
    // order and reprint flags are checked in one comparison.
    QStringList notes;
    for (const auto &note : found.notes) {
        QStringList names;
        for (const QVariantList &row : note.rows.rows)
            names << row.at(note.rows.fields.indexOf(u("成品名称"))).toString();
        notes << u("%1 %2%3: %4")
                     .arg(note.customer, note.day.toString(u("MM-dd")), note.reprint ? u(" 补打") : QString(),
                          names.join(u(",")));
    }
    EXPECT_EQ(notes, (QStringList{u("华美广告 12-13: 招牌"), u("金鼎装饰 11-01 补打: 门头"),
                                  u("金鼎装饰 12-13: 灯箱,展板")}))
        << "customers in the engine's order; a returned product goes out again today";
    // A note's rows begin with the customer's register fields, so the address column carries the
    // register address beside each product.
    EXPECT_EQ(found.notes.at(2).rows.fields.mid(0, 3),
              (QStringList{u("客户名称"), u("客户地址"), u("联系电话")}));
    EXPECT_EQ(found.notes.at(2).rows.rows.at(0).at(1).toString(), u("城南路1号"));
    EXPECT_EQ(found.unknownCustomers, QStringList{u("无名客户")})
        << "a customer not in the register is named, not printed";
    EXPECT_EQ(found.unknownProducts, 1);

    // Printing 金鼎装饰's note of today marks its products and nothing else.
    EXPECT_GT(expectAtomic(db(), kTables, [&] { return store.notePrinted(ticks, found.notes.at(2)) == 2; }),
              1);
    // notePrinted on today's note marks only its two rows delivered today and drops only their
    // ticks. The delivered, stranger and other ticks remain.
    for (int rid : {waiting, returned}) {
        EXPECT_EQ(state(rid), u("已送货")) << rid;
        EXPECT_EQ(day(rid), today) << rid;
    }
    EXPECT_TRUE(state(stranger).isEmpty()) << "not printed, not delivered";
    EXPECT_TRUE(state(other).isEmpty()) << "another customer's note was not printed";
    EXPECT_EQ(ticks.tickedKeys(),
              (QSet<QString>{QString::number(delivered), QString::number(stranger), QString::number(other)}));

    // The reprint keeps the day the product went out and clears its tick, so that the next
    // return does not take it back.
    EXPECT_EQ(store.notePrinted(ticks, found.notes.at(1)), 0);
    // A reprint changes no rows, reports 0 and keeps the earlier delivery day, yet still removes
    // its tick.
    EXPECT_EQ(day(delivered), QDate(2026, 11, 1));
    EXPECT_FALSE(ticks.tickedKeys().contains(QString::number(delivered)));

    // The cploc find text is today's day, and it matches exactly the two products just marked, so
    // the goods query searches 送货日期.
    const ListStatement printedToday =
        FinishedGoodsStore::goodsQuery().statement(db().dialect(), {{u("cploc"), u("2026-12-13")}});
    EXPECT_EQ(db().scalar(printedToday.countSql(), printedToday.params).toInt(), 2)
        << "the find box reads the delivery date";
}

// Each case registers a customer with some of 送货地址, 客户地址, 联系电话 and 电话 set. The note prints 送货地址
// when it is filled and 客户地址 otherwise, and likewise 联系电话 before 电话. The last case shows that an
// empty string falls back just as NULL does.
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
    // An invalid QVariant, passed for every field a case leaves unset.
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
    const FinishedGoodsStore::DeliveryNotes found = FinishedGoodsStore(db()).deliveryNotes(ticks, today);
    ASSERT_EQ(found.notes.size(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.customer);
        // Notes are looked up by customer rather than by position, because the customer order
        // comes from the engine.
        const auto note = std::find_if(
            found.notes.cbegin(), found.notes.cend(),
            [&](const FinishedGoodsStore::DeliveryNote &n) { return n.customer == u(c.customer); });
        ASSERT_NE(note, found.notes.cend());
        const RowSet &rows = note->rows;
        EXPECT_EQ(rows.rows.at(0).at(rows.fields.indexOf(u("客户地址"))).toString(), u(c.printedAddress));
        EXPECT_EQ(rows.rows.at(0).at(rows.fields.indexOf(u("联系电话"))).toString(), u(c.printedPhone));
    }
}

// Opens the unfiltered goods query through QuerySource with its own order and key. Of the four
// rows, the two without a 送货 state must come at rows 0 and 1 on every engine, with the delivered
// and returned products at position 2 or later.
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

// Runs each TEST_P above once for every engine.
INSTANTIATE_ENGINES(FinishedGoodsStoreTest);

} // namespace
