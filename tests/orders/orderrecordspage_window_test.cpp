/*
 * Widget tests of OrderRecordsPage over five seeded orders, one of them entered late for an older
 * day, and five order lines. The fixture builds its own AppContext on the shared database with a
 * ScriptedUi that records every message and question and answers questions from a queue; TearDown
 * fails when queued answers are left unused. open() has to run before the helpers that read
 * orders() and lines(), and listed() processes events first so that a typed filter has run. The
 * tests cover the list's order, titles and footers; smart search, column filter boxes, date boxes
 * and drop-downs; item search; the line grid following the current order; row colours; the state
 * menu per right; sign-back; delete; the command buttons' signals; and two timing runs that need a
 * large data folder.
 */
#include "db/database.h"
#include "orders/orderrecords.h"
#include "orders/orderrecordspage.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so Chinese column names, values and captions reach Qt unchanged.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// One seeded order; day is given as yyyy-MM-dd and stored both as slash text in 日期 and as a
// date-time at nine o'clock in 日期2.
struct Order
{
    const char *number;
    const char *customer;
    const char *day; // yyyy-MM-dd
    const char *state;
    double total;
    double paid;
    const char *phone;
    const char *payment;
};

// Numbers grow with the days except D1005, entered late for an older day.
const Order kOrders[] = {
    {"D1001", "新华书店", "2026-11-02", "未打印", 100, 0, "0571-1111", "现金"},
    {"D1002", "明星影楼", "2026-11-20", "已打印", 250.5, 50, "0571-2222", "月结"},
    {"D1003", "新华书店", "2026-12-01", "已签回", 80, 80, "0571-3333", "现金"},
    {"D1004", "华东集团", "2026-12-01", "已作废", 40, 0, "0571-4444", "转账"},
    {"D1005", "明星婚纱", "2026-10-15", "已收款", 300, 300, "0571-5555", "月结"},
};

// Fixture for the page: seeds orders and lines, keeps the page alive between helper calls, and
// records its dialogs in rec.
class OrderRecordsPageTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A second context on the same database sends the page's messages and questions to rec
        // rather than to the base fixture's ui.
        uiCtx = std::make_unique<AppContext>(db(), rec, m_dir.path(), m_dir.path());
        uiCtx->setCurrentUser(ctx->currentUserId(), ctx->loginName());
        // The pickers of the date boxes start from this clock, a month before it and on its day,
        // as the test of the pickers checks.
        uiCtx->setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 30)); });
        // 日期 is stored as slash text, which lets the smart search match "2026/11" against it.
        for (const Order &o : kOrders)
            OrderBuilder(db())
                .number(o.number)
                .customer(o.customer)
                .set("日期", k(o.day).replace(QLatin1Char('-'), QLatin1Char('/')))
                .set("日期2", QDate::fromString(k(o.day), Qt::ISODate).startOfDay().addSecs(9 * 3600))
                .state(o.state)
                .total(o.total)
                .set("已收金额", o.paid)
                .set("联系电话", o.phone)
                .set("付款方式", o.payment)
                .set("备注", QString())
                .insert();
        // 1200x800, 3x2米, 600x600, 5x1米 and 90x54 all contain an x, while 门头招牌 has no line; D1002
        // mentions 灯箱 in two lines.
        line("D1001", 1, "灯箱", "铝型材外框", "1200x800", 2, 50);
        line("D1001", 2, "喷绘", "户外写真", "3x2米", 6, 0);
        line("D1002", 1, "灯箱", "亚克力", "600x600", 1, 200);
        line("D1002", 2, "门头", "灯箱招牌", "5x1米", 1, 50.5);
        line("D1003", 1, "名片", "铜版纸", "90x54", 5, 16);
    }

    // Every queued answer must have been taken by a question, otherwise a test queued an answer
    // for a dialog that never came.
    void TearDown() override
    {
        EXPECT_TRUE(rec.answers.isEmpty()) << "question answers left unused";
        GuiTest::TearDown();
    }

    // The amount is always quantity times price, so D1002's lines sum to 200 + 50.5 = 250.5.
    void line(const char *number, int id, const char *name, const char *content, const char *size, double qty,
              double price)
    {
        OrderLineBuilder(db())
            .order(number)
            .id(id)
            .name(name)
            .set("内容", content)
            .set("规格型号", size)
            .quantity(qty)
            .price(price)
            .amount(qty * price)
            .insert();
    }

    // Replaces any earlier page and waits until it is the active window, because typing and keys
    // need its focus.
    OrderRecordsPage &open()
    {
        page = std::make_unique<OrderRecordsPage>(*uiCtx);
        page->resize(1100, 700);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        return *page;
    }

    // Types as an input method does, into the box given the focus.
    void type(QLineEdit *box, const QString &text)
    {
        // One input-method commit event carries the whole text, so Chinese arrives as a single
        // change, as it does from an input method.
        box->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        QApplication::processEvents();
    }

    // Selecting all and pressing Delete empties the box through a user edit, so the same change
    // handling runs as for typing.
    void clear(QLineEdit *box)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QApplication::processEvents();
    }

    // Valid only after open(), since page is null until then.
    DataGrid *orders() { return page->orderGrid(); }
    DataGrid *lines() { return page->lineGrid(); }

    // The order numbers as listed, once the typed filter has run.
    QStringList listed()
    {
        // Processing events first lets a filter triggered by typing finish before the rows are
        // read.
        QApplication::processEvents();
        QStringList numbers;
        for (int r = 0; r < orders()->rowCount(); ++r)
            numbers << orders()->value(r, k("送货单号")).toString();
        return numbers;
    }

    QStringList lineNames()
    {
        QStringList names;
        for (int r = 0; r < lines()->rowCount(); ++r)
            names << lines()->value(r, k("名称")).toString();
        return names;
    }

    // The row is found in the list as it stands; ASSERT here ends only this helper, not the
    // calling test.
    void selectOrder(const char *number)
    {
        const int row = listed().indexOf(k(number));
        ASSERT_GE(row, 0) << number;
        ASSERT_TRUE(orders()->setCurrentRow(row));
    }

    // Captions include their accelerator text, such as "已制作 &Z", and must match exactly; no match
    // records a failure and returns null.
    QAction *menuEntry(const char *caption)
    {
        for (QAction *a : page->stateMenu()->actions())
            if (a->text() == k(caption))
                return a;
        ADD_FAILURE() << "no menu entry " << caption;
        return nullptr;
    }

    // The column name is put into the statement text, and the order number is bound as a
    // parameter.
    QString stored(const char *column, const char *number)
    {
        return db().scalar(k("SELECT %1 FROM shd WHERE 送货单号 = :n").arg(k(column)), {{k("n"), k(number)}}).toString();
    }

    // Records messages and questions and answers questions from its answers queue.
    ScriptedUi rec;
    std::unique_ptr<AppContext> uiCtx;
    std::unique_ptr<OrderRecordsPage> page;
};

