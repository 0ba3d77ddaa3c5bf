#include "db/database.h"
#include "materials/materialusagewindow.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/gridfooter.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// One order, two workers, an aluminium sheet with 10 in stock.
class MaterialUsageWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ctx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
        db().exec(u("INSERT INTO shd (送货单号, 客户名称) VALUES ('S001', '金鼎装饰')"));
        db().exec(u("INSERT INTO ygzl (员工姓名) VALUES ('张三'), ('李四')"));
        db().exec(u("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 进价, 库存) VALUES ('A001', '铝板', '1.2mm', '张', 35.5, 10)"));
        window = std::make_unique<MaterialUsageWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLineEdit *field(const char *name) { return window->field(u(name)); }
    void type(const char *name, const QString &text)
    {
        QLineEdit *edit = field(name);
        edit->setFocus();
        edit->selectAll();
        // Chinese text goes in as an input method's commit (key clicks take ASCII only).
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    void press(const char *name)
    {
        auto *b = window->findChild<QPushButton *>(u(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    double stock() { return db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = 'A001'")).toDouble(); }
    int registrations() { return db().scalar(u("SELECT COUNT(*) FROM zzcl")).toInt(); }
    DataGrid *list() { return window->page()->list(); }
    // A complete entry of 2 sheets for order S001.
    void typeEntry()
    {
        type("djrq", u("2026-12-13"));
        type("ywdh", u("S001"));
        type("wlbh", u("A001"));
        type("sl", u("2"));
    }

    std::unique_ptr<MaterialUsageWindow> window;
};

TEST_F(MaterialUsageWindowTest, ARegistrationFillsFromTheMaterialAndTakesItsQuantityOutOfStock)
{
    EXPECT_EQ(window->objectName(), u("TzzclForm"));
    EXPECT_EQ(window->windowTitle(), u("制作材料登记"));
    // The lists are filled when the window is shown.
    EXPECT_EQ(static_cast<PickBox *>(field("ywdh"))->values(), QStringList{u("S001")});
    EXPECT_EQ(static_cast<PickBox *>(field("wlbh"))->values(), QStringList{u("A001铝板")});
    EXPECT_EQ(static_cast<PickBox *>(field("zz5"))->values(), (QStringList{u("张三"), u("李四")}));

    type("djrq", u("2026-12-13"));
    type("ywdh", u("S001"));
    type("wlbh", u("A001铝板")); // an entry of the list becomes the pure code
    EXPECT_EQ(field("wlbh")->text(), u("A001"));
    EXPECT_EQ(field("wlmc")->text(), u("铝板"));
    EXPECT_EQ(field("ggxh")->text(), u("1.2mm"));
    EXPECT_EQ(field("dw")->text(), u("张"));
    EXPECT_EQ(field("dj")->text(), u("35.50"));
    type("sl", u("0.3"));
    EXPECT_EQ(field("je")->text(), u("10.65"));
    type("zz2", u("李四"));
    press("addButton");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();

    EXPECT_EQ(stock(), 9.7);
    ASSERT_EQ(registrations(), 1);
    EXPECT_EQ(db().scalar(u("SELECT 制作人2 FROM zzcl")).toString(), u("李四"));
    EXPECT_EQ(db().scalar(u("SELECT 日期 FROM zzcl")).toDate(), QDate(2026, 12, 13));
    EXPECT_DOUBLE_EQ(db().scalar(u("SELECT 金额 FROM zzcl")).toDouble(), 10.65);
    for (const char *name : {"djrq", "ywdh", "wlbh", "wlmc", "sl", "dj", "je", "zz2"})
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    EXPECT_EQ(list()->rowCount(), 1);
    EXPECT_DOUBLE_EQ(list()->footerValue(u("数量")).toDouble(), 0.3);

    // Picked from the code box's list: filled at once.
    auto *code = static_cast<PickBox *>(field("wlbh"));
    code->setFocus();
    code->openDropDown();
    QAbstractItemView *choices = code->list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return choices->isVisible(); }));
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(0, 0)).center());
    EXPECT_EQ(field("wlbh")->text(), u("A001"));
    EXPECT_EQ(field("wlmc")->text(), u("铝板"));
}

