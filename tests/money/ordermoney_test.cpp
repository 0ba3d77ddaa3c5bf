#include "customers/customerstore.h"
#include "db/database.h"
#include "list/tickedrows.h"
#include "money/cents.h"
#include "money/moneylists.h"
#include "money/receiptstore.h"
#include "money/statementstore.h"
#include "money/writeoffstore.h"
#include "support/builders.h"
#include "support/testdb.h"

// Which orders count as owed, as sales and as profit, the same in every money window: a voided
// order owes nothing and sells nothing, an order marked paid owes nothing.
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class OrderMoneyTest : public EngineTest
{
protected:
    void order(const char *number, const char *state, const QDate &day,
               QList<std::pair<const char *, double>> lines, const char *customer = "金鼎装饰")
    {
        OrderBuilder b(db());
        double total = 0;
        for (const auto &[name, amount] : lines) {
            b.line(u(name), 1, amount, {{u("客户名称"), u(customer)}});
            total += amount;
        }
        b.number(u(number)).customer(u(customer)).total(total).set(u("日期2"), day.startOfDay());
        if (state)
            b.state(u(state));
        b.insert();
    }
    int receipt(double amount, const QDate &day, const char *customer = "金鼎装饰")
    {
        return ReceiptBuilder(db()).customer(u(customer)).amount(amount).date(day.startOfDay()).insert();
    }
    QString orderIs(const char *number)
    {
        SqlQuery q(db(), u("SELECT 已收金额, 状态 FROM shd WHERE 送货单号 = :n"));
        q.bind(u("n"), u(number)).exec();
        q.next();
        return QStringLiteral("%1 %2").arg(Cents::of(q.value(0))).arg(q.value(1).toString()).trimmed();
    }
    // The sum of a column over every row a list statement gives, in cents.
    qint64 sum(const ListStatement &s, const char *column)
    {
        return Cents::of(
            db().scalar(QStringLiteral("SELECT SUM(%1) FROM (%2) AS t").arg(u(column), s.select), s.params));
    }
};

TEST_P(OrderMoneyTest, WriteOffPaysOnlyOrdersThatOwe)
{
    // A voided order and one marked paid by hand (nothing received) come first by number.
    order("D1", "已作废", QDate(2026, 12, 1), {{"灯箱", 100}});
    order("D2", "已收款", QDate(2026, 12, 1), {{"门头", 80}});
    order("D3", nullptr, QDate(2026, 12, 2), {{"名片", 200}});
    const int r = receipt(200, QDate(2026, 12, 3));

    WriteOffStore store(db());
    EXPECT_EQ(store.openCustomerNames(), QStringList{u("金鼎装饰")});
    EXPECT_EQ(store.settleCustomer(u("金鼎装饰")), 1);
    EXPECT_EQ(orderIs("D1"), u("0 已作废")) << "a voided order owes nothing";
    EXPECT_EQ(orderIs("D2"), u("0 已收款")) << "an order marked paid by hand swallows no payment";
    EXPECT_EQ(orderIs("D3"), u("20000 已收款"));
    EXPECT_EQ(store.ordersPaidBy(r), QStringList{u("D3")});
    EXPECT_TRUE(store.openCustomerNames().isEmpty());
}

