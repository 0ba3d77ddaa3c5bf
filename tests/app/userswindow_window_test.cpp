/*
 * Drives the users window through its child widgets, looked up by object name, and checks the
 * window's effects both on screen and in the usertable rows read back through the test database.
 * The fixture builds one window per test before any login, so every test logs in first and only
 * then calls open(), which makes the window read the current right at that moment. Helpers turn a
 * grid row or an account name into a click, type into line edits, and query stored columns, so
 * each test reads as user steps followed by checks on the database and the UI recorder `ui`.
 * Parameterised suites repeat one scenario over rights, password states, delete answers and
 * changes made through a second connection.
 */
#include "app/userstore.h"
#include "app/userswindow.h"
#include "db/database.h"
#include "support/guitest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Placeholder the password box is expected to show for a row whose stored password is a hash; the
// tests compare against it after clicking a row and after saving.
const QString kHint = QStringLiteral("已设置密码（不修改请留空）");
// Placeholder expected for a row with no stored password, as for account A in the fixture database
// and after a box is emptied and saved.
const QString kNoPassword = QStringLiteral("未设置密码");

// Shared fixture: the window is built once per test, and the helpers find its widgets by object
// name and read or change usertable through db(), so the checks never depend on the window's own
// model.
class TepassWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Built after GuiTest::SetUp so that *ctx exists; the widget stays hidden until open(),
        // and tests call loginAs between the two steps.
        form = std::make_unique<UsersWindow>(*ctx);
    }

    void open()
    {
        form->show();
        form->activateWindow();
        // Waiting for activation makes later key clicks and focus checks reach this window; an
        // ASSERT in a helper returns only from the helper, so the test itself goes on after a
        // failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    template <class T> T *child(const char *name)
    {
        // A missing widget is reported as a non-fatal failure carrying its name, and the null
        // pointer is still returned to the caller.
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView *grid() { return child<QTableView>("DBGridEh1"); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(name); }
    QComboBox *combo(const char *name) { return child<QComboBox>(name); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }

    // Reads the display text of one column for every model row, top to bottom; column 0 holds the
    // user name, 1 the job and 2 the right, as the checks on account 张三 show.
    QStringList gridColumn(int column)
    {
        QStringList texts;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            texts << grid()->model()->index(r, column).data().toString();
        return texts;
    }
    int currentRow() { return grid()->currentIndex().row(); }
    // Yields -1 when no row carries that name, so callers must make sure the account is listed.
    int rowOf(const QString &name) { return gridColumn(0).indexOf(name); }
    void clickRow(int row)
    {
        // The click lands in the centre of the row's first cell, inside the viewport, which moves
        // the current row just as a mouse user would.
        const QRect rect = grid()->visualRect(grid()->model()->index(row, 0));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void clickRow(const QString &name) { clickRow(rowOf(name)); }
    // Typing as a user does; setText and textEdited also carry Chinese text.
    void type(QLineEdit *e, const QString &text)
    {
        // QLineEdit::setText alone does not emit textEdited, so the signal is sent by hand;
        // without it the window would not learn that the field was changed.
        e->setText(text);
        emit e->textEdited(text);
    }

    int addUser(const QString &name, const QString &job, const QString &right)
    {
        // Writes the row straight into the table, bypassing the window, and returns the new rid
        // from the RETURNING clause so later checks can address the row by id.
        return db()
            .scalar(
                QStringLiteral("INSERT INTO usertable (用户, 职务, 权限) VALUES (:n, :j, :r) RETURNING rid"),
                {{QStringLiteral("n"), name}, {QStringLiteral("j"), job}, {QStringLiteral("r"), right}})
            .toInt();
    }
    // The account changes its own password, as in this window.
    void setPassword(int id, const QString &password)
    {
        // Dereferences the lookup, so the id must exist; passing the same record as both the old
        // and the new values leaves every field but the password as it was.
        const UserRecord u = *UserStore(db()).byId(id);
        UserStore(db()).save(id, u, u, password);
    }
    int idOf(const QString &name)
    {
        // An absent name yields a null scalar, which toInt turns into 0; tests use 0 as meaning no
        // such account.
        return db()
            .scalar(QStringLiteral("SELECT rid FROM usertable WHERE 用户 = :n"),
                    {{QStringLiteral("n"), name}})
            .toInt();
    }
    QVariant stored(const QString &column, int id)
    {
        // The column name is pasted into the SQL text, so only literal column names from these
        // tests are passed; a NULL column comes back as a null QVariant, which lets the password
        // checks tell an absent value from an empty one.
        return db().scalar(QStringLiteral("SELECT %1 FROM usertable WHERE rid = :id").arg(column),
                           {{QStringLiteral("id"), id}});
    }
    int userCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt(); }
    bool loginWorks(const QString &name, const QString &password)
    {
        UserStore users(db());
        // No account id is passed, so the login is looked up by name alone; only the Accepted
        // outcome counts as success.
        return checkLogin(users, std::nullopt, name, password).outcome == LoginOutcome::Accepted;
    }

    std::unique_ptr<UsersWindow> form;
};

// Widgets expected visible with the manager right 管理 and hidden with any other right, including an
// empty one.
const char *const kManagerOnly[] = {"zwedit", "qxedit", "zwlab", "qxlab", "addBtn", "delBtn"};

TEST_F(TepassWindowTest, ManagerSeesEveryAccountAndTheJobAndRightControls)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    addUser(QStringLiteral("张三"), QStringLiteral("会计"), QStringLiteral("财务"));
    open();

    EXPECT_EQ(form->windowTitle(), QStringLiteral("增加用户、设置权限、密码"));
    // The fixture database already holds accounts A and B, so a manager sees three rows in this
    // order once 张三 is added.
    EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("张三")}));
    const int zs = rowOf(QStringLiteral("张三"));
    EXPECT_EQ(gridColumn(1)[zs], QStringLiteral("会计"));
    EXPECT_EQ(gridColumn(2)[zs], QStringLiteral("财务"));
    for (const char *name : kManagerOnly)
        EXPECT_TRUE(child<QWidget>(name)->isVisible()) << name;

    clickRow(zs);
    EXPECT_EQ(edit("uedit")->text(), QStringLiteral("张三"));
    EXPECT_EQ(edit("zwedit")->text(), QStringLiteral("会计"));
    EXPECT_EQ(combo("qxedit")->currentText(), QStringLiteral("财务"));
    // Clicking a row only shows it: the name stays read-only and the right combo disabled until
    // editBtn starts an edit.
    EXPECT_TRUE(edit("uedit")->isReadOnly());
    EXPECT_FALSE(combo("qxedit")->isEnabled());
}