TEST_F(MaterialUsageWindowTest, MissingOrWrongInputsAreToldAndNothingIsStored)
{
    const struct
    {
        const char *field;
        const char *typed;
        const char *message; // the start of what is told
    } cases[] = {
        {"djrq", "", "日期不能为空。"},
        {"ywdh", "", "业务单号不能为空。"},
        {"wlbh", "", "物料编号不能为空。"},
        {"djrq", "13.45.2026", "日期“13.45.2026”不是日期"},
        {"sl", "abc", "数量“abc”不是数字"},
        {"dj", "3元", "单价“3元”不是数字"},
        {"je", "1,5", "金额必须是数字（例如 1234.50），请重新输入！"},
        {"je", "1e3", "金额必须是数字（例如 1234.50），请重新输入！"},
        {"je", "12345678901234567890", "金额太大，最多 15 位整数，请检查后重新输入！"},
        {"dj", "1000000000000000", "金额（数量 × 单价）太大，最多 15 位整数，请检查后重新输入！"},
    };
    for (const auto &c : cases) {
        ui.clear();
        for (const char *name : {"djrq", "ywdh", "wlbh", "wlmc", "sl", "dj", "je"})
            field(name)->clear();
        typeEntry();
        if (*c.typed)
            type(c.field, u(c.typed));
        else
            field(c.field)->clear();
        press("addButton");
        EXPECT_TRUE(ui.lastMessage().startsWith(u(c.message))) << c.field << ": " << ui.lastMessage().toStdString();
        EXPECT_EQ(registrations(), 0) << c.field;
        EXPECT_EQ(stock(), 10.0) << c.field;
        EXPECT_EQ(field(c.field)->text(), u(c.typed)) << "the entry stays for correcting";
    }
    // Leaving the quantity box with text that is no number is told at once.
    ui.clear();
    type("sl", u("abc"));
    EXPECT_TRUE(ui.lastMessage().startsWith(u("数量“abc”不是数字"))) << ui.lastMessage().toStdString();
}