TEST_F(OrderRecordsPageTest, ListsAllOrdersNewestFirstWithTitlesAndFooters)
{
    open();
    // D1005 has the highest number but the oldest 日期, so it comes last.
    EXPECT_EQ(listed(), (QStringList{k("D1004"), k("D1003"), k("D1002"), k("D1001"), k("D1005")}))
        << "by 日期 then number, both descending";
    const QStringList titles = {k("接单日期"), k("交货日期"), k("业务单号"), k("客户名称"), k("状态"),
                                k("总金额"), k("已收金额"), k("签回人员"), k("签回时间"), k("联系人"),
                                k("客户地址"), k("付款方式"), k("发货方式"), k("联系电话"), k("开单人员"),
                                k("业务员"), k("录入人员"), k("录入时间"), k("客户编号"), k("采购单号"), k("备注")};
    QStringList shown;
    for (const QString &field : orders()->visibleFields())
        shown << orders()->title(field);
    EXPECT_EQ(shown, titles);
    EXPECT_EQ(orders()->footerValue(k("状态")).toString(), k("合计："));
    // All five orders count, the voided one too: 100 + 250.5 + 80 + 40 + 300 = 770.5; the paid sum
    // 0 + 50 + 80 + 0 + 300 gives 430.
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("总金额")).toDouble(), 770.5);
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("已收金额")).toDouble(), 430);
    bool hint = false;
    for (QLabel *l : page->findChildren<QLabel *>())
        hint = hint || l->text() == k("按 每栏标题 可以排序");
    EXPECT_TRUE(hint);
}