class TepassOtherRightsTest : public TepassWindowTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(TepassOtherRightsTest, SeeOnlyTheirOwnRowWithoutJobAndRight)
{
    // Each instance logs B in with one right that is not 管理; the empty right is included.
    loginAs(QStringLiteral("B"), QString::fromUtf8(GetParam()));
    // Another row of the same name, as an older database may hold: it is someone else's.
    db().exec(QStringLiteral("INSERT INTO usertable (用户, 职务, 权限) VALUES ('B', '仓管', '管理')"));
    // The account 张三 carries the manager right but still must not be listed, since only the
    // logged-in row is shown.
    addUser(QStringLiteral("张三"), QString(), QStringLiteral("管理"));
    open();

    EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("B")}));
    // The logged-in row of B has an empty job, which shows as an empty string rather than the job
    // of the other row named B.
    EXPECT_EQ(gridColumn(1), QStringList({QString()}));
    for (const char *name : kManagerOnly)
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    // These controls stay usable without the manager right, so the user can still rename the own
    // row and set its password.
    for (const char *name : {"uedit", "DBEdit2", "Syg", "editBtn", "saveBtn", "closeBtn"})
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
}

INSTANTIATE_TEST_SUITE_P(Rights, TepassOtherRightsTest, ::testing::Values("操作", "财务", ""));

TEST_F(TepassWindowTest, ReadsTheRightAgainAtEachOpeningAndKeepsTheRow)
{
    const int a = loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    clickRow(QStringLiteral("B"));
    button("closeBtn")->click();
    EXPECT_FALSE(form->isVisible());

    open();
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    // Closing and reopening keeps the model's current row: B was clicked before closing and is
    // still shown in uedit afterwards.
    EXPECT_EQ(edit("uedit")->text(), QStringLiteral("B")) << "the row chosen last time stays current";
    button("closeBtn")->click();

    // The right is changed behind the window while it is closed; the next open() must read it
    // again and drop to the single own row.
    db().exec(QStringLiteral("UPDATE usertable SET 权限 = '操作' WHERE rid = :id"),
              {{QStringLiteral("id"), a}});
    open();
    EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("A")}));
    EXPECT_TRUE(edit("zwedit")->isHidden());
    EXPECT_TRUE(button("addBtn")->isHidden());
    button("closeBtn")->click();

    db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE rid = :id"),
              {{QStringLiteral("id"), a}});
    open();
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_TRUE(edit("zwedit")->isVisible());
    EXPECT_TRUE(button("addBtn")->isVisible());
}

// One password scenario: whether a password exists first, what is typed, whether the box is then
// emptied, and which password must then log in and which must be refused.
struct PasswordCase
{
    const char *what;
    const char *before; // stored before; nullptr for none
    const char *typed;  // typed into the box; nullptr leaves it untouched
    bool clearAfter;    // then emptied again
    const char *opensWith;
    const char *refused;
    bool hashed; // a hash is stored afterwards; otherwise nothing
};

