/*
 * Drives the bank-account, staff and unit table-edit windows through the GUI test harness,
 * checking their add, save, delete and close buttons against the row count of the database table
 * each one edits. One parameterized fixture picks the window class from the case's table name,
 * logs in, shows the window and waits for it. The test body then clicks buttons by object name,
 * while answers queued on ui in advance reply to each yes/no question in order. Separate tests
 * cover the bank-account footer totals and Enter wrapping, refusal after the user's right changes
 * while the window is open, and the staff sex pick list and Excel export.
 */
#include "money/bankaccountswindow.h"
#include "production/unitswindow.h"
#include "production/staffwindow.h"
#include "support/guitest.h"
#include "ui/datagrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// One row per window under test, giving the expected window text and the names the test looks up.
struct TableEditCase
{
    const char *caption;
    // Selects the window class in SetUp and is the table that rows() counts.
    const char *table;
    // Object name of the DataGrid looked up with findChild.
    const char *gridName;
    const char *field;  // a column the test types into
    // Expected text of the question asked when delBtn is clicked.
    const char *deleteQuestion;
};

class TableEditWindowTest : public GuiTest, public ::testing::WithParamInterface<TableEditCase>
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // 账户资料 is opened and used under 管理 or 财务; the others need no right.
        loginAs(QStringLiteral("A"), QStringLiteral("财务"));
        const QString table = QString::fromUtf8(GetParam().table);
        // Any table name other than yxzl or ygzl falls to UnitsWindow, which is how the cldw case
        // reaches it.
        if (table == QStringLiteral("yxzl"))
            form = std::make_unique<BankAccountsWindow>(*ctx);
        else if (table == QStringLiteral("ygzl"))
            form = std::make_unique<StaffWindow>(*ctx);
        else
            form = std::make_unique<UnitsWindow>(*ctx);
        form->show();
        // An ASSERT failure inside SetUp stops this test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // QAbstractButton::click emits clicked synchronously, so the window's handler has finished
    // when this returns.
    void click(const char *name) { form->findChild<QPushButton *>(QString::fromLatin1(name))->click(); }
    int rows()
    {
        // Counts rows in the database rather than in the grid, so the checks see only what was
        // actually written.
        return db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromUtf8(GetParam().table))).toInt();
    }
    std::unique_ptr<TableEditWindow> form;
};