TEST_F(OrderRecordsPageTest, SmartSearchFiltersAndAnEmptyBoxListsEverythingByNumber)
{
    open();
    struct Case
    {
        const char *typed;
        QStringList expected;
    };
    // Each case is searched on its own after the box is cleared, and lists matching orders by
    // number, highest first.
    const Case cases[] = {
        {"新华", {k("D1003"), k("D1001")}},   // 客户名称
        {"3333", {k("D1003")}},                // 联系电话
        {"2026/11", {k("D1002"), k("D1001")}}, // 日期 as text
        {"作废", {k("D1004")}},                // 状态
        {"没有这样的", {}},
    };
    for (const Case &c : cases) {
        clear(page->smartSearch());
        type(page->smartSearch(), k(c.typed));
        EXPECT_EQ(listed(), c.expected) << c.typed;
    }
    // Once emptied, the box lists by number, so D1005 moves from last to first.
    clear(page->smartSearch());
    EXPECT_EQ(listed(), (QStringList{k("D1005"), k("D1004"), k("D1003"), k("D1002"), k("D1001")}))
        << "an empty box lists every order, newest number first";
    // 明星 matches D1002 and D1005, and the footer then sums 250.5 + 300 = 550.5.
    type(page->smartSearch(), k("明星"));
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("总金额")).toDouble(), 550.5) << "sums follow the filter";
}

TEST_F(OrderRecordsPageTest, FilterBoxesMatchBySubstringAndCombine)
{
    open();
    // Each box matches by substring, and boxes with text combine: 打印 keeps D1001 and D1002, and 现金
    // then leaves D1001.
    type(page->filterBox(k("状态")), k("打印"));
    EXPECT_EQ(listed(), (QStringList{k("D1002"), k("D1001")})) << "未打印 and 已打印";
    type(page->filterBox(k("付款方式")), k("现金"));
    EXPECT_EQ(listed(), (QStringList{k("D1001")}));
    clear(page->filterBox(k("状态")));
    clear(page->filterBox(k("付款方式")));
    type(page->filterBox(k("客户名称")), k("明星"));
    EXPECT_EQ(listed(), (QStringList{k("D1005"), k("D1002")}));
}

// The three keys go in without processing events, so no search may run until listed() processes
// them.
TEST_F(OrderRecordsPageTest, KeysTypedWhileASearchRunsAreSearchedTogether)
{
    open();
    QSignalSpy reads(orders(), &DataGrid::currentRowChanged);
    for (const char *key : {"明", "星", "影"}) {
        QInputMethodEvent commit;
        commit.setCommitString(k(key));
        QApplication::sendEvent(page->smartSearch(), &commit);
    }
    // The one run that follows searches all three keys together, 明星影, which matches only D1002.
    EXPECT_EQ(reads.count(), 0) << "nothing runs before the keys are all in";
    EXPECT_EQ(listed(), QStringList{k("D1002")});
    EXPECT_EQ(reads.count(), 1);
}

TEST_F(OrderRecordsPageTest, DatesApplyOnlyWhenBothBoxesHoldOne)
{
    open();
    type(page->dateFromBox(), k("2026-12-01"));
    // A single filled date box adds no condition, so all five orders stay listed.
    EXPECT_EQ(listed().size(), 5) << "one date box alone sets no condition";
    type(page->dateToBox(), k("2026-12-01"));
    // D1003 and D1004 are stored at nine o'clock on that day and are included although both boxes
    // name the same day.
    EXPECT_EQ(listed(), (QStringList{k("D1004"), k("D1003")})) << "both ends of the day included";
    clear(page->dateToBox());
    EXPECT_EQ(listed().size(), 5);

    // Picking a day writes it into its box, which applies the range.
    clear(page->dateFromBox());
    // setDate writes the day into the box's text, which triggers the filter like typing.
    page->dateFromBox()->setDate(QDate(2026, 11, 1));
    page->dateToBox()->setDate(QDate(2026, 11, 30));
    EXPECT_EQ(listed(), (QStringList{k("D1002"), k("D1001")}));
}

// Showing the page gives the pickers a range ending at the clock's day but leaves both boxes
// empty, so no date condition applies.
TEST_F(OrderRecordsPageTest, ShowingSetsThePickersButLeavesTheDateBoxesEmpty)
{
    open();
    EXPECT_EQ(page->dateFromBox()->pickerDate(), QDate(2026, 11, 12));
    EXPECT_EQ(page->dateToBox()->pickerDate(), QDate(2026, 12, 12));
    EXPECT_TRUE(page->dateFromBox()->text().isEmpty());
    EXPECT_TRUE(page->dateToBox()->text().isEmpty());
    EXPECT_EQ(listed().size(), 5);
}

