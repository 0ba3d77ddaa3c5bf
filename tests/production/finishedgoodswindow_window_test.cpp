/*
 * Drives the finished-goods window as a user would. GuiTest supplies ctx, the database and a ui
 * that records messages and questions and takes answers from a queue. SetUp pins the clock and the
 * user, seeds four products and shows the window. Ticks are made by clicking column 0 of a grid
 * row, buttons are found by object name, and results are read from both the grid and the cp table.
 * Printing is caught by ScopedShowReportHandler, which receives each Report, so the tests can
 * check that rows are marked delivered only after it returns and that goodsChanged follows.
 */
#include "app/userdate.h"
#include "db/database.h"
#include "production/finishedgoodswindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Four products of two orders: waiting, delivered, returned, and one of a customer missing
// from the register.
class FinishedGoodsWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Pins the current time, so dates the window writes can be compared with a fixed day.
        ctx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
        // This name is what the note's zdry field is expected to print.
        ctx->setCurrentUser(ctx->currentUserId(), u("王芳"));
        CustomerBuilder(db()).name(u("金鼎装饰")).set(u("客户地址"), u("城南路1号")).set(u("联系电话"), u("5551234")).insert();
        waiting = product("M0001", "金鼎装饰", "灯箱", {});
        delivered = product("M0001", "金鼎装饰", "门头", u("已送货"));
        returned = product("M0002", "金鼎装饰", "展板", u("已退货"));
        stranger = product("M0003", "无名客户", "名片", {});
        window = std::make_unique<FinishedGoodsWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Waits until the grid's totals are done, so every test starts from a fully listed page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !goods()->totalsPending(); }));
    }
    // Inserts a cp row for the given order with 单位 and quantity 2. An empty state leaves 送货 and
    // 送货日期 NULL; any other state stores one fixed earlier delivery date.
    int product(const char *order, const char *customer, const char *name, const QString &state)
    {
        return db()
            .scalar(u("INSERT INTO cp (业务单号, 客户名称, 成品名称, 单位, 数量, 送货, 送货日期) "
                      "VALUES (:o, :c, :n, '块', 2, :s, :d) RETURNING rid"),
                    {{u("o"), u(order)},
                     {u("c"), u(customer)},
                     {u("n"), u(name)},
                     {u("s"), state.isEmpty() ? QVariant() : QVariant(state)},
                     {u("d"), state.isEmpty() ? QVariant() : QVariant(QDateTime(QDate(2026, 11, 1), QTime(0, 0)))}})
            .toInt();
    }
    ListPage *page() { return window->page(); }
    DataGrid *goods() { return page()->list(); }
    // Grid row showing this rid, or -1 when the product is not listed, for example after a delete
    // or a find.
    int rowOf(int rid)
    {
        for (int r = 0; r < goods()->rowCount(); ++r)
            if (goods()->value(r, u("rid")).toInt() == rid)
                return r;
        return -1;
    }
    QStringList listed()
    {
        QStringList names;
        for (int r = 0; r < goods()->rowCount(); ++r)
            names << goods()->value(r, u("成品名称")).toString();
        return names;
    }
    // Clicks the centre of column 0, the 选择 column, to toggle the product's tick. The test fails
    // if the product is not listed.
    void tick(int rid)
    {
        QTableView *view = goods()->view();
        const int row = rowOf(rid);
        ASSERT_GE(row, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    QString state(int rid) { return db().scalar(u("SELECT 送货 FROM cp WHERE rid = :r"), {{u("r"), rid}}).toString(); }
    QDate day(int rid)
    {
        return db().scalar(u("SELECT 送货日期 FROM cp WHERE rid = :r"), {{u("r"), rid}}).toDateTime().date();
    }
    // Background brush colour of column 2, where the state colouring is read.
    QColor colorOf(int rid)
    {
        return goods()->view()->model()->index(rowOf(rid), 2).data(Qt::BackgroundRole).value<QBrush>().color();
    }

    std::unique_ptr<FinishedGoodsWindow> window;
    int waiting = 0, delivered = 0, returned = 0, stranger = 0;
};

// Checks the visible column titles in order and the listing with waiting products first. Delivered
// rows must be green-grey, returned rows magenta, and waiting rows not green-grey. The cploc find
// box must match an order number, and also a year-month text that only the two products with a
// seeded delivery date share.
TEST_F(FinishedGoodsWindowTest, ListsWaitingProductsFirstInTheirColoursAndFinds)
{
    EXPECT_EQ(window->objectName(), u("TcpglForm"));
    EXPECT_EQ(window->windowTitle(), u("成品管理"));
    EXPECT_EQ(goods()->objectName(), u("cpgrid"));
    QStringList titles;
    for (int c = 0; c < goods()->view()->model()->columnCount(); ++c)
        if (!goods()->view()->isColumnHidden(c))
            titles << goods()->view()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{u("选择"), u("客户名称"), u("成品名称"), u("内容"), u("规格型号"), u("要求"), u("数量"),
                                   u("业务单号"), u("备注"), u("送货"), u("送货日期")}));
    // Waiting first, then by state, customer and order, in the characters' order.
    EXPECT_EQ(listed(), (QStringList{u("名片"), u("灯箱"), u("展板"), u("门头")}));
    EXPECT_EQ(colorOf(delivered), QColor(192, 220, 192));
    EXPECT_EQ(colorOf(returned), QColor(255, 0, 255));
    EXPECT_NE(colorOf(waiting), QColor(192, 220, 192));

    auto *find = page()->filters()->control<SmartSearch>(u("cploc"));
    ASSERT_TRUE(find);
    find->setText(u("M0002"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("展板")}; }));
    find->setText(u("2026-11"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() == 2; })) << "the delivery date is searched as text";
}

