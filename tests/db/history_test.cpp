/*
 * Tests that each change the shop tracks writes its history rows inside the change's own
 * transaction. SetUp stamps the connection with a user and workstation. It then builds one
 * customer with orders, receipts, a finished good, expenses, a purchase and users, and fixes the
 * numbering clock at 2026-12-12. The cases run in order on shared data: an order is printed and
 * then voided, a copy is made and then deleted, receipts are saved and then settled. Each action
 * runs through expectAtomic, and the history rows written after the previous highest id must equal
 * the expected ones.
 */
#include "app/userstore.h"
#include "db/history.h"
#include "history/historylists.h"
#include "list/tickedrows.h"
#include "money/expensestore.h"
#include "money/receiptstore.h"
#include "money/writeoffstore.h"
#include "orders/numbering.h"
#include "orders/orderrecords.h"
#include "orders/ordersave.h"
#include "orders/orderstore.h"
#include "production/finishedgoodsstore.h"
#include "production/productionstore.h"
#include "purchasing/purchasestore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

// Every change the shop asks "who did this?" about leaves its history rows in the transaction
// of the change: a change refused at any of its statements leaves none, a committed one exactly
// its own, naming the connection's user and workstation.

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// One history row as text: kind, key, action, field, before, after.
using Row = QStringList;

// The tables expectAtomic checks, including history itself, so a refused run may leave no history
// row behind either.
const QStringList kTables = {u("history"), u("shd"),  u("shdsp"), u("cust_sp"),   u("djno"),
                             u("cp"),      u("ywsk"), u("hxmx"),  u("zcdj"),      u("zcdjM"),
                             u("purM"),    u("purD"), u("sp"),    u("usertable"), u("list_ticks")};

class HistoryTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        // Every history row written later must carry this user and this workstation.
        db().setActor(u("张三"));
        db().setWorkstation(u("前台电脑"));
        customer = CustomerBuilder(db()).name("金鼎装饰").salesman("张伟").insert();
        WorkingItemBuilder(db())
            .customer("金鼎装饰")
            .customerId(customer)
            .name("门头")
            .quantity(2)
            .price(150)
            .amount(300)
            .insert();
        OrderBuilder(db())
            .number("N1")
            .customer("金鼎装饰")
            .state("未打印")
            .total(19.98)
            .set("备注", "旧")
            .line("灯箱", 2, 9.99)
            .insert();
        OrderBuilder(db())
            .number("N2")
            .customer("金鼎装饰")
            .state("已打印")
            .total(100)
            .line("展板", 1, 100)
            .insert();
        // Numbers restart each month and the clock is fixed at 2026-12-12, so the proposals are
        // 2026120001 and then 2026120002.
        numbering = std::make_unique<OrderNumbering>(db(), NumberingSettings{u("每月从1开始"), {}},
                                                     [] { return QDate(2026, 12, 12); });
        receipt = ReceiptBuilder(db())
                      .customer("金鼎装饰")
                      .amount(30)
                      .date(QDateTime(QDate(2026, 12, 1), QTime()))
                      .insert();
        approvedReceipt = ReceiptBuilder(db())
                              .customer("金鼎装饰")
                              .amount(5)
                              .state("已审核")
                              .date(QDateTime(QDate(2026, 12, 5), QTime()))
                              .insert();
        // A receipt of another customer, left out of the settlement and deleted in the last case.
        spareReceipt = ReceiptBuilder(db()).customer("城南").amount(3).insert();
        product =
            insertRow(db(), u("cp"),
                      {{u("业务单号"), u("N2")}, {u("客户名称"), u("金鼎装饰")}, {u("成品名称"), u("展板")}});
        expense = insertRow(db(), u("zcdj"),
                            {{u("日期"), QDateTime(QDate(2026, 12, 2), QTime())}, {u("金额"), 12.5}});
        bookedExpense = insertRow(db(), u("zcdjM"),
                                  {{u("日期"), QDateTime(QDate(2026, 12, 2), QTime())}, {u("金额"), 8}});
        PurchaseBuilder(db()).number("JH1").line("铝板", 3, 20, {{u("商品编号"), u("L01")}}).insert();
        MaterialBuilder(db()).code("L01").name("铝板").stock(1).insert();
        clerk = insertRow(db(), u("usertable"), {{u("用户"), u("李四")}, {u("权限"), u("操作")}});
        // The existing user A's rid, passed as the user who saves 李四's new right.
        manager = db().scalar(u("SELECT rid FROM usertable WHERE 用户 = 'A'")).toInt();
    }

    TickedRows ticks(const char *table, const char *key)
    {
        // The 编号 and rid keys are integers; any other key is text.
        return TickedRows(db(), u("ws1"), u(table), u(key),
                          u(key) == u("编号") || u(key) == u("rid") ? TickedRows::KeyKind::Integer
                                                                    : TickedRows::KeyKind::Text);
    }

    // Gives 0 on an empty history table, so rowsAfter(0, …) returns every row.
    int lastId() { return db().scalar(u("SELECT COALESCE(MAX(id), 0) FROM history")).toInt(); }

    // The rows written after `id`, in order, and whether each names the user and workstation.
    QList<Row> rowsAfter(int id, bool *stamped)
    {
        SqlQuery q(db(), u("SELECT object_kind, object_key, action, field, old_value, new_value, user_name, "
                           "workstation, changed_at FROM history WHERE id > :id ORDER BY id"));
        q.bind(u("id"), id).exec();
        QList<Row> rows;
        *stamped = true;
        while (q.next()) {
            Row r;
            for (int i = 0; i < 6; ++i)
                r << q.value(i).toString();
            rows << r;
            *stamped = *stamped && q.value(6).toString() == u("张三") &&
                       q.value(7).toString() == u("前台电脑") && !q.value(8).isNull();
        }
        return rows;
    }

    int customer = 0;
    int receipt = 0;
    int approvedReceipt = 0;
    int spareReceipt = 0;
    QString shown; // the order number a window shows
    int product = 0;
    int expense = 0;
    int bookedExpense = 0;
    int clerk = 0;
    int manager = 0;
    std::unique_ptr<OrderNumbering> numbering;
};

