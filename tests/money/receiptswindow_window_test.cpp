/*
 * Drives ReceiptsWindow through its widgets against a test database. SetUp fixes the clock, names
 * the seller company, adds two customers and one bank account, then shows the window. The tests
 * click buttons found by object name, type into the entry boxes, tick rows by clicking the list's
 * first column, and read the fixture's ui for messages and answers. ScopedShowReportHandler
 * captures a report instead of showing it. The tests follow receipts through entry, printing,
 * approval, unapproval, deletion and correction in the edit row, check the amount cell against the
 * entry, and check that the search tab follows the customer tree.
 */
#include "app/capitals.h"
#include "db/database.h"
#include "money/receiptswindow.h"
#include "orders/customertreepanel.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Builds a QString from a UTF-8 literal, for the Chinese names and values used throughout.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ReceiptsWindowTest : public GuiTest
{
protected:
    // The fixed clock makes the window's "now" known. 销货单位 is updated, not inserted, so its row
    // must already exist. The yxzl row becomes the account box's only value.
    void SetUp() override
    {
        GuiTest::SetUp();
        ctx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
        db().exec(u("UPDATE 销货单位 SET 中文名称 = '星光广告', 公司地址 = '城东路88号', 公司电话 = '5550001'"));
        CustomerBuilder(db()).name(u("金鼎装饰")).insert();
        CustomerBuilder(db()).name(u("华联超市")).insert();
        db().exec(u("INSERT INTO yxzl (户名, 开户银行) VALUES ('星光广告', '工商银行')"));
        window = std::make_unique<ReceiptsWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ListPage *page() { return window->page(); }
    DataGrid *receipts() { return page()->list(); }
    // Looks the button up by object name; returns null when there is none.
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    // Inserts one receipt with a fixed date, setting 状态 only when a state is given; returns its
    // 编号.
    int receipt(const char *customer, double amount, const char *state = nullptr)
    {
        ReceiptBuilder b(db());
        b.customer(u(customer)).amount(amount).date(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        if (state)
            b.state(u(state));
        return b.insert();
    }
    // Searches the rows the list shows now; returns -1 when the receipt is not listed, for example
    // after the list is narrowed to one customer.
    int rowOf(int number)
    {
        for (int r = 0; r < receipts()->rowCount(); ++r)
            if (receipts()->value(r, u("编号")).toInt() == number)
                return r;
        return -1;
    }
    // Clicks the centre of the row's first cell, as a user ticks a row. A receipt not listed fails
    // the assertion.
    void tick(int number)
    {
        QTableView *view = receipts()->view();
        const int row = rowOf(number);
        ASSERT_GE(row, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }
    QString state(int number)
    {
        return db().scalar(u("SELECT 状态 FROM ywsk WHERE 编号 = :n"), {{u("n"), number}}).toString();
    }
    int count() { return db().scalar(u("SELECT COUNT(*) FROM ywsk")).toInt(); }
    // Opens the cell's editor, replaces its text and presses Enter in it.
    void typeIntoCell(DataGrid *grid, int row, const char *field, const char *text)
    {
        QTableView *view = grid->view();
        const QModelIndex cell = view->model()->index(row, int(grid->visibleFields().indexOf(u(field))));
        view->setCurrentIndex(cell);
        // Deferred deletes are flushed first so an editor left from an earlier edit is gone.
        // Otherwise the search below could pick up the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->edit(cell);
        QLineEdit *edit = nullptr;
        // The editor is the visible QLineEdit directly under the viewport; if several are visible,
        // the last one wins.
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (e->isVisible())
                edit = e;
        ASSERT_TRUE(edit) << "no editor for " << field;
        edit->selectAll();
        // The text arrives as an input method commit that replaces the selected text, and Return
        // then commits the editor.
        QInputMethodEvent commit;
        commit.setCommitString(u(text));
        QCoreApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Fills only the three boxes a receipt needs; the other boxes keep what they hold.
    void type(const char *customer, const char *date, const char *amount)
    {
        window->customerBox()->setText(u(customer));
        window->dateBox()->setText(u(date));
        window->amountBox()->setText(u(amount));
    }

    std::unique_ptr<ReceiptsWindow> window;
};

TEST_F(ReceiptsWindowTest, ANewReceiptIsCheckedSavedAndPrintedWithItsAmountInCapitals)
{
    EXPECT_EQ(window->objectName(), u("TskdjForm"));
    EXPECT_EQ(window->tabs()->tabText(0), u("收款登记"));
    EXPECT_EQ(window->tabs()->tabText(1), u("收款、核销 查询"));
    EXPECT_EQ(window->accountBox()->values(), QStringList{u("工商银行")});
    // The date box starts empty even though the clock is fixed.
    EXPECT_TRUE(window->dateBox()->text().isEmpty()) << "the receipt date starts empty";

    // Refused: nothing is stored and the entry keeps what was typed.
    const struct
    {
        const char *customer, *date, *amount, *message;
    } refused[] = {
        {"", "2026-12-05", "100", "客户名称不能为空，请先在客户列表选择！"},
        {"金鼎装饰", "", "100", "收款日期不能为空！"},
        {"金鼎装饰", "2026-12-05", "一百", "收款金额必须是数字（例如 1234.50），请重新输入！"},
        {"金鼎装饰", "2026-12-05", "0", "收款金额必须大于零！"},
    };
    for (const auto &c : refused) {
        type(c.customer, c.date, c.amount);
        button("BitBtn1")->click();
        EXPECT_EQ(ui.lastMessage(), u(c.message));
        EXPECT_EQ(ui.messages.last().caption, u("信息"));
        // After a refusal the amount box still holds what was typed.
        EXPECT_EQ(window->amountBox()->text(), u(c.amount));
    }
    EXPECT_EQ(count(), 0);

    type("金鼎装饰", "2026-12-05", "100");
    window->remarkBox()->setText(u("定金"));
    button("BitBtn1")->click();
    EXPECT_EQ(count(), 1);
    // A saved receipt clears the amount and remark boxes but keeps the customer.
    EXPECT_TRUE(window->amountBox()->text().isEmpty());
    EXPECT_TRUE(window->remarkBox()->text().isEmpty());
    EXPECT_EQ(window->customerBox()->text(), u("金鼎装饰")) << "the customer stays";

    QMap<QString, QString> printed;
    // Copies the text of each named layout object into printed, so the values can be checked.
    ScopedShowReportHandler handler([&](Report &report) {
        for (const char *name : {"gsmc", "shrq", "skbh", "kfmc", "skr", "dz", "dh", "dxje", "xxje", "bz"})
            printed.insert(u(name), report.layout().findObject(u(name))->text);
    });
    type("金鼎装饰", "2026-12-06", "1234.5");
    window->receiverBox()->setText(u("王芳"));
    // BitBtn2 saves the typed receipt and prints it, leaving it 已打印.
    button("BitBtn2")->click();
    // The receipt just printed has the highest 编号.
    const int number = db().scalar(u("SELECT MAX(编号) FROM ywsk")).toInt();
    EXPECT_EQ(printed.value(u("gsmc")), u("星光广告收款收据"));
    EXPECT_EQ(printed.value(u("shrq")), u("2026年12月06日"));
    EXPECT_EQ(printed.value(u("skbh")), u("No:000000") + QString::number(number));
    EXPECT_EQ(printed.value(u("kfmc")), u("金鼎装饰"));
    EXPECT_EQ(printed.value(u("skr")), u("王芳"));
    EXPECT_EQ(printed.value(u("dz")), u("地址:城东路88号"));
    // dxje is 人民币 followed by AmountInCapitals of the same amount; xxje uses the receiptAmountText
    // form.
    EXPECT_EQ(printed.value(u("dxje")), u("人民币") + AmountInCapitals(1234.5));
    EXPECT_EQ(printed.value(u("xxje")), u("￥1,234.50"));
    EXPECT_EQ(state(number), u("已打印"));
    // Reads the background of the printed receipt's row, in column 2, from the list.
    const QColor printedColour = receipts()->view()->model()->index(rowOf(number), 2).data(Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_EQ(printedColour, QColor(166, 202, 240));
}

TEST_F(ReceiptsWindowTest, TickedReceiptsArePrintedApprovedUnapprovedAndDeletedByTheRules)
{
    const int a = receipt("金鼎装饰", 0.1);
    const int b = receipt("华联超市", 0.2);
    const int c = receipt("华联超市", 7);
    page()->refresh();

    // With nothing ticked, BitBtn3 only warns.
    button("BitBtn3")->click();
    EXPECT_EQ(ui.lastMessage(), u("请先选择收款记录！"));
    tick(a);
    tick(b);
    QString amount;
    ScopedShowReportHandler handler([&](Report &report) { amount = report.layout().findObject(u("xxje"))->text; });
    button("BitBtn3")->click();
    // 0.1 and 0.2 total 30 cents, printed with no leading zero.
    EXPECT_EQ(amount, u("￥.30")) << "one slip with the total of the ticked receipts";
    EXPECT_EQ(state(a), u("已打印"));
    EXPECT_EQ(page()->tickedRows().count(), 0);

    tick(a);
    // BitBtn6 approves the ticked receipt. BitBtn4 on an approved current row then refuses and
    // keeps the edit row read-only.
    button("BitBtn6")->click();
    EXPECT_EQ(state(a), u("已审核"));
    receipts()->setCurrentRow(rowOf(a));
    button("BitBtn4")->click();
    EXPECT_EQ(ui.lastMessage(), u("收款记录已审核,不能再修改！"));
    EXPECT_TRUE(window->editRow()->isReadOnly());

    tick(a);
    // ui.clear makes the next message come from this click alone. Unapprove is refused for role 财务
    // and allowed once logged in as 管理.
    loginAs(u("B"), u("财务"));
    ui.clear();
    button("BitBtn7")->click();
    EXPECT_EQ(ui.lastMessage(), u("要管理权限用户才可以反审核!"));
    EXPECT_EQ(state(a), u("已审核"));
    loginAs(u("A"), u("管理"));
    button("BitBtn7")->click();
    EXPECT_EQ(ui.lastMessage(), u("收款记录已反审核！"));
    EXPECT_TRUE(state(a).isEmpty());

    // 全选 reaches receipts of customers not shown; 审核 then approves them all.
    window->customerTree()->find(u("金鼎"));
    // Choosing a customer narrows the list to one row. xzsk still ticks all three receipts and
    // switches its text to 反选, so approve reaches c although c is not shown.
    emit window->customerTree()->customerChosen(window->customerTree()->currentPsid(), u("金鼎装饰"));
    ASSERT_EQ(receipts()->rowCount(), 1);
    button("xzsk")->click();
    EXPECT_EQ(button("xzsk")->text(), u("反选"));
    EXPECT_EQ(page()->tickedRows().count(), 3);
    button("BitBtn6")->click();
    EXPECT_EQ(state(c), u("已审核"));

    // b's state is cleared directly, and b and c are ticked through tickedRows because they are
    // not listed. The queued true answers yes to the delete question. b is deleted; the approved a
    // and c stay.
    db().exec(u("UPDATE ywsk SET 状态 = NULL WHERE 编号 = :n"), {{u("n"), b}});
    page()->tickedRows().setTicked(b, true);
    page()->tickedRows().setTicked(c, true);
    ui.answers.enqueue(true);
    button("BitBtn5")->click();
    EXPECT_EQ(ui.lastQuestion(), u("您是否确定要删除所选收款记录吗?"));
    EXPECT_EQ(count(), 2) << "the approved receipt stays";
    EXPECT_EQ(page()->tickedRows().count(), 0);
}

TEST_F(ReceiptsWindowTest, AReceiptIsCorrectedInTheEditRowAndTheSearchTabFollowsTheCustomer)
{
    const int a = receipt("金鼎装饰", 100);
    receipt("华联超市", 50);
    // 已核销 is set to 60 so the search tab's footer has a written-off total to show.
    db().exec(u("UPDATE ywsk SET 已核销 = 60 WHERE 编号 = :n"), {{u("n"), a}});
    page()->refresh();
    receipts()->setCurrentRow(rowOf(a));
    // BitBtn4 opens the current receipt in the edit row, and BitBtn8 saves it.
    button("BitBtn4")->click();
    EXPECT_FALSE(window->editRow()->isReadOnly());
    ASSERT_TRUE(window->editRow()->setValue(0, u("备注"), u("转账")));
    button("BitBtn8")->click();
    EXPECT_EQ(ui.lastMessage(), u("资料已保存！"));
    EXPECT_EQ(db().scalar(u("SELECT 备注 FROM ywsk WHERE 编号 = :n"), {{u("n"), a}}).toString(), u("转账"));

    ListPage *search = window->searchPage();
    EXPECT_EQ(search->list()->rowCount(), 0) << "empty until asked";
    window->customerTree()->find(u("金鼎"));
    emit window->customerTree()->customerChosen(window->customerTree()->currentPsid(), u("金鼎装饰"));
    // Choosing the customer copies the name into the search tab's locedit and loads that tab.
    // Footer totals may still be pending after the rows arrive, so the wait covers both.
    EXPECT_EQ(search->filters()->control<SmartSearch>(u("locedit"))->text(), u("金鼎装饰"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->list()->rowCount() == 1 && !search->list()->totalsPending(); }));
    EXPECT_EQ(search->list()->footerValue(u("已核销")).toDouble(), 60.0);
    EXPECT_EQ(search->list()->footerValue(u("金额")).toDouble(), 100.0);
}

// The amount typed into the edit row's cell is read as the entry reads it: what the entry
// refuses is refused there in the same words, and the rest goes in to the cent.
TEST_F(ReceiptsWindowTest, TheEditRowsAmountCellRefusesWhatTheEntryRefuses)
{
    const int a = receipt("金鼎装饰", 100);
    page()->refresh();
    receipts()->setCurrentRow(rowOf(a));
    button("BitBtn4")->click();
    DataGrid *row = window->editRow();
    ASSERT_FALSE(row->isReadOnly());
    // The same message covers all three amounts that are not positive; "0.005" rounds to zero
    // cents.
    const std::pair<const char *, const char *> refused[] = {
        {"-5", "收款金额必须大于零！"},
        {"0", "收款金额必须大于零！"},
        {"0.005", "收款金额必须大于零！"},
        {"12345678901234567890", "收款金额太大，最多 10 位整数，请检查后重新输入！"},
    };
    for (const auto &[typed, message] : refused) {
        SCOPED_TRACE(typed);
        ui.clear();
        typeIntoCell(row, 0, "金额", typed);
        // The message may arrive after the key press returns, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.messages.isEmpty(); }));
        EXPECT_EQ(ui.lastMessage(), u(message));
        EXPECT_EQ(row->value(0, u("金额")).toDouble(), 100.0) << "the cell keeps the amount it had";
    }
    // 123456.5 cents ties to the even 123456, stored as 1234.56.
    typeIntoCell(row, 0, "金额", "1,234.565");
    button("BitBtn8")->click();
    EXPECT_EQ(ui.lastMessage(), u("资料已保存！"));
    EXPECT_EQ(db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :n"), {{u("n"), a}}).toDouble(), 1234.56);

    // The entry box gives the same words for each amount, and stores none of them.
    for (const auto &[typed, message] : refused) {
        type("金鼎装饰", "2026-12-05", typed);
        button("BitBtn1")->click();
        EXPECT_EQ(ui.lastMessage(), u(message)) << "the entry says the same of " << typed;
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(ReceiptsWindowTest, AReceiptApprovedElsewhereWhileItsEditRowIsOpenIsNotChanged)
{
    const int a = receipt("金鼎装饰", 10);
    page()->refresh();
    receipts()->setCurrentRow(rowOf(a));
    button("BitBtn4")->click();
    ASSERT_FALSE(window->editRow()->isReadOnly());
    // The edit row holds a pending amount of 5 before the receipt is approved elsewhere.
    ASSERT_TRUE(window->editRow()->setValue(0, u("金额"), 5));
    // Another workstation approves it meanwhile.
    m_test->reopen()->exec(u("UPDATE ywsk SET 状态 = '已审核' WHERE 编号 = :n"), {{u("n"), a}});
    // Saving checks the state at write time. The stored amount stays 10, and the edit row shows
    // the row as the table now holds it.
    button("BitBtn8")->click();
    EXPECT_EQ(ui.lastMessage(), u("收款记录已审核,不能再修改！"));
    EXPECT_EQ(db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :n"), {{u("n"), a}}).toDouble(), 10.0);
    EXPECT_EQ(window->editRow()->value(0, u("状态")).toString(), u("已审核")) << "the row as it now is";
    EXPECT_EQ(window->editRow()->value(0, u("金额")).toDouble(), 10.0);
}

} // namespace
