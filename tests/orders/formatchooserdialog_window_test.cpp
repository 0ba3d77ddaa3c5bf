/*
 * Drives the print-format chooser window through its real widgets against a test database. Each
 * test fills the company row and bbmc, writes .fr3 layout files into a temporary directory, and
 * opens the dialog with a chosen default. It then clicks, types or presses keys. Prints are caught
 * by a ScopedShowReportHandler and reduced to a Printed record. Designer runs are either replaced
 * through Report::setDesignFunction or driven with onNextModal. Messages and yes/no questions land
 * in the ScriptedUi held by the AppContext, and by the end of each test every answer queued in it
 * must have been used.
 */
#include "db/database.h"
#include "orders/formatchooserdialog.h"
#include "reports/report.h"
#include "reports/reportdesigner.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"

#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the literal's bytes as UTF-8, so the Chinese table names, captions and format names become
// the same QString the dialog and the database hold.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// A delivery note with every object the chooser fills and a table over the order's lines.
const char *kNote = R"(<report name="送货单">
  <page width="210" height="140" left="10" top="10" right="10" bottom="8"/>
  <band kind="reportTitle" height="30">
    <text name="gsmc" x="0" y="0" width="190" height="9" size="16" align="center">公司名称</text>
    <text name="gsdz" x="0" y="9" width="190" height="5"/>
    <text name="dhcz" x="0" y="14" width="190" height="5"/>
    <picture name="gsbz" x="0" y="0" width="18" height="18"/>
    <text name="shrq" x="0" y="22" width="50" height="6"/>
    <text name="shdno" x="140" y="22" width="50" height="6"/>
    <text name="jhrq" x="60" y="22" width="40" height="6"/>
    <text name="kdr" x="100" y="22" width="40" height="6"/>
  </band>
  <band kind="data" dataset="sdbst" height="7">
    <text x="0" y="0" width="100" height="7">[sdbst."名称"]</text>
  </band>
  <band kind="summary" height="10">
    <text name="dxje" x="0" y="0" width="190" height="8"/>
    <text name="kh" x="0" y="0" width="100" height="8">[xhbdbst."客户名称"]</text>
  </band>
</report>)";

// What a print handed to the preview.
struct Printed
{
    // Number of times the preview handler ran; it stays 0 when the dialog refused the print or
    // stopped before reaching the preview.
    int count = 0;
    QHash<QString, QString> texts;
    bool logo = false;
    // Row count of the sdbst dataset; it stays -1 when no such dataset was bound, which tells a
    // missing dataset apart from an empty one.
    int lines = -1;
    QString customer;
};

