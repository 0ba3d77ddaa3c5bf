/*
 * Tests CustomerStore on each database engine against four customers and their orders made in
 * SetUp. The browse query's traded and owed sums come from the orders, and the debtor list and
 * credit check are built on them. Stored amounts are written back only where they differ, and the
 * smart search reaches every column group. A record save is refused when a column changed
 * elsewhere, and the older address and phone columns stand in when the newer ones are empty. The
 * `save` helper repeats the record form's order of work: load the row first, then save the typed
 * values against it.
 */
#include "customers/customerstore.h"
#include "db/database.h"
#include "list/tablesource.h"
#include "money/cents.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

// The customer names and column names are Chinese, so every literal goes through UTF-8 decoding.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// 甲 paid in full, 乙 part-paid, 丙 with a voided order and an unpaid one, 丁 without orders.
class CustomerStoreTest : public EngineTest
{
protected:
    // The record form's save: the row read when the form was filled, then the typed values.
    void save(int id, const QVariantMap &values)
    {
        // TableSource::load captures the row as it is now; CustomerStore::save later compares
        // against this captured row, which is how a change made elsewhere in between is caught.
        const TableRows rows = CustomerStore::recordRows(id);
        TableSource record(db(), rows.table, rows.where, rows.params, rows.orderBy);
        record.load();
        CustomerStore(db()).save(record, values);
    }
    void SetUp() override
    {
        EngineTest::SetUp();
        // When EngineTest::SetUp left no test database for this engine, nothing is inserted.
        if (!m_test)
            return;
        // psid maps each name to the id its insert returned, so tests can address a record by
        // name.
        for (const char *name : {"甲", "乙", "丙", "丁"})
            psid.insert(u(name), CustomerBuilder(db()).name(u(name)).set(u("客户简称"), u(name)).insert());
        // Totals: 甲 100 paid 100, 乙 300.1 paid 100, 丙 a voided 500 and an unpaid 50, 丁 nothing.
        OrderBuilder(db()).number("A1").customer("甲").total(100).set(u("已收金额"), 100).state(u("已收款")).insert();
        OrderBuilder(db()).number("B1").customer("乙").total(300.1).set(u("已收金额"), 100).insert();
        OrderBuilder(db()).number("C1").customer("丙").total(500).state(u("已作废")).insert();
        OrderBuilder(db()).number("C2").customer("丙").total(50).insert();
    }
    // name -> "traded owed" in cents, for the rows of a statement.
    QMap<QString, QString> amounts(const ListStatement &s, QStringList *order = nullptr)
    {
        // The statement's select is wrapped as a subquery and sorted by its own orderBy, so
        // `order` shows the order the list itself would use.
        SqlQuery q(db(), QStringLiteral("SELECT 客户名称, 交易金额, 欠款金额 FROM (%1) AS t ORDER BY %2").arg(s.select, s.orderBy));
        q.bind(s.params).exec();
        QMap<QString, QString> rows;
        while (q.next()) {
            rows.insert(q.value(0).toString(),
                        QStringLiteral("%1 %2").arg(Cents::of(q.value(1))).arg(Cents::of(q.value(2))));
            if (order)
                *order << q.value(0).toString();
        }
        return rows;
    }
    QMap<QString, int> psid;
};

