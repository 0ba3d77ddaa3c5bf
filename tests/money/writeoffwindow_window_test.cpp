/*
 * Drives WriteOffWindow on screen. The window shows a customer list, the selected customer's open
 * orders in the detail grid and its receipts in the side grid, and a button named zdhx that starts
 * an automatic write-off run. SetUp stores two orders and two receipts for one customer and one
 * order without a receipt for another, logs in with a role that may mark orders paid, and opens
 * the window. The tests check the refusal for other roles, the run messages, the ordersPaid signal
 * and the reload after each run. A timing test presses the same button over a large data folder
 * and prints what it measured.
 */
#include "db/connectionspec.h"
#include "db/database.h"
#include "money/writeoffwindow.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class WriteOffWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        OrderBuilder(db()).number("O1").customer("金鼎装饰").total(100).insert();
        OrderBuilder(db()).number("O2").customer("金鼎装饰").total(50).insert();
        ReceiptBuilder(db()).customer(u("金鼎装饰")).amount(30).date(QDateTime(QDate(2026, 12, 1), QTime(9, 0))).insert();
        ReceiptBuilder(db()).customer(u("金鼎装饰")).amount(200).date(QDateTime(QDate(2026, 12, 2), QTime(9, 0))).insert();
        // H1 is open but has no receipt, so its customer stays listed after every run.
        OrderBuilder(db()).number("H1").customer("华联超市").total(80).insert();
        // The run marks orders paid: the right of the state 已收款.
        loginAs(u("A"), u("财务"));
        window = std::make_unique<WriteOffWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The page holds three grids: the customer list, the selected customer's orders and that
    // customer's receipts.
    DataGrid *customers() { return window->page()->list(); }
    DataGrid *orders() { return window->page()->detail(); }
    DataGrid *receipts() { return window->page()->sideDetail(); }
    // Reads one field of every row of a grid as text, in display order.
    QStringList column(DataGrid *grid, const char *field)
    {
        QStringList values;
        for (int r = 0; r < grid->rowCount(); ++r)
            values << grid->value(r, u(field)).toString();
        return values;
    }
    // Clicks the auto write-off button, found by its object name.
    void settle() { window->findChild<QPushButton *>(u("zdhx"))->click(); }

    std::unique_ptr<WriteOffWindow> window;
};

TEST_F(WriteOffWindowTest, AUserWhoMayNotMarkOrdersPaidIsRefused)
{
    // The role changes after the window is open, so the refusal comes from the check made at the
    // click.
    loginAs(u("A"), u("操作"));
    settle();
    EXPECT_EQ(ui.lastMessage(), u("管理或财务权限才能自动核销（核销会把业务单改为已收款状态）!"));
    // No order gained a 已收金额, so nothing was written.
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM shd WHERE 已收金额 IS NOT NULL")).toInt(), 0);
}

