/*
 * GUI tests that drive CustomerTreePanel through a shown window: building the customer tree from
 * the database, find-as-you-type, the command buttons each host offers, adding, renaming and
 * deleting through scripted dialogs, drag-and-drop moves, and a timing check on a large tree. The
 * fixture wraps the test database and a ScriptedUi recorder in an AppContext. Each test seeds rows
 * through CustomerTreeStore, then calls open(), which builds, shows, activates and reloads the
 * panel. Results are checked through the view's model, the panel's accessors, signal spies and
 * direct SQL. TearDown fails any test that leaves scripted answers unconsumed.
 */
#include "db/database.h"
#include "orders/customertree.h"
#include "orders/customertreepanel.h"
#include "support/builders.h"
#include "support/guitest.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Turns a UTF-8 literal into a QString; every Chinese name, caption and SQL text in these tests
// goes through it.
QString k(const char *text)
{
    return QString::fromUtf8(text);
}

class CustTreeWindowTest : public GuiTest
{
protected:
    // The base setup runs first, then the context is built from db(), the recorder rec and the
    // temporary directory path, which is passed twice.
    void SetUp() override
    {
        GuiTest::SetUp();
        uiCtx = std::make_unique<AppContext>(db(), rec, m_dir.path(), m_dir.path());
    }

    // Each queued answer must have been consumed, so scripting a dialog the panel never opens
    // fails the test. Every prompt the panel opened must also have started with an empty text.
    void TearDown() override
    {
        EXPECT_TRUE(rec.promptAnswers.isEmpty()) << "prompt answers left unused";
        EXPECT_TRUE(rec.answers.isEmpty()) << "question answers left unused";
        for (const ScriptedUi::Prompted &p : rec.prompts)
            EXPECT_TRUE(p.text.isEmpty()) << "the answer box starts empty: " << p.label.toStdString();
    }

    // Any earlier panel is replaced, so each call starts fresh with the default selection. The spy
    // is attached before reload() so that reload's customerChanged is counted; tests expect
    // exactly one. Waiting for the window to become active lets the focus assertions hold.
    CustomerTreePanel &open(CustomerTreeHost host = CustomerTreeHost::OrderIntake)
    {
        panel = std::make_unique<CustomerTreePanel>(*uiCtx, host);
        panel->resize(260, 420);
        changed = std::make_unique<QSignalSpy>(panel.get(), &CustomerTreePanel::customerChanged);
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        panel->reload();
        return *panel;
    }

    // Inserts a customer and returns its new psid. A father of 0 makes it top level, and siblings
    // appear in insertion order.
    int add(int father, const char *name) { return CustomerTreeStore(db()).add(father, k(name)); }

    // 华东集团 ┬ 杭州分公司 ┬ 西湖门店
    //          │            └ 滨江门店
    //          └ 上海分公司
    // 新华书店
    // 明星影楼 ─ 明星婚纱
    void smallTree()
    {
        // Stores each psid in the public fields that the table-driven cases point at.
        east = add(0, "华东集团");
        hz = add(east, "杭州分公司");
        xihu = add(hz, "西湖门店");
        binjiang = add(hz, "滨江门店");
        sh = add(east, "上海分公司");
        books = add(0, "新华书店");
        star = add(0, "明星影楼");
        bridal = add(star, "明星婚纱");
    }

    QTreeView *tree() { return panel->tree(); }
    QAbstractItemModel *model() { return tree()->model(); }

