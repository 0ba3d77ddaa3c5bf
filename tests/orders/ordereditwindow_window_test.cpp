/*
 * Drives OrderEditWindow, the window that edits one stored order, against D1001 (未打印, two lines)
 * and D1002 (已打印, one line). The window opens locked. unlock, addLine, editLine and deleteLine
 * work only on an unprinted order and otherwise give a warning. Edits stay in the window until
 * save(), which writes the lines, header and recomputed total in one go and then locks again. If
 * the order was printed meanwhile, save() refuses and rolls back. The helpers snapshot what the
 * database holds (stored) and commit text through the view's model as the cell editor does (type).
 * TearDown requires every queued answer to have been consumed by a question.
 */
#include "orders/ordereditwindow.h"

#include "db/database.h"
#include "orders/orderentrywindow.h"
#include "orders/orderrecordspage.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/pickbox.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The clock is fixed on this day so the date pickers have a known "today" that differs from the
// stored order date of 2026-12-01.
const QDate kToday(2026, 12, 12);

// Builds a QString from a UTF-8 literal, since the field names, titles and messages are Chinese.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// D1001 is 未打印 with two lines (2 × 9.99; 1 × 100 at discount 50), D1002 is 已打印.
class OrderEditWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skipped test has no database to seed.
        if (IsSkipped())
            return;
        ctx->setClock([] { return QDateTime(kToday, QTime(10, 30)); });
        const QVariantMap customer{{"客户名称", "金鼎装饰"}};
        // D1001's total 69.98 is 2 × 9.99 = 19.98 plus the discounted line, stored at amount 50
        // (100 at discount 50).
        order("D1001", "未打印", 69.98)
            .line("灯箱", 2, 9.99, customer)
            .line("展板", 1, 100, {{"客户名称", "金鼎装饰"}, {"折扣", 50.0}, {"金额", 50}})
            .insert();
        order("D1002", "已打印", 19.98).line("名片", 2, 9.99, customer).insert();
    }

    void TearDown() override
    {
        if (IsSkipped())
            return GuiTest::TearDown();
        // A leftover answer means a question the test expected was never asked.
        EXPECT_TRUE(ui.answers.isEmpty()) << "question answers left unused";
        GuiTest::TearDown();
    }

    // Returns the builder without inserting, so callers can add lines first; 大写金额 starts as "old"
    // so a save that rewrites it is visible.
    OrderBuilder order(const char *number, const char *state, double total)
    {
        OrderBuilder order(db());
        order.number(number)
            .customer("金鼎装饰")
            .date(QDate(2026, 12, 1))
            .state(state)
            .total(total)
            .salesman("李四")
            .set("联系人", "王经理")
            .set("交货日期", "2026/12/20")
            .set("大写金额", "old");
        return order;
    }

    // EXPECT rather than ASSERT, so a failed load still hands back the form for the later checks.
    std::unique_ptr<OrderEditWindow> open(const char *number)
    {
        auto form = std::make_unique<OrderEditWindow>(*ctx, k(number));
        EXPECT_TRUE(form->load());
        form->show();
        return form;
    }

    // What the database holds of an order: its header and its lines.
    QString stored(const char *number)
    {
        // Joins the 8 header columns and one "id name quantity price amount" entry per line with
        // '|', so an order can be compared whole before and after; D1002 gives 9 parts and so 8
        // separators.
        QStringList parts;
        SqlQuery h(db(), k("SELECT 客户名称, 联系人, 日期, 日期2, 交货日期, 状态, 总金额, 大写金额 FROM shd WHERE 送货单号 = :n"));
        h.bind(k("n"), k(number)).exec();
        while (h.next())
            for (int i = 0; i < 8; ++i)
                parts << h.value(i).toString();
        SqlQuery l(db(), k("SELECT id, 名称, 数量, 售价, 金额 FROM shdsp WHERE 送货单号 = :n ORDER BY id"));
        l.bind(k("n"), k(number)).exec();
        while (l.next())
            parts << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(), l.value(3).toString(),
                              l.value(4).toString());
        return parts.join(QLatin1Char('|'));
    }

    int rowNamed(DataGrid *grid, const char *name)
    {
        // Returns -1 when no row has that name.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->value(row, k("名称")).toString() == k(name))
                return row;
        return -1;
    }

    // Types into a cell the way the cell editor commits it.
    bool type(DataGrid *grid, int row, const char *title, const QString &text)
    {
        // Matches the shown header title, not the field name, so callers pass titles such as 项目名称
        // for 名称; the setData result is returned, so a locked grid reports false.
        QAbstractItemModel *model = grid->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == k(title))
                return model->setData(model->index(row, c), text);
        // Reached only when no column carries that title.
        ADD_FAILURE() << "no column " << title;
        return false;
    }
};