// Fixture that owns the dialog and its context; open() must run before list(), button(), listed()
// or print(), which all look up children of the current form.
class SprnWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The temporary directory is passed for both path arguments, and layoutPath() builds file
        // names in that same directory, so writeLayout feeds exactly the files the dialog loads
        // and rewrites.
        uiCtx = std::make_unique<AppContext>(db(), capUi, m_dir.path(), m_dir.path());
        // Fills the company row with the name, address, phone and fax that the printed and
        // designed layouts are later checked against.
        db().exec(
            QStringLiteral("UPDATE 销货单位 SET 中文名称 = :n, 公司地址 = :a, 公司电话 = :t, 公司传真 = :f"),
            {{QStringLiteral("n"), k("明辉广告")},
             {QStringLiteral("a"), k("广州市白云区")},
             {QStringLiteral("t"), QStringLiteral("020-1")},
             {QStringLiteral("f"), QStringLiteral("020-2")}});
        // A list of our own instead of the formats a new database comes with.
        db().exec(QStringLiteral("DELETE FROM bbmc"));
        // Three formats in list order. The trailing space in the second name is kept in the table,
        // so a test can check that the chosen name is trimmed before its file is looked up.
        for (const char *name : {"送货单A", "送货单B ", "制作合同"})
            db().exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:n, :bc)"),
                      {{QStringLiteral("n"), k(name)}, {QStringLiteral("bc"), QByteArray()}});
        // Only the first two formats get a layout file, and the second is written under its
        // trimmed name. 制作合同 has none, which the missing-file test relies on.
        writeLayout(k("送货单A"));
        writeLayout(k("送货单B"));
    }

    void TearDown() override
    {
        // Clears any designer stub a test installed, so a stub from one test does not stay in
        // place for the next.
        Report::setDesignFunction(nullptr);
        // A leftover answer means the dialog asked fewer questions than the test queued answers
        // for.
        EXPECT_TRUE(capUi.answers.isEmpty()) << "question answers left unused";
    }

    // Writes raw bytes (kNote by default) over the format's .fr3 file. A failed ASSERT here
    // returns only from this helper, not from the calling test.
    void writeLayout(const QString &format, const char *xml = kNote)
    {
        QFile file(layoutPath(format));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    QString layoutPath(const QString &format) const
    {
        return QDir(m_dir.path()).filePath(format + QStringLiteral(".fr3"));
    }

    // Stores the default format and reloads the context before the dialog is built, so the new
    // dialog sees it; an empty default leaves no row chosen. Reassigning form destroys any earlier
    // dialog.
    FormatChooserDialog &open(const QString &defaultFormat = {})
    {
        db().exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = :f"),
                  {{QStringLiteral("f"), defaultFormat}});
        uiCtx->reloadCompany();
        form = std::make_unique<FormatChooserDialog>(*uiCtx);
        form->show();
        // Waits for the window to be mapped, so the mouse clicks in clickRow land on real item
        // geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    QListWidget *list() { return form->findChild<QListWidget *>(QStringLiteral("formatList")); }
    QPushButton *button(const char *name)
    {
        return form->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    void clickRow(int row)
    {
        QListWidgetItem *item = list()->item(row);
        // Clicks the centre of the item's visual rectangle in the viewport, taking the same path
        // as a user rather than setting the current row directly.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    }

    // Runs a print and records what reached the preview.
    Printed print()
    {
        Printed printed;
        // The handler is in place only during this call. Clicking Print runs it before click()
        // returns when the print reaches the preview, so count stays 0 when the dialog refuses or
        // stops.
        ScopedShowReportHandler handler([&](Report &report) {
            ++printed.count;
            for (const char *name : {"gsmc", "gsdz", "dhcz", "shrq", "shdno", "dxje", "jhrq", "kdr"}) {
                const ReportObject *o = report.layout().findObject(QString::fromLatin1(name));
                printed.texts.insert(QString::fromLatin1(name), o ? o->text : QStringLiteral("<none>"));
            }
            // Dereferenced without a check, so every layout printed through this helper must
            // contain the gsbz picture.
            printed.logo = !report.layout().findObject(QStringLiteral("gsbz"))->picture.isEmpty();
            // Dataset lookups may return null, so lines and customer keep their defaults when the
            // print bound no such data.
            if (const ReportDataset *lines = report.data().dataset(QStringLiteral("sdbst")))
                printed.lines = lines->rowCount();
            if (const ReportDataset *order = report.data().dataset(QStringLiteral("xhbdbst")))
                printed.customer = order->value(0, k("客户名称")).toString();
        });
        button("printButton")->click();
        return printed;
    }

    // Declared before uiCtx and form, so it is destroyed after both of them.
    ScriptedUi capUi;
    std::unique_ptr<AppContext> uiCtx;
    // Declared last, so the dialog is destroyed before uiCtx.
    std::unique_ptr<FormatChooserDialog> form;
};

// The list mirrors bbmc in insertion order with names untrimmed. A click on row 2 chooses it, and
// Key_Up from there chooses row 1.
TEST_F(SprnWindowTest, ListsTheFormatsAndChoosesTheDefaultOrTheClickedOne)
{
    open(k("送货单A"));
    EXPECT_EQ(form->windowTitle(), k("选择送货单打印格式"));
    EXPECT_EQ(listed(), (QStringList{k("送货单A"), k("送货单B "), k("制作合同")}));
    EXPECT_EQ(form->chosenName(), k("送货单A"));
    clickRow(2);
    EXPECT_EQ(form->chosenName(), k("制作合同"));
    // The arrow keys choose as well.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(form->chosenName(), k("送货单B "));
    // Each button is found by its exact caption, including the '&' mnemonic marker, so a changed
    // caption or shortcut fails here.
    for (const char *caption : {"打印 &P", "报表设置&S", "加入 &T", "删除 &D", "关闭 &X"}) {
        bool found = false;
        for (QPushButton *b : form->findChildren<QPushButton *>())
            found = found || b->text() == k(caption);
        EXPECT_TRUE(found) << caption;
    }
}

// A format stored under the code jhdzd is listed and shown under its caption. chosenName() still
// returns the code, and the print finds the file written under the code.
TEST_F(SprnWindowTest, AFormatStoredUnderACodeShowsItsCaptionAndPrintsFromItsFile)
{
    db().exec(QStringLiteral("INSERT INTO bbmc (报表名称) VALUES ('jhdzd')"));
    writeLayout(QStringLiteral("jhdzd"));
    open(QStringLiteral("jhdzd"));
    EXPECT_TRUE(listed().contains(k("物料采购对账单")));
    EXPECT_FALSE(listed().contains(QStringLiteral("jhdzd")));
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("chosenName"))->text(), k("物料采购对账单"));
    EXPECT_EQ(form->chosenName(), QStringLiteral("jhdzd"));
    EXPECT_EQ(print().count, 1);
}

