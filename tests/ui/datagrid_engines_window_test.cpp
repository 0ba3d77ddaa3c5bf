/*
 * Runs the same DataGrid checks against each database engine as a parameterised suite registered
 * by INSTANTIATE_ENGINES, on a grid that is shown and driven by real key, mouse and input-method
 * events. Each test seeds rows through db(), opens the grid with setTable or setQuery, acts on it,
 * and then reads back both the grid and the table, so a pass means the two agree. The fixture
 * shows and activates the grid before any test body runs, because cell editors and key clicks need
 * an exposed, active window. The helpers take a field name and turn it into a model index through
 * visibleFields, so tests never depend on column positions.
 */
#include "ui/datagrid.h"

#include "db/database.h"
#include "support/builders.h"
#include "support/scriptedui.h"
#include "ui/gridfooter.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QTest>

namespace {

// Builds a column with only a field and a footer kind; the literal is decoded as UTF-8 because
// every field name here is a Chinese literal.
GridColumn column(const char *field, GridColumn::Footer footer = GridColumn::Footer::None)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.footer = footer;
    return c;
}

// What differs between the engines: folded table names, booleans, keys read back, the
// database's own refusals, and the types values come back in.
class DataGridEngineTest : public EngineTest
{
protected:
    // Creates the grid only when the base fixture has not marked the test skipped; a skipped
    // engine therefore never opens a window.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        grid = std::make_unique<DataGrid>(ui);
        grid->resize(900, 300);
        grid->show();
        grid->activateWindow();
        // Fails the setup when the window is never exposed, because every later edit and key click
        // would otherwise go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Maps a field to its position among the visible fields; a field that is not shown gives
    // column -1, and so an invalid index.
    QModelIndex cell(int row, const QString &field)
    {
        return grid->view()->model()->index(row, int(grid->visibleFields().indexOf(field)));
    }

    // Puts text into a cell the way a user does: it opens the editor on the cell, replaces its
    // whole text and commits with Return, which leaves the value in the row but not yet in the
    // table.
    void typeIntoCell(int row, const QString &field, const QString &text)
    {
        QTableView *view = grid->view();
        view->setCurrentIndex(cell(row, field));
        // Flushes deferred deletes first, so an editor closed by an earlier edit is gone and
        // cannot be mistaken for the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->edit(cell(row, field));
        QLineEdit *edit = nullptr;
        // Takes the last visible line edit that is a direct child of the viewport, which is the
        // editor that view->edit just opened.
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (e->isVisible())
                edit = e;
        ASSERT_TRUE(edit);
        edit->selectAll();
        // A committed input-method string inserts the whole text at once and replaces the
        // selection, which plain key clicks cannot do for Chinese text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    ScriptedUi ui;
    std::unique_ptr<DataGrid> grid;
};

// Checks a table with mixed-case name and key: the filter limits the grid to the two J1 rows,
// edits and inserts are written by ID, and ID comes back as an int on every engine.
TEST_P(DataGridEngineTest, EditsOfAMixedCaseTableAreWrittenByKey)
{
    for (const char *item : {"铝板", "灯箱布"})
        db().exec(QStringLiteral("INSERT INTO purD (单据编号, 名称, 数量) VALUES ('J1', :n, 1)"),
                  {{QStringLiteral("n"), QString::fromUtf8(item)}});
    db().exec(QStringLiteral("INSERT INTO purD (单据编号, 名称, 数量) VALUES ('J2', '其它', 1)"));
    grid->setColumns({column("名称"), column("单位"), column("数量", GridColumn::Footer::Sum)});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("purD"), QStringLiteral("单据编号 = :no"),
                               {{QStringLiteral("no"), QStringLiteral("J1")}}, QStringLiteral("ID")));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->value(0, QStringLiteral("名称")), QVariant(QStringLiteral("铝板")));
    EXPECT_EQ(grid->value(0, QStringLiteral("ID")).typeId(), QMetaType::Int);

    // Row 0 goes from 1 to 2.5 and row 1 stays at 1, so the footer shows 3.5; the J2 row is
    // outside the filter and is not counted.
    typeIntoCell(0, QStringLiteral("数量"), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("数量")).toDouble(), 3.5);
    // Moving down leaves the edited row, and leaving it is what writes the row to the table.
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM purD WHERE 名称 = '铝板'")).toDouble(),
                     2.5);

    // Presets 单据编号 so that the new row still matches the grid's filter once it is stored.
    const int row = grid->appendRow({{QStringLiteral("单据编号"), QStringLiteral("J1")}});
    typeIntoCell(row, QStringLiteral("名称"), QStringLiteral("螺丝"));
    ASSERT_TRUE(grid->save());
    // The key is only known after the insert, so a non-null ID here shows that the grid read back
    // the key the database generated.
    const QVariant key = grid->value(row, QStringLiteral("ID"));
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM purD WHERE ID = :id AND 单据编号 = 'J1'"),
                          {{QStringLiteral("id"), key}}),
              QVariant(QStringLiteral("螺丝")));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// With write-on-save, edits, deletions and new rows stay in the grid until save; save then writes
