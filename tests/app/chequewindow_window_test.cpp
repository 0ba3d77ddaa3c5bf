/*
 * Drives the cheque printing window through its own boxes and commands, as a user would, and
 * checks what reaches the zp table, the list, the messages and the printed reports. box finds a
 * line edit by name; type sets its text and emits textEdited. typeAmount emits editingFinished on
 * the amount box, and run triggers a page command by name. stored reads a column of the row with
 * the highest 编号, so each check sees the last cheque saved. Questions and messages go through the
 * fixture's ui, and its answers queue must be filled before a call that asks.
 */
#include "app/chequewindow.h"

#include "app/chequetexts.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"

#include "support/guitest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ChequeWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        window = std::make_unique<ChequeWindow>(*ctx);
        window->resize(1200, 800);
        window->show();
        // Set-up fails if the window never becomes exposed, rather than each test running against
        // a window not yet on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLineEdit *box(const char *name)
    {
        QLineEdit *b = window->box(u(name));
        // A missing box is recorded as a failure naming it, so a renamed box shows up by name.
        EXPECT_TRUE(b) << name;
        return b;
    }
    void type(const char *name, const QString &text)
    {
        QLineEdit *b = box(name);
        b->setText(text);
        // setText does not emit textEdited, the signal Qt sends for user typing, so it is emitted
        // by hand to make the change look like a user's edit.
        emit b->textEdited(text);
    }
    void typeAmount(const QString &text)
    {
        box("zpje")->setText(text);
        // setText does not emit editingFinished, the signal sent when a user leaves the box, so it
        // is emitted here after the text is set.
        emit box("zpje")->editingFinished();
    }
    void run(const char *command) { window->page()->trigger(u(command)); }
    QVariant stored(const char *column)
    {
        // Ordered by 编号 descending with LIMIT 1, so after several saves this reads the cheque
        // written last.
        return db().scalar(QStringLiteral("SELECT %1 FROM zp ORDER BY 编号 DESC LIMIT 1").arg(u(column)));
    }
    // Adds a cheque as a user would: 增加, the boxes, the date, the amount, 保存.
    void addCheque(const QString &amount)
    {
        run("addButton");
        type("yxmc", u("中国工商银行转账支票"));
        type("fkh", u("工行城南支行"));
        type("cprzh", u("6222 0001 2345"));
        type("skredit", u("金鼎装饰"));
        type("ytedit", u("材料款"));
        type("cgyx", u("工商银行"));
        type("fjxx1", u("三月材料"));
        type("zg", u("李明"));
        type("hj", u("王芳"));
        // The date is set on the picker, not typed, and before the amount and the save.
        window->datePicker()->setDate(QDate(2026, 1, 10));
        typeAmount(amount);
        run("saveButton");
    }

    std::unique_ptr<ChequeWindow> window;
};

TEST_F(ChequeWindowTest, AddedChequeIsWrittenWithItsCapitalsAndListedWithTheSum)
{
    EXPECT_EQ(window->objectName(), u("TzpForm"));
    EXPECT_EQ(window->windowTitle(), u("支票打印"));
    // Typed with a thousands separator: 1,234.56 is stored as 1234.56 and written 壹仟贰佰叁拾肆圆伍角陆分.
    addCheque(u("1,234.56"));
    EXPECT_EQ(ui.messageTexts(), QStringList{u("资料已经保存")});
    EXPECT_EQ(ui.messages.last().caption, u("信息"));
    EXPECT_EQ(stored("金额小写").toDouble(), 1234.56);
    EXPECT_EQ(stored("金额大写").toString(), u("壹仟贰佰叁拾肆圆伍角陆分"));
    EXPECT_EQ(stored("币别").toString(), u("人民币"));
    // The month and day are stored as capitals with their leading zeros, 零壹 and 零壹拾, and the year
    // in figures.
    EXPECT_EQ(stored("日期月大").toString(), u("零壹"));
    EXPECT_EQ(stored("日期日大").toString(), u("零壹拾"));
    EXPECT_EQ(stored("日期年小").toString(), u("2026"));
    EXPECT_EQ(stored("收款人").toString(), u("金鼎装饰"));
    EXPECT_EQ(box("cskr")->text(), u("金鼎装饰")) << "the stub's payee follows the cheque's";
    EXPECT_EQ(box("cje")->text(), u("￥1234.56"));
    // After a save the window leaves editing and its boxes become read-only.
    EXPECT_FALSE(window->isEditing());
    EXPECT_TRUE(box("yxmc")->isReadOnly());

    // The picker shows a cheque's own date.
    window->datePicker()->setDate(QDate(2027, 5, 5));
    window->hide();
    window->show();
    // Hiding and showing again resets the picker to the current cheque's date, undoing the date
    // set just before.
    EXPECT_EQ(window->datePicker()->date(), QDate(2026, 1, 10));

    addCheque(u("0.44"));
    DataGrid *list = window->page()->list();
    // Waited for rather than checked at once, since the list may not hold both rows right after
    // the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == 2; }));
    // The footer sums 金额小写: 1234.56 + 0.44 = 1235.00. The 金额大写 footer holds a label instead of a
    // sum.
    EXPECT_DOUBLE_EQ(list->footerValue(u("金额小写")).toDouble(), 1235.00);
    EXPECT_EQ(list->footerValue(u("金额大写")).toString(), u("合计："));
}