// Gtest calls this overload to print a parameter, so failures name the case by its what text
// instead of dumping raw bytes.
void PrintTo(const PasswordCase &c, std::ostream *os)
{
    *os << c.what;
}

class TepassPasswordTest : public TepassWindowTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(TepassPasswordTest, IsChangedOnlyWhenTheBoxIsEdited)
{
    const PasswordCase c = GetParam();
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    const int b = idOf(QStringLiteral("B"));
    if (c.before)
        setPassword(b, QString::fromUtf8(c.before));
    // Captured before the window opens, so the untouched case can require that the stored value is
    // byte for byte the same and not hashed again.
    const QVariant hashBefore = stored(QStringLiteral("密码"), b);
    open();

    clickRow(QStringLiteral("B"));
    // Starting the edit is needed before typing; the job is also changed below so that every case
    // saves something besides the password.
    button("editBtn")->click();
    QLineEdit *pw = edit("DBEdit2");
    if (c.typed) {
        pw->setFocus();
        // keyClicks sends real key events, which emit textEdited the way the type helper does by
        // hand.
        QTest::keyClicks(pw, QString::fromUtf8(c.typed));
    }
    if (c.clearAfter) {
        pw->selectAll();
        // Selecting all and pressing Backspace leaves the box empty after a user edit, which
        // differs from a box that was never touched.
        QTest::keyClick(pw, Qt::Key_Backspace);
        EXPECT_EQ(pw->placeholderText(), QStringLiteral("保存后将清除密码")) << c.what;
    }
    type(edit("zwedit"), QStringLiteral("店长"));
    button("saveBtn")->click();

    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已保存!")) << c.what;
    EXPECT_EQ(stored(QStringLiteral("职务"), b).toString(), QStringLiteral("店长")) << c.what;
    const QVariant after = stored(QStringLiteral("密码"), b);
    if (c.hashed) {
        // A stored password must be an Argon2 encoded string, recognised by its prefix; the
        // message prints the stored text when it is not.
        EXPECT_TRUE(after.toString().startsWith(QStringLiteral("$argon2")))
            << c.what << ": " << after.toString().toStdString();
    } else {
        EXPECT_TRUE(after.toString().isEmpty()) << c.what;
    }
    // Only in the untouched case is the stored value compared; a typed password yields a new hash
    // that cannot be predicted.
    if (!c.typed && !c.clearAfter) {
        EXPECT_EQ(after, hashBefore) << c.what;
    }
    EXPECT_TRUE(loginWorks(QStringLiteral("B"), QString::fromUtf8(c.opensWith))) << c.what;
    EXPECT_FALSE(loginWorks(QStringLiteral("B"), QString::fromUtf8(c.refused))) << c.what;
    // After saving, the box is emptied again and the placeholder alone tells whether a password is
    // stored, matching the PasswordBoxNeverShowsTheStoredValue test.
    EXPECT_TRUE(pw->text().isEmpty()) << c.what;
    EXPECT_EQ(pw->placeholderText(), c.hashed ? kHint : kNoPassword) << c.what;
}

// Traced for the last case: Old9 is stored, x is typed and erased, so the save clears the column,
// the empty password then logs in, Old9 is refused and the placeholder is kNoPassword.
INSTANTIATE_TEST_SUITE_P(
    Cases, TepassPasswordTest,
    ::testing::Values(PasswordCase{"set on an account without one", nullptr, "Pw1", false, "Pw1", "", true},
                      PasswordCase{"typed over a stored one", "Old9", "New9", false, "New9", "Old9", true},
                      PasswordCase{"untouched box keeps the stored one", "Old9", nullptr, false, "Old9", "",
                                   true},
                      PasswordCase{"emptied box removes it", "Old9", "x", true, "", "Old9", false}));

TEST_F(TepassWindowTest, PasswordBoxNeverShowsTheStoredValue)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    const int b = idOf(QStringLiteral("B"));
    setPassword(b, QStringLiteral("Secret1"));
    open();
    QLineEdit *pw = edit("DBEdit2");
    // Password echo mode hides whatever is typed; the checks below show that the stored value is
    // never put into the box in the first place.
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);

    clickRow(QStringLiteral("B"));
    EXPECT_TRUE(pw->text().isEmpty());
    EXPECT_EQ(pw->placeholderText(), kHint);
    clickRow(QStringLiteral("A"));
    EXPECT_EQ(pw->placeholderText(), kNoPassword);

    clickRow(QStringLiteral("B"));
    button("editBtn")->click();
    EXPECT_TRUE(pw->text().isEmpty());
    EXPECT_FALSE(pw->isReadOnly());
    pw->setFocus();
    QTest::keyClicks(pw, "Next2");
    // Leaving the row in edit writes it, so the typed Next2 is saved as a hash even though saveBtn
    // is never pressed, and coming back shows an empty box again.
    clickRow(QStringLiteral("A"));
    clickRow(QStringLiteral("B"));
    EXPECT_TRUE(pw->text().isEmpty());
    EXPECT_EQ(pw->placeholderText(), kHint);
    EXPECT_TRUE(loginWorks(QStringLiteral("B"), QStringLiteral("Next2")));
}

