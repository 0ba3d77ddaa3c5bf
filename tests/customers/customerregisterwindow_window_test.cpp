/*
 * GUI tests of the customer register window: editing a record only between 修改 and 保存, refusing bad
 * credit limits, opening while another connection holds a write transaction, showing a record
 * changed elsewhere, the browse list's debts and debtor filter, the attribute window, and leaving
 * a record with typed changes. The fixture logs in as 财务, stores two customers, one order with a
 * part payment and one 客户属性 row, then shows the window. Each test drives widgets found by column
 * or object name and checks both the widgets and the stored rows through db(). The leave tests run
 * every row of kLeaveCases on both SQLite and PostgreSQL.
 */
#include "customers/customerregisterwindow.h"
#include "db/database.h"
#include "orders/customertreepanel.h"
#include "rules/staterules.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/tableeditwindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <optional>
#include <tuple>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class CustomerRegisterWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // With no test database the fixture builds nothing more, so the window is never created.
        if (!m_test)
            return;
        // The register is opened and used under 管理 or 财务.
        loginAs(u("A"), u("财务"));
        CustomerBuilder(db()).name(u("金鼎装饰")).set(u("客户简称"), u("金鼎装饰工程有限公司")).insert();
        CustomerBuilder(db()).name(u("华联超市")).set(u("客户简称"), u("华联超市连锁")).insert();
        // H1 totals 300 with 120 received, which makes this customer's debt 300 − 120 = 180, the
        // figure the browse tests expect.
        OrderBuilder(db()).number("H1").customer("华联超市").total(300).set(u("已收金额"), 120).insert();
        // This single row is where the 客户状态 pick list gets its only value, 合作中.
        db().exec(u("INSERT INTO 客户属性 (客户状态, 付款方式) VALUES ('合作中', '月结')"));
        window = std::make_unique<CustomerRegisterWindow>(*ctx);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Returns null when the column's field is not a QLineEdit, and callers dereference the result,
    // so only use it for line-edit columns.
    QLineEdit *line(const char *column) { return qobject_cast<QLineEdit *>(window->field(u(column))); }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(u(name)); }
    DataGrid *browse() { return window->page()->list(); }

    std::unique_ptr<CustomerRegisterWindow> window;
};

