/*
 * Exercises the materials window through a scripted UI over two seeded materials. It covers
 * scanning codes into the sp line edit, typing into the one-row edit grid, loading and removing
 * pictures, and deleting. It also covers picking a material for a purchase line, refusing
 * duplicate codes, naming codes an older database shares, and asking to save on close. Helpers
 * find widgets by object name and read results both from the grid and straight from sp, so each
 * test checks what is shown and what is stored. Answers to file dialogs and questions are queued
 * in ui before the click that asks them.
 */
#include "db/database.h"
#include "db/schema.h"
#include "materials/materialswindow.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/smartsearch.h"

#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Converts UTF-8 literals so Chinese names, headers and SQL compare exactly as QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Two materials: a light-box cloth (with a barcode as its code) and an aluminium sheet.
class MaterialsWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Both seeds share 进价 8 and unit 米, and their 备注 is the name plus 的说明. Only cloth has a
        // pinyin code. The discounts 12.5 and 30 are what the pick test reads back.
        cloth = material("6901234567892", "灯箱布", "DXB", 12.5);
        sheet = material("LB-02", "铝板", {}, 30);
        // The window is built after seeding so its first listing already holds both materials.
        window = std::make_unique<MaterialsWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    qlonglong material(const char *code, const char *name, const QString &pinyin, double discount)
    {
        return db()
            .scalar(u("INSERT INTO sp (商品编号, 名称, 拼音码, 折扣, 进价, 单位, 备注) VALUES (:c, :n, :p, :d, 8, '米', :m) "
                      "RETURNING 编号"),
                    {{u("c"), u(code)},
                     {u("n"), u(name)},
                     {u("p"), pinyin.isEmpty() ? QVariant() : QVariant(pinyin)},
                     {u("d"), discount},
                     {u("m"), u(name) + u("的说明")}})
            .toLongLong();
    }
    DataGrid *list() { return window->page()->list(); }
    QStringList listed()
    {
        QStringList names;
        for (int r = 0; r < list()->rowCount(); ++r)
            names << list()->value(r, u("名称")).toString();
        return names;
    }
    // Returns -1 when the id is not listed. setCurrentRow(-1) is then expected to fail the
    // surrounding ASSERT.
    int rowOf(qlonglong id)
    {
        for (int r = 0; r < list()->rowCount(); ++r)
            if (list()->value(r, u("编号")).toLongLong() == id)
                return r;
        return -1;
    }
    QLineEdit *scan() { return window->findChild<QLineEdit *>(u("sp")); }
    void press(const char *name)
    {
        auto *b = window->findChild<QPushButton *>(u(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // Reads one column straight from sp. It gives null once the row is gone, which the delete test
    // relies on.
    QVariant stored(qlonglong id, const char *column)
    {
        // The column name is pasted into the SQL text, so callers pass only fixed column names.
        return db().scalar(u("SELECT %1 FROM sp WHERE 编号 = :id").arg(u(column)), {{u("id"), id}});
    }
    // Types into a cell of the edit row through its editor, as a user does (Chinese text goes
    // in as an input method's commit).
    void typeInto(const char *field, const QString &text)
    {
        DataGrid *row = window->editRow();
        QTableView *view = row->view();
        // Matches the header text; -1 means no column carries that header, and the assert below
        // fails.
        int column = -1;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == u(field))
                column = c;
        ASSERT_GE(column, 0) << field;
        const QModelIndex cell = view->model()->index(0, column);
        view->setCurrentIndex(cell);
        view->edit(cell);
        QLineEdit *edit = nullptr;
        // The open editor is looked up as a visible direct child QLineEdit of the viewport after
        // edit().
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (e->isVisible())
                edit = e;
        ASSERT_TRUE(edit);
        // Selecting all first makes the commit replace the old cell text instead of being inserted
        // into it.
        edit->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        // An input-method commit delivers Chinese text that key clicks cannot type.
        QCoreApplication::sendEvent(edit, &commit);
        // Return closes the editor and writes the text into the edit row's model.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void doubleClick(int row)
    {
        // As a mouse does it: a click, then the second press that makes it a double click.
        QTableView *view = list()->view();
        // Aims at the center of column 1 of the given row.
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    bool discountShown()
    {
        QTableView *view = list()->view();
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == u("折扣(%)"))
                return !view->isColumnHidden(c);
        return false;
    }

    std::unique_ptr<MaterialsWindow> window;
    qlonglong cloth = 0, sheet = 0;
};

TEST_F(MaterialsWindowTest, AScannedCodeIsAddedAtOnceAndAKnownOneIsRefused)
{
    EXPECT_EQ(window->objectName(), u("TSpForm"));
    scan()->setFocus();
    QTest::keyClicks(scan(), u("A001"));
    // Return alone adds the material; no save button is involved.
    QTest::keyClick(scan(), Qt::Key_Return);
    const QVariant added = db().scalar(u("SELECT 编号 FROM sp WHERE 商品编号 = 'A001'"));
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(window->page()->currentKey().toLongLong(), added.toLongLong()) << "the list stands on the new material";
    EXPECT_TRUE(scan()->text().isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());

    // The next scan: part of a barcode already stored.
    QTest::keyClicks(scan(), u("1234567"));
    QTest::keyClick(scan(), Qt::Key_Return);
    // 1234567 lies inside the stored barcode 6901234567892, so the code is refused as known.
    EXPECT_EQ(ui.lastMessage(), u("已存在此商品!"));
    EXPECT_EQ(ui.messages.last().caption, u("信息"));
    EXPECT_TRUE(scan()->text().isEmpty());
    // 2 seeded + A001.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM sp")).toInt(), 3);

    // A find in force that would hide the new material is cleared.
    auto *find = window->page()->filters()->control<SmartSearch>(u("locedit"));
    find->setText(u("铝"));
    // The find runs from the event loop, so the test waits for the list to narrow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("铝板")}; }));
    QTest::keyClicks(scan(), u("C300"));
    QTest::keyClick(scan(), Qt::Key_Return);
    EXPECT_TRUE(find->text().isEmpty());
    // 2 seeded + A001 + C300: the find was cleared, so all four are listed.
    EXPECT_EQ(listed().size(), 4);
    EXPECT_EQ(list()->value(list()->currentRow(), u("商品编号")).toString(), u("C300"));
    // Gives any queued search time to run, then checks that the current row has not moved.
    QTest::qWait(20);
    EXPECT_EQ(list()->value(list()->currentRow(), u("商品编号")).toString(), u("C300")) << "no later search moves away";
}

TEST_F(MaterialsWindowTest, AMaterialTypedInGetsItsPinyinCodeAndIsFoundByIt)
{
    press("addButton");
    typeInto("物料编号/条码", u("B100"));
    typeInto("名称", u("亚克力板"));
    // The code is filled from the name's pinyin initials before saving.
    EXPECT_EQ(window->editRow()->value(0, u("拼音码")).toString(), u("YKLB"));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("资料已保存!"));
    const qlonglong id = db().scalar(u("SELECT 编号 FROM sp WHERE 商品编号 = 'B100'")).toLongLong();
    EXPECT_EQ(stored(id, "拼音码").toString(), u("YKLB"));

    // Lower-case typing still finds the stored upper-case code.
    window->page()->filters()->control<SmartSearch>(u("locedit"))->setText(u("yklb"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("亚克力板")}; }));

    // Renamed: the code made from the old name follows; one the user typed stays.
    press("editButton");
    typeInto("名称", u("不锈钢板"));
    EXPECT_EQ(window->editRow()->value(0, u("拼音码")).toString(), u("BXGB"));
    typeInto("拼音码", u("GB"));
    typeInto("名称", u("钢板"));
    // Once the user has typed the code, renaming no longer replaces it.
    EXPECT_EQ(window->editRow()->value(0, u("拼音码")).toString(), u("GB"));
    press("saveButton");
    EXPECT_EQ(stored(id, "名称").toString(), u("钢板"));
    EXPECT_EQ(stored(id, "拼音码").toString(), u("GB"));
}