const StateEntry &entryFor(const QString &state)
{
    for (const StateEntry &e : stateEntries())
        if (e.state == state)
            return e;
    // A state that stateEntries() lacks throws logic_error, failing the case loudly.
    throw std::logic_error("no such state");
}

TEST_P(HistoryTest, EachChangeLeavesExactlyItsRowsAndNoneWhenItFails)
{
    struct Case
    {
        const char *what;
        std::function<void()> prepare; // what the user did before (ticks), outside the action
        std::function<bool()> action;
        QList<Row> rows; // "#new": the newest receipt's number; "#book": the expense booked
    };
    const auto none = [] {};
    // The proposed number is kept in `shown` and handed to the save or copy, as a window would.
    const auto propose = [&] { shown = numbering->ProposeOrderNumber(); };
    // Builds a prepare step that ticks the given receipts for workstation ws1 before the action
    // runs.
    const auto tickReceipts = [&](QList<int> keys) {
        return [this, keys] {
            TickedRows t = ticks("ywsk", "编号");
            for (int key : keys)
                t.setTicked(key, true);
        };
    };
    const auto tickProduct = [&] { FinishedGoodsStore::ticks(db(), u("ws1")).setTicked(product, true); };
    const QString receiptKey = QString::number(receipt);
    // The cases depend on one another's results, so they must stay in this order.
    const QList<Case> cases = {
        {"an order saved",
         propose,
         [&] {
             NewOrder order;
             order.customerId = customer;
             order.customerName = u("金鼎装饰");
             order.orderDate = QDate(2026, 12, 12);
             order.orderDateText = u("2026年12月12日");
             order.deliveryDateText = u("2026/12/20");
             order.enteredBy = u("张三");
             order.now = QDateTime(order.orderDate, QTime(9, 0));
             return !OrderSaver(db(), *numbering).save(order, shown).number.isEmpty();
         },
         {{u("业务单"), u("2026120001"), u("新增"), u("状态"), u(""), u("未打印")}}},
        {"an order's header edited",
         none,
         [&] {
             return OrderStore(db()).saveEdit(u("N1"), {{u("备注"), u("加急")}});
         },
         {{u("业务单"), u("N1"), u("修改"), u("备注"), u("旧"), u("加急")}}},
        {"an order printed",
         none,
         [&] { return OrderStore(db()).markPrinted(u("N1")); },
         {{u("业务单"), u("N1"), u("状态"), u("状态"), u("未打印"), u("已打印")}}},
        {"an order voided from the status menu",
         none,
         [&] {
             return !setOrderState(db(), u("N1"), entryFor(u("已作废")), u("管理"), u("张三"),
                                   QDateTime::currentDateTime(), u("已打印"));
         },
         {{u("业务单"), u("N1"), u("状态"), u("状态"), u("已打印"), u("已作废")}}},
        {"an order marked made in the workshop",
         [&] { TickedRows(db(), u("ws1"), u("shd"), u("送货单号")).setTicked(u("N2"), true); },
         [&] {
             TickedRows t(db(), u("ws1"), u("shd"), u("送货单号"));
             // markProduced returns how many ticked orders it changed; only N2 is ticked.
             return ProductionStore(db()).markProduced(t, {QString(), QString(), u("已制作")}) == 1;
         },
         {{u("业务单"), u("N2"), u("修改"), u("订单制作"), u(""), u("已制作")}}},
        {"an order copied",
         propose,
         [&] { return OrderStore(db()).copy(*numbering, shown, u("N2")).has_value(); },
         {{u("业务单"), u("N2"), u("复制"), u("复制为"), u(""), u("2026120002")},
          {u("业务单"), u("2026120002"), u("复制"), u("复制自"), u("N2"), u("2026120002")}}},
        {"an unprinted order deleted",
         none,
         [&] { return OrderStore(db()).deleteUnprinted(u("2026120002")); },
         {{u("业务单"), u("2026120002"), u("删除"), u("状态"), u("未打印"), u("")}}},
        {"a receipt saved",
         none,
         [&] {
             int number = 0;
             return ReceiptStore(db()).save({u("金鼎装饰"), u("2026-12-03"), {}, {}, u("70"), {}}, false,
                                            &number) == ReceiptRefusal::None;
         },
         {{u("收款单"), u("#new"), u("新增"), u("金额"), u(""), u("70.00")}}},
        {"a receipt approved",
         tickReceipts({receipt, approvedReceipt}),
         [&] {
             TickedRows t = ticks("ywsk", "编号");
             // Both ticked receipts count, but the already-approved one changes no state, so only
             // `receipt` gets a row.
             return ReceiptStore(db()).approve(t) == 2;
         },
         {{u("收款单"), receiptKey, u("审核"), u("状态"), u(""), u("已审核")}}},
        {"a receipt un-approved",
         tickReceipts({receipt}),
         [&] {
             TickedRows t = ticks("ywsk", "编号");
             return ReceiptStore(db()).unapprove(t) == 1;
         },
         {{u("收款单"), receiptKey, u("取消审核"), u("状态"), u("已审核"), u("")}}},
        // N1 is void and owes nothing: the new order takes the first receipt, N2 the second.
        {"a customer's receipts written off against its orders",
         none,
         [&] { return WriteOffStore(db()).settleCustomer(u("金鼎装饰")) == 2; },
         {{u("业务单"), u("2026120001"), u("核销"), u("收款单 ") + receiptKey, u("0.00"), u("30.00")},
          {u("收款单"), receiptKey, u("核销"), u("业务单 2026120001"), u("0.00"), u("30.00")},
          {u("收款单"), receiptKey, u("状态"), u("状态"), u(""), u("已核销")},
          {u("业务单"), u("N2"), u("核销"), u("收款单 #new"), u("0.00"), u("70.00")},
          {u("收款单"), u("#new"), u("核销"), u("业务单 N2"), u("0.00"), u("70.00")},
          {u("收款单"), u("#new"), u("状态"), u("状态"), u(""), u("已核销")}}},
        {"finished goods delivered",
         tickProduct,
         [&] {
             TickedRows t = FinishedGoodsStore::ticks(db(), u("ws1"));
             FinishedGoodsStore store(db());
             const auto notes = store.deliveryNotes(t, QDate(2026, 12, 12)).notes;
             // One delivery note for the one ticked good, and printing it marks that one row.
             return notes.size() == 1 && store.notePrinted(t, notes.first()) == 1;
         },
         {{u("成品"), u("N2"), u("送货"), u("展板"), u(""), u("已送货")}}},
        {"finished goods returned",
         tickProduct,
         [&] {
             TickedRows t = FinishedGoodsStore::ticks(db(), u("ws1"));
             return FinishedGoodsStore(db()).returnTicked(t, QDate(2026, 12, 13)) == 1;
         },
         {{u("成品"), u("N2"), u("退货"), u("展板"), u("已送货"), u("已退货")}}},
        {"an expense posted",
         none,
         [&] { return ExpenseStore(db()).post(expense) == PostRefusal::None; },
         {{u("支出"), u("#book"), u("过账"), u("金额"), u(""), u("12.50")}}},
        {"an expense approved",
         none,
         [&] {
             ExpenseStore(db()).setApproved(bookedExpense, true);
             return true;
         },
         {{u("支出"), QString::number(bookedExpense), u("审核"), u("审核"), u(""), u("已审核")}}},
        {"a purchase posted",
         none,
         [&] { return PurchaseStore(db(), [] { return QDate(2026, 12, 12); }).post(u("JH1")).isEmpty(); },
         {{u("进货单"), u("JH1"), u("过账"), u("状态"), u(""), u("已过账")}}},
        {"a user's right changed",
         none,
         [&] {
             const UserRecord loaded = *UserStore(db()).byId(clerk);
             UserRecord edited = loaded;
             edited.right = u("财务");
             return UserStore(db()).save(manager, loaded, edited, std::nullopt).right == u("财务");
         },
         {{u("用户"), u("李四"), u("权限"), u("权限"), u("操作"), u("财务")}}},
        {"a receipt deleted",
         tickReceipts({spareReceipt}),
         [&] {
             TickedRows t = ticks("ywsk", "编号");
             return ReceiptStore(db()).deleteTicked(t) == 1;
         },
         {{u("收款单"), QString::number(spareReceipt), u("删除"), u("金额"), u("3.00"), u("")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Ticks are set before `before` is read, so only rows written by the action itself are
        // compared.
        c.prepare();
        const int before = lastId();
        const int newestReceipt = db().scalar(u("SELECT COALESCE(MAX(编号), 0) FROM ywsk")).toInt();
        // A positive count shows the action ran at least one statement.
        ASSERT_GT(expectAtomic(db(), kTables, c.action), 0);
        bool stamped = false;
        const QList<Row> written = rowsAfter(before, &stamped);
        // The keys made by the action itself.
        QList<Row> expected = c.rows;
        const int madeReceipt = db().scalar(u("SELECT COALESCE(MAX(编号), 0) FROM ywsk")).toInt();
        // If the action created a receipt, its number replaces #new; otherwise the newest number
        // from before is used.
        const QString newReceipt = QString::number(madeReceipt > newestReceipt ? madeReceipt : newestReceipt);
        for (Row &r : expected)
            for (QString &v : r)
                v.replace(u("#new"), newReceipt)
                    .replace(u("#book"), db().scalar(u("SELECT MAX(编号) FROM zcdjM")).toString());
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(stamped) << "every row names 张三 at 前台电脑 and a time";
    }
}

TEST_P(HistoryTest, IsWrittenOnlyInsideTheTransactionOfItsChange)
{
    // Writing history outside a transaction throws and leaves the table empty.
    EXPECT_THROW(History::record(db(), {History::order, u("N1"), History::edited}), DbError);
    EXPECT_EQ(lastId(), 0);
    Transaction t(db());
    History::record(db(), {History::order, u("N1"), History::edited, u("备注"), u("旧"), u("新")});
    t.commit();
    // The one committed row is id 1, so the table was still empty.
    EXPECT_EQ(lastId(), 1);
}

TEST_P(HistoryTest, TheListsShowARecordsRowsAndTheLogNarrowsByUserAndPeriod)
{
    auto add = [&](const char *who, const QDateTime &at, const QString &kind, const char *key) {
        insertRow(db(), u("history"),
                  {{u("changed_at"), at},
                   {u("user_name"), u(who)},
                   {u("object_kind"), kind},
                   {u("object_key"), u(key)},
                   {u("action"), History::edited}});
    };
    const QDateTime nov(QDate(2026, 11, 20), QTime(10, 0));
    const QDateTime dec(QDate(2026, 12, 5), QTime(16, 30));
    add("张三", nov, History::order, "N1");
    add("李四", dec, History::finishedGood, "N1");
    add("张三", dec, History::receipt, "N1");
    add("张三", dec, History::order, "N2");
    auto count = [&](const ListStatement &s) { return db().scalar(s.countSql(), s.params).toInt(); };
    // Two rows carry N1 under the order and its finished goods; the receipt row with the same key
    // is not counted.
    EXPECT_EQ(count(HistoryLists::ofOrder(u("N1"))), 2)
        << "the order and its goods, not a receipt of that number";
    EXPECT_EQ(count(HistoryLists::ofRecord(History::receipt, u("N1"))), 1);
    const ListQuery log = HistoryLists::logQuery();
    struct Filter
    {
        QVariantMap values;
        int rows;
    };
    // December holds 3 rows (李四's and 张三's two); 张三 in December, 2; kind order, N1 and N2; key N2,
    // 1.
    const Filter filters[] = {
        {{}, 4},
        {{{u("logFrom"), u("2026-12-01")}, {u("logTo"), u("2026-12-31")}}, 3},
        {{{u("logFrom"), u("2026-12-01")}, {u("logTo"), u("2026-12-31")}, {u("logUser"), u("张三")}}, 2},
        {{{u("logKind"), History::order}}, 2},
        {{{u("logKey"), u("N2")}}, 1},
    };
    for (const Filter &f : filters)
        EXPECT_EQ(count(log.statement(db().dialect(), f.values)), f.rows)
            << f.values.keys().join(u(",")).toStdString();
}

INSTANTIATE_ENGINES(HistoryTest);

} // namespace