// all of them together with the statements the window passes in, or writes none of them.
TEST_P(DataGridEngineTest, AWriteOnSaveListStoresEverythingWithTheWindowsStatementsOrNothing)
{
    for (const char *item : {"铝板", "灯箱布", "螺丝"})
        db().exec(QStringLiteral("INSERT INTO purD (单据编号, 名称, 数量) VALUES ('J1', :n, 1)"),
                  {{QStringLiteral("n"), QString::fromUtf8(item)}});
    grid->setWriteOnSave(true);
    grid->setColumns({column("名称"), column("数量", GridColumn::Footer::Sum)});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("purD"), QStringLiteral("单据编号 = 'J1'"), {}, QStringLiteral("ID")));
    // Folds the J1 sum and the row count into one number, so that any write shows up as a change:
    // three rows of 1 give 3 * 10 + 3 = 33.
    auto stored = [&] {
        return db().scalar(QStringLiteral("SELECT SUM(数量) FROM purD WHERE 单据编号 = 'J1'")).toDouble() * 10 +
               db().scalar(QStringLiteral("SELECT COUNT(*) FROM purD")).toInt();
    };
    const double before = stored();

    // An edit left behind, a deleted row and a new row: nothing is written yet.
    typeIntoCell(0, QStringLiteral("数量"), QStringLiteral("4"));
    // Leaving the edited row here writes nothing, because write-on-save holds everything back
    // until save.
    QTest::keyClick(grid->view(), Qt::Key_Down);
    ASSERT_TRUE(grid->setCurrentRow(2));
    // Row 2 is 螺丝; with row 0 now at 4 and the new row at 2, the footer becomes 4 + 1 + 2 = 7.
    ASSERT_TRUE(grid->deleteCurrentRow());
    const int added = grid->appendRow({{QStringLiteral("单据编号"), QStringLiteral("J1")}});
    ASSERT_TRUE(grid->setValue(added, QStringLiteral("名称"), QStringLiteral("胶水")));
    ASSERT_TRUE(grid->setValue(added, QStringLiteral("数量"), 2));
    ASSERT_TRUE(grid->setCurrentRow(0));
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("数量")).toDouble(), 7.0);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(grid->hasPendingEdits());
    EXPECT_FALSE(grid->refresh()) << "a refresh would lose the edits";

    // The window's own statement fails: everything is rolled back and stays in the grid.
    struct Refused
    {
    };
    // The callback inserts into purM and then throws; the exception leaves save, and the insert
    // and the grid's own writes are both rolled back.
    EXPECT_THROW(grid->save([&] {
        db().exec(QStringLiteral("INSERT INTO purM (单据编号) VALUES ('J1')"));
        throw Refused{};
    }),
                 Refused);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM purM")).toInt(), 0);
    // The deleted row is hidden and the new row is kept, so the grid still shows three rows and
    // still holds the pending edits.
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(grid->hasPendingEdits());

    bool ran = false;
    // The callback runs inside the same transaction after the grid's writes, so it can already see
    // the purD sum of 7.
    ASSERT_TRUE(grid->save([&] { ran = db().scalar(QStringLiteral("SELECT SUM(数量) FROM purD")).toDouble() == 7.0; }))
        << ui.lastMessage().toStdString();
    EXPECT_TRUE(ran) << "the window's statements see the written rows";
    EXPECT_FALSE(grid->hasPendingEdits());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM purD WHERE 名称 = '螺丝'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 数量 FROM purD WHERE 名称 = '胶水'")).toDouble(), 2.0);

    // Discarding brings a deleted row back from the table.
    ASSERT_TRUE(grid->setCurrentRow(0));
    ASSERT_TRUE(grid->deleteCurrentRow());
    // Discarding after a delete reloads the row from the table, so the count goes back to 3 and
    // nothing stays pending.
    grid->discardEdits();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_FALSE(grid->hasPendingEdits());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// Large results show their first page at once, while the row count and footer sums arrive later in