    // Depth-first search over column 0 by PsidRole. It checks a row before that row's children and
    // siblings in row order. It returns an invalid index when the psid is not shown, which the
    // delete tests use to confirm removal.
    QModelIndex indexOf(int psid, const QModelIndex &parent = {})
    {
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex i = model()->index(r, 0, parent);
            if (i.data(CustomerTreePanel::PsidRole).toInt() == psid)
                return i;
            const QModelIndex below = indexOf(psid, i);
            if (below.isValid())
                return below;
        }
        return {};
    }

    // The tree as shown: names, children in brackets.
    std::string shape(const QModelIndex &parent = {})
    {
        // For example, 杭州分公司 with two children renders as "杭州分公司(西湖门店 滨江门店)". Siblings are joined
        // by single spaces and leaves get no brackets.
        QStringList parts;
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex i = model()->index(r, 0, parent);
            QString part = i.data().toString();
            if (model()->rowCount(i) > 0)
                part += QLatin1Char('(') + QString::fromStdString(shape(i)) + QLatin1Char(')');
            parts << part;
        }
        return parts.join(QLatin1Char(' ')).toStdString();
    }

    std::string current() { return panel->currentName().toStdString(); }
    // Runs a single-value query with :id bound to the given psid.
    QVariant stored(const char *sql, int psid) { return db().scalar(k(sql), {{k("id"), psid}}); }

    // Types as an input method does: the text arrives in whichever widget has the focus.
    void type(const QString &text)
    {
        // A committed input-method string reaches whichever widget has focus, so callers focus the
        // find box first. Chinese text can be typed this way, which key clicks could not do.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }

    void click(QPushButton *button)
    {
        // Clicking a hidden or disabled button would silently do nothing, so these assertions make
        // that case fail instead.
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Queues scripted replies: promptAnswers (std::nullopt acts as Cancel) and answers for yes/no
    // questions. It also records every prompt, question and message the panel showed.
    ScriptedUi rec;
    std::unique_ptr<AppContext> uiCtx;
    std::unique_ptr<CustomerTreePanel> panel;
    std::unique_ptr<QSignalSpy> changed;

public: // the cases of table-driven tests point at these
    // Zero until smallTree() fills them.
    int east = 0, hz = 0, xihu = 0, binjiang = 0, sh = 0, books = 0, star = 0, bridal = 0;
};

// Expects the first leaf in display order to be selected: 华东集团 → 杭州分公司 → 西湖门店. Its ancestors are
// expanded while the untouched 明星影楼 branch stays collapsed. The single customerChanged signal
// carries the psid and the name.
TEST_F(CustTreeWindowTest, BuildsTheTreeAndSelectsTheFirstLeaf)
{
    smallTree();
    open();
    EXPECT_EQ(
        shape(),
        k("华东集团(杭州分公司(西湖门店 滨江门店) 上海分公司) 新华书店 明星影楼(明星婚纱)").toStdString());
    EXPECT_EQ(panel->currentPsid(), xihu);
    EXPECT_TRUE(tree()->selectionModel()->isSelected(indexOf(xihu)));
    EXPECT_TRUE(tree()->isExpanded(indexOf(hz)));
    EXPECT_FALSE(tree()->isExpanded(indexOf(star)));
    EXPECT_TRUE(tree()->hasFocus());
    ASSERT_EQ(changed->count(), 1);
    EXPECT_EQ(changed->at(0).at(0).toInt(), xihu);
    EXPECT_EQ(changed->at(0).at(1).toString(), k("西湖门店"));

    // The object names and the label's buddy are checked as fixed values.
    EXPECT_EQ(tree()->objectName(), k("trv"));
    EXPECT_EQ(panel->findBox()->objectName(), k("Lnode"));
    auto *label = panel->findChild<QLabel *>(k("findLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), k("查找客户："));
    EXPECT_EQ(label->buddy(), panel->findBox());
}

// After the external add and move, 新华书店 becomes the first top-level row, so its new child 新华书店二店
// becomes the first leaf and is selected.
TEST_F(CustTreeWindowTest, ReloadShowsChangesMadeElsewhere)
{
    smallTree();
    open();
    const int later = add(books, "新华书店二店");
    CustomerTreeStore(db()).move(east, star);
    panel->reload();
    EXPECT_EQ(
        shape(),
        k("新华书店(新华书店二店) 明星影楼(华东集团(杭州分公司(西湖门店 滨江门店) 上海分公司) 明星婚纱)")
            .toStdString());
    EXPECT_EQ(panel->currentPsid(), later);
}

// Even with no rows, reload still emits one customerChanged, carrying psid 0. Rename and delete
// are disabled.
TEST_F(CustTreeWindowTest, EmptyDatabaseShowsNothingSelected)
{
    open(CustomerTreeHost::CustomerRegister);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(panel->currentPsid(), 0);
    ASSERT_EQ(changed->count(), 1);
    EXPECT_EQ(changed->at(0).at(0).toInt(), 0);
    EXPECT_FALSE(panel->commandButton(CustomerCommand::Rename)->isEnabled());
    EXPECT_FALSE(panel->commandButton(CustomerCommand::Delete)->isEnabled());
    // Without a selection rename and delete ask nothing (an unscripted prompt fails the test).
    panel->renameCustomer();
    panel->deleteCustomer();
    EXPECT_TRUE(rec.prompts.isEmpty());
    EXPECT_TRUE(rec.questions.isEmpty());
}

// Each captions array is indexed by CustomerCommand(i), so its order must match the enum: new,
// sub, rename, delete. An "&" marks the mnemonic letter.
TEST_F(CustTreeWindowTest, HostsGetTheirCaptionsAndCommands)
{
    struct Case
    {
        CustomerTreeHost host;
        const char *treeName;
        std::array<const char *, 4> captions; // nullptr: not offered
    };
    const Case cases[] = {
        {CustomerTreeHost::OrderIntake, "trv", {"&F新建客户", "&N下级客户", "&R客户改名", nullptr}},
        {CustomerTreeHost::CustomerRegister, "trv", {"新建客户&T", "下级客户&N", "客户改名&C", "删除客户&D"}},
        {CustomerTreeHost::Production, "trvz", {nullptr, nullptr, nullptr, nullptr}},
        {CustomerTreeHost::Receipts, "trvz", {nullptr, nullptr, nullptr, nullptr}},
    };
    for (const Case &c : cases) {
        // The panel is constructed without open(), so no spy or reload is involved; only captions,
        // visibility and tree names are checked.
        CustomerTreePanel p(*uiCtx, c.host);
        p.show();
        EXPECT_EQ(p.tree()->objectName(), k(c.treeName));
        for (int i = 0; i < 4; ++i) {
            const auto command = CustomerCommand(i);
            QPushButton *b = p.commandButton(command);
            // The stream arguments name the failing case in the test output.
            EXPECT_EQ(p.isCommandAvailable(command), c.captions[i] != nullptr) << c.treeName << i;
            EXPECT_EQ(b->isVisible(), c.captions[i] != nullptr) << c.treeName << i;
            if (c.captions[i]) {
                EXPECT_EQ(b->text(), k(c.captions[i]));
            }
        }
    }
}

// OrderIntake selects the first match in display order and Production selects the last. For
// example, "华" hits 华东集团 first and 新华书店 last. When nothing matches, the selection stays on 西湖门店,
// the leaf open() chose, and findMatched is not emitted.
TEST_F(CustTreeWindowTest, FindSelectsTheFirstMatchInDisplayOrder)
{
    smallTree();
    struct Case
    {
        const char *text;
        // A pointer to one of the fixture's psid fields, read through this->* once smallTree() has
        // filled it.
        int CustTreeWindowTest::*first; // nullptr: no match, selection stays
        int CustTreeWindowTest::*last;
    };
    const Case cases[] = {
        {"分公司", &CustTreeWindowTest::hz, &CustTreeWindowTest::sh},
        {"门店", &CustTreeWindowTest::xihu, &CustTreeWindowTest::binjiang},
        {"明星", &CustTreeWindowTest::star, &CustTreeWindowTest::bridal},
        {"华", &CustTreeWindowTest::east, &CustTreeWindowTest::books},
        {"婚纱", &CustTreeWindowTest::bridal, &CustTreeWindowTest::bridal},
        {"上海 ", nullptr, nullptr}, // not trimmed
        {"银行", nullptr, nullptr},
    };
    for (CustomerTreeHost host : {CustomerTreeHost::OrderIntake, CustomerTreeHost::Production}) {
        for (const Case &c : cases) {
            // Reopened for every case so that each search starts from the default selection.
            open(host);
            QSignalSpy matched(panel.get(), &CustomerTreePanel::findMatched);
            panel->findBox()->setFocus();
            type(k(c.text));
            const bool last = host == CustomerTreeHost::Production;
            const auto expected = last ? c.last : c.first;
            // The streamed text and flag identify the failing case.
            EXPECT_EQ(panel->currentPsid(), expected ? this->*expected : xihu) << c.text << " last=" << last;
            EXPECT_EQ(matched.count(), expected ? 1 : 0) << c.text;
            EXPECT_TRUE(panel->findBox()->hasFocus());
        }
    }
}

// The search runs on the whole box text after each commit. "明" matches 明星影楼; "明星婚" then matches
// 明星婚纱. findMatched carries the text that matched.
TEST_F(CustTreeWindowTest, FindBoxKeepsTheFocusWhileTyping)
{
    smallTree();
    open();
    QSignalSpy matched(panel.get(), &CustomerTreePanel::findMatched);
    panel->findBox()->setFocus();
    type(k("明"));
    EXPECT_EQ(panel->currentPsid(), star);
    type(k("星婚"));
    EXPECT_EQ(panel->findBox()->text(), k("明星婚"));
    EXPECT_EQ(panel->currentPsid(), bridal);
    ASSERT_EQ(matched.count(), 2);
    EXPECT_EQ(matched.last().at(0).toString(), k("明星婚"));
    // A text that no longer matches leaves the selection where it was.
    type(k("礼"));
    EXPECT_EQ(panel->currentPsid(), bridal);
    panel->findBox()->clear();
    EXPECT_EQ(panel->currentPsid(), bridal);
    // Enter hands over to the tree.
    QTest::keyClick(panel->findBox(), Qt::Key_Return);
    EXPECT_TRUE(tree()->hasFocus());
}

// NewCustomer adds a sibling of the current customer and SubCustomer adds a child. The new row
// becomes current and the name is trimmed before it is stored.
TEST_F(CustTreeWindowTest, NewAndSubCustomerThroughTheButtons)
{
    smallTree();
    open();
    QSignalSpy added(panel.get(), &CustomerTreePanel::customerAdded);

    // Same level as 西湖门店: last child of 杭州分公司.
    rec.promptAnswers.enqueue(k("  湖滨门店 "));
    click(panel->commandButton(CustomerCommand::NewCustomer));
    const int lake = panel->currentPsid();
    EXPECT_EQ(current(), k("湖滨门店").toStdString());
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", lake).toInt(), hz);
    EXPECT_EQ(stored("SELECT 客户名称 FROM cust WHERE psid = :id", lake).toString(), k("湖滨门店"));
    // Row 2 places it after 西湖门店 and 滨江门店, at the end of 杭州分公司's children.
    EXPECT_EQ(indexOf(lake).row(), 2);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), lake);

    // Below the new one.
    rec.promptAnswers.enqueue(k("湖滨门店一楼"));
    click(panel->commandButton(CustomerCommand::SubCustomer));
    const int floor = panel->currentPsid();
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", floor).toInt(), lake);
    EXPECT_EQ(indexOf(floor).parent(), indexOf(lake));

    // Same level as a top-level customer is top level.
    panel->selectCustomer(books);
    rec.promptAnswers.enqueue(k("新客户"));
    click(panel->commandButton(CustomerCommand::NewCustomer));
    const int top = panel->currentPsid();
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", top).toInt(), 0);
    // Appended after the three existing top-level customers.
    EXPECT_EQ(indexOf(top).row(), 3);
    EXPECT_FALSE(indexOf(top).parent().isValid());

    // Cancel and blank answers do nothing.
    const int before = db().scalar(k("SELECT COUNT(*) FROM cust")).toInt();
    rec.promptAnswers.enqueue(std::nullopt);
    click(panel->commandButton(CustomerCommand::NewCustomer));
    rec.promptAnswers.enqueue(k("   "));
    click(panel->commandButton(CustomerCommand::SubCustomer));
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM cust")).toInt(), before);
    EXPECT_EQ(panel->currentPsid(), top);
    EXPECT_EQ(added.count(), 3);

    ASSERT_EQ(rec.prompts.size(), 5);
    EXPECT_EQ(rec.prompts[0].caption, k("新增同级客户"));
    EXPECT_EQ(rec.prompts[0].label, k("请输入同级客户名称："));
    EXPECT_EQ(rec.prompts[1].caption, k("新增下级客户"));
    EXPECT_EQ(rec.prompts[1].label, k("请输入下级客户名称："));
}

// With nothing selected, SubCustomer and NewCustomer both create top-level customers. Here the
// prompts use other captions than in the previous test, and their labels end in two spaces.
TEST_F(CustTreeWindowTest, FirstCustomersOfAnEmptyDatabase)
{
    open(CustomerTreeHost::CustomerRegister);
    rec.promptAnswers.enqueue(k("第一个客户"));
    click(panel->commandButton(CustomerCommand::SubCustomer));
    rec.promptAnswers.enqueue(k("第二个客户"));
    click(panel->commandButton(CustomerCommand::NewCustomer));
    EXPECT_EQ(shape(), k("第一个客户 第二个客户").toStdString());
    EXPECT_EQ(db().scalar(k("SELECT COUNT(*) FROM cust WHERE fatherid = 0")).toInt(), 2);
    ASSERT_EQ(rec.prompts.size(), 2);
    EXPECT_EQ(rec.prompts[0].caption, k("新增次级"));
    EXPECT_EQ(rec.prompts[0].label, k("请输入次级名称：  "));
    EXPECT_EQ(rec.prompts[1].caption, k("新增同级"));
    EXPECT_EQ(rec.prompts[1].label, k("请输入同级名称：  "));
}

// Only 新华书店 has a working item (cust_sp) and an order (shd); they let the test see which tables a
// rename touches.
TEST_F(CustTreeWindowTest, RenameThroughTheButton)
{
    smallTree();
    WorkingItemBuilder(db()).customerId(books).customer("新华书店").name("门头招牌").insert();
    OrderBuilder(db()).number("2026010001").customer("新华书店").insert();
    open();
    panel->selectCustomer(books);
    QSignalSpy renamed(panel.get(), &CustomerTreePanel::customerRenamed);
    rec.promptAnswers.enqueue(k("新华书店(总店)"));
    click(panel->commandButton(CustomerCommand::Rename));

    EXPECT_EQ(indexOf(books).data().toString(), k("新华书店(总店)"));
    EXPECT_EQ(stored("SELECT 客户名称 FROM cust WHERE psid = :id", books).toString(), k("新华书店(总店)"));
    // The working item's customer name follows the rename, while the order keeps the old name.
    EXPECT_EQ(db().scalar(k("SELECT 客户名称 FROM cust_sp")).toString(), k("新华书店(总店)"));
    EXPECT_EQ(db().scalar(k("SELECT 客户名称 FROM shd")).toString(), k("新华书店"));
    ASSERT_EQ(renamed.count(), 1);
    // The signal carries the old name at position 1 and the new name at position 2.
    EXPECT_EQ(renamed.at(0).at(1).toString(), k("新华书店"));
    EXPECT_EQ(renamed.at(0).at(2).toString(), k("新华书店(总店)"));
    ASSERT_EQ(rec.prompts.size(), 1);
    EXPECT_EQ(rec.prompts[0].caption, k("修改客户名称"));
    EXPECT_EQ(rec.prompts[0].label, k("请输入新的客户名称： "));

    // F2 on the tree does the same; a blank answer keeps the name.
    tree()->setFocus();
    rec.promptAnswers.enqueue(k(" "));
    QTest::keyClick(tree(), Qt::Key_F2);
    EXPECT_EQ(rec.prompts.size(), 2);
    EXPECT_EQ(indexOf(books).data().toString(), k("新华书店(总店)"));
    EXPECT_EQ(renamed.count(), 1);
}

// Delete always asks first. "No" leaves everything in place. A customer with children, or with
// working items, gets a warning and stays. Only the childless, unused 上海分公司 confirmed with "yes"
// is removed.
TEST_F(CustTreeWindowTest, DeleteAsksChecksAndRemoves)
{
    smallTree();
    WorkingItemBuilder(db()).customerId(books).customer("新华书店").name("门头招牌").insert();
    open(CustomerTreeHost::CustomerRegister);
    QSignalSpy deleted(panel.get(), &CustomerTreePanel::customerDeleted);
    QPushButton *del = panel->commandButton(CustomerCommand::Delete);

    struct Case
    {
        int CustTreeWindowTest::*customer;
        bool yes;
        const char *message; // nullptr: nothing shown
        bool gone;
    };
    const Case cases[] = {
        {&CustTreeWindowTest::sh, false, nullptr, false},
        {&CustTreeWindowTest::hz, true, "该类别下有子类别,不能删除该类别", false},
        {&CustTreeWindowTest::books, true, "该类别下有商品资料,不能删除该类别", false},
        {&CustTreeWindowTest::sh, true, nullptr, true},
    };
    for (const Case &c : cases) {
        const int psid = this->*c.customer;
        // Clears the records and queues from the previous case, so each case sees only its own
        // question and messages.
        rec.clear();
        rec.answers.enqueue(c.yes);
        // selectCustomer returns whether the psid was found in the tree.
        ASSERT_TRUE(panel->selectCustomer(psid));
        click(del);
        EXPECT_EQ(rec.questionTexts(), QStringList{k("是否删除客户或下级客户资料？")});
        EXPECT_EQ(rec.questions.last().caption, k("提示"));
        if (c.message) {
            ASSERT_EQ(rec.messages.size(), 1);
            EXPECT_EQ(rec.messages[0].text, k(c.message));
            EXPECT_EQ(rec.messages[0].caption, k("提示信息"));
            EXPECT_EQ(rec.messages[0].icon, MessageIcon::Warning);
        } else {
            EXPECT_TRUE(rec.messages.isEmpty());
        }
        EXPECT_EQ(stored("SELECT COUNT(*) FROM cust WHERE psid = :id", psid).toInt(), c.gone ? 0 : 1);
        EXPECT_EQ(indexOf(psid).isValid(), !c.gone);
    }
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), sh);
    // The selection moved on and the host heard of it.
    EXPECT_NE(panel->currentPsid(), 0);
    EXPECT_EQ(changed->last().at(0).toInt(), panel->currentPsid());

    // A leaf goes with the Delete key too, once its last child is gone the parent can go.
    for (int psid : {xihu, binjiang, hz}) {
        rec.answers.enqueue(true);
        panel->selectCustomer(psid);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Delete);
    }
    EXPECT_EQ(shape(), k("华东集团 新华书店 明星影楼(明星婚纱)").toStdString());
}

