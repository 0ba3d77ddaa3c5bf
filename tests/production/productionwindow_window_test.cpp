/*
 * Drives ProductionWindow through its widgets: the order list with click ticks, the confirmed
 * batch button, the tick-all toggle, the customer tree, date-box checking, and edits to order
 * lines. SetUp seeds two customers, one employee for the inspector box and three orders, the third
 * already produced with no lines. It then shows the window and waits until it is exposed, because
 * clicks are placed by on-screen geometry. The `ui` fixture queues answers and records questions,
 * messages and opened documents.
 */
#include "db/database.h"
#include "orders/customertreepanel.h"
#include "production/productionwindow.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ProductionWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CustomerBuilder(db()).name(u("金鼎装饰")).insert();
        CustomerBuilder(db()).name(u("华联超市")).insert();
        db().exec(u("INSERT INTO ygzl (员工编号, 员工姓名) VALUES ('01', '张伟')"));
        OrderBuilder(db()).number("M0001").customer("金鼎装饰").date(QDate(2026, 12, 1)).line("灯箱", 2, 100).line("门头", 1, 500).insert();
        OrderBuilder(db()).number("M0002").customer("华联超市").date(QDate(2026, 12, 2)).line("名片", 5, 16).insert();
        // M0003 has 订单制作 already set, which is what the 未制作订单 filter and the tick-all count later
        // rely on.
        OrderBuilder(db()).number("M0003").customer("华联超市").date(QDate(2026, 12, 3)).set(u("订单制作"), u("已制作")).insert();
        window = std::make_unique<ProductionWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ListPage *page() { return window->page(); }
    DataGrid *orders() { return page()->list(); }
    QStringList listed()
    {
        QStringList numbers;
        // Reads 送货单号 row by row in display order, so list comparisons also check the sort.
        for (int r = 0; r < orders()->rowCount(); ++r)
            numbers << orders()->value(r, u("送货单号")).toString();
        return numbers;
    }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    // A click at the centre of the row's column-0 cell toggles its tick. This needs a visible row,
    // which the exposed window provides.
    void tickRow(int row)
    {
        QTableView *view = orders()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }
    // Counts the finished-goods rows cp holds for one order.
    int goods(const char *number)
    {
        return db().scalar(u("SELECT COUNT(*) FROM cp WHERE 业务单号 = :n"), {{u("n"), u(number)}}).toInt();
    }
    std::unique_ptr<ProductionWindow> window;
};

