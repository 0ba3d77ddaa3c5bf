/*
 * Drives the expense entry window and the query window it opens through the GUI: typing a row,
 * posting it into zcdjM, approving it, and refusing changes for lack of a right or for a size too
 * large. SetUp logs in with the 财务 right and shows the entry window, and the tests find buttons by
 * their object names. The query window is modal, so its steps go in the callback given to
 * onNextModal before the button that opens it is clicked. Answers to questions are queued in
 * ui.answers before the click that asks them, and the questions and messages shown are read back
 * from ui.
 */
#include "db/database.h"
#include "money/expensewindows.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ExpenseWindowsTest : public GuiTest
{
protected:
    // Waiting until the window is exposed means the clicks and cell editors in each test act on a
    // window that is actually shown.
    void SetUp() override
    {
        GuiTest::SetUp();
        loginAs(u("A"), u("财务"));
        window = std::make_unique<ExpenseEntryWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QPushButton *button(QWidget *in, const char *name) { return in->findChild<QPushButton *>(u(name)); }
    int count(const char *table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u(table))).toInt(); }
    // Opens the cell's editor, replaces its text and presses Enter in it.
    void typeIntoCell(DataGrid *grid, int row, const char *field, const char *text)
    {
        QTableView *view = grid->view();
        const QModelIndex cell = view->model()->index(row, int(grid->visibleFields().indexOf(u(field))));
        view->setCurrentIndex(cell);
        // Running pending deferred deletes first removes the editor of an earlier call, so the
        // search below cannot pick up an editor that was already closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->edit(cell);
        QLineEdit *edit = nullptr;
        // The editor that edit() opened is a direct child of the viewport; the last visible line
        // edit found there is taken.
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (e->isVisible())
                edit = e;
        ASSERT_TRUE(edit) << "no editor for " << field;
        edit->selectAll();
        // The text arrives as an input-method commit, the way typed Chinese or digits would, and
        // Enter then closes the editor, so the grid checks the value as it would a typed one.
        QInputMethodEvent commit;
        commit.setCommitString(u(text));
        QCoreApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::unique_ptr<ExpenseEntryWindow> window;
};

