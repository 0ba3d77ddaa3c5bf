/*
 * GUI tests for the change history as shown in three places: the history pane on the order records
 * page, the log window, and a receipt's history opened from the receipts window. The fixture
 * inserts two orders and four history rows of different object kinds. It writes them straight into
 * the history table through add(). Each test then reads grid columns through column() and compares
 * them with the rows it expects. The log window and the receipt's history are both exercised as
 * modal dialogs, and onNextModal reads and closes each one.
 */
#include "db/history.h"
#include "history/historywindow.h"
#include "money/receiptswindow.h"
#include "orders/orderrecords.h"
#include "orders/orderrecordspage.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

class HistoryWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        OrderBuilder(db())
            .number("D1001")
            .customer("新华书店")
            .state("未打印")
            .date(QDate(2026, 12, 1))
            .insert();
        OrderBuilder(db())
            .number("D1002")
            .customer("明星影楼")
            .state("已打印")
            .date(QDate(2026, 12, 2))
            .insert();
        // D1002 gets three rows of three kinds, but the pane for D1002 expects only the order row
        // and the finished-good row. The receipt row must therefore be left out even though it
        // carries the same key.
        add("李四", History::order, "D1002", History::stateChanged, "未打印", "已打印");
        add("李四", History::finishedGood, "D1002", History::delivered, "", "已送货");
        add("王五", History::receipt, "D1002", History::approved, "", "已审核");
        add("王五", History::order, "D1001", History::created, "", "未打印");
    }

    void add(const char *who, const QString &kind, const char *key, const QString &action, const char *before,
             const char *after)
    {
        // Every row gets the same changed_at and workstation. Where the expected lists put the
        // later-inserted row first, the timestamps do not separate the rows.
        insertRow(db(), k("history"),
                  {{k("changed_at"), QDateTime(QDate(2026, 12, 3), QTime(9, 0))},
                   {k("user_name"), k(who)},
                   {k("workstation"), k("前台")},
                   {k("object_kind"), kind},
                   {k("object_key"), k(key)},
                   {k("action"), action},
                   {k("old_value"), k(before)},
                   {k("new_value"), k(after)}});
    }

    static QStringList column(DataGrid *grid, const char *field)
    {
        // Lets queued events run before the rows are read, so the grid reflects the row just
        // selected or the change just made.
        QApplication::processEvents();
        QStringList values;
        for (int r = 0; r < grid->rowCount(); ++r)
            values << grid->value(r, k(field)).toString();
        return values;
    }
};

// The pane beside the lines follows the order chosen, its finished goods included, and shows
// a change made from the status menu at once, with the user who made it.
TEST_F(HistoryWindowTest, TheOrderHistoryPaneShowsTheSelectedOrdersRows)
{
    loginAs(k("A"), k("管理"));
    OrderRecordsPage page(*ctx);
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    DataGrid *orders = page.orderGrid();
    DataGrid *history = page.historyGrid();
    ASSERT_TRUE(history);
    // Finds the order by its number in the order grid and makes it current. An ASSERT inside the
    // lambda returns only from the lambda, so a missing number is reported but the test body
    // carries on.
    const auto select = [&](const char *number) {
        const int row = column(orders, "送货单号").indexOf(k(number));
        ASSERT_GE(row, 0) << number;
        ASSERT_TRUE(orders->setCurrentRow(row));
    };
    select("D1002");
    EXPECT_EQ(column(history, "action"), QStringList({History::delivered, History::stateChanged}));
    EXPECT_EQ(column(history, "user_name"), QStringList({k("李四"), k("李四")}));
    select("D1001");
    EXPECT_EQ(column(history, "action"), QStringList({History::created}));

    // Looks up the status menu entry by its object name state_已作废. Triggering it voids the order
    // that is current at that moment, which is D1001.
    QAction *voiding = nullptr;
    for (QAction *a : page.stateMenu()->actions())
        if (a->objectName() == k("state_已作废"))
            voiding = a;
    ASSERT_TRUE(voiding);
    voiding->trigger();
    // After voiding, the expected D1001 history is the new 已作废 row by the logged-in user A, listed
    // before 王五's creation row, with 未打印 as its old value.
    select("D1001");
    EXPECT_EQ(column(history, "new_value"), QStringList({k("已作废"), k("未打印")}));
    EXPECT_EQ(column(history, "user_name"), QStringList({k("A"), k("王五")}));
    EXPECT_EQ(column(history, "old_value").first(), k("未打印"));
}

// Opened by any route, the log asks for 管理 first: without it nothing is shown or read.
TEST_F(HistoryWindowTest, TheLogRefusesAUserWithoutTheManagersRight)
{
    // Each login lacks 管理: 操作, 财务 and an empty right. The window must refuse both exec() and
    // show(), and must read no rows in either case.
    for (const char *right : {"操作", "财务", ""}) {
        SCOPED_TRACE(right);
        loginAs(k("B"), k(right));
        ui.clear();
        HistoryLogWindow window(*ctx);
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        EXPECT_EQ(ui.lastMessage(), k("您没有权限查看操作日志！"));
        window.show();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.page()->list()->rowCount(), 0) << "no row was read";
    }
    loginAs(k("A"), k("管理"));
    ui.clear();
    HistoryLogWindow window(*ctx);
    int listed = -1;
    // Runs once the dialog is up as a modal. It records the listed rows before closing the window,
    // and closing is what lets exec() return. The expected 4 is every history row the fixture
    // added, of every kind.
    onNextModal([&](QWidget *w) {
        listed = window.page()->list()->rowCount();
        w->close();
    });
    window.exec();
    EXPECT_EQ(listed, 4);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// The right mouse button on a receipt shows that receipt's history, not an order's of the
// same key.
TEST_F(HistoryWindowTest, AReceiptsHistoryOpensFromItsMenu)
{
    loginAs(k("A"), k("财务"));
    // The receipt's integer id becomes the history row's object key as text. The fixture's receipt
    // row keyed D1002 must not appear, so only this created row is expected.
    const int receipt = ReceiptBuilder(db())
                            .customer("明星影楼")
                            .amount(20)
                            .date(QDateTime(QDate(2026, 12, 2), QTime()))
                            .insert();
    add("王五", History::receipt, QString::number(receipt).toUtf8().constData(), History::created, "",
        "20.00");
    ReceiptsWindow window(*ctx);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_GE(window.page()->list()->rowCount(), 1);
    ASSERT_TRUE(window.page()->list()->setCurrentRow(0));
    QStringList shown;
    // If the modal that opens is not a ListWindow, shown stays empty and the final expectation
    // fails.
    onNextModal([&](QWidget *w) {
        if (auto *history = qobject_cast<ListWindow *>(w))
            shown = column(history->page()->list(), "action");
        w->close();
    });
    // Fires the page action named receiptHistory for the receipt made current at row 0.
    window.page()->trigger(k("receiptHistory"));
    EXPECT_EQ(shown, QStringList({History::created}));
}

} // namespace