// The tab was first shown before any order was saved; shown again, its first order is the
// current one and its lines are below it.
TEST_F(OrderRecordsPageTest, AListThatWasEmptyStartsAtItsFirstRowWhenShownAgain)
{
    // Lines are deleted before their orders, so the page opens on an empty book.
    db().exec(QStringLiteral("DELETE FROM shdsp"));
    db().exec(QStringLiteral("DELETE FROM shd"));
    open();
    EXPECT_EQ(page->orderGrid()->rowCount(), 0);
    page->hide();

    OrderBuilder(db()).number(QStringLiteral("D2001")).customer(k("华东集团")).insert();
    line("D2001", 1, "门头招牌", "铝塑板", "6x1.2米", 1, 52000);
    // Showing the page again reloads the list, and its first row becomes current with its line
    // below it.
    page->show();
    EXPECT_EQ(page->orderGrid()->currentRow(), 0);
    ASSERT_EQ(page->lineGrid()->rowCount(), 1);
    EXPECT_EQ(page->lineGrid()->value(0, QStringLiteral("名称")).toString(), k("门头招牌"));
}

// The drop-downs offer the distinct stored values of a column.
TEST_F(OrderRecordsPageTest, DropDownsOfferTheStoredValuesAndCopyTheChoiceIntoTheBox)
{
    open();
    PickBox *customer = page->filterBox(k("客户名称"));
    // The values are read off the screen's thread, so the test waits up to ten seconds for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !customer->values().isEmpty(); }, 10000)) << "read off the screen's thread";
    EXPECT_EQ(customer->values(), (QStringList{k("华东集团"), k("新华书店"), k("明星婚纱"), k("明星影楼")}));
    EXPECT_EQ(page->filterBox(k("付款方式"))->values(), (QStringList{k("月结"), k("现金"), k("转账")}));
    // Clicking the second entry copies it into the box, which then filters like typing.
    QTest::mouseClick(customer->button(), Qt::LeftButton);
    QAbstractItemView *list = customer->list();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex second = list->model()->index(1, 0);
    list->setCurrentIndex(second);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    EXPECT_EQ(customer->text(), k("新华书店"));
    EXPECT_EQ(listed(), (QStringList{k("D1003"), k("D1001")}));
}

// The item search lists an order once for each line that matches, but the footers sum each order
// only once.
TEST_F(OrderRecordsPageTest, ItemSearchListsAnOrderOncePerMatchingLine)
{
    open();
    type(page->itemSearch(), k("灯箱"));
    // D1002 appears twice, because 灯箱 occurs in the 名称 of one line and in the 内容 of another.
    EXPECT_EQ(listed(), (QStringList{k("D1002"), k("D1002"), k("D1001")}))
        << "D1002 has two lines about 灯箱 (名称 and 内容), D1001 one";
    // The sums take each order once, and the footer says so.
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("总金额")).toDouble(), 250.5 + 100);
    // Paid sums for D1002 and D1001: 50 + 0.
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("已收金额")).toDouble(), 50);
    EXPECT_EQ(orders()->footerValue(k("状态")).toString(), k("合计(每单一次)："));
    clear(page->itemSearch());
    // x matches all five lines, so D1001 and D1002 each appear twice and D1003 once; each order is
    // summed once, 80 + 250.5 + 100.
    type(page->itemSearch(), k("x"));
    EXPECT_EQ(listed(), (QStringList{k("D1003"), k("D1002"), k("D1002"), k("D1001"), k("D1001")}));
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("总金额")).toDouble(), 80 + 250.5 + 100);

    // A status change re-runs the list and stays on the copy the cursor was on.
    ASSERT_TRUE(orders()->setCurrentRow(2));
    loginAs(k("A"), k("操作"));
    menuEntry("已制作 &Z")->trigger();
    EXPECT_EQ(stored("状态", "D1002"), k("已制作"));
    EXPECT_EQ(orders()->currentRow(), 2);
    EXPECT_EQ(orders()->value(2, k("状态")).toString(), k("已制作"));

    // The filter bar lists each order once and sums every row, under its own footer.
    type(page->smartSearch(), k("D100"));
    // Switching to the filter bar brings back the plain footer caption and the sum of every listed
    // order.
    EXPECT_EQ(orders()->footerValue(k("状态")).toString(), k("合计："));
    EXPECT_DOUBLE_EQ(orders()->footerValue(k("总金额")).toDouble(), 100 + 250.5 + 80 + 40 + 300);
}