TEST_F(ProductionWindowTest, TheBatchMarksTheTickedOrdersAndMakesTheirGoods)
{
    // The object name and button names such as BitBtn11 are what findChild looks up, so renaming
    // them breaks these tests.
    EXPECT_EQ(window->objectName(), u("TywzzForm"));
    EXPECT_EQ(window->windowTitle(), u("业务制作"));
    // The orders come newest first by date.
    EXPECT_EQ(listed(), (QStringList{u("M0003"), u("M0002"), u("M0001")}));
    // The inspector box offers exactly the employees held in ygzl.
    EXPECT_EQ(window->inspectorBox()->values(), QStringList{u("张伟")});

    QSignalSpy changed(window.get(), &ProductionWindow::workChanged);
    // Rows are found by number rather than position because the list is sorted by date.
    tickRow(listed().indexOf(u("M0001")));
    tickRow(listed().indexOf(u("M0002")));
    window->qualityCheckBox()->setCurrentText(u("全检"));
    window->inspectorBox()->setText(u("张伟"));
    window->stateBox()->setCurrentText(u("外发生产"));
    // The batch says how many orders it reaches and what it sets; No writes nothing.
    ui.answers.enqueue(false);
    button("BitBtn11")->click();
    ASSERT_EQ(ui.questions.size(), 1);
    // The question states the order count and each value the batch will set.
    EXPECT_EQ(ui.questions.last().text,
              u("将对 2 笔业务单批量处理：订单制作改为“外发生产”，质检改为“全检”，质检员改为“张伟”。\n"
                "（已作废的业务单不处理）\n是否继续？"));
    EXPECT_TRUE(db().scalar(u("SELECT 订单制作 FROM shd WHERE 送货单号 = 'M0001'")).toString().isEmpty());
    // Refusing keeps the ticks so the user can press again.
    EXPECT_EQ(page()->tickedRows().count(), 2) << "the ticks stay for another try";
    ui.answers.enqueue(true);
    button("BitBtn11")->click();
    EXPECT_EQ(db().scalar(u("SELECT 订单制作 FROM shd WHERE 送货单号 = 'M0001'")).toString(), u("外发生产"));
    EXPECT_EQ(db().scalar(u("SELECT 质检 FROM shd WHERE 送货单号 = 'M0002'")).toString(), u("全检"));
    // M0001 has two lines with different names, so it gets two products. M0002 has one line.
    EXPECT_EQ(goods("M0001"), 2);
    EXPECT_EQ(goods("M0002"), 1);
    // The signal may arrive later than the click returns, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; })) << "the main window's counters follow";
    EXPECT_EQ(page()->tickedRows().count(), 0);
    const int row = listed().indexOf(u("M0001"));
    EXPECT_EQ(orders()->value(row, u("订单制作")).toString(), u("外发生产")) << "the list is read again";
    // After the reread, the 订单制作 cell of M0001 carries the background brush the list gives that
    // state.
    EXPECT_EQ(orders()->view()->model()->index(row, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor::fromRgb(0xA6CAF0));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();

    // The ticks were cleared by the last batch, so this press finds nothing to do.
    button("BitBtn11")->click();
    EXPECT_EQ(goods("M0001"), 2) << "a batch with nothing ticked changes nothing";
}

TEST_F(ProductionWindowTest, TickAllReachesEveryMatchingOrderAndTheNextPressClearsThem)
{
    // One transaction makes the 300 inserts a single commit.
    Transaction t(db());
    // Numbers are zero-padded to four digits, so i = 7 gives "N0007".
    for (int i = 0; i < 300; ++i)
        OrderBuilder(db()).number(QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'))).customer(u("华联超市")).insert();
    t.commit();
    auto *open = page()->filters()->control<QCheckBox>(u("sfzz"));
    open->setChecked(true);
    auto *smart = page()->filters()->control<SmartSearch>(u("znedit"));
    smart->setText(u("华联"));
    // 301 rows is the 300 new orders plus M0002; M0003 is hidden by 未制作订单. totalsPending must also
    // settle before counting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !orders()->totalsPending() && orders()->rowCount() == 301; }));
    QPushButton *all = button("xzyw");
    EXPECT_EQ(all->text(), u("全选"));
    all->click();
    EXPECT_EQ(all->text(), u("反选"));
    // 302 is 300 + M0002 + M0003: tick-all goes by the search text alone.
    EXPECT_EQ(page()->tickedRows().count(), 302) << "every 华联 order, the produced one too: 未制作订单 does not narrow it";
    EXPECT_EQ(orders()->view()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The second press clears every tick and turns the caption back.
    all->click();
    EXPECT_EQ(all->text(), u("全选"));
    EXPECT_EQ(page()->tickedRows().count(), 0);
}

TEST_F(ProductionWindowTest, ACustomerChosenInTheTreeNarrowsTheList)
{
    CustomerTreePanel *tree = window->customerTree();
    // find locates a customer from part of its name and makes it current.
    ASSERT_TRUE(tree->find(u("金鼎")));
    // The signal is emitted directly, standing in for a user's choice in the tree.
    emit tree->customerChosen(tree->currentPsid(), tree->currentName());
    EXPECT_EQ(page()->filters()->control<SmartSearch>(u("znedit"))->text(), u("金鼎装饰"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("M0001")}; }));
}

TEST_F(ProductionWindowTest, ADateBoxWithoutADateIsToldAndTheLinesCanBeCorrected)
{
    auto *problem = page()->findChild<QLabel *>(u("dateProblem"));
    ASSERT_TRUE(problem);
    // A month past twelve makes the from box invalid.
    page()->filters()->control<DateBox>(u("rqedit"))->setText(u("2026-13-01"));
    page()->filters()->control<DateBox>(u("tqedit"))->setText(u("2026-12-02"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }));
    EXPECT_TRUE(problem->text().contains(u("“2026-13-01”不是有效的日期"))) << problem->text().toStdString();
    page()->filters()->control<DateBox>(u("rqedit"))->setText(u("2026-12-02"));
    // Once the date is valid the label hides, and only M0002 falls within the range.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !problem->isVisible() && listed() == QStringList{u("M0002")}; }));

    DataGrid *lines = page()->detail();
    ASSERT_EQ(lines->rowCount(), 1);
    // setValue changes the grid only; save writes the quantity to shdsp.
    ASSERT_TRUE(lines->setValue(0, u("数量"), 6));
    ASSERT_TRUE(lines->save());
    EXPECT_EQ(db().scalar(u("SELECT 数量 FROM shdsp WHERE 送货单号 = 'M0002'")).toDouble(), 6.0);
}