// the background; a newer search replaces the answer to an older one.
TEST_P(DataGridEngineTest, ALongListShowsItsFirstRowsAtOnceAndItsCountAndSumsFollow)
{
    {
        Transaction t(db());
        for (int i = 0; i < 700; ++i)
            ReceiptBuilder(db()).customer(i % 2 ? QStringLiteral("东方") : QStringLiteral("西方")).amount(i).insert();
        t.commit();
    }
    // Background totals are switched on before setQuery, so the count and sum of the next query
    // are computed after the first page appears.
    grid->setTotalsInBackground(true);
    grid->setColumns({column("客户名称"), column("金额", GridColumn::Footer::Sum)});
    const QString select = QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk WHERE 客户名称 LIKE :k");
    auto search = [&](const QString &pattern) {
        return grid->setQuery(db(), select, {{QStringLiteral("k"), pattern}}, QStringLiteral("编号"),
                              QStringLiteral("编号"));
    };

    ASSERT_TRUE(search(QStringLiteral("%")));
    EXPECT_TRUE(grid->totalsPending());
    // 256 rows is the first page; rowCount shows only what is loaded until the count arrives.
    EXPECT_EQ(grid->rowCount(), 256) << "the first page, before the count";
    EXPECT_TRUE(grid->footerValue(QStringLiteral("金额")).isNull()) << "no sum until it is known";
    EXPECT_TRUE(grid->footer()->cellText(1).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 10000));
    EXPECT_EQ(grid->rowCount(), 700);
    // The amounts are 0 to 699, so the sum is 699 * 700 / 2 = 244650.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), 699.0 * 700 / 2);
    EXPECT_EQ(grid->value(699, QStringLiteral("金额")).toDouble(), 699.0);

    // Typed quickly: the answer for the first search is dropped, the second one counts.
    ASSERT_TRUE(search(QStringLiteral("%")));
    ASSERT_TRUE(search(QStringLiteral("东方")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 10000));
    // Waits a little after the totals stop pending, so that a late answer to the first search, if
    // it were applied, would show up in the assertions below.
    QTest::qWait(50);
    EXPECT_EQ(grid->rowCount(), 350);
    // 东方 gets the odd values 1 to 699, 350 of them, and the first 350 odd numbers add up to 350 *
    // 350 = 122500.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), 350.0 * 350);

    // A narrow search is whole with its first page.
    ASSERT_TRUE(search(QStringLiteral("无人")));
    // A result smaller than a page is complete once it is read, so no totals are pending.
    EXPECT_FALSE(grid->totalsPending());
    EXPECT_EQ(grid->rowCount(), 0);

    // Read again: from a row past the first page the list is counted at once to find it
    // again; from a row on it, the count follows as after a search.
    ASSERT_TRUE(search(QStringLiteral("西方")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 10000));
    // Row 300 lies past the 256-row first page, so the refresh has to count at once to land on the
    // same 编号 again.
    ASSERT_TRUE(grid->setCurrentRow(300));
    const QVariant far = grid->value(300, QStringLiteral("编号"));
    ASSERT_TRUE(grid->refresh());
    EXPECT_FALSE(grid->totalsPending());
    EXPECT_EQ(grid->rowCount(), 350);
    EXPECT_EQ(grid->value(grid->currentRow(), QStringLiteral("编号")), far);
    ASSERT_TRUE(grid->setCurrentRow(10));
    const QVariant near = grid->value(10, QStringLiteral("编号"));
    // From row 10, which is on the first page, the refresh shows the page straight away and leaves
    // the count pending, as a search does.
    ASSERT_TRUE(grid->refresh());
    EXPECT_TRUE(grid->totalsPending());
    EXPECT_EQ(grid->value(grid->currentRow(), QStringLiteral("编号")), near);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 10000));
    EXPECT_EQ(grid->rowCount(), 350);
    EXPECT_EQ(grid->currentRow(), 10);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// One click on the check box flips 选择 from false to true and a second click flips it back; each
// save must store a real boolean, so a query that binds true finds the row only after the first
// click.
TEST_P(DataGridEngineTest, TickIsStoredAsABoolean)
{
    ReceiptBuilder(db()).customer("东方").amount(1).set("选择", false).insert();
    GridColumn tick = column("选择");
    tick.checkBox = true;
    grid->setColumns({tick, column("客户名称")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ywsk")));
    EXPECT_EQ(grid->value(0, QStringLiteral("选择")), QVariant(false));
    QTableView *view = grid->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cell(0, QStringLiteral("选择"))).center());
    ASSERT_TRUE(grid->save()) << ui.lastMessage().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ywsk WHERE 选择 = :t"),
                          {{QStringLiteral("t"), true}})
                  .toInt(),
              1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cell(0, QStringLiteral("选择"))).center());
    ASSERT_TRUE(grid->save());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ywsk WHERE 选择 = :t"),
                          {{QStringLiteral("t"), true}})
                  .toInt(),
              0);
}

