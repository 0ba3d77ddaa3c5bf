// Times of the customer register and the statement on a large database (a data folder made by
// signshop-gendata, given in SIGNSHOP_RECORDS_DATA).
#include "app/appcontext.h"
#include "customers/customerregisterwindow.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "money/statementwindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/scriptedui.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

void until(DataGrid *grid, const char *what, const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QApplication::processEvents();
    const qint64 first = timer.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 30000));
    std::printf("[   TIME   ] %s: %lld ms to the first rows, %lld ms to %d rows and their sums\n", what,
                static_cast<long long>(first), static_cast<long long>(timer.elapsed()), grid->rowCount());
}

TEST(CustomersTiming, RegisterDebtorsAndTheLargestStatement)
{
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    std::unique_ptr<Database> big = Database::open(ConnectionSpec::sqlite(dir));
    ASSERT_TRUE(big);
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);

    CustomerRegisterWindow reg(context);
    reg.resize(1366, 768);
    QElapsedTimer timer;
    timer.start();
    reg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
    std::printf("[   TIME   ] 客户登记 shown with the first record: %lld ms\n",
                static_cast<long long>(timer.elapsed()));
    until(reg.page()->list(), "客户浏览 every customer with live debts", [&] { reg.page()->runSearch(0); });
    until(reg.page()->list(), "欠款客户", [&] { reg.page()->trigger(QStringLiteral("qkkh")); });

    const QString top = big->scalar(QStringLiteral("SELECT 客户名称 FROM shd GROUP BY 客户名称 ORDER BY COUNT(*) DESC LIMIT 1")).toString();
    StatementWindow statement(context);
    statement.resize(1366, 768);
    statement.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&statement));
    statement.findChild<QRadioButton *>(QStringLiteral("xs_1"))->setChecked(true);
    until(statement.page()->list(), qPrintable(QStringLiteral("客户对账单 全部 for %1").arg(top)),
          [&] { statement.page()->filters()->control<PickBox>(QStringLiteral("khedit"))->setText(top); });
    int pages = 0;
    ScopedShowReportHandler handler([&](Report &report) { pages = int(report.prepare().pages.size()); });
    timer.restart();
    statement.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    std::printf("[   TIME   ] its statement printed (%d pages laid out): %lld ms\n", pages, static_cast<long long>(timer.elapsed()));
}

} // namespace
