// Times of the production and finished-goods windows on a large database (a data folder made by
// signshop-gendata, given in SIGNSHOP_RECORDS_DATA; the batch writes into it, so give a copy).
// Each figure is printed beside the same statement run bare on the connection.
#include "app/appcontext.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "list/querysource.h"
#include "production/finishedgoodsstore.h"
#include "production/finishedgoodswindow.h"
#include "production/productionwindow.h"
#include "support/scriptedui.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Two readings of one timer: when the first rows were up and when the totals finished.
struct Timed
{
    qint64 firstRows = 0;
    qint64 counted = 0;
};

// The page's first rows on screen, then its count and sums in.
Timed timeUntilListed(DataGrid *grid, const std::function<void()> &action)
{
    // firstRows is read after a single event pass, so it covers the action plus that pass. counted
    // then waits up to 30 s for totalsPending to clear.
    QElapsedTimer timer;
    timer.start();
    action();
    QApplication::processEvents();
    Timed t;
    t.firstRows = timer.elapsed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 30000));
    t.counted = timer.elapsed();
    return t;
}

// The list's own statement, first page and count, run bare on the connection.
qint64 bareFirstPage(Database &db, const ListPage *page, const std::optional<ListStatement> &statement = {})
{
    // Wraps the statement with the same ticked-rows column the page uses and fetches one page
    // sorted by the list order with the key as tie-breaker, so the figure matches what the
    // window's first page asks for.
    const ListStatement s = page->tickedRows().withTicks(statement ? *statement : page->statement(), QStringLiteral("ticked"));
    QElapsedTimer timer;
    timer.start();
    SqlQuery q(db, QStringLiteral("SELECT * FROM (%1) AS t ORDER BY %2, t.%3 LIMIT %4")
                       .arg(s.select, s.orderBy, s.key)
                       .arg(QuerySource::kPageSize));
    q.bind(s.params).exec();
    // Every row is stepped through, so the time includes fetching and not only executing.
    while (q.next()) {
    }
    return timer.elapsed();
}

void report(const char *what, const Timed &t, int rows, qint64 bare)
{
    std::printf("[   TIME   ] %s: %lld ms to the first rows (bare first page %lld ms), %lld ms to %d rows counted\n", what,
                static_cast<long long>(t.firstRows), static_cast<long long>(bare), static_cast<long long>(t.counted), rows);
}

// Returns null when the variable is empty, and each timing test then skips instead of failing.
std::unique_ptr<Database> openLarge(QString *dir)
{
    *dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir->isEmpty())
        return nullptr;
    return Database::open(ConnectionSpec::sqlite(*dir));
}

TEST(ProductionTiming, FinishedGoodsOpenFindAndTick)
{
    QString dir;
    std::unique_ptr<Database> big = openLarge(&dir);
    if (!big)
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    FinishedGoodsWindow window(context);
    window.resize(1366, 768);
    DataGrid *grid = window.page()->list();
    Timed opened = timeUntilListed(grid, [&] {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    });
    report("成品管理 opened", opened, grid->rowCount(), bareFirstPage(*big, window.page()));

    auto *find = window.page()->filters()->control<SmartSearch>(QStringLiteral("cploc"));
    // The search texts come from the data itself: one and two characters of the first listed
    // customer, a product name, a month prefix, and finally empty to restore the full list.
    const QString customer = grid->value(0, QStringLiteral("客户名称")).toString().left(2);
    for (const QString &text : {customer.left(1), customer, QStringLiteral("灯箱"), QStringLiteral("2026-11"), QString()}) {
        // Bare first, on the same cache the window would meet.
        const qint64 bare = bareFirstPage(*big, window.page(),
                                          FinishedGoodsStore::goodsQuery().statement(big->dialect(), {{QStringLiteral("cploc"), text}}));
        Timed t = timeUntilListed(grid, [&] { find->setText(text); });
        report(qPrintable(QStringLiteral("find \"%1\"").arg(text)), t, grid->rowCount(), bare);
    }

    QElapsedTimer timer;
    timer.start();
    QTableView *view = grid->view();
    // Times a single tick click on the fourth row. All ticks are cleared afterwards.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(3, 0)).center());
    std::printf("[   TIME   ] a tick: %lld ms\n", static_cast<long long>(timer.elapsed()));
    window.page()->tickedRows().clear();
}

TEST(ProductionTiming, ProductionOpenSearchAndABatchOf500)
{
    QString dir;
    std::unique_ptr<Database> big = openLarge(&dir);
    if (!big)
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    ProductionWindow window(context);
    window.resize(1366, 768);
    DataGrid *grid = window.page()->list();
    Timed opened = timeUntilListed(grid, [&] {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    });
    report("业务制作 opened", opened, grid->rowCount(), bareFirstPage(*big, window.page()));

    auto *smart = window.page()->filters()->control<SmartSearch>(QStringLiteral("znedit"));
    const QString customer = grid->value(0, QStringLiteral("客户名称")).toString();
    Timed searched = timeUntilListed(grid, [&] { smart->setText(customer); });
    report("业务制作 one customer", searched, grid->rowCount(), bareFirstPage(*big, window.page()));
    QElapsedTimer timer;
    timer.start();
    // Times xzyw over the one customer's orders. It is clicked a second time before the search is
    // cleared.
    window.findChild<QPushButton *>(QStringLiteral("xzyw"))->click();
    std::printf("[   TIME   ] 全选 over %d orders: %lld ms\n", grid->rowCount(), static_cast<long long>(timer.elapsed()));
    window.findChild<QPushButton *>(QStringLiteral("xzyw"))->click();
    smart->setText(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 30000));

    // 500 orders not yet produced.
    TickedRows ticks = window.page()->tickedRows();
    ticks.clear();
    int ticked = 0;
    {
        SqlQuery q(*big, QStringLiteral("SELECT 送货单号 FROM shd WHERE 订单制作 IS NULL OR 订单制作 = '' LIMIT 500"));
        q.exec();
        QStringList numbers;
        while (q.next())
            numbers << q.value(0).toString();
        for (const QString &n : numbers) {
            ticks.setTicked(n, true);
            ++ticked;
        }
    }
    // The number of finished goods the batch made is the change in cp's row count.
    const int goodsBefore = big->scalar(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt();
    // With the state box at 已制作 and Yes queued, BitBtn11 runs the batch. The time includes reading
    // the list again, and no message may appear.
    window.stateBox()->setCurrentText(QStringLiteral("已制作"));
    ui.answers.enqueue(true);
    timer.restart();
    window.findChild<QPushButton *>(QStringLiteral("BitBtn11"))->click();
    const qint64 batch = timer.elapsed();
    const int made = big->scalar(QStringLiteral("SELECT COUNT(*) FROM cp")).toInt() - goodsBefore;
    std::printf("[   TIME   ] batch of %d ticked orders (%d finished goods made): %lld ms, list read again included\n", ticked,
                made, static_cast<long long>(batch));
    EXPECT_TRUE(ui.messages.isEmpty());
}

} // namespace