// The line grid reloads for each current order, and the page announces the current number with a
// signal.
TEST_F(OrderRecordsPageTest, LinesFollowTheCurrentOrder)
{
    open();
    QSignalSpy changed(page.get(), &OrderRecordsPage::currentOrderChanged);
    // Selecting D1002 must emit the order number exactly once.
    selectOrder("D1002");
    EXPECT_EQ(page->currentOrderNumber(), k("D1002"));
    EXPECT_EQ(lineNames(), (QStringList{k("灯箱"), k("门头")}));
    EXPECT_DOUBLE_EQ(lines()->footerValue(k("金额")).toDouble(), 250.5);
    // The quantity footer sums 1 + 1 = 2, beside 250.5 for the amounts.
    EXPECT_DOUBLE_EQ(lines()->footerValue(k("数量")).toDouble(), 2);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), k("D1002"));

    selectOrder("D1003");
    EXPECT_EQ(lineNames(), (QStringList{k("名片")}));
    // D1004 has no lines, so the line grid is empty.
    selectOrder("D1004");
    EXPECT_TRUE(lineNames().isEmpty());

    // The line grid: titles, hidden columns, read-only, money-green second rows.
    QStringList shown;
    // Only the visible fields are checked, by their titles; 商品编号 is shown under the title 物料编号.
    for (const QString &field : lines()->visibleFields())
        shown << lines()->title(field);
    EXPECT_EQ(shown, (QStringList{k("物料编号"), k("项目名称"), k("内容"), k("规格"), k("要求"), k("数量"),
                                  k("单位"), k("单价"), k("金额"), k("备注")}));
    EXPECT_EQ(lines()->title(k("商品编号")), k("物料编号"));
    EXPECT_EQ(lines()->title(k("折扣")), k("折扣(%)"));
    selectOrder("D1001");
    QAbstractItemModel *model = lines()->view()->model();
    // The second row is painted moneyGreen, and the line grid's cells cannot be edited.
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), DataGrid::moneyGreen());
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Lists only that customer's orders and makes the first one current, which reloads the line
    // grid.
    page->showCustomerOrders(k("华东集团"));
    EXPECT_EQ(listed(), (QStringList{k("D1004")}));
    EXPECT_EQ(page->currentOrderNumber(), k("D1004"));
    EXPECT_TRUE(lineNames().isEmpty());
    page->showOrdersLike(k("明星"));
    EXPECT_EQ(listed(), (QStringList{k("D1002"), k("D1005")}));
    EXPECT_EQ(lineNames(), (QStringList{k("灯箱"), k("门头")}));
}

// States with a colour paint their rows, and a state without one, such as 草稿 here, leaves no
// background.
TEST_F(OrderRecordsPageTest, RowsArePaintedByState)
{
    // This order has an old date and the state 草稿, which gives the list a row with no colour.
    OrderBuilder(db()).number("D0999").customer("旧客户").set("日期", "2020/01/01").state("草稿").insert();
    open();
    QAbstractItemModel *model = orders()->view()->model();
    for (int r = 0; r < orders()->rowCount(); ++r) {
        const QString state = orders()->value(r, k("状态")).toString();
        // An empty result means the state has no colour, and every checked cell must then have no
        // brush.
        const std::optional<unsigned> rgb = orderStateColors().colorOf(state);
        // Columns 0, 4 and 10 are sampled, so the colour must cover the row, not one cell.
        for (int c : {0, 4, 10}) {
            const QVariant brush = model->index(r, c).data(Qt::BackgroundRole);
            if (rgb)
                EXPECT_EQ(brush.value<QBrush>().color(), QColor::fromRgb(*rgb)) << state.toStdString() << c;
            else
                EXPECT_FALSE(brush.isValid()) << state.toStdString();
        }
    }
    EXPECT_EQ(model->index(listed().indexOf(k("D1001")), 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(253, 208, 217));
}

// One right and the states it may set; the other states must be refused with a warning.
struct RightCase
{
    const char *right;
    QStringList allowed; // the states this right may set
};

class OrderStateMenuTest : public OrderRecordsPageTest, public ::testing::WithParamInterface<RightCase>
{
};

// For each right, every menu entry either writes its state, with the list re-run and no message,
// or is refused with one warning.
TEST_P(OrderStateMenuTest, EntriesWriteTheStateOrRefuseByRight)
{
    const RightCase &param = GetParam();
    loginAs(k("张三"), k(param.right));
    // The page reads the user from uiCtx, so the login made through ctx has to be copied there.
    uiCtx->setCurrentUser(ctx->currentUserId(), ctx->loginName());
    open();
    const QMap<QString, QString> refusals = {
        {k("未打印"), k("管理权限才能将制作单改为未打印状态,!")},
        {k("已打印"), k("管理权限才能将制作单改为已打印状态,!")},
        {k("已过账"), k("管理或财务权限才能将制作单改为已过账状态,!")},
        {k("已收款"), k("管理或财务权限才能将制作单改为已收款状态,!")},
        {k("已作废"), k("管理权限才能将制作单改为已作废状态,!")},
    };
    QStringList captions;
    for (QAction *a : page->stateMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{k("未打印 &M"), k("已打印 &Y"), k("已制作 &Z"), k("外发单 &W"), k("已签回 &Q"),
                                     k("已过账 &G"), k("已收款 &S"), k("已作废 &F"), k("删除   &D")}));
    // The menu's object name is checked as well as its captions.
    EXPECT_EQ(page->stateMenu()->objectName(), k("editztMENU"));

    // Each entry starts from 已完成, a state no entry writes, so every allowed write changes what is
    // stored.
    selectOrder("D1003");
    for (const StateEntry &entry : stateEntries()) {
        // Start from a state no entry writes, so every write shows.
        db().exec(k("UPDATE shd SET 状态 = '已完成' WHERE 送货单号 = 'D1003'"));
        // Re-running shows the reset state, and clearing rec leaves only the messages of this
        // entry to check.
        page->rerun();
        rec.clear();
        menuEntry(entry.caption.toUtf8().constData())->trigger();
        const bool allowed = param.allowed.contains(entry.state);
        EXPECT_EQ(stored("状态", "D1003"), allowed ? entry.state : k("已完成")) << entry.state.toStdString();
        EXPECT_EQ(page->currentOrderNumber(), k("D1003")) << "the list keeps its current order";
        if (allowed) {
            EXPECT_TRUE(rec.messages.isEmpty()) << rec.lastMessage().toStdString();
            EXPECT_EQ(orders()->currentRecord().value(k("状态")).toString(), entry.state) << "the list is re-run";
        } else {
            ASSERT_EQ(rec.messages.size(), 1) << entry.state.toStdString();
            EXPECT_EQ(rec.messages.at(0).text, refusals.value(entry.state));
            EXPECT_EQ(rec.messages.at(0).caption, k("信息"));
            EXPECT_EQ(rec.messages.at(0).icon, MessageIcon::Warning);
        }
    }
}