TEST_F(TepassWindowTest, AddAndSaveStoresTheNewAccount)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    const int before = userCount();

    button("addBtn")->click();
    // The fixture's two accounts plus the appended row give three rows, and the new one, at index
    // 2, becomes current with focus in the name box.
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), edit("uedit"));
    EXPECT_TRUE(edit("uedit")->text().isEmpty());
    EXPECT_FALSE(edit("uedit")->isReadOnly());

    type(edit("uedit"), QStringLiteral("王五"));
    type(edit("zwedit"), QStringLiteral("会计"));
    combo("qxedit")->setCurrentIndex(combo("qxedit")->findText(QStringLiteral("财务")));
    QLineEdit *pw = edit("DBEdit2");
    pw->setFocus();
    QTest::keyClicks(pw, "wu5");
    // The typed name reaches the grid model before saving, so row 2 already shows it while the
    // database does not yet.
    EXPECT_EQ(gridColumn(0)[2], QStringLiteral("王五")) << "the grid shows the row as it is typed";
    button("saveBtn")->click();

    // Exactly one message is expected: the save confirmation with its caption, and no warning
    // along with it.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("资料已保存!"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(userCount(), before + 1);
    const int id = idOf(QStringLiteral("王五"));
    ASSERT_NE(id, 0);
    EXPECT_EQ(stored(QStringLiteral("职务"), id).toString(), QStringLiteral("会计"));
    EXPECT_EQ(stored(QStringLiteral("权限"), id).toString(), QStringLiteral("财务"));
    EXPECT_TRUE(loginWorks(QStringLiteral("王五"), QStringLiteral("wu5")));
    // After the save the new row leaves edit mode, and its rid is kept, so the edit below updates
    // that row and the count stays at before + 1.
    EXPECT_TRUE(edit("uedit")->isReadOnly());

    // A later edit of the new row updates it instead of adding another.
    button("editBtn")->click();
    type(edit("zwedit"), QStringLiteral("出纳"));
    button("saveBtn")->click();
    EXPECT_EQ(userCount(), before + 1);
    EXPECT_EQ(stored(QStringLiteral("职务"), id).toString(), QStringLiteral("出纳"));
}

TEST_F(TepassWindowTest, AnUntouchedAppendedRowIsDroppedWhenLeavingIt)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    const int before = userCount();
    button("addBtn")->click();
    // Leaving an appended row that was never typed into drops it from the model without any insert
    // and without a message, so the count and the row list return to A and B.
    clickRow(0);
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_EQ(edit("uedit")->text(), QStringLiteral("A"));
    EXPECT_EQ(userCount(), before);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(TepassWindowTest, MovingToAnotherRowWritesTheEditedOne)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    const int b = idOf(QStringLiteral("B"));
    clickRow(QStringLiteral("B"));
    button("editBtn")->click();
    // Starting an edit moves focus to the name box, as it does for an appended row.
    EXPECT_EQ(QApplication::focusWidget(), edit("uedit"));
    type(edit("zwedit"), QStringLiteral("设计"));
    // Moving to another row writes the edited one at once and without a confirmation message,
    // which is why ui.messages stays empty.
    clickRow(QStringLiteral("A"));

    EXPECT_EQ(stored(QStringLiteral("职务"), b).toString(), QStringLiteral("设计"));
    EXPECT_EQ(edit("uedit")->text(), QStringLiteral("A"));
    EXPECT_TRUE(edit("zwedit")->isReadOnly());
    EXPECT_TRUE(ui.messages.isEmpty());

    // Also when a new row is appended while another is in edit.
    button("editBtn")->click();
    type(edit("zwedit"), QStringLiteral("老板"));
    // Appending while a row is in edit first writes that row; here A's job must already be stored
    // when addBtn returns.
    button("addBtn")->click();
    EXPECT_EQ(stored(QStringLiteral("职务"), idOf(QStringLiteral("A"))).toString(), QStringLiteral("老板"));
}

