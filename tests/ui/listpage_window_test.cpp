/*
 * Drives a ListPage and a DataGrid through the GuiTest fixture against seeded `shd` and `cp` rows,
 * and checks that one declaration becomes filter controls, columns, row colours, ticks, a context
 * menu and commands. open() builds and shows a fresh page from declaration(). listed(), select()
 * and state() read back the grid and the database, so each test can compare what the page shows
 * with what was stored. Commands are fired by object name through trigger(). The fixture's `ui`
 * records messages, questions and opened documents, and answers are queued in it before a question
 * is asked.
 */
#include "db/database.h"
#include "list/tickedrows.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/gridcolumn.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/listwindow.h"
#include "ui/pickbox.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every SQL text, identifier and expected value here contains non-ASCII characters, so all of them
// pass through this UTF-8 conversion rather than the implicit QString constructor.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A small page over the orders with every kind of command: one for managers, one that
// refuses some rows, one that asks, one over the ticked rows, one that fails in the database.
class ListPageTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Each of the four orders totals 10. Only P1 is unprinted, so it is the only row the
        // delete command accepts. P2 and P3 are printed and take the row colour. Only P4 is paid,
        // so the "open" check box drops it. P1 and P4 share the customer prefix that the filter
        // test types.
        for (const auto &[no, customer, state] : {std::tuple{"P1", "金鼎装饰", "未打印"}, std::tuple{"P2", "城南烟酒店", "已打印"},
                                                  std::tuple{"P3", "华联超市", "已打印"}, std::tuple{"P4", "金鼎分店", "已收款"}})
            db().exec(u("INSERT INTO shd (送货单号, 客户名称, 状态, 总金额) VALUES (:n, :c, :s, 10)"),
                      {{u("n"), u(no)}, {u("c"), u(customer)}, {u("s"), u(state)}});
    }

    ListPage::Declaration declaration()
    {
        ListQuery q;
        // The select must carry `选择`, because the tick column below is declared over that field,
        // even though ticks are kept per session rather than written to it.
        q.select = u("SELECT 送货单号, 客户名称, 状态, 总金额, 选择 FROM shd");
        q.table = u("shd");
        q.key = u("送货单号");
        q.orderBy = u("送货单号");
        // The label keeps its `&K` mnemonic; the first test expects it stripped from the
        // accessible name and the label buddied to the box. When the check filter is ticked, it
        // adds its condition and so removes paid rows.
        q.filters = {ListFilter::contains(u("customer"), u("客户名称(&K)："), u("客户名称"), true),
                     ListFilter::check(u("open"), u("未收款"), u("状态 <> '已收款'"))};
        ListPage::Declaration d;
        d.objectName = u("TestListPage");
        d.searches = {{q, false}};
        d.listObjectName = u("testGrid");
        // Column order fixes the view indexes the tests use: 0 is the tick, 1 the number, 2 the
        // customer, 3 the state and 4 the amount, whose footer holds the sum.
        d.columns = Columns().tick("ticked", "选择").text("送货单号").text("客户名称").text("状态").money("总金额").sum();
        d.tickTable = u("shd");
        // Rows whose `状态` is `已打印` get this colour; RowsAreColouredByTheirState compares it on
        // every row.
        d.rowColors = RowColors{u("状态"), {{u("已打印"), 0xA6CAF0}}};

        ListAction manager;
        manager.caption = u("作废&F");
        manager.objectName = u("voidButton");
        // The command is checked against this right when it runs; the test expects a refusal
        // message for the `操作` role and success for `管理`.
        manager.right = Guarded::SetStateVoid;
        manager.run = [this](const QSqlRecord &row) {
            db().exec(u("UPDATE shd SET 状态 = '已作废' WHERE 送货单号 = :n"), {{u("n"), row.value(u("送货单号"))}});
            // An empty return is what every run function here gives on success; with no
            // doneMessage declared, a successful run leaves no message at all.
            return QString();
        };
        ListAction remove;
        remove.caption = u("删除&D");
        remove.objectName = u("deleteEntry");
        remove.inMenu = true;
        // Refusal is consulted before the question. A row not in the unprinted state gets this
        // text as a warning, and nothing is asked.
        remove.refuse = [](const QSqlRecord &row) {
            return row.value(u("状态")).toString() == u("未打印") ? QString() : u("只能删除未打印的单据!");
        };
        remove.question = u("真的删除吗?");
        remove.doneMessage = u("已删除!");
        remove.run = [this](const QSqlRecord &row) {
            db().exec(u("DELETE FROM shd WHERE 送货单号 = :n"), {{u("n"), row.value(u("送货单号"))}});
            return QString();
        };
        ListAction batch;
        batch.caption = u("批量收款&S");
        batch.objectName = u("batchButton");
        batch.scope = ListAction::Scope::TickedRows;
        batch.doneMessage = u("处理完毕!");
        // The batch ignores the current row. It opens the ticks of this session and updates only
        // the ticked keys inside ticks.run(), and the test then expects the page's tick count to
        // be back at zero.
        batch.run = [this](const QSqlRecord &) {
            TickedRows ticks(db(), ctx->session(), u("shd"), u("送货单号"));
            ticks.run([&] {
                db().exec(u("UPDATE shd SET 状态 = '已收款' WHERE ") + ticks.tickedCondition(), ticks.tickedParams());
            });
            return QString();
        };
        ListAction broken;
        broken.caption = u("坏&B");
        broken.objectName = u("brokenButton");
        broken.doneMessage = u("不该出现");
        // The first update succeeds and the second fails on a missing table. The test expects P2
        // unchanged, so the first statement must not stay committed once the action fails.
        broken.run = [this](const QSqlRecord &) {
            db().exec(u("UPDATE shd SET 状态 = 'x' WHERE 送货单号 = 'P2'"));
            db().exec(u("UPDATE no_such_table SET a = 1"));
            return QString();
        };
        // Only `remove` sets inMenu, which is why the context menu is expected to hold exactly one
        // entry.
        d.actions = {manager, remove, batch, broken, ListAction::exportList(u("导出&X"), u("exportButton"), u("单据"))};
        d.menuObjectName = u("testMenu");
        return d;
    }

    ListPage &open()
    {
        // Each test calls open() once; assigning a new page here would destroy any earlier one.
        page = std::make_unique<ListPage>(*ctx, declaration());
        page->resize(900, 500);
        page->show();
        // This uses EXPECT rather than ASSERT, because ASSERT cannot return from a helper that
        // returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    QStringList listed()
    {
        QStringList numbers;
        for (int r = 0; r < page->list()->rowCount(); ++r)
            numbers << page->list()->value(r, u("送货单号")).toString();
        return numbers;
    }
    void select(const char *number)
    {
        // The row comes from the grid's current order, which sorts by number. The ASSERTs only
        // leave this helper, so callers continue even on failure.
        const int row = listed().indexOf(u(number));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(page->list()->setCurrentRow(row));
    }
    QString state(const char *number)
    {
        return db().scalar(u("SELECT 状态 FROM shd WHERE 送货单号 = :n"), {{u("n"), u(number)}}).toString();
    }

    // The page is owned by the fixture. As a member it is destroyed before GuiTest's own
    // destructor runs.
    std::unique_ptr<ListPage> page;
};