// Each right runs the whole menu test once: 管理 may set every state, 财务 five of them and 操作 three.
INSTANTIATE_TEST_SUITE_P(
    Rights, OrderStateMenuTest,
    ::testing::Values(RightCase{"管理", {k("未打印"), k("已打印"), k("已制作"), k("外发单"), k("已签回"), k("已过账"),
                                        k("已收款"), k("已作废")}},
                      RightCase{"财务", {k("已制作"), k("外发单"), k("已签回"), k("已过账"), k("已收款")}},
                      RightCase{"操作", {k("已制作"), k("外发单"), k("已签回")}}));

// Each sign-back overwrites the user and the time, even on an order already signed back.
TEST_F(OrderRecordsPageTest, SigningBackStampsTheUserAndTimeEachTime)
{
    loginAs(k("李四"), k("操作"));
    uiCtx->setCurrentUser(ctx->currentUserId(), ctx->loginName());
    open();
    selectOrder("D1001");
    menuEntry("已签回 &Q")->trigger();
    EXPECT_EQ(stored("签回人员", "D1001"), k("李四"));
    const QString first = stored("签回时间", "D1001");
    EXPECT_FALSE(first.isEmpty());
    loginAs(k("王五"), k("操作"));
    uiCtx->setCurrentUser(ctx->currentUserId(), ctx->loginName());
    // A later clock and another user must both change on the second sign-back, and the list shows
    // the new user.
    uiCtx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 5)); });
    menuEntry("已签回 &Q")->trigger();
    EXPECT_EQ(stored("签回人员", "D1001"), k("王五"));
    EXPECT_NE(stored("签回时间", "D1001"), first);
    EXPECT_EQ(orders()->currentRecord().value(k("签回人员")).toString(), k("王五"));
}

// Deleting an order that is not 未打印 is refused with a message, without any question, and keeps the
// order and its two lines.
TEST_F(OrderRecordsPageTest, DeleteIsRefusedForAPrintedOrder)
{
    open();
    selectOrder("D1002");
    menuEntry("删除   &D")->trigger();
    EXPECT_EQ(rec.lastMessage(), k("制作单不是未打印状态，不能删除制作单!"));
    EXPECT_EQ(rec.messages.last().caption, k("信息"));
    EXPECT_TRUE(rec.questions.isEmpty());
    EXPECT_EQ(stored("状态", "D1002"), k("已打印"));
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'D1002'")).toInt(), 2);
}