TEST_F(OrderEditWindowTest, OpensLockedOnTheOrderWithThePickersOnToday)
{
    const QString before = stored("D1001");
    auto form = open("D1001");
    EXPECT_EQ(form->windowTitle(), k("业务单记录修改"));
    EXPECT_EQ(form->field(k("送货单号"))->text(), k("D1001"));
    EXPECT_EQ(form->field(k("日期"))->text(), k("2026年12月01日"));
    // 日期2 is shown in the locale's short date format, while 日期 keeps its stored text.
    EXPECT_EQ(form->field(k("日期2"))->text(), QLocale().toString(QDate(2026, 12, 1), QLocale::ShortFormat));
    EXPECT_EQ(form->field(k("交货日期"))->text(), k("2026/12/20"));
    EXPECT_EQ(form->field(k("联系人"))->text(), k("王经理"));
    // Both pickers start on today, not on the stored dates, which stay in the text fields.
    EXPECT_EQ(form->orderDatePicker()->date(), kToday);
    EXPECT_EQ(form->deliveryBox()->pickerDate(), kToday);

    EXPECT_TRUE(form->isHeaderLocked());
    EXPECT_TRUE(form->field(k("客户名称"))->isReadOnly());
    EXPECT_FALSE(form->orderDatePicker()->isEnabled());
    EXPECT_FALSE(form->deliveryBox()->button()->isEnabled());
    DataGrid *grid = form->lineGrid();
    EXPECT_TRUE(grid->isReadOnly());
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->footerValue(k("规格型号")).toString(), k("合计："));
    // The footer sums the amounts (19.98 + 50) and the quantities (2 + 1).
    EXPECT_DOUBLE_EQ(grid->footerValue(k("金额")).toDouble(), 69.98);
    EXPECT_DOUBLE_EQ(grid->footerValue(k("数量")).toDouble(), 3.0);
    EXPECT_EQ(grid->visibleFields(),
              QStringList({k("商品编号"), k("名称"), k("内容"), k("规格型号"), k("要求"), k("数量"),
                           k("单位"), k("售价"), k("金额"), k("产地"), k("类别"), k("备注")}));
    // A column keeps its title whether or not it is among the visible fields.
    EXPECT_EQ(grid->title(k("其它3")), k("数量(片)"));
    EXPECT_EQ(grid->title(k("名称")), k("项目名称"));

    // Locked, nothing is typed: a key press opens no editor.
    grid->view()->setFocus();
    grid->setCurrentRow(0);
    // A locked grid refuses the commit, so nothing reaches the row.
    EXPECT_FALSE(type(grid, 0, "数量", QStringLiteral("5")));
    form->close();
    // Closing an unchanged window writes nothing and shows no message.
    EXPECT_EQ(stored("D1001"), before);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(OrderEditWindowTest, EveryChangeOfAPrintedOrderIsRefused)
{
    struct Case
    {
        void (OrderEditWindow::*command)();
        const char *message;
    };
    // Each command is tried through a member-function pointer with the warning it must give.
    const Case cases[] = {
        {&OrderEditWindow::unlock, "业务单记录不是未打印状态，不能修改资料!"},
        {&OrderEditWindow::addLine, "业务单记录不是未打印状态，不能增加资料!"},
        {&OrderEditWindow::editLine, "送货单不是未打印状态，不能再修改!"},
        {&OrderEditWindow::deleteLine, "业务单记录不是未打印状态，不能删除资料!"},
    };
    const QString before = stored("D1002");
    auto form = open("D1002");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Messages are cleared per case so exactly one warning belongs to each command.
        ui.clear();
        (form.get()->*c.command)();
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages[0].text, k(c.message));
        EXPECT_EQ(ui.messages[0].caption, k("信息"));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        EXPECT_TRUE(form->isHeaderLocked());
        EXPECT_TRUE(form->lineGrid()->isReadOnly());
        // The refused deleteLine leaves D1002's single line in place.
        EXPECT_EQ(form->lineGrid()->rowCount(), 1);
    }
    EXPECT_TRUE(ui.questions.isEmpty());

    // 保存 on a printed order changes nothing either.
    ui.clear();
    // save() on a printed order gives the same warning as unlock and leaves the stored order as it
    // was.
    EXPECT_FALSE(form->save());
    EXPECT_EQ(ui.lastMessage(), k("业务单记录不是未打印状态，不能修改资料!"));
    EXPECT_EQ(stored("D1002"), before);
}