// Both rows are sorted by 送货单号, so row 1 is A002; giving it A001 breaks uniqueness when the cursor
// leaves the row.
TEST_P(DataGridEngineTest, RefusedWriteShowsTheDatabasesReasonAndKeepsTheEdit)
{
    for (const char *no : {"A001", "A002"})
        OrderBuilder(db()).number(no).insert();
    grid->setColumns({column("送货单号"), column("客户名称")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("shd"), {}, {}, QStringLiteral("送货单号")));
    typeIntoCell(1, QStringLiteral("送货单号"), QStringLiteral("A001"));
    QTest::keyClick(grid->view(), Qt::Key_Up);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("unique"), Qt::CaseInsensitive))
        << ui.lastMessage().toStdString();
    // The failed write keeps the cursor on the row, and the edit stays pending so it can be
    // corrected.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(grid->hasPendingEdits());

    // The editor holds no more than the column takes.
    grid->discardEdits();
    typeIntoCell(1, QStringLiteral("送货单号"), QString(60, QLatin1Char('9')));
    // 60 nines are typed but the editor keeps only 50 of them.
    EXPECT_EQ(grid->value(1, QStringLiteral("送货单号")).toString().size(), 50);
    grid->discardEdits();

    // Nor does a value set by the window: both engines refuse it before it reaches the row.
    EXPECT_FALSE(grid->setValue(0, QStringLiteral("送货单号"), QString(60, QLatin1Char('9'))));
    EXPECT_FALSE(grid->hasPendingEdits());
}

// Date values come back as QDateTime from either engine, and clicking the 日期 title sorts by the
// real date, ascending first and descending on the second click.
TEST_P(DataGridEngineTest, QueryListsGiveDatesAndSortAlike)
{
    const QList<QPair<const char *, int>> rows = {{"乙", 3}, {"甲", 1}, {"丙", 2}};
    for (const auto &[name, day] : rows)
        ReceiptBuilder(db()).date(QDateTime(QDate(2026, 1, day), QTime(10, 0))).customer(name).amount(day * 10.0).insert();
    grid->setColumns({column("日期"), column("客户名称"), column("金额", GridColumn::Footer::Sum)});
    ASSERT_TRUE(
        grid->setQuery(db(), QStringLiteral("SELECT 编号, 日期, 客户名称, 金额 FROM ywsk WHERE 金额 > :min"),
                       {{QStringLiteral("min"), 5}}, QStringLiteral("客户名称"), QStringLiteral("编号")));
    // With the list ordered by 客户名称 the first row is 丙, whose day is 2; all three amounts exceed
    // 5, so the sum is 10 + 20 + 30 = 60.
    EXPECT_EQ(grid->value(0, QStringLiteral("日期")), QVariant(QDateTime(QDate(2026, 1, 2), QTime(10, 0))));
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), 60);
    grid->setCurrentRow(2);
    QHeaderView *header = grid->view()->horizontalHeader();
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, 5));
        EXPECT_EQ(header->sortIndicatorOrder(), order);
        QStringList days;
        for (int r = 0; r < grid->rowCount(); ++r)
            days << QString::number(grid->value(r, QStringLiteral("日期")).toDateTime().date().day());
        EXPECT_EQ(days.join(QString()),
                  order == Qt::AscendingOrder ? QStringLiteral("123") : QStringLiteral("321"));
        EXPECT_EQ(grid->currentRow(), 0) << "a sorted list shows its first rows";
    }
}

// 900 rows tie on 客户名称 and repeat 金额 every 7 rows, so page boundaries fall inside runs of equal
// keys; each of the 900 distinct 备注 values must be seen exactly once, with or without a key.
TEST_P(DataGridEngineTest, PagesThroughTiedRowsNeitherRepeatNorLoseARow)
{
    // Every row ties on the order: only the completion of the order keeps pages apart.
    db().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
                       "INSERT INTO ywsk (客户名称, 金额, 备注) SELECT '同一客户', i % 7, 'r' || i FROM n"));
    // An empty QString() passes no key, so the grid has to keep pages apart without one.
    for (const QString &key : {QStringLiteral("编号"), QString()}) {
        ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT 编号, 客户名称, 金额, 备注 FROM ywsk"), {},
                                   QStringLiteral("客户名称, 金额"), key));
        ASSERT_EQ(grid->rowCount(), 900);
        QSet<QString> seen;
        double previous = -1;
        for (int r = 0; r < grid->rowCount(); ++r) {
            seen.insert(grid->value(r, QStringLiteral("备注")).toString());
            const double amount = grid->value(r, QStringLiteral("金额")).toDouble();
            // 金额 must never go down from one row to the next, which shows that the second sort
            // field is still honoured across pages.
            EXPECT_GE(amount, previous);
            previous = amount;
        }
        EXPECT_EQ(seen.size(), 900) << (key.isEmpty() ? "without a key" : "with a key");
    }
}

// Registers the suite once for each engine that INSTANTIATE_ENGINES provides.
INSTANTIATE_ENGINES(DataGridEngineTest);

} // namespace