// The question comes first: No keeps the order and its lines; Yes removes the order and its lines
// and shows no message.
TEST_F(OrderRecordsPageTest, DeleteOfAnUnprintedOrderAsksAndRemovesItWithItsLines)
{
    open();
    selectOrder("D1001");
    rec.answers.enqueue(false);
    menuEntry("删除   &D")->trigger();
    ASSERT_EQ(rec.questions.size(), 1);
    EXPECT_EQ(rec.questions.at(0).text, k("您是否真的要删除这笔制作单记录吗?"));
    EXPECT_EQ(rec.questions.at(0).caption, k("提示信息"));
    EXPECT_EQ(listed().size(), 5) << "No keeps the order";
    EXPECT_EQ(lineNames(), (QStringList{k("灯箱"), k("喷绘")}));

    rec.answers.enqueue(true);
    menuEntry("删除   &D")->trigger();
    EXPECT_FALSE(listed().contains(k("D1001")));
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM shd WHERE 送货单号 = 'D1001'")).toInt(), 0);
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'D1001'")).toInt(), 0);
    // Five lines were seeded and D1001 had two, so three remain.
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM shdsp")).toInt(), 3) << "other orders keep their lines";
    EXPECT_TRUE(rec.messages.isEmpty()) << rec.lastMessage().toStdString();
    // After the delete, another order is current, and the line grid holds exactly the lines stored
    // for it.
    EXPECT_EQ(lines()->rowCount(),
              db().scalar(k("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = :n"), {{k("n"), page->currentOrderNumber()}})
                  .toInt())
        << "the lines are those of the order now current";
}

// A right click makes the clicked row current before the state menu opens, so the menu acts on
// that order.
TEST_F(OrderRecordsPageTest, RightClickMakesTheRowCurrentAndOpensTheStatusMenu)
{
    open();
    QTableView *view = orders()->view();
    const int row = listed().indexOf(k("D1002"));
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QSignalSpy changed(page.get(), &OrderRecordsPage::currentOrderChanged);
    // The signal is emitted directly with the cell's centre in place of a real mouse event.
    emit view->customContextMenuRequested(cell.center());
    EXPECT_EQ(page->currentOrderNumber(), k("D1002"));
    EXPECT_TRUE(page->stateMenu()->isVisible());
    page->stateMenu()->close();

    // The state button opens the same menu.
    auto *button = page->findChild<QPushButton *>(k("stateButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), k("业务单操作&O"));
    button->click();
    EXPECT_TRUE(page->stateMenu()->isVisible());
    page->stateMenu()->close();
}

// Each button emits its signal with the current order number, after the page has released any
// transaction.
TEST_F(OrderRecordsPageTest, CommandButtonsHandTheCurrentOrderToTheHost)
{
    open();
    selectOrder("D1003");
    struct Case
    {
        const char *name;
        const char *caption;
        void (OrderRecordsPage::*signal)(const QString &);
    };
    const Case cases[] = {{"editButton", "业务单修改&E", &OrderRecordsPage::editRequested},
                          {"copyButton", "复制业务单&C", &OrderRecordsPage::copyRequested},
                          {"printButton", "业务记录打印&P", &OrderRecordsPage::printRequested}};
    for (const Case &c : cases) {
        auto *button = page->findChild<QPushButton *>(k(c.name));
        ASSERT_TRUE(button) << c.name;
        EXPECT_EQ(button->text(), k(c.caption));
        QSignalSpy spy(page.get(), c.signal);
        int depth = -1;
        // The depth is read inside the handler, at the moment the host would open its window, and
        // must be zero.
        const auto seen = QObject::connect(page.get(), c.signal, [&] { depth = db().transactionDepth(); });
        button->click();
        QObject::disconnect(seen);
        EXPECT_EQ(depth, 0) << "the host opens its window with no transaction held";
        ASSERT_EQ(spy.size(), 1) << c.name;
        EXPECT_EQ(spy.at(0).at(0).toString(), k("D1003"));
    }
}

// Typing into the smart search of a large order book (a data folder made by signshop-gendata,
// given in SIGNSHOP_RECORDS_DATA): every keystroke re-runs the list, its count and its sums.
TEST(OrderRecordsTiming, SmartSearchKeystroke)
{
    // Without a large data folder given in the environment, the test is skipped.
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    std::unique_ptr<Database> big = Database::open(ConnectionSpec::sqlite(dir));
    ASSERT_TRUE(big);
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    OrderRecordsPage page(context);
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    std::printf("[   INFO   ] %d orders\n", page.orderGrid()->rowCount());
    // A customer's name as people type it, then a number, then back to nothing.
    const QString name = page.orderGrid()->value(0, QStringLiteral("客户名称")).toString().left(3);
    // The steps type a name one character at a time, then digits, then an empty box, so the last
    // step lists every order.
    QStringList steps;
    for (int i = 1; i <= name.size(); ++i)
        steps << name.left(i);
    steps << QStringLiteral("1") << QStringLiteral("12") << QStringLiteral("123") << QString();
    qint64 worst = 0;
    qint64 total = 0;
    for (const QString &text : steps) {
        QElapsedTimer timer;
        timer.start();
        // The time to the first rows covers the change and the events it queues; the count and
        // sums arrive later.
        page.smartSearch()->setText(text);
        QApplication::processEvents();
        const qint64 ms = timer.elapsed();
        // The count and the footer sums follow from the second connection.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.orderGrid()->totalsPending(); }, 20000));
        // The second time includes waiting up to twenty seconds for the count and sums.
        const qint64 counted = timer.elapsed();
        worst = qMax(worst, ms);
        total += ms;
        std::printf("[   TIME   ] \"%s\": %lld ms to the first rows, %lld ms to %d rows and their sums\n",
                    text.toStdString().c_str(), static_cast<long long>(ms), static_cast<long long>(counted),
                    page.orderGrid()->rowCount());
    }
    // The item search is timed once in the same way, after the keystroke steps.
    QElapsedTimer items;
    items.start();
    page.itemSearch()->setText(QStringLiteral("灯箱"));
    QApplication::processEvents();
    const qint64 firstItems = items.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.orderGrid()->totalsPending(); }, 20000));
    std::printf("[   TIME   ] item search: %lld ms to the first rows, %lld ms to %d rows\n",
                static_cast<long long>(firstItems), static_cast<long long>(items.elapsed()),
                page.orderGrid()->rowCount());
    // steps always holds at least the four numeric and empty steps, so the mean never divides by
    // zero.
    std::printf("[   TIME   ] per keystroke: mean %lld ms, worst %lld ms\n",
                static_cast<long long>(total / steps.size()), static_cast<long long>(worst));
}