TEST_P(CustomerStoreTest, TradedAndOwedComeFromTheOrdersWithVoidedOnesLeftOut)
{
    // No filter values given, so every customer is listed.
    const ListStatement all = CustomerStore::browseQuery().statement(db().dialect(), {});
    // 乙 owes 30010 - 10000 = 20010; 丙's voided 500 counts for neither sum, leaving 5000 traded and
    // owed.
    const QMap<QString, QString> expected{
        {u("甲"), u("10000 0")}, {u("乙"), u("30010 20010")}, {u("丙"), u("5000 5000")}, {u("丁"), u("0 0")}};
    EXPECT_EQ(amounts(all), expected);

    QStringList order;
    // Only 乙 and 丙 owe more than zero; 乙's 20010 sorts before 丙's 5000.
    EXPECT_EQ(amounts(CustomerStore::debtors(), &order).size(), 2);
    EXPECT_EQ(order, (QStringList{u("乙"), u("丙")})) << "the largest debt first";

    const std::optional<CustomerStore::Credit> none = CustomerStore(db()).credit(u("乙"));
    EXPECT_FALSE(none.has_value()) << "no limit, no check";
    // A limit of 1000 reads back as 100000 cents, checked against the 5000 owed on the unpaid 50.
    db().exec(u("UPDATE cust SET 信用额度 = 1000 WHERE 客户名称 = '丙'"));
    const std::optional<CustomerStore::Credit> credit = CustomerStore(db()).credit(u("丙"));
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->limit, 100000);
    EXPECT_EQ(credit->owed, 5000);
}

TEST_P(CustomerStoreTest, TheStoredAmountsFollowTheOrdersWritingOnlyWhatDiffers)
{
    const ListStatement all = CustomerStore::browseQuery().statement(db().dialect(), {});
    // The same helper is pointed at cust itself, reading the amounts stored in the customer rows
    // rather than those summed from the orders.
    auto stored = [&] { return amounts({u("SELECT * FROM cust"), {}, u("客户名称"), u("psid")}); };
    CustomerStore store(db());
    // The call returns how many customer rows it rewrote: all four at first, none on the repeat at
    // 161.
    EXPECT_EQ(store.storeChangedAmounts(), 4) << "amounts never stored differ from the orders'";
    EXPECT_EQ(stored(), amounts(all));
    EXPECT_EQ(store.storeChangedAmounts(), 0);

    // Raising B1 to 400 changes only 乙: traded 40000, owed 40000 - 10000 = 30000.
    db().exec(u("UPDATE shd SET 总金额 = 400 WHERE 送货单号 = 'B1'"));
    EXPECT_EQ(store.storeChangedAmounts(), 1);
    EXPECT_EQ(stored().value(u("乙")), u("40000 30000"));
    EXPECT_EQ(stored(), amounts(all));

    // With nothing to change nothing is written: another workstation's write lock does not stop
    // it (a write would wait for the lock and fail).
    std::unique_ptr<Database> other = m_test->reopen();
    // SQLite takes the write lock with BEGIN IMMEDIATE; the other engine locks cust exclusively
    // and bounds this connection's wait to 5 s, so an attempted write fails instead of hanging.
    if (GetParam() == Engine::SQLite) {
        other->exec(u("BEGIN IMMEDIATE"));
    } else {
        other->exec(u("BEGIN"));
        other->exec(u("LOCK TABLE cust IN EXCLUSIVE MODE"));
        db().exec(u("SET lock_timeout = '5s'"));
    }
    EXPECT_EQ(store.storeChangedAmounts(), 0);
    // Releases the lock taken by the other connection.
    other->exec(u("ROLLBACK"));
}