TEST_F(MaterialsWindowTest, APictureIsLoadedShownAndRemovedAndANonPictureRefused)
{
    ASSERT_TRUE(list()->setCurrentRow(rowOf(sheet)));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = m_dir.filePath(u("sheet.png"));
    ASSERT_TRUE(image.save(png));
    ui.fileAnswers.enqueue(png);
    press("pictureButton");
    // openFilters records the filter string the file dialog was offered.
    ASSERT_FALSE(ui.openFilters.isEmpty());
    EXPECT_TRUE(ui.openFilters.last().startsWith(u("图片文件 (")) &&
                ui.openFilters.last().contains(u("*.png")) && ui.openFilters.last().contains(u("*.jpg")))
        << "the dialog offers pictures first: " << ui.openFilters.last().toStdString();
    QImage back;
    // A 40×20 picture is stored at its own size.
    ASSERT_TRUE(back.loadFromData(stored(sheet, "商品图标").toByteArray()));
    EXPECT_EQ(back.size(), QSize(40, 20));
    EXPECT_FALSE(window->picture()->pixmap().isNull());
    // The memo shows the current row's 备注, seeded as the name plus 的说明.
    EXPECT_EQ(window->findChild<QWidget *>(u("DBMemo1"))->property("plainText").toString(), u("铝板的说明"));

    // Another row shows no picture; back on this one it is shown again.
    ASSERT_TRUE(list()->setCurrentRow(rowOf(cloth)));
    EXPECT_TRUE(window->picture()->pixmap().isNull());
    ASSERT_TRUE(list()->setCurrentRow(rowOf(sheet)));
    EXPECT_FALSE(window->picture()->pixmap().isNull());

    const QString text = m_dir.filePath(u("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    ui.fileAnswers.enqueue(text);
    press("pictureButton");
    // Refused by content, not name; the earlier stored picture is kept.
    EXPECT_TRUE(ui.lastMessage().contains(u("不是图片"))) << ui.lastMessage().toStdString();
    EXPECT_FALSE(stored(sheet, "商品图标").isNull()) << "the picture stored before stays";

    press("removePictureButton");
    // Removal clears both the stored column and the shown pixmap.
    EXPECT_TRUE(stored(sheet, "商品图标").isNull());
    EXPECT_TRUE(window->picture()->pixmap().isNull());

    // A photo larger than needed is stored smaller, in its proportions.
    QImage photo(3000, 1500, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString jpg = m_dir.filePath(u("photo.jpg"));
    ASSERT_TRUE(photo.save(jpg));
    ui.fileAnswers.enqueue(jpg);
    press("pictureButton");
    ASSERT_TRUE(back.loadFromData(stored(sheet, "商品图标").toByteArray()));
    // 3000×1500 is stored as 1024×512, keeping the 2:1 ratio (1500 × 1024 / 3000 = 512).
    EXPECT_EQ(back.size(), QSize(1024, 512));
}

TEST_F(MaterialsWindowTest, DeleteAsksFirst)
{
    ASSERT_TRUE(list()->setCurrentRow(rowOf(sheet)));
    // A No answer leaves both rows listed.
    ui.answers.enqueue(false);
    press("deleteButton");
    EXPECT_EQ(ui.lastQuestion(), u("您是否真的要删除这笔商品记录吗?"));
    EXPECT_EQ(listed().size(), 2);
    ui.answers.enqueue(true);
    press("deleteButton");
    EXPECT_EQ(listed(), QStringList{u("灯箱布")});
    EXPECT_TRUE(stored(sheet, "名称").isNull());
}

TEST_F(MaterialsWindowTest, PickingForAPurchaseLineHandsTheMaterialOverAndCloses)
{
    // The discount column is hidden until a pick begins.
    EXPECT_FALSE(discountShown());
    // Not opened from a purchase line: a double click does nothing.
    doubleClick(rowOf(sheet));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->picked());

    // The line holds a material already stored on this document: nothing happens.
    db().exec(u("INSERT INTO purD (单据编号, 商品编号) VALUES ('JH001', 'OLD')"));
    // OLD already sits on JH001 in purD, so a double click picks nothing.
    window->beginPick({u("JH001"), u("OLD")});
    EXPECT_TRUE(discountShown());
    doubleClick(rowOf(sheet));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->picked());

    // A find made before stays in force when the picker opens.
    window->page()->filters()->control<SmartSearch>(u("locedit"))->setText(u("LB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{u("铝板")}; }));
    window->hide();
    // NEW is not on the document, so the double click below picks sheet.
    window->beginPick({u("JH001"), u("NEW")});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(listed(), QStringList{u("铝板")});
    doubleClick(rowOf(sheet));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(window->picked());
    EXPECT_EQ(window->picked()->code, u("LB-02"));
    EXPECT_EQ(window->picked()->name, u("铝板"));
    EXPECT_EQ(window->picked()->unit, u("米"));
    // picked carries the row's 折扣 (30) and 进价 (8) as discount and price, and picking ends with it.
    EXPECT_DOUBLE_EQ(window->picked()->discount.toDouble(), 30);
    EXPECT_DOUBLE_EQ(window->picked()->price.toDouble(), 8);
    EXPECT_FALSE(window->isPicking());
}

// A material is found by its code everywhere else: added or changed in the edit row onto a
// code another material has, it is refused with that code named, and what was typed stays.
TEST_F(MaterialsWindowTest, AMaterialIsNeverSavedUnderAnotherMaterialsCode)
{
    // Counts rows holding a code, to show the refused save added no second row.
    auto holding = [&](const char *code) {
        return db().scalar(u("SELECT COUNT(*) FROM sp WHERE 商品编号 = :c"), {{u("c"), u(code)}}).toInt();
    };
    press("addButton");
    typeInto("物料编号/条码", u("LB-02"));
    typeInto("名称", u("铝板二"));
    press("saveButton");
    EXPECT_EQ(ui.messageTexts(), QStringList{u("物料编号“LB-02”已存在，不能重复，请换一个编号。")});
    EXPECT_EQ(holding("LB-02"), 1);
    // The refused row keeps its typed name, so only the code needs retyping.
    EXPECT_EQ(window->editRow()->value(0, u("名称")).toString(), u("铝板二"));
    typeInto("物料编号/条码", u("LB-03"));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("资料已保存!"));
    EXPECT_EQ(holding("LB-03"), 1);

    // Clears earlier messages so messageTexts below sees only this save.
    ui.clear();
    ASSERT_TRUE(list()->setCurrentRow(rowOf(cloth)));
    press("editButton");
    typeInto("物料编号/条码", u("LB-02"));
    press("saveButton");
    EXPECT_EQ(ui.messageTexts(), QStringList{u("物料编号“LB-02”已存在，不能重复，请换一个编号。")});
    // The refused edit leaves cloth's stored code unchanged.
    EXPECT_EQ(stored(cloth, "商品编号").toString(), u("6901234567892"));
    EXPECT_EQ(holding("LB-02"), 1);
}

// An older database whose materials share a code: the window names the code until the user
// has corrected it, and from then on the database holds codes unique itself.
TEST_F(MaterialsWindowTest, ACodeSharedInAnOlderDatabaseIsNamedUntilCorrected)
{
    auto *shared = window->findChild<QLabel *>(u("sharedCodes"));
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->isVisible());
    window->hide();
    // The uniqueness on codes is loosened while the window is hidden. A twin with LB-02 is then
    // inserted, so that showing the window again runs its check.
    makeMaterialCodesShareable(db());
    const qlonglong twin = material("LB-02", "铝板（旧）", {}, 30);
    window->show();
    EXPECT_TRUE(shared->isVisible());
    EXPECT_TRUE(shared->text().contains(u("“LB-02”"))) << shared->text().toStdString();

    // The twin was inserted behind the window's back, so the list is reloaded before selecting it.
    window->page()->refresh();
    ASSERT_TRUE(list()->setCurrentRow(rowOf(twin)));
    press("editButton");
    typeInto("物料编号/条码", u("LB-03"));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("资料已保存!"));
    EXPECT_FALSE(shared->isVisible());
    const TableDef &sp = *Schema::table(u("sp"));
    // Checked against the first unique definition Schema gives for sp.
    EXPECT_TRUE(Schema::holdsUnique(db(), sp, sp.unique.constFirst()));
}

TEST_F(MaterialsWindowTest, ClosingWithAnEditedMaterialAsksToSaveIt)
{
    ASSERT_TRUE(list()->setCurrentRow(rowOf(sheet)));
    press("editButton");
    typeInto("售价", u("88"));
    // The queued Yes answers the save question that the close button raises.
    ui.answers.enqueue(true);
    window->findChild<QPushButton *>(u("closeBtn"))->click();
    EXPECT_EQ(ui.lastQuestion(), u("您修改了这笔记录,要保存吗?"));
    // Yes saves the edited 售价 before the window closes.
    EXPECT_DOUBLE_EQ(stored(sheet, "售价").toDouble(), 88);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