TEST_F(FinishedGoodsWindowTest, TheDeliveryNotePrintsTheTickedProductsAndMarksThemWhenThePreviewCloses)
{
    QSignalSpy changed(window.get(), &FinishedGoodsWindow::goodsChanged);
    // With nothing ticked, BitBtn6 only shows a message.
    button("BitBtn6")->click();
    EXPECT_EQ(ui.lastMessage(), u("无成品可以打印送货单！"));
    EXPECT_EQ(ui.messages.last().caption, u("信息"));

    tick(waiting);
    tick(returned);
    tick(stranger);
    // The handler runs where the preview would. It collects the prndbdst rows and the zdry and
    // shrq texts, and it reads the waiting product's state during the preview to prove marking
    // happens afterwards.
    int shown = 0;
    QStringList printed;
    QString company, user, date, waitingWhilePreviewed;
    ScopedShowReportHandler handler([&](Report &report) {
        ++shown;
        const ReportDataset *rows = report.data().dataset(u("prndbdst"));
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            printed << rows->value(r, u("成品名称")).toString() + u("/") + rows->value(r, u("客户地址")).toString();
        user = report.layout().findObject(u("zdry"))->text;
        date = report.layout().findObject(u("shrq"))->text;
        waitingWhilePreviewed = state(waiting);
    });
    button("BitBtn6")->click();
    EXPECT_EQ(shown, 1);
    // The stranger is ticked, but its customer is not registered, so only two rows print, both
    // with the registered address.
    EXPECT_EQ(printed, (QStringList{u("灯箱/城南路1号"), u("展板/城南路1号")})) << "a customer missing from the register is not printed";
    EXPECT_EQ(user, u("王芳"));
    EXPECT_EQ(date, shortDateText(QDate(2026, 12, 13)));
    EXPECT_TRUE(waitingWhilePreviewed.isEmpty()) << "marked only after the preview";
    for (int rid : {waiting, returned}) {
        EXPECT_EQ(state(rid), u("已送货"));
        EXPECT_EQ(day(rid), QDate(2026, 12, 13));
    }
    EXPECT_TRUE(state(stranger).isEmpty()) << "not printed, so not delivered";
    EXPECT_EQ(ui.lastMessage(), u("1 件成品的客户（无名客户）不在客户资料中，没有打印，仍保持勾选。"));
    EXPECT_EQ(page()->tickedRows().count(), 1) << "the one not printed keeps its tick";
    // Unticking the stranger leaves no ticks, so the delivered product below was never part of the
    // print.
    tick(stranger);
    EXPECT_EQ(day(delivered), QDate(2026, 11, 1)) << "an unticked product is left alone";
    EXPECT_EQ(page()->tickedRows().count(), 0);
    // The colour changes only because the list is queried again after marking.
    EXPECT_EQ(colorOf(waiting), QColor(192, 220, 192)) << "the list is read again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; })) << "the main window's counter follows";

    // Without a delivery note format nothing is printed and nothing is marked.
    const int other = product("M0004", "金鼎装饰", "招牌", {});
    // The new product must be listed before it can be ticked.
    page()->refresh();
    tick(other);
    // Removing the 送货单 format from bbmc means the click shows no report, marks nothing and keeps
    // the tick.
    db().exec(u("DELETE FROM bbmc WHERE 报表名称 = '送货单'"));
    button("BitBtn6")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(state(other).isEmpty());
    EXPECT_EQ(page()->tickedRows().count(), 1);
}