TEST_F(TepassWindowTest, AFailingWriteKeepsTheRowInEdit)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    const int b = idOf(QStringLiteral("B"));
    // The trigger aborts every UPDATE on usertable from here on, so any write of an existing row
    // fails with the trigger's text.
    db().exec(QStringLiteral("CREATE TRIGGER usertable_locked BEFORE UPDATE ON usertable "
                             "BEGIN SELECT RAISE(ABORT, 'usertable is locked'); END"));
    const int rowB = rowOf(QStringLiteral("B"));
    clickRow(rowB);
    button("editBtn")->click();
    type(edit("zwedit"), QStringLiteral("设计"));
    clickRow(QStringLiteral("A"));

    // The failed write reports one message carrying the database error, and the move to row A is
    // refused: the current row, the single selected row and the typed job all stay on B.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("usertable is locked")))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(currentRow(), rowB);
    EXPECT_EQ(grid()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid()->selectionModel()->selectedRows().value(0).row(), rowB);
    EXPECT_FALSE(edit("zwedit")->isReadOnly());
    EXPECT_EQ(edit("zwedit")->text(), QStringLiteral("设计"));

    // Closing tries the write again and stays open when it fails.
    button("closeBtn")->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ui.messages.size(), 2);

    // Escape gives the change up; then the window closes.
    QTest::keyClick(edit("zwedit"), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(edit("zwedit")->isReadOnly());
    EXPECT_EQ(gridColumn(1)[rowB], QString());
    EXPECT_EQ(stored(QStringLiteral("职务"), b).toString(), QString());
    button("closeBtn")->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TepassWindowTest, ClosingWritesThePendingRow)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    clickRow(QStringLiteral("B"));
    button("editBtn")->click();
    // Renaming B and closing writes the same row under the new name: B2 exists and no row is named
    // B any more, so the rename is an update and not an added row.
    type(edit("uedit"), QStringLiteral("B2"));
    button("closeBtn")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(idOf(QStringLiteral("B2")), 0);
    EXPECT_EQ(idOf(QStringLiteral("B")), 0);
}

class TepassDeleteTest : public TepassWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TepassDeleteTest, AsksAndDeletesOnlyOnYes)
{
    const bool yes = GetParam();
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    // C sorts after B, so after B is deleted the cursor is expected on C, the next account.
    addUser(QStringLiteral("C"), QString(), QString());
    open();
    const int before = userCount();
    clickRow(QStringLiteral("B"));
    // The queued answer is handed to the one confirmation question that delBtn asks; true stands
    // for yes.
    ui.answers.enqueue(yes);
    button("delBtn")->click();

    EXPECT_EQ(ui.questionTexts(), QStringList({QStringLiteral("您是否真的要删除这笔用户记录吗?")}));
    EXPECT_EQ(userCount(), yes ? before - 1 : before);
    EXPECT_EQ(idOf(QStringLiteral("B")) != 0, !yes);
    EXPECT_EQ(gridColumn(0).contains(QStringLiteral("B")), !yes);
    // The cursor moves on to the next account.
    EXPECT_EQ(edit("uedit")->text(), yes ? QStringLiteral("C") : QStringLiteral("B"));
    // Whatever row ends up current, uedit must show that row's name, whether or not the delete
    // happened.
    EXPECT_EQ(gridColumn(0)[currentRow()], edit("uedit")->text());
}

INSTANTIATE_TEST_SUITE_P(Answers, TepassDeleteTest, ::testing::Bool());

TEST_F(TepassWindowTest, DeletingAnAppendedRowTouchesNoStoredAccount)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    const int before = userCount();
    button("addBtn")->click();
    type(edit("uedit"), QStringLiteral("临时"));
    ui.answers.enqueue(true);
    // The appended row was never saved, so confirming the delete only drops it from the grid and
    // the stored count stays the same.
    button("delBtn")->click();
    EXPECT_EQ(userCount(), before);
    EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(TepassWindowTest, BrowsingAndEditingOtherAccountsKeepsTheCurrentUser)
{
    const int a = loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    addUser(QStringLiteral("C"), QString(), QStringLiteral("管理"));
    open();
    // Clicking every row from the last to the first changes the shown row many times; none of this
    // may change who is logged in.
    for (int row = grid()->model()->rowCount() - 1; row >= 0; --row)
        clickRow(row);
    clickRow(QStringLiteral("C"));
    button("editBtn")->click();
    combo("qxedit")->setCurrentIndex(combo("qxedit")->findText(QStringLiteral("操作")));
    // Moving to B writes C's new right, and the checks below require that the context still holds
    // A, A's manager right and the OpenUsers permission.
    clickRow(QStringLiteral("B"));
    button("closeBtn")->click();

    EXPECT_EQ(stored(QStringLiteral("权限"), idOf(QStringLiteral("C"))).toString(), QStringLiteral("操作"));
    EXPECT_EQ(ctx->currentUserId(), a);
    EXPECT_EQ(ctx->currentRight(), QStringLiteral("管理"));
    EXPECT_EQ(ctx->currentUserName(), QStringLiteral("A"));
    EXPECT_EQ(ctx->loginName(), QStringLiteral("A"));
    EXPECT_TRUE(ctx->allowed(Guarded::OpenUsers, nullptr));
}