// OrderIntake does not offer Delete. Calling the slot or pressing the key then asks nothing, and
// an unexpected question would fail the test because none is scripted. setCommandAvailable toggles
// offers at run time, both on and off.
TEST_F(CustTreeWindowTest, CommandsAreOfferedIndividually)
{
    smallTree();
    open(CustomerTreeHost::OrderIntake);
    EXPECT_FALSE(panel->commandButton(CustomerCommand::Delete)->isVisible());
    // Not offered: neither the slot nor the key does anything (no question is scripted).
    panel->deleteCustomer();
    QTest::keyClick(tree(), Qt::Key_Delete);
    EXPECT_TRUE(rec.questions.isEmpty());

    panel->setCommandAvailable(CustomerCommand::Delete, true);
    panel->setCommandAvailable(CustomerCommand::NewCustomer, false);
    EXPECT_TRUE(panel->commandButton(CustomerCommand::Delete)->isVisible());
    EXPECT_FALSE(panel->commandButton(CustomerCommand::NewCustomer)->isVisible());
    panel->newCustomer();
    EXPECT_TRUE(rec.prompts.isEmpty());
    // Answering "no" keeps the customer; the test only checks that the question was asked.
    rec.answers.enqueue(false);
    click(panel->commandButton(CustomerCommand::Delete));
    EXPECT_EQ(rec.questions.size(), 1);
}