TEST_F(ListPageTest, FilterBarIsBuiltFromTheDeclarationAndNarrowsTheList)
{
    open();
    auto *customer = page->filters()->control<PickBox>(u("customer"));
    ASSERT_TRUE(customer);
    // The accessible name is the label text with the `&` mnemonic marker removed.
    EXPECT_EQ(customer->accessibleName(), u("客户名称(K)："));
    bool buddied = false;
    for (QLabel *label : page->findChildren<QLabel *>())
        buddied = buddied || (label->buddy() == customer && label->text() == u("客户名称(&K)："));
    EXPECT_TRUE(buddied) << "Alt+K reaches the box";
    // Read on a connection of their own, the values follow the first show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !customer->values().isEmpty(); }, 10000));
    EXPECT_EQ(customer->values(), (QStringList{u("华联超市"), u("城南烟酒店"), u("金鼎分店"), u("金鼎装饰")}))
        << "past values, read on the first show";
    EXPECT_EQ(listed(), (QStringList{u("P1"), u("P2"), u("P3"), u("P4")}));

    // Keys typed in one turn of the event loop run one search.
    QSignalSpy changed(page->filters(), &FilterPanel::changed);
    // Two edits in the same event-loop turn must collapse into one `changed` signal. The 20 ms
    // wait below gives a second signal time to show up if one were queued.
    customer->setText(u("金"));
    customer->setText(u("金鼎"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(listed(), (QStringList{u("P1"), u("P4")}));
    // With the text filter still active, the open-only check removes the paid P4 and leaves P1.
    page->filters()->control<QCheckBox>(u("open"))->setChecked(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("P1")}; }));
    // Only P1 is left, with a total of 10, so the footer sum is 10.0.
    EXPECT_EQ(page->list()->footerValue(u("总金额")).toDouble(), 10.0) << "footers follow the filter";
}

