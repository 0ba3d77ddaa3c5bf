/*
 * Drives the purchase window through its buttons, item box, grid and pop-up actions the way a user
 * would, and checks both what it shows and what ends up in the database. The fixture seeds four
 * materials, pins the clock, and builds a materials window that the purchase window uses as its
 * picker. Questions the window asks are answered from the queue ui.answers, which is filled before
 * the action that asks. The last question and the last message are read back to check each step.
 * Modal pickers are driven by handlers registered with onNextModal before the action that opens
 * them.
 */
#include "db/database.h"
#include "materials/materialswindow.h"
#include "purchasing/purchasewindow.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"

#include <QAction>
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

// Materials: light-box cloth scanned by its barcode (5 in stock), stainless steel found by its
// pinyin (no stock recorded), two aluminium sheets that one name finds together.
class PurchaseWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Pins the clock so every run sees the same time; the expected document numbers below
        // depend on it.
        ctx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 0)); });
        material("6901234567892", "灯箱布", "DXB", 12.5, 5);
        // An empty QVariant stores no stock at all; the posting test later shows this turning into
        // just the posted quantity.
        material("BX-01", "不锈钢板", "BXGB", 80, QVariant());
        // Two names whose pinyin both start with LB, so scanning LB matches both and opens the
        // picker instead of adding a line.
        material("LB-02", "铝板", "LB", 30, 0);
        material("LB-03", "铝板厚", "LBH", 45, 0);
        picker = std::make_unique<MaterialsWindow>(*ctx);
        window = std::make_unique<PurchaseWindow>(*ctx, picker.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void material(const char *code, const char *name, const char *pinyin, double price, const QVariant &stock)
    {
        db().exec(
            u("INSERT INTO sp (商品编号, 名称, 拼音码, 进价, 库存, 单位) VALUES (:c, :n, :p, :j, :k, '张')"),
            {{u("c"), u(code)}, {u("n"), u(name)}, {u("p"), u(pinyin)}, {u("j"), price}, {u("k"), stock}});
    }
    void press(const char *name)
    {
        QPushButton *b = window->button(u(name));
        // The button name goes into the failure message, so a renamed button is easy to spot.
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // Types into the item box as a scanner does: the code, then Enter.
    void scan(const char *text)
    {
        // Focus comes first so the key clicks and the Enter reach the item box rather than
        // whatever widget had focus.
        window->itemBox()->setFocus();
        QTest::keyClicks(window->itemBox(), u(text));
        QTest::keyClick(window->itemBox(), Qt::Key_Return);
    }
    QVariant stock(const char *code)
    {
        // Reads the stock straight from the table, not through the window, so tests see exactly
        // what posting wrote.
        return db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = :c"), {{u("c"), u(code)}});
    }
    // The grid's lines as "code×quantity=amount".
    QStringList shownLines()
    {
        DataGrid *g = window->lines();
        QStringList out;
        // A line of 2 at 12.5 reads 6901234567892×2=25; arg on a double drops trailing zeros, so
        // the amounts compare as plain numbers.
        for (int r = 0; r < g->rowCount(); ++r)
            out << u("%1×%2=%3")
                       .arg(g->value(r, u("商品编号")).toString())
                       .arg(g->value(r, u("数量")).toDouble())
                       .arg(g->value(r, u("金额")).toDouble());
        return out;
    }
    int rowOf(const char *code)
    {
        for (int r = 0; r < window->lines()->rowCount(); ++r)
            if (window->lines()->value(r, u("商品编号")).toString() == u(code))
                return r;
        // -1 when no line carries the code.
        return -1;
    }

    // The picker is declared before the window, so it is destroyed after the window that holds a
    // pointer to it.
    std::unique_ptr<MaterialsWindow> picker;
    std::unique_ptr<PurchaseWindow> window;
};

// A purchase as a new user makes it: two materials, one scanned, one found by pinyin; saved,
// posted (stock rises by exactly the quantities), refused a second posting, corrected by a copy
// with negative quantities.
TEST_F(PurchaseWindowTest, APurchaseIsEnteredPostedOnceAndCorrected)
{
    press("addButton");
    EXPECT_EQ(window->documentNumber(), u("JH2026120001"));
    EXPECT_EQ(window->findChild<QLineEdit *>(u("jcdno"))->text(), u("JH2026120001"));
    EXPECT_EQ(window->findChild<QLineEdit *>(u("czedit"))->text(), u("A"));
    window->findChild<QLineEdit *>(u("gysedit"))->setText(u("华南建材"));

    scan("6901234567892");
    scan("6901234567892"); // scanned twice: one line of 2
    scan("bxgb");
    // 12.5 × 2 = 25 and 80 × 1 = 80; the lower-case bxgb still finds the material whose pinyin is
    // BXGB.
    EXPECT_EQ(shownLines(), (QStringList{u("6901234567892×2=25"), u("BX-01×1=80")}));
    // Each accepted scan clears the box, ready for the next code.
    EXPECT_TRUE(window->itemBox()->text().isEmpty());

    // A quantity typed into the grid and not saved: posting asks to save it first.
    DataGrid *g = window->lines();
    ASSERT_TRUE(g->setValue(rowOf("BX-01"), u("数量"), 2.5));
    // The amount follows the edit at once: 2.5 × 80 = 200.
    EXPECT_DOUBLE_EQ(g->value(rowOf("BX-01"), u("金额")).toDouble(), 200);
    // Answering no to save-and-post posts nothing, so BX-01 still has no stock recorded.
    ui.answers.enqueue(false);
    press("postButton");
    EXPECT_EQ(ui.lastQuestion(), u("这张进货单还有没保存的货品或改动，过账前要先保存。现在保存并过账吗?"));
    EXPECT_TRUE(stock("BX-01").isNull());
    ui.answers.enqueue(true);
    press("postButton");
    EXPECT_EQ(ui.lastMessage(), u("进货单货品已经过账!"));
    // 5 in stock plus the 2 posted gives 7; BX-01 had no stock recorded and now holds just the
    // 2.5.
    EXPECT_EQ(stock("6901234567892").toDouble(), 7);
    EXPECT_EQ(stock("BX-01").toDouble(), 2.5);
    EXPECT_EQ(db().scalar(u("SELECT 供应商 FROM purM")).toString(), u("华南建材"));
    EXPECT_EQ(window->findChild<QLineEdit *>(u("DBEdit1"))->text(), u("已过账"));
    // Posting locks both the line grid and the header panel.
    EXPECT_TRUE(g->isReadOnly());
    EXPECT_FALSE(window->findChild<QWidget *>(u("Panel1"))->isEnabled());

    // Locked now: every change is refused with its message.
    struct Refusal
    {
        std::function<void()> act;
        const char *message;
    };
    // Each action is paired with the message it must leave; all five run against the posted
    // document.
    const Refusal refusals[] = {
        {[&] { press("postButton"); }, "此进货单已经过账,不能再过账!"},
        {[&] { scan("LB-02"); }, "进货单已经过账，不能再增加商品!"},
        {[&] { window->lineAction(u("lineAdd"))->trigger(); }, "进货单已经过账，不能再增加商品!"},
        {[&] {
             // Queues a yes in case the delete asks before it refuses, as it does on an open
             // document in the next test.
             ui.answers.enqueue(true);
             window->lineAction(u("lineDelete"))->trigger();
         },
         "进货货品已经过账,不能删除!"},
        {[&] { press("deleteButton"); }, "进货单已过账，不能删除！"},
    };
    for (const Refusal &r : refusals) {
        r.act();
        EXPECT_EQ(ui.lastMessage(), u(r.message));
    }
    // None of the refused actions touched the stock or the lines.
    EXPECT_EQ(stock("6901234567892").toDouble(), 7);
    EXPECT_EQ(shownLines().size(), 2);

    // The correction: a copy with every quantity made negative.
    press("copyButton");
    EXPECT_EQ(ui.lastMessage(), u("进货单资料已复制"));
    // The copy is a new document with the next number, and it is editable again.
    EXPECT_EQ(window->documentNumber(), u("JH2026120002"));
    EXPECT_FALSE(g->isReadOnly());
    // Negates every quantity: 2 becomes -2 and 2.5 becomes -2.5.
    for (int r = 0; r < g->rowCount(); ++r)
        ASSERT_TRUE(g->setValue(r, u("数量"), -g->value(r, u("数量")).toDouble()));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("进货资料已经保存！"));
    press("postButton");
    EXPECT_EQ(ui.lastMessage(), u("进货单货品已经过账!"));
    // Posting the negative copy takes the stock back: 7 - 2 = 5 and 2.5 - 2.5 = 0.
    EXPECT_EQ(stock("6901234567892").toDouble(), 5);
    EXPECT_EQ(stock("BX-01").toDouble(), 0);
}