TEST_F(ExpenseWindowsTest, AnExpenseIsTypedPostedApprovedAndThenKeptFromChange)
{
    EXPECT_EQ(window->objectName(), u("TzcdjForm"));
    EXPECT_FALSE(button(window.get(), "editBtn")) << "rows are written as the cursor leaves them";
    DataGrid *grid = window->grid();
    window->add();
    const int row = grid->currentRow();
    ASSERT_TRUE(grid->setValue(row, u("日期"), QDateTime(QDate(2026, 12, 13), QTime(0, 0))));
    ASSERT_TRUE(grid->setValue(row, u("供应商"), u("城东材料行")));
    ASSERT_TRUE(grid->setValue(row, u("数量"), 2.5));
    ASSERT_TRUE(grid->setValue(row, u("单价"), 0.05));
    // 2.5 × 0.05 = 0.125 gives 0.12 by the even-cent rule, and raising the price to 40 gives 2.5 ×
    // 40 = 100.
    EXPECT_EQ(grid->value(row, u("金额")).toDouble(), 0.12) << "the amount follows, to the even cent";
    ASSERT_TRUE(grid->setValue(row, u("单价"), 40));
    EXPECT_EQ(grid->value(row, u("金额")).toDouble(), 100.0);

    // The queued yes answers the posting question, so the row moves: zcdjM gains it, while zcdj
    // and the grid are left empty.
    ui.answers.enqueue(true);
    button(window.get(), "postBtn")->click();
    EXPECT_EQ(ui.lastQuestion(), u("您是否确定要将支出进行过账?"));
    EXPECT_EQ(count("zcdjM"), 1);
    EXPECT_EQ(count("zcdj"), 0);
    EXPECT_EQ(grid->rowCount(), 0);

    // The book: only 管理 or 财务 opens it; approve, then no change and no delete.
    ExpenseQueryWindow *query = window->queryWindow();
    // These steps run inside the modal query window, which the click on queryBtn below opens.
    onNextModal([&](QWidget *w) {
        ListPage *page = query->page();
        EXPECT_EQ(w->objectName(), u("TzclocForm"));
        // The list loads its row asynchronously, so the test waits until the one posted row is
        // there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->list()->rowCount() == 1; }));
        page->list()->setCurrentRow(0);
        // BitBtn4 approves the current row; the approved row is then painted with this green
        // background.
        button(w, "BitBtn4")->click();
        EXPECT_EQ(db().scalar(u("SELECT 审核 FROM zcdjM")).toString(), u("已审核"));
        EXPECT_EQ(page->list()->view()->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                  QColor(192, 220, 192));
        // BitBtn2 (change) and BitBtn3 (delete) are both refused for an approved row. The message
        // has no caption, and the edit row stays read-only.
        button(w, "BitBtn2")->click();
        EXPECT_EQ(ui.lastMessage(), u("支出记录已审核,不能再修改"));
        EXPECT_TRUE(ui.messages.last().caption.isEmpty());
        EXPECT_TRUE(query->editRow()->isReadOnly());
        button(w, "BitBtn3")->click();
        EXPECT_EQ(ui.lastMessage(), u("支出记录已审核,不能再删除"));
        EXPECT_EQ(count("zcdjM"), 1);

        // Approval is a right asked for when it is used.
        loginAs(u("A"), QString());
        button(w, "BitBtn5")->click();
        EXPECT_EQ(ui.lastMessage(), u("管理或财务权限才能使用支出查询!"));
        EXPECT_EQ(db().scalar(u("SELECT 审核 FROM zcdjM")).toString(), u("已审核"));
        loginAs(u("A"), u("管理"));
        button(w, "BitBtn5")->click();
        EXPECT_TRUE(db().scalar(u("SELECT 审核 FROM zcdjM")).toString().isEmpty());
        button(w, "BitBtn2")->click();
        EXPECT_FALSE(query->editRow()->isReadOnly());
        EXPECT_TRUE(query->editRow()->setValue(0, u("备注"), u("十二月")));
        // The deletion asks under the 提示信息 caption, and the queued yes deletes the row, so zcdjM
        // is empty once the window closes.
        ui.answers.enqueue(true);
        button(w, "BitBtn3")->click();
        EXPECT_EQ(ui.lastQuestion(), u("您是否确定要删除这笔记录吗?"));
        EXPECT_EQ(ui.questions.last().caption, u("提示信息"));
        w->close();
    });
    button(window.get(), "queryBtn")->click();
    EXPECT_EQ(count("zcdjM"), 0);

    // Without 管理 or 财务 the query window is refused at the entry window and never opens.
    loginAs(u("A"), QString());
    ui.clear();
    button(window.get(), "queryBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("管理或财务权限才能使用支出查询!"));
}

// The book's right is read when each command runs and inside each write: a user demoted on
// another workstation while 支出查询 is open can neither change nor delete, and what was typed
// into the edit row before is not saved.
TEST_F(ExpenseWindowsTest, AUserDemotedWhileTheBookIsOpenChangesAndDeletesNothing)
{
    DataGrid *grid = window->grid();
    window->add();
    const int row = grid->currentRow();
    ASSERT_TRUE(grid->setValue(row, u("日期"), QDateTime(QDate(2026, 12, 13), QTime(0, 0))));
    ASSERT_TRUE(grid->setValue(row, u("支出项目"), u("电费")));
    ASSERT_TRUE(grid->setValue(row, u("数量"), 1));
    ASSERT_TRUE(grid->setValue(row, u("单价"), 80));
    ui.answers.enqueue(true);
    button(window.get(), "postBtn")->click();
    ASSERT_EQ(count("zcdjM"), 1);
    const QString refusal = u("管理或财务权限才能使用支出查询!");

    ExpenseQueryWindow *query = window->queryWindow();
    onNextModal([&](QWidget *w) {
        ListPage *page = query->page();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->list()->rowCount() == 1; }));
        page->list()->setCurrentRow(0);
        button(w, "BitBtn2")->click();
        ASSERT_FALSE(query->editRow()->isReadOnly());
        EXPECT_TRUE(query->editRow()->setValue(0, u("备注"), u("改过")));

        // Demoted to 操作 between the edit and the save: the save is refused with the right's
        // message and 备注 stays null in zcdjM, so the right is also checked inside the write.
        loginAs(u("A"), u("操作"));
        ui.clear();
        EXPECT_FALSE(query->editRow()->save());
        EXPECT_EQ(ui.lastMessage(), refusal);
        EXPECT_TRUE(db().scalar(u("SELECT 备注 FROM zcdjM")).isNull());
        // The typed change is dropped, so the commands below act on the row as it is stored.
        query->editRow()->discardEdits();
        // A yes is queued for each command, yet ui.questions stays empty, which shows the refusal
        // comes before any confirmation; the unused answers are cleared afterwards.
        for (const char *command : {"BitBtn2", "BitBtn3"}) {
            ui.clear();
            ui.answers.enqueue(true);
            button(w, command)->click();
            EXPECT_EQ(ui.lastMessage(), refusal) << command;
            EXPECT_TRUE(ui.questions.isEmpty()) << command << ": refused before anything is asked";
        }
        EXPECT_EQ(count("zcdjM"), 1);
        ui.answers.clear();
        w->close();
    });
    button(window.get(), "queryBtn")->click();
    EXPECT_EQ(count("zcdjM"), 1);
}

// A quantity or a price whose amount no money column holds is refused as it is typed, in
// words; the row keeps the numbers and the amount it had (the amount never wraps round to a
// negative).
TEST_F(ExpenseWindowsTest, AQuantityOrPriceWhoseAmountIsTooLargeIsRefusedAsItIsTyped)
{
    DataGrid *grid = window->grid();
    window->add();
    const int row = grid->currentRow();
    // A valid starting row: 2 × 40 = 80 with no message, so each refusal below must leave exactly
    // these values.
    typeIntoCell(grid, row, "数量", "2");
    typeIntoCell(grid, row, "单价", "40");
    ASSERT_EQ(grid->value(row, u("金额")).toDouble(), 80.0);
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    // A 20-digit price fails on the price alone. 2 × 6e14 = 1.2e15 and 2.5e13 × 40 = 1e15 each
    // reach the 15-digit limit of the amount, so the product is refused even though both numbers
    // fit.
    const struct
    {
        const char *field, *typed, *message;
    } refused[] = {
        {"单价", "12345678901234567890", "单价太大，最多 15 位整数，请检查后重新输入！"},
        {"单价", "600000000000000", "金额（数量 × 单价）太大，最多 15 位整数，请检查后重新输入！"},
        {"数量", "25000000000000", "金额（数量 × 单价）太大，最多 15 位整数，请检查后重新输入！"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed);
        ui.clear();
        typeIntoCell(grid, row, c.field, c.typed);
        // The refusal is shown through the event loop after the keypress, so the test waits for
        // the message to appear.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.messages.isEmpty(); }));
        EXPECT_EQ(ui.lastMessage(), u(c.message));
        EXPECT_EQ(grid->value(row, u("数量")).toDouble(), 2.0);
        EXPECT_EQ(grid->value(row, u("单价")).toDouble(), 40.0);
        EXPECT_EQ(grid->value(row, u("金额")).toDouble(), 80.0);
    }
}

} // namespace