// A mouse click both changes and chooses the customer. Arrow keys only change the current
// customer, and Return chooses it, sending the psid and the name.
TEST_F(CustTreeWindowTest, ClickAndEnterChooseTheCustomer)
{
    smallTree();
    open();
    QSignalSpy chosen(panel.get(), &CustomerTreePanel::customerChosen);
    const QModelIndex target = indexOf(books);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(target).center());
    EXPECT_EQ(panel->currentPsid(), books);
    EXPECT_EQ(changed->last().at(0).toInt(), books);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.last().at(0).toInt(), books);

    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(panel->currentPsid(), star);
    EXPECT_EQ(chosen.count(), 1);
    QTest::keyClick(tree(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.last().at(0).toInt(), star);
    EXPECT_EQ(chosen.last().at(1).toString(), k("明星影楼"));
}

// Dropping onto a customer re-parents the dragged subtree as that customer's first child and
// updates fatherid. The target becomes current and is expanded, and customerMoved carries the new
// father at position 1.
TEST_F(CustTreeWindowTest, DropMovesTheSubtreeAsFirstChildOfTheTarget)
{
    smallTree();
    open();
    QSignalSpy moved(panel.get(), &CustomerTreePanel::customerMoved);
    std::unique_ptr<QMimeData> data(model()->mimeData({indexOf(hz)}));
    ASSERT_TRUE(data);
    const QModelIndex target = indexOf(bridal); // a leaf
    ASSERT_TRUE(model()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
    ASSERT_TRUE(model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, target));

    EXPECT_EQ(
        shape(),
        k("华东集团(上海分公司) 新华书店 明星影楼(明星婚纱(杭州分公司(西湖门店 滨江门店)))").toStdString());
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", hz).toInt(), bridal);
    EXPECT_EQ(panel->currentPsid(), bridal);
    EXPECT_TRUE(tree()->isExpanded(indexOf(bridal)));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), bridal);

    // Onto a customer with children: first child there.
    data.reset(model()->mimeData({indexOf(books)}));
    // 新华书店 goes in front of the existing child 上海分公司.
    ASSERT_TRUE(model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, indexOf(east)));
    EXPECT_EQ(
        shape(),
        k("华东集团(新华书店 上海分公司) 明星影楼(明星婚纱(杭州分公司(西湖门店 滨江门店)))").toStdString());

    // What the tree shows is what a rebuild shows, apart from sibling order.
    panel->reload();
    EXPECT_EQ(
        shape(),
        k("华东集团(上海分公司 新华书店) 明星影楼(明星婚纱(杭州分公司(西湖门店 滨江门店)))").toStdString());
}