TEST_F(ListPageTest, CommandsCheckTheRightWhenTheyRunAskAndKeepTheRow)
{
    open();
    select("P2");
    // The `操作` role lacks SetStateVoid, so the command shows exactly one message and P2 keeps its
    // state.
    loginAs(u("B"), u("操作"));
    page->trigger(u("voidButton"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.lastMessage(), u("管理权限才能将制作单改为已作废状态,!"));
    EXPECT_EQ(state("P2"), u("已打印"));
    loginAs(u("B"), u("管理"));
    // Clearing here lets the next check prove that a permitted run adds no message.
    ui.clear();
    page->trigger(u("voidButton"));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(state("P2"), u("已作废"));
    // After the run the list is read again and positioned on the same key, so the current record
    // already shows the new state.
    EXPECT_EQ(page->currentKey().toString(), u("P2")) << "the list is read again on the same row";
    EXPECT_EQ(page->currentRecord().value(u("状态")).toString(), u("已作废"));

    // Refused before anything is asked.
    page->trigger(u("deleteEntry"));
    // P2 is now `已作废`, not `已作废`'s unprinted counterpart `未打印`, so the refuse callback returns its
    // text before any question.
    EXPECT_EQ(ui.lastMessage(), u("只能删除未打印的单据!"));
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Warning);
    EXPECT_TRUE(ui.questions.isEmpty());

    select("P1");
    ui.clear();
    // The queued `false` is consumed as the answer to the question, so P1 stays and the list keeps
    // four rows.
    ui.answers.enqueue(false);
    page->trigger(u("deleteEntry"));
    EXPECT_EQ(ui.questionTexts(), QStringList{u("真的删除吗?")});
    EXPECT_EQ(ui.questions.last().caption, u("提示信息"));
    EXPECT_EQ(listed().size(), 4) << "No leaves it";
    ui.answers.enqueue(true);
    // A `true` answer runs the delete, reloads the list without P1 and shows the doneMessage.
    page->trigger(u("deleteEntry"));
    EXPECT_EQ(listed(), (QStringList{u("P2"), u("P3"), u("P4")}));
    EXPECT_EQ(ui.lastMessage(), u("已删除!"));

    // The menu holds the entries declared for it; the right mouse button opens it on the row.
    ASSERT_TRUE(page->menu());
    EXPECT_EQ(page->menu()->objectName(), u("testMenu"));
    ASSERT_EQ(page->menu()->actions().size(), 1);
    EXPECT_EQ(page->menu()->actions().at(0)->text(), u("删除&D"));
    QTableView *view = page->list()->view();
    // After the delete the rows are P2, P3 and P4, so row 2 is P4. Emitting the signal directly
    // makes the page first move to that row and then pop up the menu.
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(2, 1)).center());
    EXPECT_EQ(page->currentKey().toString(), u("P4"));
    EXPECT_TRUE(page->menu()->isVisible());
    // The menu is closed so it is not left open after the test.
    page->menu()->close();
}

TEST_F(ListPageTest, AFailingCommandShowsTheErrorAndChangesNothing)
{
    open();
    page->trigger(u("brokenButton"));
    ASSERT_EQ(ui.messages.size(), 1);
    // The shown message is the database error, not the doneMessage, which a failed run must never
    // reach.
    EXPECT_NE(ui.lastMessage(), u("不该出现"));
    EXPECT_EQ(state("P2"), u("已打印")) << "nothing of the failed action stays";
}

