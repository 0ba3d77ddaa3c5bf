// Times of the material and material-usage windows on a large database (a data folder made by
// signshop-gendata, given in SIGNSHOP_RECORDS_DATA; a registration and 10,000 imported materials
// are written into it, so give a copy).
#include "app/appcontext.h"
#include "db/connectionspec.h"
#include "db/database.h"
#include "materials/materialswindow.h"
#include "materials/materialusagewindow.h"
#include "support/scriptedui.h"
#include "support/workbooks.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Returns null when SIGNSHOP_RECORDS_DATA is unset or empty, and the tests turn that into a skip.
// The folder path is also written through dir because each test passes it to AppContext.
std::unique_ptr<Database> openLarge(QString *dir)
{
    *dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir->isEmpty())
        return nullptr;
    return Database::open(ConnectionSpec::sqlite(*dir));
}

// Runs the action and waits until the list has its rows counted; for a change in the filter
// bar (searched from the event loop) first until the page lists the new statement.
qint64 timed(ListPage *page, const std::function<void()> &action, bool search = false)
{
    // The parameters are snapshotted so that a search can be detected as a change in the page's
    // bound parameters.
    const QVariantMap before = page->statement().params;
    QElapsedTimer timer;
    timer.start();
    action();
    if (search) {
        // Waits up to 30 s for the page to list a new statement. An action whose parameters equal
        // the old ones would fail here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->statement().params != before; }, 30000));
    }
    // Lets queued work start before polling, so the wait below sees any pending totals.
    QApplication::processEvents();
    // The time stops only once row counting has finished, so each figure includes the totals
    // query.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->list()->totalsPending(); }, 30000));
    return timer.elapsed();
}

// Times the action, then prints the time with the rows listed after it.
void report(const QString &what, ListPage *page, const std::function<void()> &action, bool search = false)
{
    const qint64 ms = timed(page, action, search);
    // Prints in gtest's bracketed style, with the row count read after the action.
    std::printf("[   TIME   ] %s: %lld ms, %d rows\n", qPrintable(what), static_cast<long long>(ms), page->list()->rowCount());
}

TEST(MaterialsTiming, MaterialsOpenFindAndAScan)
{
    QString dir;
    std::unique_ptr<Database> big = openLarge(&dir);
    if (!big)
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    MaterialsWindow window(context);
    window.resize(1366, 768);
    // Opening is timed from show() to exposure. An ASSERT inside the lambda returns only from the
    // lambda, not from the test.
    report(QStringLiteral("物料资料 opened"), window.page(), [&] {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    });
    auto *find = window.page()->filters()->control<SmartSearch>(QStringLiteral("locedit"));
    // Each text differs from the one before it, so every search changes the parameters that timed
    // waits for.
    for (const QString &text : {QStringLiteral("d"), QStringLiteral("dxb"), QStringLiteral("板"), QStringLiteral("x")})
        report(QStringLiteral("find \"%1\"").arg(text), window.page(), [&] { find->setText(text); }, true);
    auto *scan = window.findChild<QLineEdit *>(QStringLiteral("sp"));
    report(QStringLiteral("a scanned code"), window.page(), [&] {
        // A code built from the current milliseconds is new on each run, so the scan takes the add
        // path and writes into the data folder.
        scan->setText(QStringLiteral("TIMING-%1").arg(QDateTime::currentMSecsSinceEpoch()));
        QTest::keyClick(scan, Qt::Key_Return);
    });
    // Any message, such as a refusal of the scanned code, fails the test.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(MaterialsTiming, MaterialUsageOpenSearchAndARegistration)
{
    QString dir;
    std::unique_ptr<Database> big = openLarge(&dir);
    if (!big)
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    MaterialUsageWindow window(context);
    window.resize(1366, 768);
    DataGrid *grid = window.page()->list();
    report(QStringLiteral("制作材料登记 opened (lists of orders, staff and materials filled)"), window.page(), [&] {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    });
    // The order number is taken from the first listed row, so the data must hold at least one
    // usage row.
    const QString order = grid->value(0, QStringLiteral("业务单号")).toString();
    auto *byOrder = window.page()->filters()->control<QLineEdit>(QStringLiteral("sywdh"));
    report(QStringLiteral("search order %1").arg(order), window.page(), [&] { byOrder->setText(order); }, true);
    // Clearing the box is timed as a search too, since it also changes the parameters.
    report(QStringLiteral("search cleared"), window.page(), [&] { byOrder->clear(); }, true);

    // Fills the entry fields by name: the same order number, the first row's material and a
    // quantity of 1.
    window.field(QStringLiteral("djrq"))->setText(QStringLiteral("2026-12-13"));
    window.field(QStringLiteral("ywdh"))->setText(order);
    window.field(QStringLiteral("wlbh"))->setText(grid->value(0, QStringLiteral("商品编号")).toString());
    window.field(QStringLiteral("sl"))->setText(QStringLiteral("1"));
    // Whatever this data asks first (the material's stock below zero) is answered Yes.
    ui.answers << true << true;
    // Times the registration from the click until the list's totals are counted again.
    report(QStringLiteral("a registration"), window.page(),
           [&] { window.findChild<QPushButton *>(QStringLiteral("addButton"))->click(); });
    // Prints the last message if any appeared.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST(MaterialsTiming, ImportOfTenThousandMaterials)
{
    QString dir;
    std::unique_ptr<Database> big = openLarge(&dir);
    if (!big)
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("materials.xlsx"));
    // The time-based prefix keeps these 10000 codes apart from earlier runs, and the LIKE count
    // below matches only this run.
    const QString prefix = QStringLiteral("IMP%1-").arg(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 10000, prefix));
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    MaterialsWindow window(context);
    window.resize(1366, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui.fileAnswers.enqueue(path);
    report(QStringLiteral("10000 materials imported from a workbook"), window.page(),
           [&] { window.findChild<QPushButton *>(QStringLiteral("importButton"))->click(); });
    // All 10000 rows must be added, with none refused.
    EXPECT_EQ(ui.lastMessage(), QString::fromUtf8("导入完成：新增物料 10000 条。"));
    EXPECT_EQ(big->scalar(QString::fromUtf8("SELECT COUNT(*) FROM sp WHERE 商品编号 LIKE :p"),
                          {{QStringLiteral("p"), prefix + QLatin1Char('%')}})
                  .toInt(),
              10000);
}

} // namespace
