// Times of the profit list on a large database (a data folder made by signshop-gendata, or a
// PostgreSQL URL it filled, given in SIGNSHOP_RECORDS_DATA): one year of order lines and all of them, to the first rows, to the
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
    ConnectionSpec target = ConnectionSpec::sqlite(dir);
    QString problem;
    if (dir.startsWith(QStringLiteral("postgresql://"))) {
        ASSERT_TRUE(ConnectionSpec::fromUrl(dir, &target, &problem)) << problem.toStdString();
    }
    std::unique_ptr<Database> big = Database::open(target);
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
    // The first rows, the charts and the count come in any order; the longest wait between two
    // turns of the event loop is what the user feels as a pause.
    auto measure = [&](const char *what, const std::function<void()> &action) {
        const QStringList before = window.monthChart()->categories();
        QElapsedTimer timer;
        timer.start();
        action();
        const qint64 firstRows = timer.elapsed();
        qint64 charted = -1;
        qint64 counted = -1;
        qint64 longestPause = 0;
        qint64 lastTurn = timer.elapsed();
        while ((charted < 0 || counted < 0) && timer.elapsed() < 120000) {
            QTest::qWait(5);
            const qint64 now = timer.elapsed();
            longestPause = qMax(longestPause, now - lastTurn);
            lastTurn = now;
            if (charted < 0 && window.monthChart()->categories() != before)
                charted = now;
            if (counted < 0 && !grid->totalsPending())
                counted = now;
        }
        std::printf("[   TIME   ] 利润统计 %s: %lld ms to the first rows, %lld ms to %d lines counted and summed, "
                    "%lld ms to the charts drawn, longest pause of the window %lld ms\n",
                    what, static_cast<long long>(firstRows), static_cast<long long>(counted), grid->rowCount(),
                    static_cast<long long>(charted), static_cast<long long>(longestPause));
        EXPECT_GE(charted, 0);
        EXPECT_GE(counted, 0);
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