TEST_P(OrderMoneyTest, AWrittenOffReceiptIsNotDeletedAndTheMessageNamesItsOrders)
{
    order("D1", nullptr, QDate(2026, 12, 1), {{"灯箱", 60}});
    order("D2", nullptr, QDate(2026, 12, 2), {{"门头", 40}});
    const int early = receipt(60, QDate(2026, 12, 1));
    const int late = receipt(100, QDate(2026, 12, 2));
    WriteOffStore(db()).settleCustomer(u("金鼎装饰"));
    WriteOffStore(db()).settleCustomer(u("金鼎装饰")); // nothing more to pair
    const int open = receipt(10, QDate(2026, 12, 5));

    TickedRows ticks(db(), u("ws"), u("ywsk"), u("编号"), TickedRows::KeyKind::Integer);
    for (int id : {early, late, open})
        ticks.setTicked(id, true);
    QString refusal;
    EXPECT_EQ(ReceiptStore(db()).deleteTicked(ticks, &refusal), 1)
        << "only the receipt nothing was taken from";
    EXPECT_TRUE(refusal.contains(u("D1"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(u("D2"))) << refusal.toStdString();
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM ywsk")).toInt(), 2);
    EXPECT_EQ(orderIs("D1"), u("6000 已收款"));
    EXPECT_EQ(ticks.count(), 0);
}

TEST_P(OrderMoneyTest, AStatementOfOneItemSetsMoneyAgainstWholeOrders)
{
    // 灯箱 billed 40 on an order of 100 that received 50: the order owes 50, not the item -10.
    order("D1", "已打印", QDate(2026, 12, 1), {{"灯箱", 40}, {"门头", 60}});
    db().exec(u("UPDATE shd SET 已收金额 = 50 WHERE 送货单号 = 'D1'"));
    StatementStore store(db());
    const ListStatement lines = StatementStore::linesQuery().statement(
        db().dialect(), {{u("khedit"), u("金鼎装饰")}, {u("xmedit"), u("灯箱")}});
    EXPECT_EQ(sum(lines, "金额"), 4000);
    EXPECT_EQ(sum(lines, "本单已收"), 5000);
    EXPECT_EQ(sum(lines, "本单欠款"), 5000);
    const StatementStore::Money m = store.money(u("金鼎装饰"), lines);
    EXPECT_EQ(m.billed, 10000);
    EXPECT_EQ(m.owed, 5000);
    const RowSet row = store.receivedRow(u("金鼎装饰"), lines);
    EXPECT_EQ(row.fields, (QStringList{u("客户名称"), u("已收款"), u("应收款"), u("尚欠金额")}));
    EXPECT_EQ(Cents::of(row.rows[0].value(3)), 5000);
}

// A customer with a voided order, a part-paid order, an order marked paid by hand, receipts and
// a write-off run: every window that reads money from the orders says the same.
TEST_P(OrderMoneyTest, EveryMoneyWindowAgreesToTheCent)
{
    order("D1", "已作废", QDate(2026, 11, 1), {{"灯箱", 100}});
    order("D2", "已打印", QDate(2026, 11, 2), {{"灯箱", 200}, {"门头", 100}});
    order("D3", "已收款", QDate(2026, 11, 3), {{"灯箱", 80}});
    order("D4", "已签回", QDate(2026, 11, 4), {{"灯箱", 50}, {"名片", 100}});
    order("H1", nullptr, QDate(2026, 11, 4), {{"灯箱", 70}}, "华联超市");
    receipt(100, QDate(2026, 11, 5));
    receipt(120.5, QDate(2026, 11, 20));
    const WriteOffStore::Outcome run = WriteOffStore(db()).settleAll();
    EXPECT_EQ(run.pairs, 2);
    EXPECT_EQ(orderIs("D2"), u("10000 已打印"));
    EXPECT_EQ(orderIs("D4"), u("12050 已签回"));
    const qint64 owed = 20000 + 2950;
    const qint64 sales = 30000 + 8000 + 15000;

    // The customer register: what it traded and still owes; the credit-limit question.
    CustomerBuilder(db()).name(u("金鼎装饰")).set(u("信用额度"), 1000).insert();
    SqlQuery k(db(), [&] {
        const ListStatement s = CustomerStore::debtors();
        return s.select;
    }());
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(Cents::of(k.value(u("交易金额"))), sales);
    EXPECT_EQ(Cents::of(k.value(u("欠款金额"))), owed);
    EXPECT_EQ(CustomerStore(db()).credit(u("金鼎装饰"))->owed, owed);

    // The statement, owing and all, with and without an item (灯箱 is on both owing orders).
    StatementStore statement(db());
    for (int all : {0, 1}) {
        for (const char *item : {"", "灯箱"}) {
            const ListStatement lines = StatementStore::linesQuery().statement(
                db().dialect(), {{u("khedit"), u("金鼎装饰")}, {u("xmedit"), u(item)}, {u("xs"), all}});
            SCOPED_TRACE(std::string(all ? "全部" : "欠款") + " item " + item);
            EXPECT_EQ(sum(lines, "本单欠款"), owed);
            EXPECT_EQ(Cents::of(statement.receivedRow(u("金鼎装饰"), lines).rows[0].value(3)), owed);
        }
    }
    const ListStatement everything =
        StatementStore::linesQuery().statement(db().dialect(), {{u("khedit"), u("金鼎装饰")}, {u("xs"), 1}});
    EXPECT_EQ(sum(everything, "金额"), sales) << "the voided order's lines are billed to nobody";
    const ListStatement owing =
        StatementStore::linesQuery().statement(db().dialect(), {{u("khedit"), u("金鼎装饰")}});
    EXPECT_EQ(sum(owing, "金额") - Cents::of(statement.receivedRow(u("金鼎装饰"), owing).rows[0].value(1)),
              owed)
        << "a statement format that subtracts the money row from the lines prints the same";

    // The order list and the daily summary, over the customer's days and over all days.
    const MoneyLists::Definition detail = MoneyLists::definition(MoneyLists::Member::PerformanceDetail);
    const ListStatement orders = detail.query.statement(db().dialect(), {{u("skh"), u("金鼎装饰")}});
    EXPECT_EQ(sum(orders, "总金额"), sales);
    EXPECT_EQ(sum(orders, "应收金额"), owed);
    EXPECT_EQ(sum(orders, "总金额") - sum(orders, "已收金额"), owed);
    const MoneyLists::Definition summary = MoneyLists::definition(MoneyLists::Member::PerformanceSummary);
    const ListStatement days = summary.query.statement(db().dialect(), {});
    const ListStatement allOrders = detail.query.statement(db().dialect(), {});
    EXPECT_EQ(sum(days, "销售金额"), sum(allOrders, "总金额"));
    EXPECT_EQ(sum(days, "应收金额"), sum(allOrders, "应收金额"));
    EXPECT_EQ(sum(days, "应收金额"), owed + 7000);
}

INSTANTIATE_ENGINES(OrderMoneyTest);

} // namespace