TEST_F(PurchaseWindowTest, ANameOfSeveralMaterialsOpensThePickerAndLinesAreDeletedAndPicked)
{
    press("addButton");
    // Registered before the scan that opens the picker; once the picker shows modally, this finds
    // LB-03 and chooses it with a click and then a double click on column 1.
    onNextModal([&](QWidget *) {
        DataGrid *list = picker->page()->list();
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->value(r, u("商品编号")).toString() == u("LB-03"))
                row = r;
        ASSERT_GE(row, 0);
        QTableView *view = list->view();
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    scan("LB"); // 铝板 and 铝板厚
    // Only the picked material is added, with quantity 1 at 45.
    EXPECT_EQ(shownLines(), QStringList{u("LB-03×1=45")});

    // A line added through the pop-up menu takes the material picked by a double click.
    window->lineAction(u("lineAdd"))->trigger();
    // Makes LB-02 the current row, then double-clicks that row's cell to pick it.
    onNextModal([&](QWidget *) {
        DataGrid *list = picker->page()->list();
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->value(r, u("商品编号")).toString() == u("LB-02"))
                list->setCurrentRow(r);
        QTableView *view = list->view();
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    window->lineAction(u("linePick"))->trigger();
    // The added line starts at quantity 0, so its amount stays 0 until a quantity is typed.
    EXPECT_EQ(shownLines(), (QStringList{u("LB-03×1=45"), u("LB-02×0=0")}));
    ASSERT_TRUE(window->lines()->setValue(1, u("数量"), 3));
    // The discount scales the amount: 30 × 3 = 90, and 90 % of that gives 81.
    ASSERT_TRUE(window->lines()->setValue(1, u("折扣"), 90));
    EXPECT_EQ(shownLines().last(), u("LB-02×3=81"));
    EXPECT_TRUE(window->saveDocument());
    // The stored amount matches what the grid showed.
    EXPECT_EQ(db().scalar(u("SELECT 金额 FROM purD WHERE 商品编号 = 'LB-02'")).toDouble(), 81);

    // Deleting a line asks first and stores the document without it.
    window->lines()->setCurrentRow(0);
    // Answering no keeps both lines.
    ui.answers.enqueue(false);
    window->lineAction(u("lineDelete"))->trigger();
    EXPECT_EQ(ui.lastQuestion(), u("您确定要删除这笔进货记录吗?"));
    EXPECT_EQ(shownLines().size(), 2);
    ui.answers.enqueue(true);
    window->lineAction(u("lineDelete"))->trigger();
    // Only LB-03 was removed; the saved LB-02 line remains.
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM purD")).toInt(), 1);
}

TEST_F(PurchaseWindowTest, TheBrowseTabFindsDocumentsAndOpensThemAndDeletesOpenOnes)
{
    press("addButton");
    scan("LB-02");
    window->findChild<QLineEdit *>(u("gysedit"))->setText(u("华南建材"));
    // The yes answers the save question that the second Add raises.
    ui.answers.enqueue(true);
    press("addButton"); // the first document's supplier is unsaved: asked, and saved
    EXPECT_EQ(ui.lastQuestion(), u("进货单 JH2026120001 还有没保存的改动，要保存吗?"));
    window->showTab(PurchaseWindow::BrowseTab);
    ListPage *browse = window->page();
    // 华南 is part of the saved supplier, and the second document has none, so only the first
    // document matches.
    browse->filters()->control<SmartSearch>(u("jhloc"))->setText(u("华南"));
    // The list fills asynchronously, so the test waits for it instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse->list()->rowCount() == 1; }));
    EXPECT_EQ(browse->currentKey().toString(), u("JH2026120001"));
    EXPECT_EQ(browse->detail()->rowCount(), 1);
    // One LB-02 at 30 gives a footer total of 30.
    EXPECT_EQ(browse->detail()->footerValue(u("金额")).toDouble(), 30);

    // The entry tab shows the browsed document.
    window->showTab(PurchaseWindow::EntryTab);
    EXPECT_EQ(window->documentNumber(), u("JH2026120001"));

    window->showTab(PurchaseWindow::BrowseTab);
    ui.answers.enqueue(true);
    // Delete on the browse tab removes the current document once the question is answered.
    press("deleteButton");
    EXPECT_EQ(ui.lastQuestion(), u("您确定要删除这笔进货单吗?"));
    // One header remains and no lines are left, because the deleted document held the only line.
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM purM")).toInt(), 1);
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM purD")).toInt(), 0);
    // The entry side is left with no document.
    EXPECT_TRUE(window->documentNumber().isEmpty());
}

} // namespace

namespace {

// Another workstation posts the document shown here: what this one still saves or scans is
// refused, and the document shows posted.
TEST_F(PurchaseWindowTest, ADocumentPostedElsewhereRefusesWhatThisWorkstationStillSaves)
{
    press("addButton");
    scan("LB-02");
    const QString number = window->documentNumber();
    // A second connection to the same database plays the other workstation; PurchaseStore posts
    // through it, and an empty string means the post succeeded.
    std::unique_ptr<Database> other = m_test->reopen();
    ASSERT_EQ(PurchaseStore(*other, [] { return QDate(2026, 12, 13); }).post(number), QString());

    // This window has not noticed the posting, so its grid still accepts the edit.
    ASSERT_TRUE(window->lines()->setValue(0, u("数量"), 9));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), PurchaseStore::kPostedNoChange);
    // The refused save leaves the stored quantity at 1.
    EXPECT_EQ(db().scalar(u("SELECT 数量 FROM purD")).toDouble(), 1);

    // Drops the refused edit so that the grid holds the stored line again before the scan.
    window->lines()->discardEdits();
    scan("BX-01");
    EXPECT_EQ(ui.lastMessage(), u("进货单已经过账，不能再增加商品!"));
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM purD")).toInt(), 1);
    EXPECT_TRUE(window->lines()->isReadOnly());
    // The stock comes only from the other workstation's posting: 0 + 1 = 1.
    EXPECT_EQ(stock("LB-02").toDouble(), 1);
}

} // namespace
