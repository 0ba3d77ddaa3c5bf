// Times of the profit list on a large database (a data folder made by signshop-gendata, given in
// SIGNSHOP_RECORDS_DATA): one year of order lines and all of them, to the first rows, to the
// count and sums, and to the charts drawn.
#include "analysis/profitwindow.h"
#include "app/appcontext.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "support/scriptedui.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/totalschart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

TEST(AnalysisTiming, ProfitOverAYearAndOverAllYears)
{
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    std::unique_ptr<Database> big = Database::open(ConnectionSpec::sqlite(dir));
    ASSERT_TRUE(big);
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    const QDate last = big->scalar(QStringLiteral("SELECT MAX(日期2) FROM shd")).toDate();
    ASSERT_TRUE(last.isValid());
    const QDate first = last.addYears(-1).addDays(1);

    ProfitWindow window(context);
    window.resize(1366, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DataGrid *grid = window.page()->list();
    auto box = [&](const char *name) { return window.page()->filters()->control<QLineEdit>(QString::fromUtf8(name)); };
    auto report = [&](const char *what, qint64 firstRows, qint64 counted, qint64 charted) {
        std::printf("[   TIME   ] 利润统计 %s: %lld ms to the first rows, %lld ms to %d lines counted and summed, "
                    "%lld ms to the charts drawn\n",
                    what, static_cast<long long>(firstRows), static_cast<long long>(counted), grid->rowCount(),
                    static_cast<long long>(charted));
    };
    auto measure = [&](const char *what, const std::function<void()> &action) {
        QElapsedTimer timer;
        const QStringList before = window.monthChart()->categories();
        timer.start();
        action();
        const qint64 firstRows = timer.elapsed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 120000));
        const qint64 counted = timer.elapsed();
        // The charts are drawn from the event loop after the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.monthChart()->categories() != before; }, 120000));
        report(what, firstRows, counted, timer.elapsed());
        EXPECT_GT(grid->rowCount(), 0);
    };

    box("Fqedit")->setText(first.toString(Qt::ISODate));
    measure(qPrintable(first.toString(Qt::ISODate) + QStringLiteral("..") + last.toString(Qt::ISODate)),
            [&] {
                box("TqEdit")->setText(last.toString(Qt::ISODate));
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return window.page()->statement().select.contains(QStringLiteral(" WHERE ")); }, 60000));
            });
    // One date alone sets no range: "确定 &T" lists all years.
    measure("all years", [&] {
        box("TqEdit")->clear();
        window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

} // namespace
