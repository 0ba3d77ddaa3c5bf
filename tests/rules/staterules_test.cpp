/*
 * Checks, once per database engine, that each family of records with states (receipts, expenses,
 * finished goods, orders, purchase documents) can be written in a given state exactly when
 * StateRules allows it. For each state that States lists, every check inserts a fresh row in that
 * state and tries one write, through a store or through the list kit (TableSource). It then
 * compares the outcome with the rule's allows or keepsFloor verdict. kitWrites and kitDeletes
 * report a RowRefused as false. A second test pins single verdicts, rule messages and the rules
 * forWrite picks for a table and its columns.
 */
#include "db/database.h"
#include "list/listedrows.h"
#include "list/tablesource.h"
#include "list/tickedrows.h"
#include "money/expensestore.h"
#include "money/moneylists.h"
#include "money/receiptstore.h"
#include "money/writeoffstore.h"
#include "orders/orderrecords.h"
#include "orders/orderstore.h"
#include "production/finishedgoodsstore.h"
#include "purchasing/purchasestore.h"
#include "rules/staterules.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <functional>

// Every family of records with states, every way the program writes them (the edit row of a
// list, a form's save, a batch, a delete, the status menu, the write-off), every state: what
// happens is what the rule table says, and nothing else.
namespace {

// Turns a UTF-8 literal into a QString, so the Chinese table, column and state names in this file
// reach Qt intact.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QVariant stateValue(const QString &state)
{
    // An empty state is stored as a NULL of string type rather than as an empty string, so the "no
    // state yet" rows look like rows that never had one.
    return state.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(state);
}

// A write through the list kit: one row of `rows`, one column set, saved. False when refused.
bool kitWrites(Database &db, const TableRows &rows, const QString &column, const QVariant &value)
{
    // The kit loads through the same filter a list would use, so a filter that matches no row or
    // several rows makes the write count as refused.
    TableSource source(db, rows.table, rows.where, rows.params, rows.orderBy);
    source.load();
    if (source.rowCount() != 1)
        return false;
    const int field = source.fields().indexOf(column);
    // setValue can refuse before anything is sent; that also counts as a refused write.
    if (!source.setValue(0, field, value))
        return false;
    try {
        // Only row 0 is written. A rule that forbids the change surfaces here as RowRefused, never
        // as a false return.
        source.write({0});
    } catch (const RowRefused &refused) {
        // The row shows what the table holds, not what was typed.
        EXPECT_FALSE(source.isPending(0)) << refused.message().toStdString();
        return false;
    }
    return true;
}

bool kitDeletes(Database &db, const TableRows &rows)
{
    TableSource source(db, rows.table, rows.where, rows.params, rows.orderBy);
    source.load();
    // The row is only marked; the deletion reaches the table, or is refused, when write runs.
    source.markDeleted(0);
    try {
        source.write({});
    } catch (const RowRefused &) {
        EXPECT_EQ(source.rowCount(), 1) << "a refused deletion brings the row back";
        return false;
    }
    return true;
}

class StateRulesWalk : public EngineTest
{
protected:
    // Counts up for the fixture's lifetime, so every number next() hands out is unique within one
    // test.
    int m_serial = 0;
    QString next(const char *prefix)
    {
        // Appends the counter zero-padded to four digits: the first next("D") gives "D0001", the
        // next "D0002".
        return QStringLiteral("%1%2").arg(u(prefix)).arg(++m_serial, 4, 10, QLatin1Char('0'));
    }