// Sorting the whole order book by a column title: the list shows the first rows of the new
// order, and the grid runs only the page's statement (timed here beside the same statement bare).
TEST(OrderRecordsTiming, SortByAColumnTitle)
{
    // Skipped unless the large data folder is given.
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    std::unique_ptr<Database> big = Database::open(ConnectionSpec::sqlite(dir));
    ASSERT_TRUE(big);
    ScriptedUi ui;
    AppContext context(*big, ui, dir, dir);
    OrderRecordsPage page(context);
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    DataGrid *grid = page.orderGrid();
    // The sort is timed only after the first count and sums are done, so their work does not add
    // to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->totalsPending(); }, 20000));
    // A row in the middle is made current, so that a sort that resets the cursor to the first row
    // can be seen.
    ASSERT_TRUE(grid->setCurrentRow(grid->rowCount() / 2));
    QHeaderView *header = grid->view()->horizontalHeader();
    // The column index comes from the field of each column, since header titles differ from field
    // names; when fields repeat, the last match is used.
    for (const QString &field : {QStringLiteral("客户名称"), QStringLiteral("总金额"), QStringLiteral("日期")}) {
        int column = -1;
        for (int c = 0; c < header->count(); ++c)
            if (grid->columns().value(c).field == field)
                column = c;
        ASSERT_GE(column, 0) << field.toStdString();
        // Each pass clicks the header once; the text names the direction of the bare statement
        // timed beside it.
        for (const char *way : {"ASC NULLS FIRST, t.送货单号", "DESC NULLS LAST, t.送货单号 DESC"}) {
            QElapsedTimer timer;
            timer.start();
            // The click lands five pixels inside the section, away from its edge, so it sorts
            // rather than resizes.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
            QApplication::processEvents();
            const qint64 ms = timer.elapsed();
            // After every sort, the list has to start again at its first row.
            EXPECT_EQ(grid->currentRow(), 0);
            QElapsedTimer bare;
            bare.start();
            // The bare statement wraps shd the same way, sorted and limited to 100 rows, and
            // serves as the baseline for the click.
            big->scalar(QStringLiteral("SELECT count(*) FROM (SELECT * FROM (SELECT * FROM shd) t ORDER BY t.") + field +
                        QLatin1Char(' ') + QString::fromUtf8(way) + QStringLiteral(" LIMIT 100) p"));
            std::printf("[   TIME   ] sort by %s %s: %lld ms to the first rows (bare page statement %lld ms)\n",
                        field.toStdString().c_str(), way, static_cast<long long>(ms), static_cast<long long>(bare.elapsed()));
        }
    }
}

} // namespace