TEST_F(TepassWindowTest, WithoutManagerOnlyNameAndPasswordOfTheOwnRowChange)
{
    const int b = loginAs(QStringLiteral("B"), QStringLiteral("操作"));
    // B's job is set directly so the test can show that a save by a user without the manager right
    // leaves the job as it was stored.
    db().exec(QStringLiteral("UPDATE usertable SET 职务 = '仓管' WHERE rid = :id"),
              {{QStringLiteral("id"), b}});
    open();
    button("editBtn")->click();
    type(edit("uedit"), QStringLiteral("小李"));
    QLineEdit *pw = edit("DBEdit2");
    pw->setFocus();
    QTest::keyClicks(pw, "li8");
    button("saveBtn")->click();

    // Only the name and the password change; job and right keep their stored values because those
    // controls are hidden for this user.
    EXPECT_EQ(stored(QStringLiteral("用户"), b).toString(), QStringLiteral("小李"));
    EXPECT_EQ(stored(QStringLiteral("职务"), b).toString(), QStringLiteral("仓管"));
    EXPECT_EQ(stored(QStringLiteral("权限"), b).toString(), QStringLiteral("操作"));
    EXPECT_TRUE(loginWorks(QStringLiteral("小李"), QStringLiteral("li8")));

    // The own row is found again under its new name.
    button("closeBtn")->click();
    open();
    // After the rename the window still lists exactly the own row, now shown under its new name.
    EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("小李")}));
}

// The window once wrote back the right it had read: a user the manager demoted while the
// window was open got the old right back by changing the own password.
struct RightMeanwhileCase
{
    // Case label printed by the PrintTo overload below.
    const char *what;
    const char *atOpen;    // B's right when the window opened
    const char *meanwhile; // what the manager set on another workstation before B saved
};

void PrintTo(const RightMeanwhileCase &c, std::ostream *os)
{
    *os << c.what;
}

class TepassRightMeanwhileTest : public TepassWindowTest,
                                 public ::testing::WithParamInterface<RightMeanwhileCase>
{
};

TEST_P(TepassRightMeanwhileTest, SavingTheOwnPasswordKeepsTheRightTheManagerSet)
{
    const RightMeanwhileCase c = GetParam();
    const QString meanwhile = QString::fromUtf8(c.meanwhile);
    // B logs in with the right held at open, and the window reads it once at open().
    const int b = loginAs(QStringLiteral("B"), QString::fromUtf8(c.atOpen));
    open();
    // reopen gives a second connection to the same database, standing for another workstation that
    // changes B's right after the window has read it.
    const std::unique_ptr<Database> other = m_test->reopen();
    other->exec(QStringLiteral("UPDATE usertable SET 权限 = :r WHERE rid = :id"),
                {{QStringLiteral("r"), meanwhile}, {QStringLiteral("id"), b}});

    clickRow(QStringLiteral("B"));
    button("editBtn")->click();
    QLineEdit *pw = edit("DBEdit2");
    pw->setFocus();
    QTest::keyClicks(pw, "neu7");
    button("saveBtn")->click();

    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已保存!"));
    // Saving the own password must leave the right set through the other connection, and the
    // context and the grid row are expected to show that stored right too.
    EXPECT_EQ(stored(QStringLiteral("权限"), b).toString(), meanwhile);
    EXPECT_EQ(ctx->currentRight(), meanwhile);
    EXPECT_EQ(gridColumn(2).value(rowOf(QStringLiteral("B"))), meanwhile)
        << "the row shows the right as stored";
    EXPECT_TRUE(loginWorks(QStringLiteral("B"), QStringLiteral("neu7")));
}

// Each case pairs the right at open with the right set meanwhile; the last one covers B opening
// with 管理 and being demoted to 操作 before saving.
INSTANTIATE_TEST_SUITE_P(Cases, TepassRightMeanwhileTest,
                         ::testing::Values(RightMeanwhileCase{"demoted", "财务", "操作"},
                                           RightMeanwhileCase{"demoted to no right", "财务", ""},
                                           RightMeanwhileCase{"promoted", "操作", "财务"},
                                           RightMeanwhileCase{"a manager demoted with the window open",
                                                              "管理", "操作"}));

class TepassChangedElsewhereTest : public TepassWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TepassChangedElsewhereTest, AManagersSaveIsRefusedAndShowsTheRowAsItIsNow)
{
    // True deletes B through the second connection, false changes its job and right, both after
    // the manager started editing B.
    const bool deleted = GetParam();
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    const int b = idOf(QStringLiteral("B"));
    open();
    clickRow(QStringLiteral("B"));
    button("editBtn")->click();
    type(edit("zwedit"), QStringLiteral("会计"));