TEST_F(OrderEditWindowTest, HeaderDropDownsOfferPastValuesReadOnceARun)
{
    auto form = open("D1001");
    form->unlock();
    auto *salesman = qobject_cast<PickBox *>(form->field(k("业务员")));
    ASSERT_TRUE(salesman);
    // The salesman list comes from past orders; D1001 and D1002 were both seeded with 李四, so it
    // has one entry.
    EXPECT_EQ(salesman->values(), QStringList{k("李四")});
    // No seeded order has a 付款方式, so that list is empty.
    EXPECT_TRUE(qobject_cast<PickBox *>(form->field(k("付款方式")))->values().isEmpty());
    form->close();

    // An order of another workstation shows from the next start, as the shop is used to.
    db().exec(k("UPDATE shd SET 业务员 = '王五' WHERE 送货单号 = 'D1002'"));
    auto again = open("D1001");
    again->unlock();
    // The list is still only 李四 after the update, so past values are read once and not refreshed
    // when a window opens again.
    EXPECT_EQ(qobject_cast<PickBox *>(again->field(k("业务员")))->values(), QStringList{k("李四")});
    // pastValues returns one list per requested column, in the order the columns were asked for.
    EXPECT_EQ(ctx->pastValues(k("shd"), {k("客户名称"), k("业务员")}),
              (QList<QStringList>{{k("金鼎装饰")}, {k("李四")}}));
    again->close();
}

TEST_F(OrderEditWindowTest, LineAmountsFollowQuantityPriceAndDiscount)
{
    auto form = open("D1001");
    form->unlock();
    DataGrid *grid = form->lineGrid();
    EXPECT_FALSE(grid->isReadOnly());
    const int plain = rowNamed(grid, "灯箱");
    const int discounted = rowNamed(grid, "展板");
    struct Case
    {
        int row;
        const char *title;
        const char *text;
        double amount;
    };
    // 3 × 9.99 = 29.97; 3 × 0.125 = 0.375 becomes 0.38; the discounted line gives 3 × 100 × 50 % =
    // 150, then 3 × 9.99 × 50 % = 14.985, which becomes 14.98.
    const Case cases[] = {
        {plain, "数量", "3", 29.97},
        {plain, "售价", "0.125", 0.38}, // to the cent, halves to the even one
        {discounted, "数量", "3", 150}, // 3 × 100 at 50 %
        {discounted, "售价", "9.99", 14.98},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.text);
        ASSERT_TRUE(type(grid, c.row, c.title, k(c.text)));
        EXPECT_DOUBLE_EQ(grid->value(c.row, k("金额")).toDouble(), c.amount);
    }
    // Clearing the discount gives the full 3 × 9.99 = 29.97.
    ASSERT_TRUE(grid->setValue(discounted, k("折扣"), QVariant()));
    EXPECT_DOUBLE_EQ(grid->value(discounted, k("金额")).toDouble(), 29.97);
    // Discarding the edits lets the form close at scope end without asking a question that has no
    // queued answer.
    form->lineGrid()->discardEdits();
}

