// Times of the money lists and summaries on a large database (a data folder made by
// signshop-gendata, given in SIGNSHOP_RECORDS_DATA; an edit could write into it, so give a
// copy): each window over the last year of orders, to its first rows, its count and sums, and
// its chart.
#include "app/appcontext.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "money/moneylistwindow.h"
#include "support/scriptedui.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

TEST(MoneyListsTiming, EachListAndTheSummaryOverAYear)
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

    for (MoneyLists::Member member : MoneyLists::members()) {
        MoneyListWindow window(context, member);
        window.resize(1366, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        DataGrid *grid = window.page()->list();
        auto report = [&](const char *what, qint64 firstRows, qint64 counted) {
            std::printf("[   TIME   ] %s %s: %lld ms to the first rows, %lld ms to %d rows counted and the chart drawn\n",
                        qPrintable(window.windowTitle()), what, static_cast<long long>(firstRows),
                        static_cast<long long>(counted), grid->rowCount());
        };
        QElapsedTimer timer;
        // One date alone sets no range: "确定 &T" lists all three years.
        window.page()->filters()->control<QLineEdit>(QStringLiteral("fedit"))->setText(first.toString(Qt::ISODate));
        QApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 60000));
        timer.start();
        window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        qint64 firstRows = timer.elapsed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 60000));
        QApplication::processEvents();
        report("all years", firstRows, timer.elapsed());

        // The second date completes the range: the list, its count and sums and the chart follow.
        timer.start();
        window.page()->filters()->control<QLineEdit>(QStringLiteral("tedit"))->setText(last.toString(Qt::ISODate));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.page()->statement().params.isEmpty(); }, 60000));
        firstRows = timer.elapsed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 60000));
        // The chart is read in the background too.
        QApplication::processEvents();
        report(qPrintable(first.toString(Qt::ISODate) + QStringLiteral("..") + last.toString(Qt::ISODate)), firstRows,
               timer.elapsed());
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    }
}

} // namespace