// Three ticked products of two customers make three notes: the second customer's product today, a
// reprint of the delivered product on its old day, and the waiting product today. With more than
// one note, the window asks first.
TEST_F(FinishedGoodsWindowTest, SeveralCustomersGetANoteEachAndAReprintKeepsItsDayAndItsTicksGo)
{
    CustomerBuilder(db()).name(u("华美广告")).set(u("客户地址"), u("城北路9号")).insert();
    const int other = product("M0005", "华美广告", "招牌", {});
    page()->refresh();
    tick(waiting);
    tick(delivered);
    tick(other);
    QStringList notes;
    ScopedShowReportHandler handler([&](Report &report) {
        const ReportDataset *rows = report.data().dataset(u("prndbdst"));
        QStringList names;
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            names << rows->value(r, u("客户名称")).toString() + u("/") +
                         rows->value(r, u("成品名称")).toString();
        notes << report.layout().findObject(u("shrq"))->text + u(" ") + names.join(u(","));
    });
    // Asked first, with the notes it will print; No prints nothing.
    ui.answers.enqueue(false);
    // The queued No declines, so no report is shown and no state changes.
    button("BitBtn6")->click();
    EXPECT_TRUE(ui.lastQuestion().startsWith(u("所勾选的成品将分别打印 3 张送货单：")))
        << ui.lastQuestion().toStdString();
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_TRUE(state(waiting).isEmpty());

    ui.answers.enqueue(true);
    button("BitBtn6")->click();
    const QString today = shortDateText(QDate(2026, 12, 13)), before = shortDateText(QDate(2026, 11, 1));
    EXPECT_EQ(notes, (QStringList{today + u(" 华美广告/招牌"), before + u(" 金鼎装饰/门头"),
                                  today + u(" 金鼎装饰/灯箱")}));
    EXPECT_EQ(day(delivered), QDate(2026, 11, 1)) << "a reprint keeps the day the product went out";
    EXPECT_EQ(state(other), u("已送货"));
    // Every tick is gone, the reprinted one included, so the return with BitBtn7 that follows
    // changes only the newly ticked waiting product.
    EXPECT_EQ(page()->tickedRows().count(), 0) << "the reprinted product lost its tick too";

    // So the next return takes back only what is ticked now.
    tick(waiting);
    ui.answers.enqueue(true);
    button("BitBtn7")->click();
    EXPECT_EQ(state(waiting), u("已退货"));
    EXPECT_EQ(state(delivered), u("已送货"));
}

// BitBtn3 asks before deleting. After Yes, the waiting product goes and the delivered one stays,
// leaving three. BitBtn7 then marks the stranger and the returned product 已退货 with today's date
// and the returned colour, and clears the ticks.
TEST_F(FinishedGoodsWindowTest, DeleteKeepsDeliveredProductsAndReturnMarksEveryTickedOne)
{
    tick(waiting);
    tick(delivered);
    ui.answers.enqueue(false);
    button("BitBtn3")->click();
    EXPECT_EQ(ui.lastQuestion(), u("您是否确定要删除所选成品记录吗?"));
    EXPECT_EQ(ui.questions.last().caption, u("信息"));
    EXPECT_EQ(listed().size(), 4) << "No deletes nothing";

    ui.answers.enqueue(true);
    button("BitBtn3")->click();
    EXPECT_EQ(listed(), (QStringList{u("名片"), u("展板"), u("门头")}));
    EXPECT_EQ(page()->tickedRows().count(), 0);

    tick(stranger);
    tick(returned);
    ui.answers.enqueue(true);
    button("BitBtn7")->click();
    EXPECT_EQ(ui.lastQuestion(), u("是否将成品设置为已退货？"));
    EXPECT_EQ(state(stranger), u("已退货"));
    EXPECT_EQ(day(stranger), QDate(2026, 12, 13));
    EXPECT_EQ(day(returned), QDate(2026, 12, 13));
    EXPECT_EQ(colorOf(stranger), QColor(255, 0, 255));
    EXPECT_EQ(page()->tickedRows().count(), 0);
}