// With an empty default, neither focusing the list nor pressing Print or Report setup goes ahead.
// Each refused button adds one warning, so the message count goes from 1 to 2.
TEST_F(SprnWindowTest, WithoutADefaultNothingIsChosenUntilTheUserPicks)
{
    open();
    EXPECT_TRUE(form->chosenName().isEmpty());
    list()->setFocus(); // focus alone makes a current row, not a choice
    EXPECT_TRUE(form->chosenName().isEmpty());
    EXPECT_EQ(print().count, 0);
    ASSERT_EQ(capUi.messages.size(), 1);
    EXPECT_EQ(capUi.messages[0].text, k("请先选择打印报表格式"));
    EXPECT_EQ(capUi.messages[0].caption, k("信息"));
    EXPECT_EQ(capUi.messages[0].icon, MessageIcon::Warning);

    button("designButton")->click();
    EXPECT_EQ(capUi.messages.size(), 2);
    EXPECT_EQ(capUi.messages[1].text, k("请先选择打印报表格式"));
}

TEST_F(SprnWindowTest, PrintsTheEnteredOrderInModeZ)
{
    open(k("送货单A"));
    ReportData data;
    data.bindDataset(QStringLiteral("sdbst"),
                     ReportDataset({k("名称")}, {{k("招牌")}, {k("灯箱")}, {k("字")}}));
    data.bindDataset(QStringLiteral("xhbdbst"), ReportDataset({k("客户名称")}, {{k("张记")}}));
    form->setMode(QStringLiteral("z"));
    // The six values are matched by the checks below to the date, order number, amount in words,
    // the bound datasets, the delivery date and the order taker, that is to shrq, shdno, dxje,
    // sdbst/xhbdbst, jhrq and kdr.
    form->setEntryOrder({QStringLiteral("2024-03-01"), QStringLiteral("20240301-007"), k("壹佰元整"), data,
                         QStringLiteral("2024-03-09"), k("小王")});
    const Printed printed = print();
    ASSERT_EQ(printed.count, 1);
    EXPECT_EQ(printed.texts.value(QStringLiteral("gsmc")), k("明辉广告"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("gsdz")), k("广州市白云区"));
    // Phone and fax are joined into the single dhcz object with their labels.
    EXPECT_EQ(printed.texts.value(QStringLiteral("dhcz")), k("电话: 020-1 传真: 020-2"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("shrq")), QStringLiteral("2024-03-01"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("shdno")), QStringLiteral("20240301-007"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("dxje")), k("壹佰元整"));
    // The delivery date and who takes the order, as the contract print shows them.
    EXPECT_EQ(printed.texts.value(QStringLiteral("jhrq")), QStringLiteral("2024-03-09"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("kdr")), k("小王"));
    EXPECT_EQ(printed.lines, 3);
    EXPECT_EQ(printed.customer, k("张记"));
    EXPECT_TRUE(capUi.messages.isEmpty());
}

// Mode jl loads order A001 from the database. A002 is inserted so the test shows that only the
// named order's header and its two lines reach the preview.
TEST_F(SprnWindowTest, PrintsTheCurrentOrderOfTheRecordsFromTheDatabase)
{
    OrderBuilder(db())
        .number("A001")
        .customer("李氏装饰")
        .set("日期", "2024-05-06")
        .set("大写金额", "贰佰元整")
        .set("交货日期", "2024-05-20")
        .set("录入人员", "小王")
        .state("未打印")
        .line("行1")
        .line("行2")
        .insert();
    OrderBuilder(db()).number("A002").customer("x").set("日期", "2024-05-07").set("大写金额", "y").line("other").insert();
    open(k("送货单B"));
    form->setMode(QStringLiteral("jl"));
    form->setRecordOrder(QStringLiteral("A001"));
    const Printed printed = print();
    ASSERT_EQ(printed.count, 1);
    EXPECT_EQ(printed.texts.value(QStringLiteral("shrq")), QStringLiteral("2024-05-06"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("shdno")), QStringLiteral("A001"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("dxje")), k("贰佰元整"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("jhrq")), QStringLiteral("2024-05-20"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("kdr")), k("小王"));
    EXPECT_EQ(printed.texts.value(QStringLiteral("gsmc")), k("明辉广告"));
    EXPECT_EQ(printed.lines, 2);
    EXPECT_EQ(printed.customer, k("李氏装饰"));
}