TEST_F(MaterialUsageWindowTest, AChangeMovesTheStockAndADeletionGivesItBack)
{
    typeEntry();
    press("addButton");
    ASSERT_EQ(stock(), 8.0);

    press("editButton");
    EXPECT_EQ(field("sl")->text(), u("2"));
    EXPECT_EQ(field("ywdh")->text(), u("S001"));
    // Passing through the code box keeps what the registration holds.
    field("wlbh")->setFocus();
    QTest::keyClick(field("wlbh"), Qt::Key_Tab);
    EXPECT_EQ(field("sl")->text(), u("2"));
    EXPECT_EQ(field("wlmc")->text(), u("铝板"));
    type("sl", u("5"));
    press("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("资料已保存!"));
    EXPECT_EQ(stock(), 5.0);
    EXPECT_EQ(registrations(), 1);

    ui.answers.enqueue(false);
    press("deleteButton");
    EXPECT_EQ(ui.lastQuestion(), u("是否删除这笔资料？"));
    EXPECT_EQ(ui.questions.last().caption, u("提示"));
    EXPECT_EQ(registrations(), 1);
    ui.answers.enqueue(true);
    press("deleteButton");
    EXPECT_EQ(registrations(), 0);
    EXPECT_EQ(stock(), 10.0);
    EXPECT_EQ(list()->rowCount(), 0);
}

// After 修改 the fields hold a stored registration: the window says so, 保存 stores the change,
// and 增加 (which stores the fields as a registration of their own) asks first, No by default,
// so the stock is never taken again by mistake.
TEST_F(MaterialUsageWindowTest, ARegistrationBeingChangedIsShownAndAddingDoesNotTakeItsStockAgain)
{
    auto *state = window->findChild<QLabel *>(u("editState"));
    auto *save = window->findChild<QPushButton *>(u("saveButton"));
    auto *cancel = window->findChild<QPushButton *>(u("cancelEditButton"));
    ASSERT_TRUE(state && save && cancel);
    auto editing = [&] { return state->isVisible() && save->isEnabled() && cancel->isVisible(); };
    auto idle = [&] { return !state->isVisible() && !save->isEnabled() && !cancel->isVisible(); };
    EXPECT_TRUE(idle());
    typeEntry();
    press("addButton");
    ASSERT_EQ(stock(), 8.0);

    press("editButton");
    EXPECT_TRUE(editing());
    EXPECT_TRUE(state->text().startsWith(u("正在修改：")) &&
                state->text().contains(u("，业务单号 S001，物料 A001 铝板，数量 2。")))
        << state->text().toStdString();
    type("sl", u("5"));
    ui.answers.enqueue(false);
    press("addButton");
    EXPECT_TRUE(ui.lastQuestion().startsWith(u("正在修改一笔登记"))) << ui.lastQuestion().toStdString();
    EXPECT_TRUE(ui.questions.last().defaultNo);
    EXPECT_EQ(registrations(), 1);
    EXPECT_EQ(stock(), 8.0);
    EXPECT_TRUE(editing());
    EXPECT_EQ(field("sl")->text(), u("5"));

    // Yes: a second registration of its own; the one being changed stays as it was.
    ui.answers.enqueue(true);
    press("addButton");
    EXPECT_EQ(registrations(), 2);
    EXPECT_EQ(stock(), 3.0);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM zzcl WHERE 数量 = 2")).toInt(), 1);
    EXPECT_TRUE(idle());

    // 取消修改 leaves the registration and the stock alone.
    press("editButton");
    type("sl", u("7"));
    press("cancelEditButton");
    EXPECT_TRUE(idle());
    EXPECT_TRUE(field("sl")->text().isEmpty());
    EXPECT_EQ(stock(), 3.0);
}

// Stock may go below zero and a registration may name an order that does not exist, but not
// without the user saying so: asked, No by default, and No stores nothing.
TEST_F(MaterialUsageWindowTest, AskedBeforeTheStockGoesBelowZeroOrTheOrderIsUnknown)
{
    const struct
    {
        const char *what;
        bool change; // 保存 of a stored registration of 2, instead of 增加
        const char *order;
        const char *quantity;
        const char *question;
        double stockAfter;
    } cases[] = {
        {"more than the stock", false, "S001", "50",
         "物料“A001 铝板”的库存只有 10，登记后将为负数（-40），是否继续？", -40},
        {"a change to more than the stock", true, "S001", "12",
         "物料“A001 铝板”的库存只有 10，登记后将为负数（-2），是否继续？", -2},
        {"an unknown order", false, "S999", "2", "业务单号“S999”不存在，是否仍然登记？", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u("DELETE FROM zzcl"));
        db().exec(u("UPDATE sp SET 库存 = 10"));
        window->page()->refresh();
        double before = 10;
        if (c.change) {
            typeEntry();
            press("addButton");
            before = 8;
            ASSERT_TRUE(list()->setCurrentRow(0));
            press("editButton");
        } else {
            typeEntry();
        }
        type("ywdh", u(c.order));
        type("sl", u(c.quantity));
        ui.clear();
        ui.answers.enqueue(false);
        press(c.change ? "saveButton" : "addButton");
        EXPECT_EQ(ui.questionTexts(), QStringList{u(c.question)});
        EXPECT_TRUE(ui.questions.last().defaultNo);
        EXPECT_EQ(stock(), before);
        EXPECT_EQ(registrations(), c.change ? 1 : 0);
        EXPECT_EQ(field("sl")->text(), u(c.quantity)) << "the entry stays";

        ui.answers.enqueue(true);
        press(c.change ? "saveButton" : "addButton");
        EXPECT_EQ(stock(), c.stockAfter);
        EXPECT_EQ(registrations(), 1);
        EXPECT_EQ(db().scalar(u("SELECT 业务单号 FROM zzcl")).toString(), u(c.order));
    }
}

// Quantities are summed by the database in binary: the footer shows them as typed.
TEST_F(MaterialUsageWindowTest, TheQuantityFooterReadsAsTyped)
{
    for (const char *quantity : {"0.1", "0.2"}) {
        typeEntry();
        type("sl", u(quantity));
        press("addButton");
    }
    ASSERT_EQ(registrations(), 2);
    QAbstractItemModel *model = list()->view()->model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == u("数量"))
            column = c;
    ASSERT_GE(column, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->footer()->cellText(column) == u("0.3"); }))
        << list()->footer()->cellText(column).toStdString();
}