TEST_P(CustomerStoreTest, TheSmartSearchReachesEveryColumnGroupAndARecordIsSavedWhole)
{
    CustomerStore store(db());
    // One value per column group, so each can be found by the smart search below.
    QVariantMap values{{u("客户编号"), u("K-07")}, {u("主要业务"), u("连锁药店的门头")}, {u("邮编"), u("310000")},
                       {u("客户状态"), u("合作中")}, {u("信用额度"), 5000.0}, {u("无效客户"), false}};
    save(psid.value(u("丁")), values);
    const QVariantMap record = store.record(psid.value(u("丁")));
    EXPECT_EQ(record.value(u("客户编号")).toString(), u("K-07"));
    EXPECT_EQ(Cents::of(record.value(u("信用额度"))), 500000);

    // Each typed text matches one column of 丁 only: the code, the business, a prefix of the
    // postcode, the status.
    for (const char *typed : {"K-07", "药店", "3100", "合作"}) {
        const ListStatement s = CustomerStore::browseQuery().statement(db().dialect(), {{u("znedit"), u(typed)}});
        EXPECT_EQ(amounts(s).keys(), QStringList{u("丁")}) << typed;
    }
    // "200.1" matches 乙's owed amount of 200.1.
    const ListStatement owed = CustomerStore::browseQuery().statement(db().dialect(), {{u("znedit"), u("200.1")}});
    EXPECT_EQ(amounts(owed).keys(), QStringList{u("乙")}) << "the debt is searched as text";

    // Too long a code is refused with the reason; nothing of the record changes.
    values.insert(u("客户编号"), QString(60, QLatin1Char('K')));
    values.insert(u("邮编"), u("999999"));
    EXPECT_THROW(save(psid.value(u("丁")), values), DbError);
    EXPECT_EQ(store.record(psid.value(u("丁"))).value(u("邮编")).toString(), u("310000"));
}

TEST_P(CustomerStoreTest, ARecordChangedElsewhereSinceTheFormWasFilledIsNotOverwritten)
{
    const int id = psid.value(u("丁"));
    // The form's row is read before the other connection changes 联系人 and 手机 below.
    const TableRows rows = CustomerStore::recordRows(id);
    TableSource record(db(), rows.table, rows.where, rows.params, rows.orderBy);
    record.load();
    auto other = m_test->reopen();
    other->exec(u("UPDATE cust SET 联系人 = '老王', 手机 = '13900000000' WHERE psid = :p"), {{u("p"), id}});

    // The same column typed here: refused, and the record holds the other workstation's value.
    EXPECT_THROW(CustomerStore(db()).save(record, {{u("联系人"), u("小李")}}), RowRefused);
    EXPECT_EQ(CustomerStore(db()).record(id).value(u("联系人")).toString(), u("老王"));
    // After the refusal the loaded row holds the current value, so the next save compares against
    // 老王.
    EXPECT_EQ(record.value(0, record.fields().indexOf(u("联系人"))).toString(), u("老王"));
    // Another column: saved, and the other workstation's change stays.
    CustomerStore(db()).save(record, {{u("联系人"), u("老王")}, {u("邮编"), u("310000")}});
    const QVariantMap now = CustomerStore(db()).record(id);
    EXPECT_EQ(now.value(u("邮编")).toString(), u("310000"));
    EXPECT_EQ(now.value(u("手机")).toString(), u("13900000000"));
    other->exec(u("DELETE FROM cust WHERE psid = :p"), {{u("p"), id}});
    // With the row deleted, the save throws DbError.
    EXPECT_THROW(CustomerStore(db()).save(record, {{u("邮编"), u("310001")}}), DbError);
}

// A customer's address and telephone as the record form writes them (送货地址, 联系电话), and
// as a database from before may hold them only (客户地址, 电话).
struct ContactCase
{
    const char *name;
    const char *deliveryAddress; // 送货地址, written by the form
    const char *address;         // 客户地址
    const char *contactPhone;    // 联系电话, written by the form
    const char *phone;           // 电话
    // The address and phone the lists, search and record form are expected to show for this case.
    const char *shownAddress;
    const char *shownPhone;
};

// Cases: form columns only; old columns only; both, where the form's win; and the form's columns
// empty, where an empty string gives way to the old columns.
const ContactCase kContacts[] = {
    {"填表客户", "城东路8号", nullptr, "5550001", nullptr, "城东路8号", "5550001"},
    {"旧库客户", nullptr, "城南路1号", nullptr, "5550002", "城南路1号", "5550002"},
    {"两处都有", "城西路3号", "城北路4号", "5550003", "5550004", "城西路3号", "5550003"},
    {"填表留空", "", "城中路5号", "", "5550005", "城中路5号", "5550005"},
};