// Row 1's chosen name keeps its trailing space but prints from the trimmed file name. Row 2 has no
// file, so both Print and Report setup stop without a message and without calling the designer.
TEST_F(SprnWindowTest, TheChosenNameIsTrimmedAndAMissingFileEndsThePrintSilently)
{
    open();
    clickRow(1); // "送货单B " prints from 送货单B.fr3
    EXPECT_EQ(form->chosenName(), k("送货单B "));
    EXPECT_EQ(print().count, 1);
    clickRow(2); // 制作合同 has no layout file
    EXPECT_EQ(print().count, 0);
    bool designed = false;
    Report::setDesignFunction([&](Report &, QWidget *) { return designed = true; });
    button("designButton")->click();
    EXPECT_FALSE(designed);
    EXPECT_TRUE(capUi.messages.isEmpty());
}

// Report setup fills the layout with company and order values before the designer sees it. Only
// geometry changes go back to the file: shdno and dhcz stay empty, and gsmc keeps its own text and
// expressions flag, while shdno's move to x = 120 is kept.
TEST_F(SprnWindowTest, ReportSetupOpensTheDesignerOnTheFilledLayoutAndWritesTheFileBack)
{
    open(k("送货单A"));
    form->setMode(QStringLiteral("z"));
    form->setEntryOrder({QStringLiteral("2024-03-01"), QStringLiteral("N-1"), k("壹元整"), {}, {}, {}});
    QString shownPhone;
    QString shownNumber;
    // The stub checks that the dialog is passed as parent, records the filled texts, moves shdno
    // and returns true.
    Report::setDesignFunction([&](Report &report, QWidget *parent) {
        EXPECT_EQ(parent, form.get());
        shownPhone = report.layout().findObject(QStringLiteral("dhcz"))->text;
        shownNumber = report.layout().findObject(QStringLiteral("shdno"))->text;
        report.layout().findObject(QStringLiteral("shdno"))->rect.moveLeft(120);
        return true;
    });
    button("designButton")->click();
    EXPECT_EQ(shownPhone, QStringLiteral("电话: 020-1 传真: 020-2")) << "no English label in the designer";
    EXPECT_EQ(shownNumber, QStringLiteral("N-1"));

    Report written;
    ASSERT_TRUE(written.loadFromFile(layoutPath(k("送货单A"))));
    const ReportLayout &l = written.layout();
    EXPECT_EQ(l.findObject(QStringLiteral("shdno"))->rect.x(), 120);
    // The file keeps its own content, not this order's.
    EXPECT_TRUE(l.findObject(QStringLiteral("shdno"))->text.isEmpty());
    EXPECT_TRUE(l.findObject(QStringLiteral("dhcz"))->text.isEmpty());
    EXPECT_EQ(l.findObject(QStringLiteral("gsmc"))->text, k("公司名称"));
    EXPECT_TRUE(l.findObject(QStringLiteral("gsmc"))->expressions);
    // The next print uses the edited file.
    clickRow(0);
    Report printedLayout;
    ScopedShowReportHandler handler([&](Report &report) { printedLayout = report; });
    button("printButton")->click();
    EXPECT_EQ(printedLayout.layout().findObject(QStringLiteral("shdno"))->rect.x(), 120);
}