TEST_F(ListPageTest, TicksAreWrittenAtOnceAndABatchActsOnThem)
{
    open();
    QTableView *view = page->list()->view();
    auto click = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        // Column 0 is the tick column, so a click toggles the tick of that row's key.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    click(1);
    click(2);
    EXPECT_EQ(page->tickedRows().count(), 2);
    // Ticks for P2 and P3 live in this session's tick store, and the shared `选择` column in `shd`
    // is never set.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd WHERE 选择 = :on"), {{u("on"), true}}).toInt(), 0)
        << "the shared column is left to other workstations";
    EXPECT_EQ(view->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked) << "the list shows it";
    // A second click on P3 removes its tick, leaving only P2 for the batch.
    click(2);
    EXPECT_EQ(view->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(view->model()->index(1, 1).data(Qt::EditRole).toString(), u("P2"));
    // Only the tick column is editable; the number column reports no ItemIsEditable flag.
    EXPECT_FALSE(view->model()->flags(view->model()->index(1, 1)) & Qt::ItemIsEditable) << "only ticks are edited";

    // The batch updates only the ticked P2. Afterwards the tick count is zero and the check box is
    // cleared.
    page->trigger(u("batchButton"));
    EXPECT_EQ(state("P2"), u("已收款"));
    EXPECT_EQ(state("P3"), u("已打印"));
    EXPECT_EQ(page->tickedRows().count(), 0);
    EXPECT_EQ(view->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(ui.lastMessage(), u("处理完毕!"));
}

TEST_F(ListPageTest, RowsAreColouredByTheirState)
{
    open();
    QAbstractItemModel *model = page->list()->view()->model();
    for (int r = 0; r < page->list()->rowCount(); ++r) {
        const bool printed = page->list()->value(r, u("状态")).toString() == u("已打印");
        // Column 2 holds the customer. The test compares the background brush of that cell with
        // whether the row's state is printed.
        const QColor color = model->index(r, 2).data(Qt::BackgroundRole).value<QBrush>().color();
        EXPECT_EQ(printed, color == QColor::fromRgb(0xA6CAF0)) << r;
    }
}

TEST_F(ListPageTest, ExportWritesTheFilteredListAndAWindowHostsThePage)
{
    // The page is created with new and handed to the window, which is then responsible for it; the
    // window's object name and title come from the arguments.
    ListWindow window(*ctx, u("测试列表"), u("TcsForm"), new ListPage(*ctx, declaration()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.objectName(), u("TcsForm"));
    EXPECT_EQ(window.windowTitle(), u("测试列表"));
    ListPage *page = window.page();
    // Typing into the customer box narrows the list to P1 and P4. The wait lasts until the
    // asynchronous search has re-read the list.
    page->filters()->control<QLineEdit>(u("customer"))->setText(u("金鼎"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->rowCount() == 2; }));
    // With documentsOpen set, the fake ui records the exported file as opened instead of refusing,
    // so the file path can be read back.
    ui.documentsOpen = true;
    page->trigger(u("exportButton"));
    ASSERT_EQ(ui.openedDocuments.size(), 1) << ui.lastMessage().toStdString();
    const QString file = ui.openedDocuments.at(0).toLocalFile();
    EXPECT_TRUE(file.endsWith(u(".xlsx"))) << file.toStdString();
    QProcess unzip;
    // Texts are in the sheet or in its shared strings, whichever the writer chose.
    unzip.start(u("unzip"), {u("-p"), file, u("xl/worksheets/sheet1.xml"), u("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(u("金鼎分店")) && strings.contains(u("金鼎装饰")));
    // The customer excluded by the filter must not appear, which proves the export writes the
    // filtered rows and not the whole table.
    EXPECT_FALSE(strings.contains(u("华联超市"))) << "only the rows the filter lists";
    QFile::remove(file);
    // The window's close button hides it; the widget itself is destroyed when `window` goes out of
    // scope.
    window.findChild<QPushButton *>(u("closeBtn"))->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ListPageTest, AnEditableTableListTicksBesideItsOwnColumns)
{
    // Both cp rows belong to order P1. The test assumes their rid values are consecutive, so
    // MIN(rid) is the first row and first + 1 the second.
    for (const char *name : {"灯箱", "门头"})
        db().exec(u("INSERT INTO cp (业务单号, 成品名称) VALUES ('P1', :n)"), {{u("n"), u(name)}});
    const int first = db().scalar(u("SELECT MIN(rid) FROM cp")).toInt();
    TickedRows mine(db(), ctx->session(), u("cp"), u("rid"), TickedRows::KeyKind::Integer);
    // A tick made under another session name on the second row must not show in this grid, whose
    // overlay reads only `mine`.
    TickedRows(db(), u("other"), u("cp"), u("rid"), TickedRows::KeyKind::Integer).setTicked(first + 1, true);

    DataGrid grid(ui);
    grid.setColumns(Columns().tick("ticked", "选择").text("成品名称"));
    // The overlay takes a reader that supplies the ticked keys and a writer that stores each
    // click. Both go through `mine`, so ticks never become a column of `cp`.
    grid.setTickOverlay(u("ticked"), [&] { return mine.tickedKeys(); },
                        [&](const QVariant &key, bool on) { mine.setTicked(key, on); });
    ASSERT_TRUE(grid.setTable(db(), u("cp"), {}, {}, u("rid")));
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModel *model = grid.view()->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "another workstation's tick";

    QTableView *view = grid.view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(0, 0)).center());
    // Integer keys are still reported as strings in the tick set.
    EXPECT_EQ(mine.tickedKeys(), QSet<QString>{QString::number(first)});
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The table's own columns are edited and written as before; the tick is no column of it.
    ASSERT_TRUE(grid.setValue(1, u("成品名称"), u("招牌")));
    ASSERT_TRUE(grid.save());
    EXPECT_EQ(db().scalar(u("SELECT 成品名称 FROM cp WHERE rid = :r"), {{u("r"), first + 1}}).toString(), u("招牌"));
    ASSERT_TRUE(grid.refresh());
    // After refresh the tick is re-read from `mine` rather than from the reloaded rows, so row 0
    // stays checked.
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked) << "read again with the rows";

    const int added = grid.appendRow();
    // An unsaved row has no rid to tick by, so its tick cell is not even checkable.
    EXPECT_FALSE(model->flags(model->index(added, 0)) & Qt::ItemIsUserCheckable) << "a row not stored yet has no key";
    // The appended row is discarded so that nothing unsaved is left in the grid when it is
    // destroyed.
    grid.discardEdits();
}

} // namespace