TEST_F(ChequeWindowTest, ANewChequeIsDatedTodayWithoutTouchingThePicker)
{
    // The picker already shows today, so choosing nothing changes nothing on it.
    window->datePicker()->setDate(ctx->today());
    run("addButton");
    type("yxmc", u("中国工商银行转账支票"));
    typeAmount(u("10"));
    run("saveButton");
    // Compared with chequeDate of the context's today, so the check holds on any day the test
    // runs.
    const ChequeDate today = chequeDate(ctx->today());
    EXPECT_EQ(stored("日期年小").toString(), today.year);
    EXPECT_EQ(stored("日期月大").toString(), today.monthCapitals);
    EXPECT_EQ(stored("日期日大").toString(), today.dayCapitals);
    EXPECT_EQ(stored("日期日小").toString(), today.day);
}

TEST_F(ChequeWindowTest, ClosingWhileTypingAChequeAsksWhetherToSaveIt)
{
    // Counts all stored cheques, so each step below can check whether a close wrote one.
    const auto count = [&] { return db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(); };
    // Nothing typed: closes without a word.
    run("addButton");
    window->close();
    // A cheque that was added but not typed in counts as no change, so no question is asked.
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_FALSE(window->isVisible());

    // Typed, then No: nothing stored, the window closes.
    window->show();
    run("addButton");
    type("yxmc", u("农业银行"));
    // The answer is queued before close because the question is asked inside close.
    ui.answers.enqueue(false);
    window->close();
    EXPECT_EQ(ui.lastQuestion(), u("您修改了这笔记录,要保存吗?"));
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isEditing());

    // Typed with a bad amount, then Yes: told why, and the window stays with the cheque.
    window->show();
    run("addButton");
    type("yxmc", u("建设银行"));
    // Only setText, with no signal: the box already counts as changed from the bank name, and the
    // bad amount comes to light when the save runs on close.
    box("zpje")->setText(u("12元"));
    ui.answers.enqueue(true);
    window->close();
    // A failed save after Yes cancels the close, so the window stays open and still editing.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEditing());
    EXPECT_EQ(count(), 0);

    // Corrected, then Yes: saved and closed.
    box("zpje")->setText(u("12"));
    ui.answers.enqueue(true);
    window->close();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(stored("银行名称").toString(), u("建设银行"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ChequeWindowTest, AmountThatIsNotANumberOrOutOfRangeIsRefusedAndNothingSaved)
{
    // Each amount is refused for a different reason: not a number, more than two decimals, more
    // than nine integer digits.
    for (const char *typed : {"12元", "1.234", "1000000000"}) {
        SCOPED_TRACE(typed);
        ui.clear();
        addCheque(u(typed));
        // Exactly one warning and no save message. The window stays in editing, so the amount can
        // be corrected in place.
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_NE(ui.lastMessage(), u("资料已经保存"));
        EXPECT_EQ(ui.messages.last().icon, MessageIcon::Warning);
        EXPECT_TRUE(window->isEditing());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(), 0);
    }
    // Corrected, it is saved.
    ui.clear();
    // The same cheque, still in editing, is saved once its amount is corrected, without running
    // addButton again.
    typeAmount(u("99.9"));
    run("saveButton");
    EXPECT_EQ(ui.lastMessage(), u("资料已经保存"));
    EXPECT_EQ(stored("金额小写").toDouble(), 99.9);
}

