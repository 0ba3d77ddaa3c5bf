/*
 * Times DataGrid on a 100000-row shd list for each engine: opening, jumping to the end, scrolling,
 * sorting, refreshing and reading every row for export, each timing printed and recorded by
 * report. Next to every timing the test checks that only pages near the visible rows are loaded,
 * and that the current row and the footer sum stay right.
 */
#include "ui/datagrid.h"

#include "support/scriptedui.h"
#include "support/testdb.h"
#include "ui/gridfooter.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

// The row count that SetUp generates, and which the count, sum and last-row checks rely on.
constexpr int kRows = 100000;

// The order list at the size of years of work: it must open and move at once.
class LargeListTest : public EngineTest
{
protected:
    // Generates i from 0 to 99999: 送货单号 runs from D100000 to D199999, 客户名称 takes 997 values, 总金额
    // is (i % 100) + 0.5, and every third row is 未打印.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // One statement generates the rows on both engines in about a second.
        db().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                           "INSERT INTO shd (送货单号, 客户名称, 总金额, 状态) "
                           "SELECT 'D' || (100000 + i), '客户' || (i % 997), (i % 100) + 0.5, "
                           "CASE WHEN i % 3 = 0 THEN '未打印' ELSE '已打印' END FROM n"),
            {{QStringLiteral("last"), kRows - 1}});
    }

    // Prints the engine, the step and the milliseconds, and records the time as a test property so
    // it appears in the test's result output.
    void report(const char *what, qint64 ms)
    {
        std::printf("[   TIME   ] %s, %s: %lld ms\n", GetParam() == Engine::SQLite ? "SQLite" : "PostgreSQL",
                    what, static_cast<long long>(ms));
        ::testing::Test::RecordProperty(what, static_cast<int>(ms));
    }

    ScriptedUi ui;
};

TEST_P(LargeListTest, OpensWithOnePageAndMovesToTheEndAtOnce)
{
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toInt(), kRows);
    DataGrid grid(ui);
    grid.resize(1000, 600);
    GridColumn number;
    number.field = QStringLiteral("送货单号");
    GridColumn customer;
    customer.field = QStringLiteral("客户名称");
    customer.footer = GridColumn::Footer::Text;
    customer.footerText = QStringLiteral("合计");
    GridColumn total;
    total.field = QStringLiteral("总金额");
    total.footer = GridColumn::Footer::Sum;
    total.format = QStringLiteral("#,##0.00");
    GridColumn state;
    state.field = QStringLiteral("状态");
    grid.setColumns({number, customer, total, state});
    // Colours every 未打印 row, so each drawn row calls the rule on its record.
    grid.setRowColor([](const QSqlRecord &row) -> std::optional<QColor> {
        if (row.value(QStringLiteral("状态")) == QStringLiteral("未打印"))
            return QColor(253, 208, 217);
        return std::nullopt;
    });

    QElapsedTimer clock;
    clock.start();
    // Descending 送货单号 puts D199999 first; psid is the key used to find a row again after a sort or
    // refresh.
    ASSERT_TRUE(grid.setQuery(db(), QStringLiteral("SELECT psid, 送货单号, 客户名称, 总金额, 状态 FROM shd"),
                              {}, QStringLiteral("送货单号 DESC"), QStringLiteral("psid")));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.repaint();
    report("open 100000 rows and draw", clock.elapsed());

    EXPECT_EQ(grid.rowCount(), kRows);
    // The count and sum come from the database, so opening must not load more than the first page.
    EXPECT_LE(grid.loadedRowCount(), 256) << "only the first page is read";
    // Sum over i of (i % 100) + 0.5.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("总金额")).toDouble(),
                     4950.0 * (kRows / 100) + 0.5 * kRows);
    // 4950 per block of 100 rows times 1000 blocks, plus 0.5 for each of the 100000 rows, gives
    // 5000000, shown with the column's #,##0.00 format.
    EXPECT_EQ(grid.footer()->cellText(2), QStringLiteral("5,000,000.00"));
    EXPECT_EQ(grid.value(0, QStringLiteral("送货单号")), QVariant(QStringLiteral("D199999")));

    clock.restart();
    // Ctrl+End loads the last page directly rather than every page before it; at most 512 rows
    // means the first page plus the one at the end.
    QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
    grid.repaint();
    report("Ctrl+End to the last row and draw", clock.elapsed());
    EXPECT_EQ(grid.currentRow(), kRows - 1);
    EXPECT_EQ(grid.currentRecord().value(QStringLiteral("送货单号")), QVariant(QStringLiteral("D100000")));
    EXPECT_LE(grid.loadedRowCount(), 512);

    // Dragging the scroll bar through the whole list, a screen at a time.
    clock.restart();
    QScrollBar *bar = grid.view()->verticalScrollBar();
    int screens = 0;
    // Moves the scroll bar 50 pages at a time down the whole list and repaints at each stop, so
    // every stop loads a page far from the one before.
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep() * 50, ++screens) {
        bar->setValue(v);
        grid.repaint();
    }
    report("jump through the list, 1 screen in 50, drawing each", clock.elapsed());
    EXPECT_GT(screens, 10);
    // After more than ten scattered stops, the loaded rows stay under 64 pages of 256, because
    // pages that are no longer in use are dropped.
    EXPECT_LE(grid.loadedRowCount(), 64 * 256) << "pages far away are let go";

    clock.restart();
    QHeaderView *header = grid.view()->horizontalHeader();
    // Clicks the 总金额 title; the current row, D100000 with 0.5, must still be the current row after
    // the sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, 5));
    grid.repaint();
    report("sort by an unindexed column, keep the current row and draw", clock.elapsed());
    EXPECT_EQ(grid.currentRecord().value(QStringLiteral("送货单号")), QVariant(QStringLiteral("D100000")));
    // Sorted ascending on 总金额, the first row holds the smallest value, 0.5, and the last row the
    // largest, 99.5.
    EXPECT_DOUBLE_EQ(grid.value(0, QStringLiteral("总金额")).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(grid.value(kRows - 1, QStringLiteral("总金额")).toDouble(), 99.5);

    clock.restart();
    ASSERT_TRUE(grid.refresh());
    grid.repaint();
    report("refresh keeping the row", clock.elapsed());
    EXPECT_EQ(grid.currentRecord().value(QStringLiteral("送货单号")), QVariant(QStringLiteral("D100000")));

    clock.restart();
    int rows = 0;
    // forEachRow passes every one of the 100000 records to the callback, which returns true to
    // keep going.
    ASSERT_TRUE(grid.forEachRow([&rows](const QSqlRecord &) {
        ++rows;
        return true;
    }));
    report("read every row for an export", clock.elapsed());
    EXPECT_EQ(rows, kRows);
}

INSTANTIATE_ENGINES(LargeListTest);

} // namespace
