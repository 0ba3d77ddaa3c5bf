// Times of the purchase browse page and the purchase statement on a large database (a data
// folder made by signshop-gendata, given in SIGNSHOP_RECORDS_DATA; nothing is written).
#include "app/appcontext.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "purchasing/purchaselistwindows.h"
#include "purchasing/purchasereports.h"
#include "purchasing/purchasewindow.h"
#include "support/scriptedui.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Until the first rows are on screen, then until the count and sums are in.
void timeUntilListed(const char *what, DataGrid *grid, const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    // Lets the window paint and run its queued work, so the first reading counts rows that are on
    // screen.
    QApplication::processEvents();
    const qint64 first = timer.elapsed();
    // Totals may arrive after the rows; this waits up to 30 s for them and fails the expectation
    // if they never come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 30000));
    // Printed in the bracketed style of gtest so the times stand beside the test output.
    std::printf("[   TIME   ] %s: %lld ms to the first rows, %lld ms to %d rows counted\n", what,
                static_cast<long long>(first), static_cast<long long>(timer.elapsed()), grid->rowCount());
    // Without a visible pause.
    EXPECT_LT(first, 500) << what;
}

class PurchasingTiming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
        // Without a data folder the tests skip instead of failing; a GTEST_SKIP in SetUp also
        // skips the test body.
        if (dir.isEmpty())
            GTEST_SKIP() << "SIGNSHOP_RECORDS_DATA not set";
        db = Database::open(ConnectionSpec::sqlite(dir));
        ctx = std::make_unique<AppContext>(*db, ui, dir, dir);
        // The supplier of the lowest-numbered document and the name on the earliest line serve as
        // search terms that occur in the data.
        supplier = db->scalar(u("SELECT 供应商 FROM purM ORDER BY 单据编号 LIMIT 1")).toString();
        item = db->scalar(u("SELECT 名称 FROM purD ORDER BY ID LIMIT 1")).toString();
    }
    std::unique_ptr<Database> db;
    ScriptedUi ui;
    std::unique_ptr<AppContext> ctx;
    QString supplier;
    QString item;
};

TEST_F(PurchasingTiming, BrowsePageOpensAndFinds)
{
    PurchaseWindow window(*ctx, nullptr);
    // The browse tab is chosen before show, so the load that opening triggers is the one that gets
    // timed.
    window.showTab(PurchaseWindow::BrowseTab);
    ListPage *page = window.page();
    timeUntilListed("purchase browse: open", page->list(), [&] {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    });
    timeUntilListed("purchase browse: find a supplier", page->list(),
                    [&] { page->filters()->control<SmartSearch>(u("jhloc"))->setText(supplier); });
    EXPECT_GT(page->list()->rowCount(), 0);
    timeUntilListed("purchase browse: find a number", page->list(),
                    [&] { page->filters()->control<SmartSearch>(u("jhloc"))->setText(u("JH2025")); });
    EXPECT_GT(page->detail()->rowCount(), 0);
}

TEST_F(PurchasingTiming, StatementOpensFiltersAndPrintsItsRows)
{
    PurchaseStatementWindow window(*ctx);
    ListPage *page = window.page();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *confirm = window.findChild<QPushButton *>(u("BitBtn1"));
    // Confirm with no filters lists every line; more than 20000 rows checks that the data is large
    // enough to be worth timing.
    timeUntilListed("statement: every line", page->list(), [&] { confirm->click(); });
    EXPECT_GT(page->list()->rowCount(), 20000);
    timeUntilListed("statement: one supplier", page->list(),
                    [&] { page->filters()->control<PickBox>(u("gyedit"))->setText(supplier); });
    timeUntilListed("statement: one supplier and a material", page->list(),
                    [&] { page->filters()->control<PickBox>(u("hpedit"))->setText(item); });
    // Both pickers are cleared so the month filter runs on its own.
    page->filters()->control<PickBox>(u("gyedit"))->clear();
    page->filters()->control<PickBox>(u("hpedit"))->clear();
    timeUntilListed("statement: a month", page->list(), [&] {
        page->filters()->control<DateBox>(u("fedit"))->setDate(QDate(2025, 6, 1));
        page->filters()->control<DateBox>(u("tedit"))->setDate(QDate(2025, 6, 30));
    });
    EXPECT_GT(page->list()->rowCount(), 0);

    QElapsedTimer timer;
    timer.start();
    // The confirm click and the direct read of the statement's rows for printing are timed
    // together.
    confirm->click();
    const RowSet rows = PurchaseReports(*db).rows(page->statement());
    std::printf("[   TIME   ] statement: the month's %lld rows read for printing in %lld ms\n",
                static_cast<long long>(rows.rows.size()), static_cast<long long>(timer.elapsed()));
}

} // namespace