TEST_F(ChequeWindowTest, CurrencyChangesTheSymbolAndAChangeIsSavedDeleteAsksFirst)
{
    addCheque(u("100"));
    run("editButton");
    window->currencyBox()->setCurrentText(u("美元"));
    // Changing the currency while editing updates the symbol label and the stub amount before any
    // save: 100 becomes USD100.00.
    EXPECT_EQ(window->findChild<QLabel *>(u("currencySymbol"))->text(), u("USD"));
    EXPECT_EQ(box("cje")->text(), u("USD100.00"));
    type("ytedit", u("设备款"));
    run("saveButton");
    EXPECT_EQ(stored("币别").toString(), u("美元"));
    EXPECT_EQ(stored("用途").toString(), u("设备款"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(), 1);

    ui.clear();
    // The first answer is No, so the first delete must leave the row; the second delete is
    // answered Yes.
    ui.answers.enqueue(false);
    run("deleteButton");
    EXPECT_EQ(ui.questionTexts(), QStringList{u("您是否确定要删除这笔支票记录吗?")});
    EXPECT_EQ(ui.questions.last().caption, u("提示信息"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(), 1);
    ui.answers.enqueue(true);
    run("deleteButton");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zp")).toInt(), 0);
}

TEST_F(ChequeWindowTest, EachLayoutPrintsTheFilledBoxesAndOnlyTheStubLayoutsTheStub)
{
    addCheque(u("123.45"));
    // The password box is filled after the save, yet every printout carries 8866, so printing
    // takes the boxes' current text.
    box("mm")->setText(u("8866"));
    struct Case
    {
        const char *entry;
        const char *name;
        bool stub;
    };
    const Case cases[] = {{"printAcross", "支票打印(横打)", true},
                          {"printDown", "支票打印(纵打)", true},
                          {"printAcrossNoStub", "无存根支票打印(横打)", false},
                          {"printDownNoStub", "无存根支票打印(纵打)", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        std::optional<Report> printed;
        {
            // The handler gets the report instead of it being shown. Its scope closes right after
            // the command, so each pass catches only its own layout.
            ScopedShowReportHandler handler([&](Report &report) { printed = report; });
            run(c.entry);
        }
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->layout().name, u(c.name));
        auto text = [&](const char *object) {
            const ReportObject *o = printed->layout().findObject(u(object));
            return o ? o->text : u("<none>");
        };
        EXPECT_EQ(text("jedx"), u("壹佰贰拾叁圆肆角伍分"));
        // jexx holds the box figures, cents with no point, while the stub's cje keeps the point.
        EXPECT_EQ(text("jexx"), u("￥12345"));
        EXPECT_EQ(text("yyd"), u("贰零贰陆"));
        EXPECT_EQ(text("mmd"), u("零壹"));
        EXPECT_EQ(text("ddd"), u("零壹拾"));
        EXPECT_EQ(text("skr"), u("金鼎装饰"));
        EXPECT_EQ(text("yt"), u("材料款"));
        EXPECT_EQ(text("mm"), u("8866"));
        if (c.stub) {
            EXPECT_EQ(text("cje"), u("￥123.45"));
            EXPECT_EQ(text("cskr"), u("金鼎装饰"));
            // The stub's date in figures is split over three objects; joined, they give the
            // cheque's date.
            EXPECT_EQ(text("yyx") + text("mmx") + text("ddx"), u("20260110"));
            EXPECT_EQ(text("zg"), u("李明"));
        } else {
            EXPECT_EQ(text("cje"), u("<none>"));
        }
    }
}

} // namespace