// A subtree cannot be dropped onto itself or any of its descendants. Drops between rows or onto
// empty space are refused, and the root index is not drop-enabled. No message is shown and nothing
// changes.
TEST_F(CustTreeWindowTest, DropIntoTheOwnSubtreeIsRefused)
{
    smallTree();
    open();
    const std::string before = shape();
    std::unique_ptr<QMimeData> data(model()->mimeData({indexOf(east)}));
    for (int target : {east, hz, xihu, sh}) {
        const QModelIndex at = indexOf(target);
        EXPECT_FALSE(model()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, at)) << target;
        EXPECT_FALSE(model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, at)) << target;
    }
    // Nor between nodes, nor onto the empty area below them.
    EXPECT_FALSE(model()->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
    EXPECT_FALSE(model()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, {}));
    EXPECT_FALSE(model()->flags({}).testFlag(Qt::ItemIsDropEnabled));
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", east).toInt(), 0);
    EXPECT_TRUE(rec.messages.isEmpty());
}

TEST_F(CustTreeWindowTest, DropOntoACustomerMovedElsewhereRereadsTheTree)
{
    smallTree();
    open();
    // Another workstation moved 新华书店 below 华东集团 since this tree was built.
    CustomerTreeStore(db()).move(books, xihu);
    std::unique_ptr<QMimeData> data(model()->mimeData({indexOf(east)}));
    // The view still shows 新华书店 at top level, but the drop is refused because the stored tree
    // would form a cycle; one message is shown.
    EXPECT_FALSE(model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, indexOf(books)));
    EXPECT_EQ(stored("SELECT fatherid FROM cust WHERE psid = :id", east).toInt(), 0);
    ASSERT_EQ(rec.messages.size(), 1);
    // The rebuild happens later in the event loop, so the test lets events run before checking
    // that the tree now matches the database.
    QTest::qWait(20);
    EXPECT_EQ(
        shape(),
        k("华东集团(杭州分公司(西湖门店(新华书店) 滨江门店) 上海分公司) 明星影楼(明星婚纱)").toStdString());
}

