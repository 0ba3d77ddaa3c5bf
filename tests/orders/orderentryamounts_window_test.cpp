#include "orders/orderentrywindow.h"

#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// Numbers typed into the working list that no line can take, and totals the capitals cannot
// write: refused before they reach a line, never computed into NaN or infinity.
class OrderEntryAmounts : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CustomerBuilder(db()).name(k("华联超市")).salesman(QVariant(k("张三"))).insert();
        form = std::make_unique<OrderEntryWindow>(*ctx);
        form->show();
        form->addAction()->trigger();
        row = grid()->currentRow();
        ASSERT_TRUE(grid()->setValue(row, k("名称"), k("门头招牌")));
        ASSERT_TRUE(grid()->setValue(row, k("数量"), 2));
        ASSERT_TRUE(grid()->setValue(row, k("售价"), 150));
    }

    DataGrid *grid() { return form->hgrid(); }

    // As the cell editor commits typed text.
    void type(const char *title, const QString &text)
    {
        QAbstractItemModel *model = grid()->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == k(title)) {
                model->setData(model->index(row, c), text);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no column " << title;
    }

    std::unique_ptr<OrderEntryWindow> form;
    int row = 0;
};

TEST_F(OrderEntryAmounts, TypedNumbersOutsideTheirRangesLeaveTheLineAsItWas)
{
    struct Case
    {
        const char *column;
        const char *typed;
        const char *message;
    };
    const Case cases[] = {
        {"数量", "1e308", "“1e308”超出范围：数量只能在 -10000000 到 10000000 之间。"},
        {"单价", "10000001", "“10000001”超出范围：单价只能在 -10000000 到 10000000 之间。"},
        {"数量", "nan", "“nan”不是有效的数字。"},
        {"单价", "inf", "“inf”不是有效的数字。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.column, k(c.typed));
        EXPECT_EQ(ui.lastMessage().toStdString(), c.message);
        EXPECT_DOUBLE_EQ(grid()->value(row, k("数量")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(grid()->value(row, k("售价")).toDouble(), 150);
        EXPECT_DOUBLE_EQ(grid()->value(row, k("金额")).toDouble(), 300);
        EXPECT_EQ(form->amountInWords()->text(), k("人民币叁佰圆整"));
    }

    // The fields the grid does not show keep their ranges too: a tax rate of -100 with a
    // tax-inclusive price once divided by zero.
    ASSERT_TRUE(grid()->setValue(row, k("含税单价"), 117));
    EXPECT_FALSE(grid()->setValue(row, k("税率"), -100));
    EXPECT_FALSE(grid()->setValue(row, k("税率"), 100.5));
    EXPECT_FALSE(grid()->setValue(row, k("折扣"), -1));
    EXPECT_DOUBLE_EQ(grid()->value(row, k("金额")).toDouble(), 300);

    // The largest numbers each field takes still make an amount the order can store.
    type("数量", k("10000000"));
    type("单价", k("10000000"));
    EXPECT_DOUBLE_EQ(grid()->value(row, k("金额")).toDouble(), 1e14);
    EXPECT_EQ(form->amountInWords()->text(), k("人民币壹佰万亿圆整"));
}

TEST_F(OrderEntryAmounts, ATotalTheCapitalsCannotWriteIsNeitherShownNorPrintedNorStored)
{
    // Rows stored by an earlier version, beyond every range (and past what the program now
    // writes into an amount kept to the cent: put in around its checks).
    for (int i = 0; i < 2; ++i) {
        QSqlQuery raw(db().handle());
        ASSERT_TRUE(raw.exec(k("INSERT INTO cust_sp (客户名称, 名称, 数量, 售价, 金额) "
                               "VALUES ('华联超市', '幕墙', 1, 6e15, 6e15)")));
    }
    form = std::make_unique<OrderEntryWindow>(*ctx);
    form->show();
    EXPECT_EQ(form->amountInWords()->text(), QString());
    EXPECT_EQ(form->amountInFigures()->text(), k("12000000000000000.00"));

    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    int previews = 0;
    ScopedShowReportHandler handler([&](Report &) { ++previews; });
    for (QPushButton *button : {form->printButton(), form->laterButton()}) {
        ui.messages.clear();
        button->click();
        ASSERT_EQ(ui.messages.size(), 1) << button->text().toStdString();
        EXPECT_TRUE(ui.lastMessage().startsWith(k("合计金额"))) << ui.lastMessage().toStdString();
    }
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(db().scalar(k("SELECT count(*) FROM shd")).toInt(), 0);
}

} // namespace