TEST_F(MaterialUsageWindowTest, TheExportWritesTheRegistrationsTheFiltersList)
{
    db().exec(u("INSERT INTO shd (送货单号, 客户名称) VALUES ('S002', '金鼎装饰')"));
    for (const char *order : {"S001", "S002"}) {
        typeEntry();
        type("ywdh", u(order));
        press("addButton");
    }
    auto *byOrder = window->page()->filters()->control<QLineEdit>(u("sywdh"));
    byOrder->setText(u("S002"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->rowCount() == 1; }));
    press("exportButton");
    ASSERT_EQ(ui.openedDocuments.size(), 1) << ui.lastMessage().toStdString();
    QProcess unzip;
    // Every member of the workbook: its texts are in the sheet or in the shared strings.
    unzip.start(u("unzip"), {u("-p"), ui.openedDocuments.first().toLocalFile()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(u("业务制作材料")));
    EXPECT_TRUE(strings.contains(u("物料编号")));
    EXPECT_TRUE(strings.contains(u("S002")));
    EXPECT_FALSE(strings.contains(u("S001"))) << "only what the filters list";
}

} // namespace

TEST_F(MaterialUsageWindowTest, AnOrderNumberOffersTheMaterialsOfItsLinesFirst)
{
    db().exec(u("INSERT INTO sp (商品编号, 名称, 单位, 进价) VALUES ('B002', '灯箱布', '米', 8), ('C003', "
                "'亚克力', '张', 60)"));
    db().exec(u("INSERT INTO shd (送货单号, 客户名称) VALUES ('S002', '金鼎装饰'), ('S003', '金鼎装饰')"));
    // S002: two lines with materials (one named twice), a design line without; S003: one material.
    db().exec(u("INSERT INTO shdsp (送货单号, id, 商品编号, 名称) VALUES ('S002', 1, 'C003', '招牌面板'), "
                "('S002', 2, NULL, '设计费'), ('S002', 3, 'B002', '灯箱'), ('S002', 4, 'C003', '侧板'), "
                "('S003', 1, 'B002', '灯箱')"));
    // The window was shown before these were stored: the order's materials are read when its
    // number is given.
    auto *codes = static_cast<PickBox *>(field("wlbh"));
    const QStringList all{u("A001铝板")};
    EXPECT_EQ(codes->values(), all);

    type("ywdh", u("S002"));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    EXPECT_EQ(codes->values(), (QStringList{u("C003亚克力"), u("B002灯箱布"), u("A001铝板")}));
    auto *note = window->findChild<QLabel *>(u("orderMaterials"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), u("业务单 S002 的物料：C003亚克力、B002灯箱布（在物料编号的下拉列表最前面）"));
    EXPECT_TRUE(field("wlbh")->text().isEmpty()) << "two materials: the user picks one";

    // An order of one material fills it in; the quantity stays the user's to type.
    type("ywdh", u("S003"));
    EXPECT_EQ(field("wlbh")->text(), u("B002"));
    EXPECT_EQ(field("wlmc")->text(), u("灯箱布"));
    EXPECT_TRUE(field("sl")->text().isEmpty());

    // An order without materials offers them all, as before.
    field("wlbh")->clear();
    type("ywdh", u("S001"));
    EXPECT_EQ(codes->values(), all);
    EXPECT_FALSE(note->isVisible());
}