TEST_F(WriteOffWindowTest, ListsOpenWorkPerCustomerAndSettlesItRunByRun)
{
    EXPECT_EQ(window->objectName(), u("TskhxForm"));
    EXPECT_EQ(window->windowTitle(), u("业务、收款核销"));
    // Both customers have open orders; 华联超市 is listed first.
    EXPECT_EQ(column(customers(), "客户名称"), (QStringList{u("华联超市"), u("金鼎装饰")}));
    // Row 1 is 金鼎装饰: its grids show O1 and O2 (150 in all) and both receipts (230).
    customers()->setCurrentRow(1);
    EXPECT_EQ(column(orders(), "送货单号"), (QStringList{u("O1"), u("O2")}));
    EXPECT_EQ(orders()->footerValue(u("总金额")).toDouble(), 150.0);
    EXPECT_EQ(receipts()->rowCount(), 2);
    EXPECT_EQ(receipts()->footerValue(u("金额")).toDouble(), 230.0);
    EXPECT_FALSE(window->progressBar()->isVisible());

    // The spy is set up before the click and awaited with qWaitFor below rather than read at once.
    QSignalSpy paid(window.get(), &WriteOffWindow::ordersPaid);
    settle();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(u("已核销.(如有收款未核销，请再按自动核销!)")));
    // Two pairs, as in the store test: O1 takes 30 from R1 and O2 takes 50 from R2. The message
    // asks for another run because O1 is still open.
    EXPECT_TRUE(ui.lastMessage().contains(u("本次核销 2 笔")));
    EXPECT_TRUE(ui.lastMessage().contains(u("请再按一次自动核销")));
    EXPECT_EQ(ui.messages.last().caption, u("信息"));
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return paid.size() == 1; }));
    // The lists are read again: O2 is paid, O1 has 30.
    customers()->setCurrentRow(column(customers(), "客户名称").indexOf(u("金鼎装饰")));
    EXPECT_EQ(column(orders(), "送货单号"), QStringList{u("O1")});
    EXPECT_EQ(orders()->footerValue(u("已收金额")).toDouble(), 30.0);
    // R1 is fully written off and no longer shown; only R2 remains.
    EXPECT_EQ(receipts()->rowCount(), 1);

    // The second run pays O1's remaining 70 from R2, after which 金鼎装饰 has no open order.
    settle();
    EXPECT_TRUE(ui.lastMessage().contains(u("本次核销 1 笔")));
    EXPECT_TRUE(ui.lastMessage().contains(u("已没有可以核销的收款")));
    EXPECT_EQ(column(customers(), "客户名称"), QStringList{u("华联超市")}) << "金鼎装饰 owes nothing now";
}

} // namespace

namespace {

// A write-off run over a large database (a data folder made by signshop-gendata, given in
// SIGNSHOP_RECORDS_DATA; the run writes into it, so give a copy), through the window.
TEST(WriteOffTiming, ARunOverTheWholeBook)
{
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    // The database opens on the SQLite file in that folder, and the same folder serves as both
    // folder arguments of AppContext.
    std::unique_ptr<Database> big = Database::open(ConnectionSpec::sqlite(dir));
    ASSERT_TRUE(big);
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    // The run needs a user who may mark orders paid, so the current user is the lowest rid with
    // role 管理.
    context.setCurrentUser(
        big->scalar(QStringLiteral("SELECT MIN(rid) FROM usertable WHERE 权限 = '管理'")).toInt(),
        QStringLiteral("A"));
    auto sum = [&](const char *sql) { return big->scalar(QString::fromUtf8(sql)).toDouble(); };
    const double writtenOff = sum("SELECT SUM(COALESCE(已核销, 0)) FROM ywsk");
    const double received = sum("SELECT SUM(COALESCE(已收金额, 0)) FROM shd");
    QElapsedTimer timer;
    timer.start();
    WriteOffWindow window(context);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // This first time covers building and showing the window with its customer list.
    std::printf("[   TIME   ] opened with %d customers: %lld ms\n", window.page()->list()->rowCount(),
                static_cast<long long>(timer.elapsed()));
    int progressSteps = 0;
    // Counts the progress bar's value changes during the run.
    QObject::connect(window.progressBar(), &QProgressBar::valueChanged, [&] { ++progressSteps; });
    timer.restart();
    // The timer is read right after click() returns, so the figure covers the work done within the
    // click.
    window.findChild<QPushButton *>(QStringLiteral("zdhx"))->click();
    std::printf("[   TIME   ] run: %lld ms, %d progress steps; %s\n", static_cast<long long>(timer.elapsed()), progressSteps,
                qPrintable(ui.lastMessage().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    const double writtenOffAfter = sum("SELECT SUM(COALESCE(已核销, 0)) FROM ywsk");
    const double receivedAfter = sum("SELECT SUM(COALESCE(已收金额, 0)) FROM shd");
    std::printf("[   INFO   ] written off %.2f -> %.2f (+%.2f); received %.2f -> %.2f (+%.2f)\n", writtenOff, writtenOffAfter,
                writtenOffAfter - writtenOff, received, receivedAfter, receivedAfter - received);
    // Whatever the run paired, the rise in written-off receipts must match the rise in received
    // amounts to within half a cent.
    EXPECT_NEAR(writtenOffAfter - writtenOff, receivedAfter - received, 0.005);
}

} // namespace