// A null pointer yields a null QVariant, so the column stays NULL, unlike the empty strings of
// 填表留空.
QVariant orNull(const char *value)
{
    return value ? QVariant(QString::fromUtf8(value)) : QVariant();
}

TEST_P(CustomerStoreTest, TheAddressAndTelephoneShownAndSearchedAreTheFormsWithTheOldColumnsStandingIn)
{
    for (const ContactCase &c : kContacts)
        psid.insert(u(c.name), CustomerBuilder(db())
                                   .name(u(c.name))
                                   .set(u("客户简称"), u(c.name))
                                   .set(u("送货地址"), orNull(c.deliveryAddress))
                                   .set(u("客户地址"), orNull(c.address))
                                   .set(u("联系电话"), orNull(c.contactPhone))
                                   .set(u("电话"), orNull(c.phone))
                                   .insert());
    // name -> "address phone" for the rows of a statement.
    const auto contacts = [&](const ListStatement &s) {
        // Only 送货地址 and 联系电话 are read, so the fallback to the old columns must already be done
        // inside each statement's select.
        SqlQuery q(db(), QStringLiteral("SELECT 客户名称, 送货地址, 联系电话 FROM (%1) AS t").arg(s.select));
        q.bind(s.params).exec();
        QMap<QString, QString> rows;
        while (q.next())
            rows.insert(q.value(0).toString(),
                        q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString());
        return rows;
    };
    const QMap<QString, QString> all = contacts(CustomerStore::browseQuery().statement(db().dialect(), {}));
    CustomerStore store(db());
    for (const ContactCase &c : kContacts) {
        SCOPED_TRACE(c.name);
        const QString shown = u(c.shownAddress) + QLatin1Char(' ') + u(c.shownPhone);
        EXPECT_EQ(all.value(u(c.name)), shown) << "the browse list";
        EXPECT_EQ(contacts(CustomerStore::customer(psid.value(u(c.name)))).value(u(c.name)), shown)
            << "the tree's choice";
        const QVariantMap record = store.record(psid.value(u(c.name)));
        EXPECT_EQ(record.value(u("送货地址")).toString() + QLatin1Char(' ') +
                      record.value(u("联系电话")).toString(),
                  shown)
            << "the record form";
        // Every shown address and phone is unique among all the customers, so each search must
        // find exactly this one.
        for (const char *typed : {c.shownAddress, c.shownPhone}) {
            const ListStatement found =
                CustomerStore::browseQuery().statement(db().dialect(), {{u("znedit"), u(typed)}});
            EXPECT_EQ(contacts(found).keys(), QStringList{u(c.name)}) << "the smart search for " << typed;
        }
    }
}

TEST_P(CustomerStoreTest, EachAttributeOffersItsOwnDistinctValuesInOrder)
{
    // The second row's payment is an empty string and the third's is NULL; neither may appear in a
    // list.
    db().exec(u("INSERT INTO 客户属性 (客户状态, 付款方式) VALUES ('合作中', '月结')"));
    db().exec(u("INSERT INTO 客户属性 (客户状态, 付款方式) VALUES ('暂停', '')"));
    db().exec(u("INSERT INTO 客户属性 (客户状态, 信用等级) VALUES ('合作中', 'A')"));
    const QList<QStringList> lists = CustomerStore(db()).attributeLists();
    // Seven lists, one per attribute column; index 0 is the status, 1 the payment method, 2 the
    // credit grade.
    ASSERT_EQ(lists.size(), 7);
    QStringList states{u("合作中"), u("暂停")};
    // Sorted the same way the store is expected to order each list.
    states.sort();
    EXPECT_EQ(lists[0], states);
    EXPECT_EQ(lists[1], QStringList{u("月结")}) << "an empty value is offered nowhere";
    EXPECT_EQ(lists[2], QStringList{u("A")});
    EXPECT_TRUE(lists[3].isEmpty());
}

// Runs every test of this fixture once per database engine.
INSTANTIATE_ENGINES(CustomerStoreTest);

} // namespace