// Each group is 1 head, 8 branches and 1 shop, so 500 × 10 = 5000 rows. One transaction batches
// the inserts.
TEST_F(CustTreeWindowTest, FiveThousandCustomersShowAtOnce)
{
    {
        Transaction t(db());
        // 500 groups of a head office, 8 branches and a shop below the first branch.
        for (int g = 0; g < 500; ++g) {
            const int head = add(0, "集团");
            int branch = 0;
            for (int b = 0; b < 8; ++b) {
                const int id = add(head, "分公司");
                // Keeps only the first branch's id, so the shop goes below the first branch.
                branch = branch ? branch : id;
            }
            add(branch, "门店");
        }
        t.commit();
    }
    ASSERT_EQ(db().scalar(k("SELECT COUNT(*) FROM cust")).toInt(), 5000);
    // Built without open(), so there is no spy; the timer measures reload and painting alone.
    panel = std::make_unique<CustomerTreePanel>(*uiCtx, CustomerTreeHost::OrderIntake);
    panel->resize(260, 600);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

    QElapsedTimer timer;
    timer.start();
    panel->reload();
    // Forces a synchronous paint so that drawing time is included in the measurement.
    tree()->viewport()->repaint();
    const qint64 ms = timer.elapsed();
    std::cout << "[          ] 5000 customers loaded and painted in " << ms << " ms\n";
    EXPECT_LT(ms, 500);
    EXPECT_EQ(model()->rowCount(), 500);
    // The first leaf is the shop below the first group's first branch.
    EXPECT_EQ(panel->currentName(), k("门店"));

    timer.restart();
    // Sets a text that matches nothing, so the whole tree has to be searched without any hit.
    panel->findBox()->setText(k("不存在"));
    EXPECT_LT(timer.elapsed(), 100);
}

} // namespace