    const std::unique_ptr<Database> other = m_test->reopen();
    if (deleted)
        other->exec(QStringLiteral("DELETE FROM usertable WHERE rid = :id"), {{QStringLiteral("id"), b}});
    else
        other->exec(QStringLiteral("UPDATE usertable SET 职务 = '仓管', 权限 = '操作' WHERE rid = :id"),
                    {{QStringLiteral("id"), b}});
    // Counted after the change elsewhere, so the check below confirms that the refused save
    // neither re-inserts a deleted B nor adds a row.
    const int count = userCount();
    button("saveBtn")->click();

    ASSERT_EQ(ui.messages.size(), 1);
    // The warning differs by case; either way the edit ends and the typed job 会计 is given up.
    EXPECT_EQ(ui.messages[0].text, deleted ? QStringLiteral("这个用户已在其他电脑上删除，没有保存。")
                                           : QStringLiteral("这个用户已在其他电脑上修改，请看过后再保存。"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(userCount(), count);
    EXPECT_TRUE(edit("zwedit")->isReadOnly()) << "the edit is over";
    if (deleted) {
        // A deleted row leaves the grid and the cursor moves to A; a changed row is shown with the
        // values now stored, in both the inputs and the grid.
        EXPECT_EQ(gridColumn(0), QStringList({QStringLiteral("A")}));
        EXPECT_EQ(edit("uedit")->text(), QStringLiteral("A"));
    } else {
        EXPECT_EQ(stored(QStringLiteral("职务"), b).toString(), QStringLiteral("仓管"));
        EXPECT_EQ(edit("zwedit")->text(), QStringLiteral("仓管"));
        EXPECT_EQ(combo("qxedit")->currentText(), QStringLiteral("操作"));
        EXPECT_EQ(gridColumn(1).value(rowOf(QStringLiteral("B"))), QStringLiteral("仓管"));
        EXPECT_EQ(gridColumn(2).value(rowOf(QStringLiteral("B"))), QStringLiteral("操作"));
    }
}

INSTANTIATE_TEST_SUITE_P(Deleted, TepassChangedElsewhereTest, ::testing::Bool());

// The way in that was once open: an operator renames the own account to the manager's name,
// finds the manager's row listed beside the own one, gives it a password and logs in with it.
TEST_F(TepassWindowTest, AnOperatorCannotTakeOverTheManagersAccount)
{
    const int a = idOf(QStringLiteral("A"));
    // A is given the manager right so that the name clash below is with a manager account.
    db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE rid = :id"),
              {{QStringLiteral("id"), a}});
    const int b = loginAs(QStringLiteral("B"), QStringLiteral("操作"));
    open();
    button("editBtn")->click();
    // The typed name differs from A only by letter case and a trailing space, and the save is
    // still refused as a clash with A.
    type(edit("uedit"), QStringLiteral("a "));
    button("saveBtn")->click();

    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("请换一个用户名")))
        << ui.lastMessage().toStdString();
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    // The refused save keeps the name in edit with B's stored name untouched; Escape then gives
    // the edit up so that closing has nothing to write.
    EXPECT_FALSE(edit("uedit")->isReadOnly()) << "the name stays in edit to be changed";
    EXPECT_EQ(stored(QStringLiteral("用户"), b).toString(), QStringLiteral("B"));
    QTest::keyClick(edit("uedit"), Qt::Key_Escape);
    button("closeBtn")->click();
    ASSERT_FALSE(form->isVisible());

    // Even where the names already agree (an older database), the window lists only the row
    // the user logged in with.
    db().exec(QStringLiteral("UPDATE usertable SET 用户 = 'A' WHERE rid = :id"), {{QStringLiteral("id"), b}});
    open();
    // Even with two rows named A, only the row B logged in with is listed, so the password below
    // is written to B's rid.
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    button("editBtn")->click();
    QTest::keyClicks(edit("DBEdit2"), "mine");
    button("saveBtn")->click();

    // A's password column stays NULL while B's receives the hash, and a login to A's id with that
    // password is rejected as a wrong password.
    EXPECT_TRUE(stored(QStringLiteral("密码"), a).isNull());
    EXPECT_FALSE(stored(QStringLiteral("密码"), b).isNull());
    UserStore users(db());
    EXPECT_EQ(checkLogin(users, a, QStringLiteral("A"), QStringLiteral("mine")).outcome,
              LoginOutcome::WrongPassword);
    // The manager right on A is unchanged as well.
    EXPECT_EQ(stored(QStringLiteral("权限"), a).toString(), QStringLiteral("管理"));
}