TEST_F(ProductionWindowTest, ACorrectedQuantityRecomputesTheLineAndTheOrderTotalAsTheOrdersStateAllows)
{
    // Reads one stored number from the database for comparison with the grid.
    const auto stored = [&](const char *sql) { return db().scalar(u(sql)).toDouble(); };
    // Searching by the order number narrows the list to M0001 so its two lines show in the detail
    // grid.
    page()->filters()->control<SmartSearch>(u("znedit"))->setText(u("M0001"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("M0001")}; }));
    DataGrid *lines = page()->detail();
    ASSERT_EQ(lines->rowCount(), 2);
    // 灯箱 2 at 100 becomes 5: the line is 500 and the order 500 + 500.
    ASSERT_TRUE(lines->setValue(0, u("数量"), 5));
    EXPECT_DOUBLE_EQ(lines->value(0, u("金额")).toDouble(), 500) << "the amount follows at once";
    ASSERT_TRUE(lines->save());
    EXPECT_DOUBLE_EQ(stored("SELECT 金额 FROM shdsp WHERE 送货单号 = 'M0001' AND 名称 = '灯箱'"), 500);
    EXPECT_DOUBLE_EQ(stored("SELECT 总金额 FROM shd WHERE 送货单号 = 'M0001'"), 1000);
    // 大写金额 is rewritten from the new total together with 总金额.
    EXPECT_EQ(db().scalar(u("SELECT 大写金额 FROM shd WHERE 送货单号 = 'M0001'")).toString(),
              u("人民币壹仟圆整"));
    // A quantity past the line's range would leave the amount behind: it is not taken.
    EXPECT_FALSE(lines->setValue(0, u("数量"), 1e20));
    EXPECT_DOUBLE_EQ(lines->value(0, u("数量")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(lines->value(0, u("金额")).toDouble(), 500);
    EXPECT_FALSE(lines->hasPendingEdits());

    // Paid meanwhile on another workstation: the correction is refused and nothing changes.
    db().exec(u("UPDATE shd SET 状态 = '已收款' WHERE 送货单号 = 'M0001'"));
    // The grid accepts the edit; only save checks the order's state and refuses it.
    ASSERT_TRUE(lines->setValue(0, u("数量"), 7));
    EXPECT_FALSE(lines->save());
    EXPECT_FALSE(ui.messages.isEmpty());
    // Both the line and the order total keep their earlier values.
    EXPECT_DOUBLE_EQ(stored("SELECT 数量 FROM shdsp WHERE 送货单号 = 'M0001' AND 名称 = '灯箱'"), 5);
    EXPECT_DOUBLE_EQ(stored("SELECT 总金额 FROM shd WHERE 送货单号 = 'M0001'"), 1000);
}

} // namespace