// Uses the real ReportDesigner, driven inside its modal loop. Ctrl+Down and Right together move
// shrq from (0, 22) to (0.5, 22.1). Text typed into shdno is saved with expressions set, while the
// company name filled in for display is not saved.
TEST_F(SprnWindowTest, ReportSetupWithTheRealDesignerSavesWhatTheUserMoved)
{
    installReportDesigner(capUi);
    open(k("送货单A"));
    // Registered before the click, because the designer blocks inside the click until okButton
    // closes it.
    onNextModal([&](QWidget *w) {
        auto *designer = qobject_cast<ReportDesigner *>(w);
        ASSERT_NE(designer, nullptr);
        EXPECT_EQ(designer->layout().findObject(QStringLiteral("gsmc"))->text, k("明辉广告"))
            << "the user sees what prints";
        designer->selectObject(QStringLiteral("shrq"));
        QTest::keyClick(designer->canvas(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(designer->canvas(), Qt::Key_Right);
        // The order number's box gets an expression of its own.
        designer->selectObject(QStringLiteral("shdno"));
        w->findChild<QPlainTextEdit *>(QStringLiteral("textEdit"))->setPlainText(k("No.[xhbdbst.\"送货单号\"]"));
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    button("designButton")->click();
    Report written;
    ASSERT_TRUE(written.loadFromFile(layoutPath(k("送货单A"))));
    const ReportLayout &l = written.layout();
    EXPECT_EQ(l.findObject(QStringLiteral("shrq"))->rect, QRectF(0.5, 22.1, 50, 6));
    EXPECT_TRUE(l.findObject(QStringLiteral("shrq"))->text.isEmpty());
    EXPECT_EQ(l.findObject(QStringLiteral("gsmc"))->text, k("公司名称"));
    EXPECT_EQ(l.findObject(QStringLiteral("shdno"))->text, k("No.[xhbdbst.\"送货单号\"]"));
    EXPECT_TRUE(l.findObject(QStringLiteral("shdno"))->expressions) << "what the user writes is evaluated";
}

// A layout that does not load is reported in one message beginning 报表格式已损坏. The designer is not
// called, and the file's bytes stay exactly as written.
TEST_F(SprnWindowTest, ADamagedLayoutIsShownAndNotOpenedForDesign)
{
    writeLayout(k("送货单A"), "<report><oops/></report>");
    open(k("送货单A"));
    bool designed = false;
    Report::setDesignFunction([&](Report &, QWidget *) { return designed = true; });
    button("designButton")->click();
    EXPECT_FALSE(designed);
    ASSERT_EQ(capUi.messages.size(), 1);
    EXPECT_TRUE(capUi.messages[0].text.startsWith(k("报表格式已损坏")))
        << capUi.messages[0].text.toStdString();
    QFile file(layoutPath(k("送货单A")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<report><oops/></report>"));
}

// Add appends the typed name to the list and to bbmc with an empty bc, then clears the edit. The
// new format prints once a file of its name exists. A second Add with the now empty edit leaves
// four entries: three from SetUp plus one.
TEST_F(SprnWindowTest, AddAppendsAFormatThatPrintsFromTheFileOfItsName)
{
    open();
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    name->setText(k("新格式"));
    button("addButton")->click();
    EXPECT_EQ(listed().last(), k("新格式"));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"),
                          {{QStringLiteral("n"), k("新格式")}})
                  .toInt(),
              1);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = :n"),
                            {{QStringLiteral("n"), k("新格式")}})
                    .toByteArray()
                    .isEmpty());

    writeLayout(k("新格式"));
    clickRow(int(listed().size()) - 1);
    EXPECT_EQ(print().count, 1);

    // An empty name adds nothing.
    button("addButton")->click();
    EXPECT_EQ(listed().size(), 4);
}

// Delete with nothing selected asks nothing. With row 1 selected, each click asks once: false
// keeps all three formats, and true removes the row from the list and from bbmc but leaves its
// .fr3 file.
TEST_F(SprnWindowTest, DeleteAsksAndRemovesTheSelectedFormat)
{
    open();
    button("deleteButton")->click(); // nothing selected: nothing asked
    EXPECT_TRUE(capUi.questions.isEmpty());

    clickRow(1);
    // Queued before the click, because the question is asked and answered inside it.
    capUi.answers << false;
    button("deleteButton")->click();
    ASSERT_EQ(capUi.questions.size(), 1);
    EXPECT_EQ(capUi.questions[0].text, k("您确定要删除这个报表格式吗?"));
    EXPECT_EQ(capUi.questions[0].caption, k("提示信息"));
    EXPECT_EQ(listed().size(), 3);

    capUi.answers << true;
    button("deleteButton")->click();
    EXPECT_EQ(listed(), (QStringList{k("送货单A"), k("制作合同")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM bbmc")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(layoutPath(k("送货单B")))) << "the layout file stays";
}

TEST_F(SprnWindowTest, CloseClosesTheWindow)
{
    open();
    button("closeButton")->click();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
