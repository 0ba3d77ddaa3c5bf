/*
 * GUI tests, run once per database engine, for looking up materials from the code cell of the
 * order entry window's line grid and of the order edit window. SetUp fixes the clock and seeds one
 * customer and three materials into sp. typeCode() adds a line and commits the code through the
 * view's model, as the cell editor does. It then processes pending events so the lookup has
 * finished before the row is read back. The tests cover matching by code, barcode, part of a name,
 * pinyin and wubi; the picker that opens when several materials match; and codes carried into
 * shdsp, cust_sp, a copied order and an edited one.
 */
#include "db/database.h"
#include "materials/materialcolumn.h"
#include "materials/materialswindow.h"
#include "orders/ordereditwindow.h"
#include "orders/orderentrywindow.h"
#include "orders/orderrecordspage.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/listpage.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace {

// Converts a UTF-8 literal, so the Chinese titles, values and messages written in this file reach
// Qt unchanged.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A customer with a salesman, and three materials: a light-box cloth (barcode, pinyin and wubi
// codes), and two aluminium sheets that share the start of their names.
class OrderMaterials : public GuiTest, public testing::WithParamInterface<Engine>
{
protected:
    // The engine comes from the test parameter, so every TEST_P here runs once for each engine
    // listed by INSTANTIATE_ENGINES below.
    Engine engine() const override { return GetParam(); }

    void SetUp() override
    {
        GuiTest::SetUp();
        // When the base fixture has skipped this engine, seeding is left out, so no statement runs
        // against a database that was never set up.
        if (IsSkipped())
            return;
        // A fixed clock makes the order numbers predictable: the third test expects the first
        // saved order to be 2026030001 and its copy 2026030002.
        ctx->setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(10, 30)); });
        CustomerBuilder(db()).name(u("华联超市")).salesman(u("张三")).insert();
        // The two sheets share the prefix 铝板, so typing 铝板 matches two materials and opens the
        // picker, while 铝板厚 matches only LB-03.
        material("6901234567892", "灯箱布", "3.2m", "米", "DXB", "OTAS");
        material("LB-02", "铝板", "1.2mm", "张", "LB", "QTSK");
        material("LB-03", "铝板厚", "3mm", "张", "LBH", "QTSD");
    }

    // Writes straight into sp through named parameters; the purchase price is always 5, because no
    // test here reads it.
    void material(const char *code, const char *name, const char *model, const char *unit, const char *pinyin,
                  const char *wubi)
    {
        db().exec(u("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 拼音码, 五笔码, 进价) "
                    "VALUES (:c, :n, :g, :d, :p, :w, 5)"),
                  {{u("c"), u(code)},
                   {u("n"), u(name)},
                   {u("g"), u(model)},
                   {u("d"), u(unit)},
                   {u("p"), u(pinyin)},
                   {u("w"), u(wubi)}});
    }

    // The window is shown so that focus, the cell editor and modal pickers behave as they do for a
    // user; the caller owns it.
    std::unique_ptr<OrderEntryWindow> open()
    {
        auto form = std::make_unique<OrderEntryWindow>(*ctx);
        form->show();
        return form;
    }

    // A new line of the working list, its code cell committed as the cell editor commits it,
    // and the lookup that follows done.
    int typeCode(OrderEntryWindow &form, const QString &typed, const QString &name = {})
    {
        // The new line becomes the current row, which is how the row number is found on the next
        // lines.
        form.addAction()->trigger();
        DataGrid *grid = form.hgrid();
        const int row = grid->currentRow();
        // A name set before the code lets a test check that the lookup keeps a name the user had
        // already typed.
        if (!name.isEmpty()) {
            EXPECT_TRUE(grid->setValue(row, u("名称"), name));
        }
        // Goes through the model rather than setValue, so the same path runs as when the cell
        // editor commits.
        EXPECT_TRUE(commit(grid, row, u("物料编号"), typed));
        QCoreApplication::processEvents();
        return row;
    }

    // Finds the column by its header title, because the header reads 物料编号 while line() reads the
    // field 商品编号; the first matching title wins, and setData's result is returned.
    bool commit(DataGrid *grid, int row, const QString &title, const QVariant &value)
    {
        QAbstractItemModel *model = grid->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->setData(model->index(row, c), value);
        // No column with that title counts as a test failure and reports false, so the calling
        // EXPECT fails as well.
        ADD_FAILURE() << "no column " << title.toStdString();
        return false;
    }

    // Joins code, name, model and unit with a bar; an empty cell leaves an empty part, as in
    // "XYZ-9|手写字||".
    QString line(DataGrid *grid, int row)
    {
        QStringList parts;
        for (const char *c : {"商品编号", "名称", "规格型号", "单位"})
            parts << grid->value(row, u(c)).toString();
        return parts.join(u("|"));
    }

    // Returns the first column of every row, in the order the statement gives, as text.
    QStringList storedCodes(const QString &sql)
    {
        QStringList codes;
        SqlQuery q(db(), sql);
        q.exec();
        while (q.next())
            codes << q.value(0).toString();
        return codes;
    }
};
INSTANTIATE_ENGINES(OrderMaterials);

