/*
 * Drives StatementWindow against a customer with a paid order S1, a part-paid order S2 and a
 * receipt of 300 written off in full. The test picks the customer in khedit, checks the listed
 * lines under both xs radio buttons, and captures the printed report through
 * ScopedShowReportHandler to check its datasets and its company QQ field.
 */
#include "db/database.h"
#include "money/statementwindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class StatementWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The 公司QQ value set here is what the report's gsqq field must show.
        db().exec(u("UPDATE 销货单位 SET 中文名称 = '星光广告', 公司QQ = '12345'"));
        order("S1", "灯箱", 2, 100, 200, "已收款");
        order("S2", "门头", 1, 300, 100, nullptr);
        ReceiptBuilder(db()).customer(u("金鼎装饰")).amount(300).set(u("已核销"), 300).insert();
        window = std::make_unique<StatementWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Each order is for 金鼎装饰 on the same day, with one line of quantity × price.
    void order(const char *number, const char *item, double quantity, double price, double received, const char *state)
    {
        OrderBuilder b(db());
        b.number(u(number)).customer(u("金鼎装饰")).total(quantity * price).set(u("已收金额"), received);
        b.date(QDate(2026, 11, 10)).line(u(item), quantity, price, {{u("客户名称"), u("金鼎装饰")}});
        if (state)
            b.state(u(state));
        b.insert();
    }
    ListPage *page() { return window->page(); }
    DataGrid *lines() { return page()->list(); }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    // Waits until the list has the given number of rows and its footer totals are no longer
    // pending.
    bool listed(int rows)
    {
        return QTest::qWaitFor([&] { return lines()->rowCount() == rows && !lines()->totalsPending(); });
    }

    std::unique_ptr<StatementWindow> window;
};

TEST_F(StatementWindowTest, ListsTheCustomersLinesAndPrintsWhatIsStillOwed)
{
    EXPECT_EQ(window->objectName(), u("TkhdzdForm"));
    EXPECT_EQ(lines()->rowCount(), 0) << "empty until asked";
    button("BitBtn2")->click();
    EXPECT_EQ(ui.lastMessage(), u("客户名称不能为空！"));

    // Setting khedit's text alone loads the list.
    page()->filters()->control<PickBox>(u("khedit"))->setText(u("金鼎装饰"));
    ASSERT_TRUE(listed(1)) << "欠款: the paid order is left out";
    EXPECT_EQ(lines()->value(0, u("名称")).toString(), u("门头"));
    EXPECT_EQ(lines()->view()->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 255));
    // xmedit offers the customer's items, the paid order's included.
    EXPECT_EQ(page()->filters()->control<PickBox>(u("xmedit"))->values(), (QStringList{u("灯箱"), u("门头")}));

    window->findChild<QRadioButton *>(u("xs_1"))->setChecked(true);
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(lines()->footerValue(u("金额")).toDouble(), 500.0);

    double received = -1;
    int printedLines = 0;
    QString qq;
    // Records the row count of dzdbdst, the 已收款 value of ysbdst and the text of gsqq.
    ScopedShowReportHandler handler([&](Report &report) {
        printedLines = report.data().dataset(u("dzdbdst"))->rowCount();
        received = report.data().dataset(u("ysbdst"))->value(0, u("已收款")).toDouble();
        qq = report.layout().findObject(u("gsqq"))->text;
    });
    button("BitBtn2")->click();
    EXPECT_EQ(printedLines, 2);
    EXPECT_EQ(received, 300.0) << "全部: every receipt; 500 billed, 200 still owed";
    EXPECT_EQ(qq, u("12345"));

    window->findChild<QRadioButton *>(u("xs_0"))->setChecked(true);
    ASSERT_TRUE(listed(1));
    button("BitBtn2")->click();
    // The handler is still in place, so this print overwrites received.
    EXPECT_EQ(received, 100.0) << "欠款: nothing left on the receipts, 100 already on the listed order; 300 - 100 owed";
}

} // namespace