// The edit row stays read-only until BitBtn2 or BitBtn1 opens it, and BitBtn2 refuses a delivered
// product with a message. Typing a quantity for the waiting product and saving with BitBtn5 writes
// 5 to cp, locks the row again and shows the new value in the list.
TEST_F(FinishedGoodsWindowTest, AProductIsCorrectedOrAddedInTheEditRowButADeliveredOneIsNot)
{
    DataGrid *edit = window->editRow();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isReadOnly());

    goods()->setCurrentRow(rowOf(delivered));
    EXPECT_EQ(edit->value(0, u("成品名称")).toString(), u("门头")) << "the edit row follows the list";
    button("BitBtn2")->click();
    EXPECT_EQ(ui.lastMessage(), u("成品已送货，不能再修改"));
    EXPECT_EQ(ui.messages.last().caption, u("信息"));
    EXPECT_TRUE(edit->isReadOnly());

    goods()->setCurrentRow(rowOf(waiting));
    ui.clear();
    button("BitBtn2")->click();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(edit->isReadOnly());
    QTableView *view = edit->view();
    // Column 6 is checked to be 数量 before typing, so the keystrokes go into the quantity.
    const QModelIndex cell = view->model()->index(0, 6);
    ASSERT_EQ(view->model()->headerData(6, Qt::Horizontal).toString(), u("数量"));
    view->setCurrentIndex(cell);
    view->edit(cell);
    QTest::keyClicks(QApplication::focusWidget(), u("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    button("BitBtn5")->click();
    EXPECT_EQ(ui.lastMessage(), u("资料已保存!"));
    EXPECT_EQ(db().scalar(u("SELECT 数量 FROM cp WHERE rid = :r"), {{u("r"), waiting}}).toDouble(), 5.0);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(QTest::qWaitFor([&] { return goods()->value(rowOf(waiting), u("数量")).toDouble() == 5.0; }));

    QSignalSpy changed(window.get(), &FinishedGoodsWindow::goodsChanged);
    // BitBtn1 opens one empty row. Saving it inserts a waiting product (送货 NULL), moves the list
    // to that product and emits goodsChanged.
    button("BitBtn1")->click();
    EXPECT_FALSE(edit->isReadOnly());
    ASSERT_EQ(edit->rowCount(), 1);
    ASSERT_TRUE(edit->setValue(0, u("客户名称"), u("金鼎装饰")));
    ASSERT_TRUE(edit->setValue(0, u("成品名称"), u("样板")));
    button("BitBtn5")->click();
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM cp WHERE 成品名称 = '样板' AND 送货 IS NULL")).toInt(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return goods()->currentRecord().value(u("成品名称")).toString() == u("样板"); }))
        << "the list goes to the new product";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() >= 1; })) << "one more product waits for delivery";
}

// A changed 备注 followed by Escape asks whether to save. The queued Yes saves the change and the
// window closes.
TEST_F(FinishedGoodsWindowTest, ClosingWithAnEditedProductAsksToSaveIt)
{
    goods()->setCurrentRow(rowOf(waiting));
    button("BitBtn2")->click();
    ASSERT_TRUE(window->editRow()->setValue(0, u("备注"), u("加急")));
    ui.answers.enqueue(true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(ui.lastQuestion(), u("您修改了这笔记录,要保存吗?"));
    EXPECT_EQ(db().scalar(u("SELECT 备注 FROM cp WHERE rid = :r"), {{u("r"), waiting}}).toString(), u("加急"));
    EXPECT_FALSE(window->isVisible());
}

} // namespace