// Each case adds its own new line, so the rows of earlier cases stay as they were filled.
TEST_P(OrderMaterials, ACodeBarcodeNamePinyinOrWubiFindsTheMaterialAndFillsOnlyEmptyCells)
{
    auto form = open();
    DataGrid *grid = form->hgrid();
    const struct
    {
        const char *typed;
        const char *name; // typed by the user before the code
        const char *line;
    } cases[] = {
        {"LB-02", "", "LB-02|铝板|1.2mm|张"},                  // the code
        {"6901234567892", "", "6901234567892|灯箱布|3.2m|米"}, // a barcode
        {"灯箱", "", "6901234567892|灯箱布|3.2m|米"},          // part of a name
        {"lbh", "", "LB-03|铝板厚|3mm|张"},                    // pinyin initials
        {"QTSK", "", "LB-02|铝板|1.2mm|张"},                   // wubi code
        {"dxb", "门头灯箱", "6901234567892|门头灯箱|3.2m|米"}, // the typed name stays
    };
    for (const auto &c : cases) {
        const int row = typeCode(*form, u(c.typed), u(c.name));
        EXPECT_EQ(line(grid, row), u(c.line)) << c.typed;
    }
    // The status line names the last material found under its own name 灯箱布, even though that line
    // kept the typed name 门头灯箱.
    EXPECT_EQ(form->statusLine()->currentMessage(), u("物料：6901234567892 灯箱布"));

    // No material of that text: the text stays, and the status line says so.
    const int unknown = typeCode(*form, u("XYZ-9"), u("手写字"));
    // An unknown code stays in the code cell, the typed name is kept, and model and unit stay
    // empty.
    EXPECT_EQ(line(grid, unknown), u("XYZ-9|手写字||"));
    EXPECT_EQ(form->statusLine()->currentMessage(),
              u("没有找到物料“XYZ-9”：物料编号保留输入的内容，这一行不计利润。"));

    // A scanner types into the cell and ends with Enter.
    form->addAction()->trigger();
    const int scanned = grid->currentRow();
    QTableView *view = grid->view();
    // The column is searched by header title as in commit(); when titles repeat, the last match is
    // used.
    int codeColumn = -1;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == u("物料编号"))
            codeColumn = c;
    ASSERT_GE(codeColumn, 0);
    view->setCurrentIndex(view->model()->index(scanned, codeColumn));
    // Opening the real editor moves focus into its QLineEdit, so keystrokes followed by Return go
    // the way a scanner's input does.
    view->edit(view->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, u("6901234567892"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(grid, scanned), u("6901234567892|灯箱布|3.2m|米"));
}

TEST_P(OrderMaterials, SeveralMatchesOpenThePickerAndClosingItKeepsTheText)
{
    auto form = open();
    DataGrid *grid = form->hgrid();
    // The handler has to be registered before typeCode(), because the lookup opens the picker as a
    // modal window while events are processed.
    onNextModal([&](QWidget *w) {
        auto *picker = qobject_cast<MaterialsWindow *>(w);
        ASSERT_TRUE(picker);
        DataGrid *list = picker->page()->list();
        // The picker opens on what was typed: the two sheets.
        ASSERT_EQ(list->rowCount(), 2);
        // The row of LB-03 is made current, then clicked and double-clicked at its centre to
        // choose it.
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->value(r, u("商品编号")).toString() == u("LB-03"))
                list->setCurrentRow(r);
        QTableView *view = list->view();
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    const int picked = typeCode(*form, u("铝板"));
    // The choice lands after the modal picker returns, so the test waits for the code instead of
    // reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->value(picked, u("商品编号")).toString() == u("LB-03"); }));
    EXPECT_EQ(line(grid, picked), u("LB-03|铝板厚|3mm|张"));

    // Closing the picker without choosing must keep the typed text 铝板 in the code cell and leave
    // the other cells empty.
    onNextModal([](QWidget *w) { w->close(); });
    const int kept = typeCode(*form, u("铝板"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->statusLine()->currentMessage().startsWith(u("没有选择物料")); }));
    EXPECT_EQ(line(grid, kept), u("铝板|||"));
}