TEST_P(TableEditWindowTest, AddSaveDeleteAndClose)
{
    const TableEditCase c = GetParam();
    const QString field = QString::fromUtf8(c.field);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    DataGrid *grid = form->findChild<DataGrid *>(QString::fromUtf8(c.gridName));
    ASSERT_TRUE(grid);

    click("addBtn");
    // Exactly one grid row after the first add also shows the table starts empty.
    ASSERT_EQ(grid->rowCount(), 1);
    ASSERT_TRUE(grid->setValue(0, field, QStringLiteral("第一行")));
    click("saveBtn");
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已保存！"));
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_EQ(rows(), 1);

    // A row is also written when the cursor leaves it.
    click("addBtn");
    grid->setValue(1, field, QStringLiteral("第二行"));
    // Moving the cursor off row 1 is what writes it: the count goes from 1 to 2 without saveBtn.
    grid->setCurrentRow(0);
    EXPECT_EQ(rows(), 2);

    // Answers are queued before the click because the question is answered as soon as it is asked;
    // No here leaves both rows.
    ui.answers.enqueue(false);
    click("delBtn");
    EXPECT_EQ(ui.lastQuestion(), QString::fromUtf8(c.deleteQuestion));
    EXPECT_EQ(rows(), 2);
    ui.answers.enqueue(true);
    click("delBtn");
    EXPECT_EQ(rows(), 1);

    // Closing with an unsaved row asks; No drops it, Yes writes it.
    click("addBtn");
    // The new row is the last one, so its index comes from rowCount() rather than a fixed number.
    grid->setValue(grid->rowCount() - 1, field, QStringLiteral("未保存"));
    ui.answers.enqueue(false);
    click("closeBtn");
    EXPECT_EQ(ui.lastQuestion(), QStringLiteral("您修改了这笔记录,要保存吗?"));
    // No hides the window without writing the row, so the count stays at 1.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows(), 1);

    form->show();
    // The grid pointer stays valid because the window was only hidden, not destroyed.
    EXPECT_EQ(grid->rowCount(), 1) << "showing the window reads the table again";
    click("addBtn");
    grid->setValue(grid->rowCount() - 1, field, QStringLiteral("要保存"));
    ui.answers.enqueue(true);
    click("closeBtn");
    EXPECT_EQ(rows(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TableEditWindowTest,
    ::testing::Values(TableEditCase{"账户资料", "yxzl", "zhGrid", "开户银行", "是否删除账户资料？"},
                      TableEditCase{"员工资料", "ygzl", "ygzlgrid", "员工姓名", "是否删除员工资料？"},
                      TableEditCase{"单位资料", "cldw", "cldwgrid", "单位", "是否删除物料单位资料？"}));

TEST_F(GuiTest, BankAccountsSumDepositsAndWrapEnter)
{
    db().exec(QStringLiteral("INSERT INTO yxzl (户名, 开户银行, 存款) VALUES ('岚峤广告', '工商银行城南支行', 12000.5)"));
    db().exec(QStringLiteral("INSERT INTO yxzl (户名, 开户银行, 存款) VALUES ('岚峤广告', '建设银行', 800)"));
    BankAccountsWindow form(*ctx);
    form.show();
    DataGrid *grid = form.grid();
    EXPECT_EQ(grid->rowCount(), 2);
    // Footer sum is 12000.5 + 800 = 12800.5.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 12800.5);
    EXPECT_EQ(grid->footerValue(QStringLiteral("银行地址")).toString(), QStringLiteral("合计"));
    grid->setValue(1, QStringLiteral("存款"), 1000);
    // Row 1 holds the 800 deposit in insertion order, so changing it to 1000 gives 12000.5 + 1000
    // = 13000.5.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 13000.5);

    QTableView *view = grid->view();
    view->setFocus();
    const int last = view->model()->columnCount() - 1;
    view->setCurrentIndex(view->model()->index(0, last));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(view->currentIndex().column(), 0) << "Enter on the last column goes back to the first";
}

// A window opened under a right asks for it again at every command and inside every write: a
// manager demoted on another workstation meanwhile adds, changes and deletes nothing.
TEST_F(GuiTest, BankAccountsRefuseAUserDemotedWhileTheyAreOpen)
{
    db().exec(QStringLiteral("INSERT INTO yxzl (户名, 开户银行, 存款) VALUES ('岚峤广告', '建设银行', 800)"));
    // 管理 lets the window open; logging in again as 操作 below stands for the demotion.
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    BankAccountsWindow form(*ctx);
    form.show();
    DataGrid *grid = form.grid();
    ASSERT_EQ(grid->rowCount(), 1);
    ASSERT_TRUE(grid->setValue(0, QStringLiteral("存款"), 1000));

    loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    const QString refusal = QStringLiteral("您没有权限打开账户资料！");
    ui.clear();
    EXPECT_FALSE(form.saveAll());
    EXPECT_EQ(ui.lastMessage(), refusal);
    grid->discardEdits();
    ui.clear();
    form.add();
    EXPECT_EQ(ui.lastMessage(), refusal);
    EXPECT_EQ(grid->rowCount(), 1);
    ui.clear();
    form.remove();
    EXPECT_EQ(ui.lastMessage(), refusal);
    // The refusal comes before any delete question is asked.
    EXPECT_TRUE(ui.questions.isEmpty());
    // Still 800, so the 1000 typed under 管理 was never written.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 存款 FROM yxzl")).toDouble(), 800);
}

TEST_F(GuiTest, StaffListExportsAndOffersSexes)
{
    db().exec(QStringLiteral("INSERT INTO ygzl (员工编号, 员工姓名, 性别, 电话) VALUES ('001', '张 伟', '男', '0571-1234')"));
    StaffWindow form(*ctx);
    form.show();
    const QList<GridColumn> cols = form.grid()->columns();
    const auto sex = std::find_if(cols.begin(), cols.end(), [](const GridColumn &c) { return c.field == QStringLiteral("性别"); });
    ASSERT_NE(sex, cols.end());
    EXPECT_EQ(sex->pickList, (QStringList{QStringLiteral("男"), QStringLiteral("女")}));
    EXPECT_TRUE(sex->fixedList);

    auto *exportButton = form.findChild<QPushButton *>(QStringLiteral("exportBtn"));
    ASSERT_TRUE(exportButton);
    EXPECT_EQ(exportButton->text(), QStringLiteral("导出Ex&cel"));
    exportButton->click();
    // Export hands the file to ui instead of opening it, which lets the test find its path.
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    const QString file = ui.openedDocuments.first().toLocalFile();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("员工资料")));
    // Removes the exported file so runs do not pile up output.
    QFile::remove(file);
}

} // namespace