// The save on both engines: dates, the row lock and the rolled-back grid writes.
class OrderEditWindowEngines : public OrderEditWindowTest, public testing::WithParamInterface<Engine>
{
protected:
    // Each instantiation runs the same tests against the engine given as the parameter.
    Engine engine() const override { return GetParam(); }
};
INSTANTIATE_ENGINES(OrderEditWindowEngines);

TEST_P(OrderEditWindowEngines, SavesLinesHeaderAndTotalInOneGoAndNotBefore)
{
    const QString before = stored("D1001");
    auto form = open("D1001");
    form->unlock();
    EXPECT_FALSE(form->isHeaderLocked());
    EXPECT_FALSE(form->field(k("客户名称"))->isReadOnly());
    // The order number stays read-only even when unlocked.
    EXPECT_TRUE(form->field(k("送货单号"))->isReadOnly());
    DataGrid *grid = form->lineGrid();

    // Quantity of the plain line 2 → 3; the discounted line goes; a new line 2 × 9.99.
    ASSERT_TRUE(type(grid, rowNamed(grid, "灯箱"), "数量", QStringLiteral("3")));
    ASSERT_TRUE(grid->setCurrentRow(rowNamed(grid, "展板")));
    // The answer is queued before deleteLine asks its question.
    ui.answers.enqueue(true);
    form->deleteLine();
    EXPECT_EQ(ui.lastQuestion(), k("您真的要删除这个记录吗?"));
    form->addLine();
    // addLine makes the new row current, so its index is read from there.
    const int added = grid->currentRow();
    ASSERT_TRUE(type(grid, added, "项目名称", k("喷绘")));
    ASSERT_TRUE(type(grid, added, "数量", QStringLiteral("2")));
    ASSERT_TRUE(type(grid, added, "售价", QStringLiteral("9.99")));
    ASSERT_TRUE(grid->setCurrentRow(0));

    // Header: a typed contact, a picked salesman, both order dates from the picker, a
    // delivery date from its calendar.
    form->field(k("联系人"))->setText(k("赵会计"));
    auto *salesman = qobject_cast<PickBox *>(form->field(k("业务员")));
    ASSERT_TRUE(salesman);
    EXPECT_TRUE(salesman->values().contains(k("李四")));
    // Setting the picker also rewrites the 日期 text field in the 年月日 form.
    form->orderDatePicker()->setDate(QDate(2026, 12, 3));
    EXPECT_EQ(form->field(k("日期"))->text(), k("2026年12月03日"));
    form->deliveryBox()->setDate(QDate(2026, 12, 28));

    EXPECT_TRUE(form->hasUnsavedChanges());
    // Up to here all edits live only in the window.
    EXPECT_EQ(stored("D1001"), before) << "nothing is written before 保存";

    ui.clear();
    ASSERT_TRUE(form->save());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, k("资料已保存！"));
    EXPECT_EQ(ui.messages[0].caption, k("信息"));
    // A successful save locks the header and grid again and clears the unsaved-changes flag.
    EXPECT_TRUE(form->isHeaderLocked());
    EXPECT_TRUE(grid->isReadOnly());
    EXPECT_FALSE(form->hasUnsavedChanges());

    SqlQuery h(db(), k("SELECT 联系人, 日期, 日期2, 交货日期, 总金额, 大写金额, 状态 FROM shd WHERE 送货单号 = 'D1001'"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), k("赵会计"));
    EXPECT_EQ(h.value(1).toString(), k("2026年12月03日"));
    EXPECT_EQ(h.value(2).toDateTime().date(), QDate(2026, 12, 3));
    EXPECT_EQ(h.value(3).toString(), QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat));
    // 29.97 for the plain line at quantity 3 plus 2 × 9.99 = 19.98 for the new line; the deleted
    // line's 50 no longer counts.
    EXPECT_DOUBLE_EQ(h.value(4).toDouble(), 49.95); // 29.97 + 19.98
    EXPECT_EQ(h.value(5).toString(), k("人民币肆拾玖圆玖角伍分"));
    // Saving does not change the order's state.
    EXPECT_EQ(h.value(6).toString(), k("未打印"));

    SqlQuery l(db(), k("SELECT id, 名称, 数量, 金额, 客户名称 FROM shdsp WHERE 送货单号 = 'D1001' ORDER BY id"));
    l.exec();
    QStringList lines;
    while (l.next())
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(), l.value(3).toString(),
                          l.value(4).toString());
    // The new line is stored with the order's customer name even though none was typed into it.
    EXPECT_EQ(lines, QStringList({k("1 灯箱 3 29.97 金鼎装饰"), k("2 喷绘 2 19.98 金鼎装饰")}));
    // D1002 still has 8 header parts plus its one line, so it was not touched.
    EXPECT_EQ(stored("D1002").count(QLatin1Char('|')), 8) << "the other order is untouched";
}