TEST_F(TepassWindowTest, StaffNamesAreReloadedAndAPickCopiesIntoTheName)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    // Staff names live in the ygzl table; the lambda writes them straight to the database so the
    // window must read them at open.
    const auto addStaff = [this](const QVariant &name) {
        db().exec(QStringLiteral("INSERT INTO ygzl (员工姓名) VALUES (:n)"), {{QStringLiteral("n"), name}});
    };
    addStaff(QStringLiteral("Zoe"));
    addStaff(QStringLiteral("Amy"));
    addStaff(QStringLiteral("Zoe"));
    // A QVariant of string type with no value binds as SQL NULL, so one staff row has no name at
    // all.
    addStaff(QVariant(QMetaType(QMetaType::QString)));
    open();
    QComboBox *syg = combo("Syg");
    auto items = [syg] {
        QStringList list;
        for (int i = 0; i < syg->count(); ++i)
            list << syg->itemText(i);
        return list;
    };
    // Duplicates and the NULL name are left out and the list is sorted: Zoe, Amy, Zoe and NULL
    // become Amy, Zoe.
    EXPECT_EQ(items(), QStringList({QStringLiteral("Amy"), QStringLiteral("Zoe")}));
    EXPECT_FALSE(syg->isEnabled()) << "names are picked only into a row in edit";
    button("closeBtn")->click();

    addStaff(QStringLiteral("Bob"));
    open();
    // Bob was added while the window was closed, so the list is read again at each open() and Bob
    // shows up in sorted order.
    EXPECT_EQ(items(), QStringList({QStringLiteral("Amy"), QStringLiteral("Bob"), QStringLiteral("Zoe")}));

    button("addBtn")->click();
    syg->setFocus();
    // Down on the combo picks its first item, and that pick is copied into the name box of the
    // appended row, so saving stores an account named Amy.
    QTest::keyClick(syg, Qt::Key_Down);
    EXPECT_EQ(edit("uedit")->text(), QStringLiteral("Amy"));
    button("saveBtn")->click();
    EXPECT_NE(idOf(QStringLiteral("Amy")), 0);
}

TEST_F(TepassWindowTest, EnterWalksThroughTheInputsToSave)
{
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    open();
    // Return in the grid moves focus into the name box without starting an edit.
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit("uedit"));

    button("editBtn")->click();
    const QList<QWidget *> expected{combo("Syg"), edit("DBEdit2"), edit("zwedit"), combo("qxedit"),
                                    button("saveBtn")};
    // In edit, each Return moves focus to the next input in this order: staff combo, password,
    // job, right and then the save button.
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Return on the focused save button saves the row, shown by the confirmation message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已保存!"));
}

TEST_F(TepassWindowTest, EnterSkipsTheHiddenInputsWithoutManager)
{
    loginAs(QStringLiteral("B"), QStringLiteral("财务"));
    open();
    button("editBtn")->click();
    for (const char *next : {"Syg", "DBEdit2", "saveBtn"}) {
        // Keypad Enter is sent with the keypad modifier and must act like Return; without the
        // manager right, focus skips the hidden job and right inputs straight to the save button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

TEST_F(TepassWindowTest, EveryInputHasItsLabel)
{
    const std::pair<const char *, const char *> cases[] = {{"uedit", "用户："},
                                                           {"DBEdit2", "密码"},
                                                           {"zwedit", "职务："},
                                                           {"qxedit", "权限："},
                                                           {"Syg", "员工："}};
    for (const auto &[input, text] : cases) {
        QWidget *w = child<QWidget>(input);
        // Each input must be the buddy of some label, so the label's text names it and its
        // mnemonic can move focus there.
        const QList<QLabel *> labels = form->findChildren<QLabel *>();
        const auto it =
            std::find_if(labels.begin(), labels.end(), [w](QLabel *l) { return l->buddy() == w; });
        ASSERT_NE(it, labels.end()) << input;
        EXPECT_EQ((*it)->text(), QString::fromUtf8(text)) << input;
    }
    // zwlab and qxlab, the labels hidden without the manager right, must be the buddies of exactly
    // the job and right inputs.
    EXPECT_EQ(child<QLabel>("zwlab")->buddy(), child<QWidget>("zwedit"));
    EXPECT_EQ(child<QLabel>("qxlab")->buddy(), child<QWidget>("qxedit"));
    QStringList rights;
    for (int i = 0; i < combo("qxedit")->count(); ++i)
        rights << combo("qxedit")->itemText(i);
    // The right combo offers the three rights followed by an empty entry, and the empty right is a
    // real choice of its own.
    EXPECT_EQ(rights, QStringList({QStringLiteral("管理"), QStringLiteral("财务"), QStringLiteral("操作"),
                                   QString()}));
}

} // namespace