TEST_P(OrderMaterials, CodesAreCarriedBySaveCopyAndEditAndTheListKeepsThem)
{
    auto form = open();
    DataGrid *grid = form->hgrid();
    const int coded = typeCode(*form, u("LB-02"));
    ASSERT_TRUE(grid->setValue(coded, u("数量"), 2));
    ASSERT_TRUE(grid->setValue(coded, u("售价"), 30));
    // An empty code with the name 设计费 gives a line without a material; it is saved as NULL, which
    // COALESCE shows as '-'.
    const int plain = typeCode(*form, QString(), u("设计费"));
    ASSERT_TRUE(grid->setValue(plain, u("数量"), 1));
    ASSERT_TRUE(grid->setValue(plain, u("售价"), 100));
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    // This button saves the order, and the message checked next confirms that.
    form->laterButton()->click();
    ASSERT_EQ(ui.lastMessage(), u("制作单已经保存!"));
    const QString saved = u("2026030001");
    EXPECT_EQ(storedCodes(
                  u("SELECT COALESCE(商品编号, '-') FROM shdsp WHERE 送货单号 = '2026030001' ORDER BY 名称")),
              (QStringList{u("-"), u("LB-02")}));

    // The working list keeps the material of each line for the customer's next order.
    EXPECT_EQ(storedCodes(u("SELECT 商品编号 FROM cust_sp WHERE 商品编号 IS NOT NULL")),
              QStringList{u("LB-02")});
    // A fresh window loads the customer's working list, whose first line now carries LB-02.
    auto again = open();
    EXPECT_EQ(again->hgrid()->value(0, u("商品编号")).toString(), u("LB-02"));

    // The records show the code in the order's lines; a copy carries it.
    auto *records = form->findChild<OrderRecordsPage *>();
    ASSERT_TRUE(records);
    ASSERT_TRUE(records->showRow(saved));
    DataGrid *lines = records->detail();
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->visibleFields().contains(u("商品编号")));
    // Queues a yes for the confirmation question that the copy is expected to ask.
    ui.answers.enqueue(true);
    // Emitting the signal stands in for the copy button; the copy is expected under the next
    // number, 2026030002.
    emit records->copyRequested(saved);
    EXPECT_EQ(
        storedCodes(u("SELECT 商品编号 FROM shdsp WHERE 送货单号 = '2026030002' AND 商品编号 IS NOT NULL")),
        QStringList{u("LB-02")});

    // The edit window looks a code up the same way and stores it with the order.
    OrderEditWindow edit(*ctx, saved);
    ASSERT_TRUE(edit.load());
    edit.show();
    // The loaded order has to be unlocked before its line grid takes edits.
    edit.unlock();
    DataGrid *editLines = edit.lineGrid();
    int designRow = -1;
    for (int r = 0; r < editLines->rowCount(); ++r)
        if (editLines->value(r, u("名称")).toString() == u("设计费"))
            designRow = r;
    ASSERT_GE(designRow, 0);
    // dxb is the pinyin code of 灯箱布; the line keeps its name 设计费 but gains the barcode, model and
    // unit.
    ASSERT_TRUE(commit(editLines, designRow, u("物料编号"), u("dxb")));
    QCoreApplication::processEvents();
    EXPECT_EQ(line(editLines, designRow), u("6901234567892|设计费|3.2m|米"));
    EXPECT_EQ(edit.statusLine()->currentMessage(), u("物料：6901234567892 灯箱布"));
    // After saving, both lines of the first order carry codes: the barcode set in the edit window
    // and LB-02.
    ASSERT_TRUE(edit.save());
    EXPECT_EQ(storedCodes(u("SELECT 商品编号 FROM shdsp WHERE 送货单号 = '2026030001' ORDER BY 名称")),
              (QStringList{u("6901234567892"), u("LB-02")}));
}

} // namespace