TEST_F(OrderEditWindowTest, TotalsRoundHalfToEvenAndAnEmptyOrderIsZero)
{
    // 19.98 + 0.125 = 20.105, which the save must round to 20.10.
    db().exec(k("UPDATE shdsp SET 金额 = 0.125 WHERE 送货单号 = 'D1001' AND id = 2"));
    auto form = open("D1001");
    // No unlock is needed: on an unprinted order save() rewrites the total even without edits.
    ASSERT_TRUE(form->save()) << "a save without changes still puts the total right";
    EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 总金额 FROM shd WHERE 送货单号 = 'D1001'")).toDouble(), 20.10);

    form->unlock();
    // Each deletion asks its own question, so one answer is queued per line.
    for (int i = 0; i < 2; ++i) {
        ui.answers.enqueue(true);
        form->deleteLine();
    }
    EXPECT_EQ(form->lineGrid()->rowCount(), 0);
    ASSERT_TRUE(form->save());
    EXPECT_EQ(db().scalar(k("SELECT count(*) FROM shdsp WHERE 送货单号 = 'D1001'")).toInt(), 0);
    EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 总金额 FROM shd WHERE 送货单号 = 'D1001'")).toDouble(), 0.0);
    EXPECT_EQ(db().scalar(k("SELECT 大写金额 FROM shd WHERE 送货单号 = 'D1001'")).toString(), k("人民币零圆整"));
}

TEST_P(OrderEditWindowEngines, AnOrderPrintedElsewhereMeanwhileKeepsItsDataAndTheEditsStay)
{
    auto form = open("D1001");
    form->unlock();
    DataGrid *grid = form->lineGrid();
    ASSERT_TRUE(type(grid, rowNamed(grid, "灯箱"), "数量", QStringLiteral("7")));
    ASSERT_TRUE(grid->setCurrentRow(rowNamed(grid, "展板")));
    ui.answers.enqueue(true);
    form->deleteLine();
    form->field(k("联系人"))->setText(k("赵会计"));
    // Another workstation prints the order while the edits are still unsaved.
    db().exec(k("UPDATE shd SET 状态 = '已打印' WHERE 送货单号 = 'D1001'"));
    const QString before = stored("D1001");

    ui.clear();
    EXPECT_FALSE(form->save());
    EXPECT_EQ(ui.lastMessage(), k("业务单记录不是未打印状态，不能修改资料!"));
    EXPECT_EQ(stored("D1001"), before) << "the line edits were rolled back with the refusal";
    // The refusal keeps the window's edits: one row left, quantity 7.
    EXPECT_TRUE(form->hasUnsavedChanges());
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_DOUBLE_EQ(grid->value(0, k("数量")).toDouble(), 7.0);

    // Back to 未打印, the same edits save.
    db().exec(k("UPDATE shd SET 状态 = '未打印' WHERE 送货单号 = 'D1001'"));
    ASSERT_TRUE(form->save());
    EXPECT_EQ(db().scalar(k("SELECT count(*) FROM shdsp WHERE 送货单号 = 'D1001'")).toInt(), 1);
    // Once the state is 未打印 again the same edits save: 7 × 9.99 = 69.93 with the discounted line
    // gone.
    EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 总金额 FROM shd WHERE 送货单号 = 'D1001'")).toDouble(), 69.93);
}

