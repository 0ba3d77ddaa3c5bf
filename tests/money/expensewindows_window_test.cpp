#include "db/database.h"
#include "money/expensewindows.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ExpenseWindowsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        loginAs(u("A"), u("财务"));
        window = std::make_unique<ExpenseEntryWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QPushButton *button(QWidget *in, const char *name) { return in->findChild<QPushButton *>(u(name)); }
    int count(const char *table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u(table))).toInt(); }

    std::unique_ptr<ExpenseEntryWindow> window;
};

TEST_F(ExpenseWindowsTest, AnExpenseIsTypedPostedApprovedAndThenKeptFromChange)
{
    EXPECT_EQ(window->objectName(), u("TzcdjForm"));
    EXPECT_FALSE(button(window.get(), "editBtn")) << "rows are written as the cursor leaves them";
    DataGrid *grid = window->grid();
    window->add();
    const int row = grid->currentRow();
    ASSERT_TRUE(grid->setValue(row, u("日期"), QDateTime(QDate(2026, 12, 13), QTime(0, 0))));
    ASSERT_TRUE(grid->setValue(row, u("供应商"), u("城东材料行")));
    ASSERT_TRUE(grid->setValue(row, u("数量"), 2.5));
    ASSERT_TRUE(grid->setValue(row, u("单价"), 0.05));
    EXPECT_EQ(grid->value(row, u("金额")).toDouble(), 0.12) << "the amount follows, to the even cent";
    ASSERT_TRUE(grid->setValue(row, u("单价"), 40));
    EXPECT_EQ(grid->value(row, u("金额")).toDouble(), 100.0);

    ui.answers.enqueue(true);
    button(window.get(), "postBtn")->click();
    EXPECT_EQ(ui.lastQuestion(), u("您是否确定要将支出进行过账?"));
    EXPECT_EQ(count("zcdjM"), 1);
    EXPECT_EQ(count("zcdj"), 0);
    EXPECT_EQ(grid->rowCount(), 0);

    // The book: only 管理 or 财务 opens it; approve, then no change and no delete.
    ExpenseQueryWindow *query = window->queryWindow();
    onNextModal([&](QWidget *w) {
        ListPage *page = query->page();
        EXPECT_EQ(w->objectName(), u("TzclocForm"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->list()->rowCount() == 1; }));
        page->list()->setCurrentRow(0);
        button(w, "BitBtn4")->click();
        EXPECT_EQ(db().scalar(u("SELECT 审核 FROM zcdjM")).toString(), u("已审核"));
        EXPECT_EQ(page->list()->view()->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                  QColor(192, 220, 192));
        button(w, "BitBtn2")->click();
        EXPECT_EQ(ui.lastMessage(), u("支出记录已审核,不能再修改"));
        EXPECT_TRUE(ui.messages.last().caption.isEmpty());
        EXPECT_TRUE(query->editRow()->isReadOnly());
        button(w, "BitBtn3")->click();
        EXPECT_EQ(ui.lastMessage(), u("支出记录已审核,不能再删除"));
        EXPECT_EQ(count("zcdjM"), 1);

        // Approval is a right asked for when it is used.
        loginAs(u("A"), QString());
        button(w, "BitBtn5")->click();
        EXPECT_EQ(ui.lastMessage(), u("管理或财务权限才能使用支出查询!"));
        EXPECT_EQ(db().scalar(u("SELECT 审核 FROM zcdjM")).toString(), u("已审核"));
        loginAs(u("A"), u("管理"));
        button(w, "BitBtn5")->click();
        EXPECT_TRUE(db().scalar(u("SELECT 审核 FROM zcdjM")).toString().isEmpty());
        button(w, "BitBtn2")->click();
        EXPECT_FALSE(query->editRow()->isReadOnly());
        EXPECT_TRUE(query->editRow()->setValue(0, u("备注"), u("十二月")));
        ui.answers.enqueue(true);
        button(w, "BitBtn3")->click();
        EXPECT_EQ(ui.lastQuestion(), u("您是否确定要删除这笔记录吗?"));
        EXPECT_EQ(ui.questions.last().caption, u("提示信息"));
        w->close();
    });
    button(window.get(), "queryBtn")->click();
    EXPECT_EQ(count("zcdjM"), 0);

    loginAs(u("A"), QString());
    ui.clear();
    button(window.get(), "queryBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("管理或财务权限才能使用支出查询!"));
}

} // namespace