TEST_F(CustomerRegisterWindowTest, ARecordIsChangedOnlyBetweenEditAndSave)
{
    EXPECT_EQ(window->objectName(), u("TaddcustForm"));
    EXPECT_EQ(window->tabs()->tabText(0), u("客户资料"));
    EXPECT_EQ(window->tabs()->tabText(1), u("客户浏览"));
    ASSERT_GT(window->currentPsid(), 0) << "the tree's first customer is shown";
    const QString name = line("客户名称")->text();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(line("客户编号")->isReadOnly());
    EXPECT_EQ(qobject_cast<PickBox *>(window->field(u("客户状态")))->values(), QStringList{u("合作中")});

    button("editBtn")->click();
    EXPECT_FALSE(line("客户编号")->isReadOnly());
    EXPECT_TRUE(line("客户名称")->isReadOnly()) << "renamed in the tree only";
    line("客户编号")->setText(u("K-01"));
    line("客户状态")->setText(u("合作中"));
    // A credit limit is money, read as every typed amount is.
    const std::pair<const char *, const char *> refused[] = {
        {"五千", "信用额度必须是数字（例如 1234.50），请重新输入！"},
        {"5e3", "信用额度必须是数字（例如 1234.50），请重新输入！"},
        {"-1", "信用额度不能小于零！"},
        {"12345678901234567890", "信用额度太大，最多 15 位整数，请检查后重新输入！"},
    };
    // Every refused amount must leave the record in edit mode and write nothing: even the 客户编号
    // typed before it stays null in the table.
    for (const auto &[typed, message] : refused) {
        line("信用额度")->setText(u(typed));
        button("saveBtn")->click();
        EXPECT_EQ(ui.lastMessage(), u(message)) << typed;
        EXPECT_FALSE(line("客户编号")->isReadOnly()) << "the record stays open";
        EXPECT_TRUE(
            db().scalar(u("SELECT 客户编号 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).isNull());
    }

    line("信用额度")->setText(u("5000"));
    button("saveBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("资料已经保存！"));
    EXPECT_TRUE(line("客户编号")->isReadOnly());
    EXPECT_EQ(db().scalar(u("SELECT 客户编号 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).toString(), u("K-01"));
    EXPECT_EQ(db().scalar(u("SELECT 信用额度 FROM cust WHERE 客户名称 = :n"), {{u("n"), name}}).toDouble(), 5000.0);
}

TEST_F(CustomerRegisterWindowTest, OpeningWritesNothingWhileAnotherWorkstationHoldsTheDatabase)
{
    // The first window's stored-amount update has to finish before the window is dropped and the
    // other connection starts its transaction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->storingAmounts(); }));
    window.reset();
    // H2 adds a debt of 20, so 华联超市 now owes 180 + 20 = 200.
    OrderBuilder(db()).number("H2").customer("华联超市").total(20).insert();
    std::unique_ptr<Database> other = m_test->reopen();
    // The other connection keeps this transaction and its uncommitted 备注 change open until the
    // COMMIT below. The window must still open and read, and must not overwrite that 备注
    // afterwards.
    other->exec(u("BEGIN IMMEDIATE"));
    other->exec(u("UPDATE cust SET 备注 = '盘点中' WHERE 客户名称 = '金鼎装饰'"));

    // Opened, its record shown and its list read while the other holds the write lock.
    window = std::make_unique<CustomerRegisterWindow>(*ctx);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_GT(window->currentPsid(), 0);
    window->page()->runSearch(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 2 && !browse()->totalsPending(); }));
    EXPECT_EQ(browse()->footerValue(u("欠款金额")).toDouble(), 200.0) << "the new order is counted";
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    // While the lock is held, the amount update is still pending rather than failed, and no
    // message is shown.
    EXPECT_TRUE(window->storingAmounts()) << "the stored amounts wait for the lock, behind the window";

    other->exec(u("COMMIT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->storingAmounts(); }, 30000));
    EXPECT_EQ(db().scalar(u("SELECT 欠款金额 FROM cust WHERE 客户名称 = '华联超市'")).toDouble(), 200.0);
    EXPECT_EQ(db().scalar(u("SELECT 备注 FROM cust WHERE 客户名称 = '金鼎装饰'")).toString(), u("盘点中"));
}

TEST_F(CustomerRegisterWindowTest, ARecordChangedOnAnotherWorkstationMeanwhileIsShownAsItIsNow)
{
    const int psid = window->currentPsid();
    ASSERT_GT(psid, 0);
    button("editBtn")->click();
    line("联系人")->setText(u("小李"));
    // A second connection changes 联系人 between 修改 and 保存. The save then reports changedMeanwhile,
    // reloads the row and leaves edit mode, and the typed 小李 is never stored.
    m_test->reopen()->exec(u("UPDATE cust SET 联系人 = '老王' WHERE psid = :p"), {{u("p"), psid}});
    button("saveBtn")->click();
    EXPECT_EQ(ui.lastMessage(), StateRules::changedMeanwhile());
    EXPECT_EQ(line("联系人")->text(), u("老王")) << "the record as it now is";
    EXPECT_TRUE(line("客户编号")->isReadOnly());
    EXPECT_EQ(db().scalar(u("SELECT 联系人 FROM cust WHERE psid = :p"), {{u("p"), psid}}).toString(),
              u("老王"));
}

TEST_F(CustomerRegisterWindowTest, TheBrowseListShowsLiveDebtsAndTheDebtors)
{
    window->page()->runSearch(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 2 && !browse()->totalsPending(); }));
    // Only H1 exists here, so the footer shows debt 300 − 120 = 180 and a traded amount of 300.
    EXPECT_EQ(browse()->footerValue(u("欠款金额")).toDouble(), 180.0);
    EXPECT_EQ(browse()->footerValue(u("交易金额")).toDouble(), 300.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->storingAmounts(); }));
    EXPECT_EQ(db().scalar(u("SELECT 欠款金额 FROM cust WHERE 客户名称 = '华联超市'")).toDouble(), 180.0)
        << "the stored amounts follow the orders behind the window";

    // After qkkh, only 华联超市 is listed, since it is the one customer with a debt, and its row is
    // painted magenta.
    window->page()->trigger(u("qkkh"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 1; }));
    EXPECT_EQ(browse()->value(0, u("客户名称")).toString(), u("华联超市"));
    EXPECT_EQ(browse()->view()->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 255));

    window->tabs()->setCurrentIndex(1);
    QTableView *view = browse()->view();
    const QPoint at = view->visualRect(view->model()->index(0, 1)).center();
    // A click followed by a double click on a row opens that customer on the 客户资料 tab.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    EXPECT_EQ(line("客户名称")->text(), u("华联超市"));
}

TEST_F(CustomerRegisterWindowTest, TheAttributeWindowKeepsThePickLists)
{
    TableEditWindow *attributes = window->attributesWindow();
    EXPECT_EQ(attributes->objectName(), u("TkhsxForm"));
    // This runs once the attribute window is shown modally. It adds a row, sets 客户来源, saves, and
    // closes the window so that the click below returns.
    onNextModal([&](QWidget *w) {
        attributes->add();
        attributes->grid()->setValue(attributes->grid()->currentRow(), u("客户来源"), u("老客户介绍"));
        attributes->saveAll();
        w->close();
    });
    button("attributesBtn")->click();
    EXPECT_EQ(ui.lastMessage(), u("客户属性已经保存！"));
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM 客户属性 WHERE 客户来源 = '老客户介绍'")).toInt(), 1);
}

// Typed changes of a record and the user choosing another customer (or closing) before 保存.
enum class Leave
{
    TreeClick, // a click on the other customer in the tree
    BrowseRow, // a double click on the other customer's row of the browse list
    Close,     // 关闭
};

// One scenario of leaving a record: how the user leaves it, what was typed, how the save question
// is answered, and the expected outcome.
struct LeaveCase
{
    const char *name;
    Leave by;
    bool typed;                 // an address typed after 修改
    const char *credit;         // typed into 信用额度 as well; a bad one makes the save fail
    std::optional<bool> answer; // to "您修改了这笔记录,要保存吗?"; none when nothing is asked
    bool saved;                 // the typed address is stored
    bool leaves;                // the other customer is shown (the window closes)
};

// The credit value 五千 is refused just like in the credit check, so answering yes still fails the
// save and keeps the record. Only the tree has a case where nothing was typed.
const LeaveCase kLeaveCases[] = {
    {"YesSavesThenTheTreeMoves", Leave::TreeClick, true, "", true, true, true},
    {"NoDropsThenTheTreeMoves", Leave::TreeClick, true, "", false, false, true},
    {"AFailedSaveKeepsTheTreeOnTheRecord", Leave::TreeClick, true, "五千", true, false, false},
    {"AnUntouchedRecordIsLeftWithoutAQuestion", Leave::TreeClick, false, "", std::nullopt, false, true},
    {"YesSavesThenTheBrowseRowIsShown", Leave::BrowseRow, true, "", true, true, true},
    {"NoDropsThenTheBrowseRowIsShown", Leave::BrowseRow, true, "", false, false, true},
    {"AFailedSaveKeepsTheRecordForABrowseRow", Leave::BrowseRow, true, "五千", true, false, false},
    {"YesSavesThenTheWindowCloses", Leave::Close, true, "", true, true, true},
    {"NoDropsThenTheWindowCloses", Leave::Close, true, "", false, false, true},
    {"AFailedSaveKeepsTheWindowOpen", Leave::Close, true, "五千", true, false, false},
};

// Lets gtest print a case by its name in failure output instead of its raw bytes.
void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class CustomerRegisterLeaveTest : public CustomerRegisterWindowTest,
                                  public ::testing::WithParamInterface<std::tuple<Engine, LeaveCase>>
{
protected:
    Engine engine() const override { return std::get<0>(GetParam()); }

    // Sends the text as an input-method commit, so it arrives as user input rather than a
    // programmatic setText. selectAll makes it replace whatever the field held.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
    }
    QString storedAddress(int psid)
    {
        return db().scalar(u("SELECT 送货地址 FROM cust WHERE psid = :p"), {{u("p"), psid}}).toString();
    }
    void clickInTree(int psid)
    {
        QTreeView *tree = window->customerTree()->tree();
        // The item is found by psid anywhere in the tree, and exactly one match is required before
        // clicking its center.
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0), CustomerTreePanel::PsidRole, psid, 1,
                                 Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()).center());
    }
    void doubleClickInBrowse(int psid)
    {
        window->page()->runSearch(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browse()->rowCount() == 2; }));
        window->tabs()->setCurrentIndex(1);
        // The search lists both customers; pick the row holding psid, or else the other one.
        const int row = browse()->value(0, u("psid")).toInt() == psid ? 0 : 1;
        QTableView *view = browse()->view();
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_P(CustomerRegisterLeaveTest, TypedChangesAreSavedOrDroppedAsTheUserSaysAndAFailedSaveStays)
{
    const LeaveCase &c = std::get<1>(GetParam());
    const int edited = window->currentPsid();
    ASSERT_GT(edited, 0);
    // The fixture stores two customers, so this is the one not shown at the start.
    const int other = db().scalar(u("SELECT psid FROM cust WHERE psid <> :p"), {{u("p"), edited}}).toInt();
    const QString typed = u("城东路8号");

    button("editBtn")->click();
    if (c.typed) {
        type(line("送货地址"), typed);
        if (*c.credit)
            type(line("信用额度"), u(c.credit));
    }
    // The answer is queued before leaving so that the question is answered the moment it is asked.
    // Nothing is queued when no question is expected.
    if (c.answer)
        ui.answers.enqueue(*c.answer);
    switch (c.by) {
    case Leave::TreeClick:
        clickInTree(other);
        break;
    case Leave::BrowseRow:
        doubleClickInBrowse(other);
        break;
    case Leave::Close:
        window->findChild<QPushButton *>(u("closeBtn"))->click();
        break;
    }
    // The tree is put back once its own move is over.
    QApplication::processEvents();

    EXPECT_EQ(ui.questionTexts(), c.answer ? QStringList{u("您修改了这笔记录,要保存吗?")} : QStringList{})
        << "asked once, whatever the tree says of the click";
    // Neither fixture customer has a 送货地址, so an unsaved case reads back an empty string.
    EXPECT_EQ(storedAddress(edited), c.saved ? typed : QString());
    if (c.saved) {
        EXPECT_EQ(ui.lastMessage(), u("资料已经保存！"));
    } else if (c.answer && *c.answer) {
        EXPECT_EQ(ui.lastMessage(), u("信用额度必须是数字（例如 1234.50），请重新输入！"));
    }

    // Closing hides the window rather than destroying it, which is why it can be shown again and
    // checked.
    if (c.by == Leave::Close) {
        EXPECT_EQ(window->isVisible(), !c.leaves);
        if (c.leaves) {
            // Shown again, the form reads what is stored.
            window->show();
            EXPECT_EQ(line("送货地址")->text(), storedAddress(window->currentPsid()));
            EXPECT_TRUE(line("送货地址")->isReadOnly());
        }
    } else if (c.leaves) {
        EXPECT_EQ(window->currentPsid(), other);
        EXPECT_TRUE(line("送货地址")->isReadOnly());
        EXPECT_EQ(line("送货地址")->text(), storedAddress(other));
        EXPECT_EQ(window->tabs()->currentIndex(), 0);
        if (c.by == Leave::TreeClick) {
            EXPECT_EQ(window->customerTree()->currentPsid(), other);
        }
    }
    // A failed save must keep the window, the tree and the editable field on the edited customer,
    // with the typed text still in the field.
    if (!c.leaves) {
        EXPECT_EQ(window->currentPsid(), edited);
        EXPECT_EQ(window->customerTree()->currentPsid(), edited)
            << "the tree stays on the customer being edited";
        EXPECT_FALSE(line("送货地址")->isReadOnly());
        EXPECT_EQ(line("送货地址")->text(), typed) << "what was typed is still there";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CustomerRegisterLeaveTest,
                         ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                                            ::testing::ValuesIn(kLeaveCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Engine, LeaveCase>> &info) {
                             // The engine suffix keeps the names of the SQLite and PostgreSQL
                             // instances of the same case distinct.
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == Engine::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

} // namespace