TEST_F(OrderEditWindowTest, ClosingWithUnsavedChangesAsks)
{
    struct Case
    {
        bool saveThem;
        bool printedMeanwhile;
        bool closes;
        double storedQuantity;
    };
    // Each case gives the answer to the close question, whether the order was printed meanwhile,
    // whether the window closes, and the quantity stored afterwards.
    const Case cases[] = {
        {true, false, true, 5},
        {false, false, true, 2},
        {true, true, false, 2}, // the save is refused: the window stays open with the edits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.saveThem << c.printedMeanwhile);
        // State and quantity are reset on every pass because the first case saves quantity 5.
        db().exec(k("UPDATE shd SET 状态 = '未打印' WHERE 送货单号 = 'D1001'"));
        db().exec(k("UPDATE shdsp SET 数量 = 2 WHERE 送货单号 = 'D1001' AND id = 1"));
        auto form = open("D1001");
        form->unlock();
        ASSERT_TRUE(type(form->lineGrid(), 0, "数量", QStringLiteral("5")));
        if (c.printedMeanwhile)
            db().exec(k("UPDATE shd SET 状态 = '已打印' WHERE 送货单号 = 'D1001'"));
        ui.clear();
        ui.answers.enqueue(c.saveThem);
        form->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        EXPECT_EQ(ui.questions.value(0).text, k("您修改了这笔记录,要保存吗?"));
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_DOUBLE_EQ(db().scalar(k("SELECT 数量 FROM shdsp WHERE 送货单号 = 'D1001' AND id = 1")).toDouble(),
                         c.storedQuantity);
        if (!c.closes) {
            // The refused case leaves the window open with its edits; they are discarded first so
            // the close asks nothing more.
            form->lineGrid()->discardEdits();
            form->close();
        }
    }
    // Nothing changed: no question.
    auto form = open("D1001");
    ui.clear();
    form->close();
    EXPECT_TRUE(ui.questions.isEmpty());
}

TEST_F(OrderEditWindowTest, TheRecordsTabOpensItOnTheCurrentOrderAndShowsTheSavedTotal)
{
    OrderEntryWindow intake(*ctx);
    intake.show();
    intake.showPage(1);
    auto *records = intake.findChild<OrderRecordsPage *>();
    ASSERT_TRUE(records);
    records->showAllOrders();
    DataGrid *orders = records->orderGrid();
    int row = -1;
    for (int r = 0; r < orders->rowCount(); ++r)
        if (orders->value(r, k("送货单号")).toString() == k("D1001"))
            row = r;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(orders->setCurrentRow(row));

    QString opened;
    onNextModal([&](QWidget *w) {
        auto *form = qobject_cast<OrderEditWindow *>(w);
        if (!form) {
            w->close();
            return;
        }
        opened = form->field(k("送货单号"))->text();
        form->unlock();
        type(form->lineGrid(), 0, "数量", QStringLiteral("4"));
        form->save();
        form->close();
    });
    records->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    EXPECT_EQ(opened, k("D1001"));
    EXPECT_EQ(ui.lastMessage(), k("资料已保存！"));
    EXPECT_EQ(orders->value(orders->currentRow(), k("送货单号")).toString(), k("D1001"));
    // After the modal returns, the records grid shows the saved total 4 × 9.99 + 50 = 89.96 and
    // D1001 is still the current row.
    EXPECT_DOUBLE_EQ(orders->value(orders->currentRow(), k("总金额")).toDouble(), 89.96); // 4 × 9.99 + 50
}

} // namespace
