#include "customers/customerregisterwindow.h"
#include "db/database.h"
#include "orders/customertreepanel.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/tableeditwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class CustomerRegisterWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CustomerBuilder(db()).name(u("金鼎装饰")).set(u("客户简称"), u("金鼎装饰工程有限公司")).insert();
        CustomerBuilder(db()).name(u("华联超市")).set(u("客户简称"), u("华联超市连锁")).insert();
        OrderBuilder(db()).number("H1").customer("华联超市").total(300).set(u("已收金额"), 120).insert();
        db().exec(u("INSERT INTO 客户属性 (客户状态, 付款方式) VALUES ('合作中', '月结')"));
        window = std::make_unique<CustomerRegisterWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLineEdit *line(const char *column) { return qobject_cast<QLineEdit *>(window->field(u(column))); }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    DataGrid *browse() { return window->page()->list(); }

    std::unique_ptr<CustomerRegisterWindow> window;
};

TEST_F(CustomerRegisterWindowTest, ARecordIsChangedOnlyBetweenEditAndSave)
{
    EXPECT_EQ(window->objectName(), u("TaddcustForm"));
    EXPECT_EQ(window->tabs()->tabText(0), u("客户资料"));
    EXPECT_EQ(window->tabs()->tabText(1), u("客户浏览"));
    ASSERT_GT(window->currentPsid(), 0) << "the tree's first customer is shown";
    const QString name = line("客户名称")->text();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(line("客户编号")->isReadOnly());
    EXPECT_EQ(qobject_cast<PickBox *>(window->field(u("客户状态")))->values(), QStringList{u("合作中")});

    button("editBtn")->click();
    EXPECT_FALSE(line("客户编号")->isReadOnly());
    EXPECT_TRUE(line("客户名称")->isReadOnly()) << "renamed in the tree only";
    line("客户编号")->setText(u("K-01"));
    line("客户状态")->setText(u("合作中"));
    line("信用额度")->setText(u("五千"));
    button("saveBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("信用额度必须是不小于零的数字（例如 50000），请重新输入！"));
    EXPECT_FALSE(line("客户编号")->isReadOnly()) << "the record stays open";
    EXPECT_TRUE(db().scalar(u("SELECT 客户编号 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).isNull());

    line("信用额度")->setText(u("5000"));
    button("saveBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("资料已经保存！"));
    EXPECT_TRUE(line("客户编号")->isReadOnly());
    EXPECT_EQ(db().scalar(u("SELECT 客户编号 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).toString(), u("K-01"));
    EXPECT_EQ(db().scalar(u("SELECT 信用额度 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).toDouble(), 5000.0);
}

TEST_F(CustomerRegisterWindowTest, TheBrowseListShowsLiveDebtsAndTheDebtors)
{
    window->page()->runSearch(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 2 && !browse()->totalsPending(); }));
    EXPECT_EQ(browse()->footerValue(u("欠款金额")).toDouble(), 180.0);
    EXPECT_EQ(browse()->footerValue(u("交易金额")).toDouble(), 300.0);
    EXPECT_EQ(db().scalar(u("SELECT 欠款金额 FROM cust WHERE 客户名称 = '华联超市'")).toDouble(), 180.0)
        << "the stored amounts follow the orders when the register opens";

    window->page()->trigger(u("qkkh"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 1; }));
    EXPECT_EQ(browse()->value(0, u("客户名称")).toString(), u("华联超市"));
    EXPECT_EQ(browse()->view()->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 255));

    window->tabs()->setCurrentIndex(1);
    QTableView *view = browse()->view();
    const QPoint at = view->visualRect(view->model()->index(0, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    EXPECT_EQ(line("客户名称")->text(), u("华联超市"));
}

TEST_F(CustomerRegisterWindowTest, TheAttributeWindowKeepsThePickLists)
{
    TableEditWindow *attributes = window->attributesWindow();
    EXPECT_EQ(attributes->objectName(), u("TkhsxForm"));
    onNextModal([&](QWidget *w) {
        attributes->add();
        attributes->grid()->setValue(attributes->grid()->currentRow(), u("客户来源"), u("老客户介绍"));
        attributes->saveAll();
        w->close();
    });
    button("attributesBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("客户属性已经保存！"));
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM 客户属性 WHERE 客户来源 = '老客户介绍'")).toInt(), 1);
}

} // namespace