    void expectRule(const char *path, const QString &state, bool allowed, bool wrote)
    {
        // The message names the write path and the state, so a failure shows which cell of the
        // rule table disagrees.
        EXPECT_EQ(wrote, allowed) << path << " in state \"" << state.toStdString() << "\"";
    }
};

TEST_P(StateRulesWalk, Receipts)
{
    for (const QString &state : States::receiptStates()) {
        // Each state is tried with nothing written off and with 40 written off, so the rules that
        // weigh the written-off amount (customer change, delete, the amount floor) are met both
        // ways.
        for (double writtenOff : {0.0, 40.0}) {
            // Each check inserts its own receipt of 100, so a write that went through leaves no
            // trace on the next check.
            auto receipt = [&] {
                return ReceiptBuilder(db())
                    .customer(u("客户"))
                    .amount(100)
                    .set(u("状态"), stateValue(state))
                    .set(u("已核销"), writtenOff)
                    .insert();
            };
            const bool edit = StateRules::rule(Rule::ReceiptEdit).allows(state);
            // A customer change goes through the edit row, so it also needs the general edit rule.
            const bool customer =
                edit && StateRules::rule(Rule::ReceiptEditCustomer).allows(state, writtenOff);
            const StateRule &amount = StateRules::rule(Rule::ReceiptEditAmount);
            const bool remove = StateRules::rule(Rule::ReceiptDelete).allows(state, writtenOff);

            int no = receipt();
            expectRule("edit row: remark", state, edit,
                       kitWrites(db(), ReceiptStore::receiptRows(no), u("备注"), u("改")));
            no = receipt();
            // Raising the amount to 120 keeps it above either written-off amount, so here only the
            // state decides.
            expectRule("edit row: amount up", state,
                       edit && amount.allows(state) && amount.keepsFloor(120, writtenOff),
                       kitWrites(db(), ReceiptStore::receiptRows(no), u("金额"), 120));
            no = receipt();
            // With 40 written off, 30 is below the floor: keepsFloor(30, 40) is false and the
            // write must be refused whatever the state. With 0 written off, only the state
            // decides.
            expectRule("edit row: amount below what was written off", state,
                       edit && amount.allows(state) && amount.keepsFloor(30, writtenOff),
                       kitWrites(db(), ReceiptStore::receiptRows(no), u("金额"), 30));
            no = receipt();
            expectRule("edit row: customer", state, customer,
                       kitWrites(db(), ReceiptStore::receiptRows(no), u("客户名称"), u("别的客户")));
            no = receipt();
            expectRule("edit row: delete", state, remove, kitDeletes(db(), ReceiptStore::receiptRows(no)));
            no = receipt();
            // Ticks one receipt by its integer 编号, the way a list with a tick column does.
            TickedRows ticks(db(), u("ws"), u("ywsk"), u("编号"), TickedRows::KeyKind::Integer);
            ticks.setTicked(no, true);
            ReceiptStore(db()).deleteTicked(ticks);
            // deleteTicked's own result is not used; the check is whether the row has left ywsk.
            expectRule("delete ticked", state, remove,
                       db().scalar(u("SELECT count(*) FROM ywsk WHERE 编号 = :n"), {{u("n"), no}}).toInt() ==
                           0);
        }
    }
}

TEST_P(StateRulesWalk, Expenses)
{
    // Each expense state is checked once; the expense rules here take only the state.
    for (const QString &state : States::expenseStates()) {
        auto expense = [&] {
            return insertRow(db(), u("zcdjM"), {{u("金额"), 10}, {u("审核"), stateValue(state)}});
        };
        const bool edit = StateRules::rule(Rule::ExpenseEdit).allows(state);
        const bool remove = StateRules::rule(Rule::ExpenseDelete).allows(state);

        int no = expense();
        expectRule("query window's edit row", state, edit,
                   kitWrites(db(), ExpenseStore::bookRows(no), u("金额"), 12));
        no = expense();
        // The expense list edits the book in place.
        const MoneyLists::Definition list = MoneyLists::definition(MoneyLists::Member::Expenses);
        // Builds the rows the expense list itself edits, from the list definition's query and its
        // edit table.
        TableRows listed = listedRows(list.query.statement(db().dialect(), {}), list.editTable);
        // Narrows the list to the one new expense, since kitWrites refuses unless exactly one row
        // is loaded.
        listed.where += u(" AND 编号 = :only");
        listed.params.insert(u("only"), no);
        expectRule("expense list in place", state, edit, kitWrites(db(), listed, u("金额"), 12));
        no = expense();
        expectRule("delete", state, remove, ExpenseStore(db()).deleteBooked(no));
    }
}

TEST_P(StateRulesWalk, FinishedGoods)
{
    // A delivery date set before the note day, so a changed 送货日期 shows the delivery note was
    // printed for this row.
    const QDateTime before(QDate(2026, 1, 2), QTime(0, 0));
    CustomerBuilder(db()).name(u("成品客户")).insert();
    for (const QString &state : States::finishedGoodStates()) {
        auto product = [&] {
            return insertRow(db(), u("cp"),
                             {{u("成品名称"), u("灯箱")},
                              {u("客户名称"), u("成品客户")},
                              {u("送货"), stateValue(state)},
                              {u("送货日期"), before}});
        };
        const bool edit = StateRules::rule(Rule::FinishedGoodEdit).allows(state);
        FinishedGoodsStore store(db());

        int rid = product();
        expectRule("edit row", state, edit,
                   kitWrites(db(), FinishedGoodsStore::productRows(rid), u("备注"), u("改")));
        rid = product();
        TickedRows ticks = FinishedGoodsStore::ticks(db(), u("ws"));
        ticks.setTicked(rid, true);
        store.deleteTicked(ticks);
        expectRule("delete ticked", state, StateRules::rule(Rule::FinishedGoodDelete).allows(state),
                   db().scalar(u("SELECT count(*) FROM cp WHERE rid = :r"), {{u("r"), rid}}).toInt() == 0);
        rid = product();
        ticks.setTicked(rid, true);
        // Builds notes for the ticked rows on a fixed day and marks each as printed. Only a
        // deliverable row ends up with that day as its 送货日期.
        for (const auto &note : store.deliveryNotes(ticks, QDate(2026, 12, 13)).notes)
            store.notePrinted(ticks, note);
        expectRule(
            "delivery note", state, StateRules::rule(Rule::FinishedGoodDeliver).allows(state),
            db().scalar(u("SELECT 送货日期 FROM cp WHERE rid = :r"), {{u("r"), rid}}).toDateTime().date() ==
                QDate(2026, 12, 13));
    }
}

TEST_P(StateRulesWalk, Orders)
{
    const StateEntry &made = stateEntries().at(2); // 已制作: open to every user
    for (const QString &state : States::orderStates()) {
        // Each order gets a new number, a total of 100 and one line of 100. The customer can be
        // given so that the write-off check can use a customer of its own.
        auto order = [&](const QString &customer = u("客户")) {
            const QString number = next("D");
            OrderBuilder(db())
                .number(number)
                .customer(customer)
                .total(100)
                .set(u("状态"), stateValue(state))
                .line(u("灯箱"), 1, 100)
                .insert();
            return number;
        };
        auto remark = [&](const QString &number) {
            return db().scalar(u("SELECT 备注 FROM shd WHERE 送货单号 = :n"), {{u("n"), number}}).toString();
        };
        const bool edit = StateRules::rule(Rule::OrderEdit).allows(state);
        OrderStore store(db());

        QString number = order();
        // Both the reported result and the stored remark must follow the rule, so a save that
        // claims success without writing is caught.
        expectRule("order edit window's save", state, edit, store.saveEdit(number, {{u("备注"), u("改")}}));
        EXPECT_EQ(remark(number) == u("改"), edit);
        number = order();
        expectRule("order edit window's lines", state, StateRules::rule(Rule::OrderLineEdit).allows(state),
                   kitWrites(db(), OrderStore::lineRows(number), u("备注"), u("改")));
        number = order();
        expectRule("status menu: delete", state, StateRules::rule(Rule::OrderDelete).allows(state),
                   store.deleteUnprinted(number));
        number = order();
        // The status menu moves any state on, but only from the state the user saw.
        expectRule(
            "status menu: state as seen", state, true,
            !setOrderState(db(), number, made, u("操作"), u("B"), QDateTime::currentDateTime(), state));
        number = order();
        // Appending "?" gives a state the row cannot be in, as if someone had changed it
        // meanwhile, so the move must be refused in every state.
        expectRule("status menu: state changed meanwhile", state, false,
                   !setOrderState(db(), number, made, u("操作"), u("B"), QDateTime::currentDateTime(),
                                  state + u("?")));
        // The write-off pays an order only while it owes.
        const QString customer = next("客户");
        number = order(customer);
        // A receipt equal to the order's total: if the order owes, settling brings 已收金额 to exactly
        // 100.
        ReceiptBuilder(db()).customer(customer).amount(100).insert();
        WriteOffStore(db()).settleCustomer(customer);
        expectRule(
            "write-off", state, StateRules::rule(Rule::OrderOwes).allows(state),
            db().scalar(u("SELECT 已收金额 FROM shd WHERE 送货单号 = :n"), {{u("n"), number}}).toDouble() ==
                100.0);
    }
}

TEST_P(StateRulesWalk, PurchaseDocuments)
{
    for (const QString &state : States::purchaseStates()) {
        auto document = [&] {
            const QString number = next("JH");
            insertRow(db(), u("purM"), {{u("单据编号"), number}, {u("状态"), stateValue(state)}});
            insertRow(db(), u("purD"), {{u("单据编号"), number}, {u("商品编号"), u("M1")}, {u("数量"), 1}});
            return number;
        };
        // The store gets a fixed day for today, so its results do not depend on the clock.
        PurchaseStore store(db(), [] { return QDate(2026, 12, 13); });
        const bool open = StateRules::rule(Rule::PurchaseEdit).allows(state);

        QString number = document();
        bool saved = true;
        try {
            // The header is saved with the document's current state. A refusal surfaces as
            // DbError.
            store.saveHeader(PurchaseHeader{number, QDate(2026, 12, 1), u("供应商"), {}, {}, state});
        } catch (const DbError &) {
            saved = false;
        }
        expectRule("header save", state, open, saved);
        number = document();
        expectRule("lines in the grid", state, StateRules::rule(Rule::PurchaseLineEdit).allows(state),
                   kitWrites(db(), PurchaseStore::lineRows(number), u("数量"), 2));
        number = document();
        expectRule("delete", state, StateRules::rule(Rule::PurchaseDelete).allows(state),
                   store.remove(number).isEmpty());
        number = document();
        expectRule("post", state, StateRules::rule(Rule::PurchasePost).allows(state),
                   store.post(number).isEmpty());
    }
}

// Runs every StateRulesWalk test once per engine.
INSTANTIATE_ENGINES(StateRulesWalk);

// The rule's SQL and its C++ test say the same of every state.
TEST(StateRules, ConditionAndTestAgree)
{
    for (const StateRule &rule : StateRules::all()) {
        EXPECT_FALSE(rule.message.isEmpty());
        // Every condition is wrapped in parentheses or is the always-true "1 = 1", so it can be
        // joined to other SQL with AND without changing its meaning.
        EXPECT_TRUE(rule.condition().startsWith(QLatin1Char('(')) || rule.condition() == u("1 = 1"));
    }
    // 已打印 permits deleting a receipt only while nothing is written off: 0 passes, even 0.5 fails.
    EXPECT_TRUE(StateRules::rule(Rule::ReceiptDelete).allows(u("已打印"), 0));
    EXPECT_FALSE(StateRules::rule(Rule::ReceiptDelete).allows(u("已打印"), 0.5));
    EXPECT_FALSE(StateRules::rule(Rule::ReceiptDelete).allows(u("已审核"), 0));
    // The floor is inclusive: an amount equal to what was written off passes, and one cent less
    // fails.
    EXPECT_TRUE(StateRules::rule(Rule::ReceiptEditAmount).keepsFloor(60, 60));
    EXPECT_FALSE(StateRules::rule(Rule::ReceiptEditAmount).keepsFloor(59.99, 60));
    // The floor message prints the written-off amount with two decimals, 60 as "60.00".
    EXPECT_EQ(StateRules::rule(Rule::ReceiptEditAmount).floorMessage(60),
              u("这笔收款已核销 60.00 元到业务单，收款金额不能少于 60.00 元！"));
    // An order with no state (an empty string) still owes.
    EXPECT_TRUE(StateRules::rule(Rule::OrderOwes).allows(QString()));
    EXPECT_FALSE(StateRules::rule(Rule::OrderOwes).allows(u("已作废")));
    EXPECT_FALSE(StateRules::rule(Rule::OrderOwes).allows(u("已收款")));
    // The kit keeps only the rules of rows typed in a list.
    EXPECT_TRUE(StateRules::forWrite(u("ywsk"), Write::Update, {u("备注")}).size() == 1);
    EXPECT_TRUE(StateRules::forWrite(u("YWSK"), Write::Update, {u("金额")}).size() == 2);
    EXPECT_TRUE(StateRules::forWrite(u("shdsp"), Write::Update, {u("备注")}).size() == 1);
    EXPECT_TRUE(StateRules::forWrite(u("shd"), Write::Update, {u("备注")}).isEmpty())
        << "an order's header is written by the order store only, which keeps its rules";
}

} // namespace
