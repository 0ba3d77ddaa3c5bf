/*
 * Drives the login dialog through its real widgets, found by object name, and checks what it
 * decides: the account picked from the user button's menu, the messages the recorded ui receives,
 * where focus goes, and the login name and user the shared context ends up with. The fixture
 * builds a fresh LoginWindow over the test context with nobody logged in and waits until the
 * window is active. The focus checks depend on that. A derived fixture adds helpers that set a
 * known password, overwrite part of the database file, and act on the progress dialog. They test
 * how the login waits on a file check installed in the context before the button is pressed.
 */
#include "app/loginwindow.h"
#include "app/passwords.h"
#include "backup/filecheck.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/scriptedcheck.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class LoginWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Starts every test logged out, so the later checks of loginName and currentUserName see
        // only what this window did.
        ctx->setCurrentUser(0, QString());
        form = std::make_unique<LoginWindow>(*ctx);
        form->show();
        form->activateWindow();
        // The hasFocus checks in the tests hold only for widgets of the active window, so SetUp
        // waits until the form is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        uid = form->findChild<QLineEdit *>(QStringLiteral("UID"));
        upass = form->findChild<QLineEdit *>(QStringLiteral("upass"));
        dlbtn = form->findChild<QPushButton *>(QStringLiteral("dlbtn"));
        // Asserting here stops the test in SetUp, before any test body uses a child that was not
        // found under its object name.
        ASSERT_TRUE(uid && upass && dlbtn);
    }
    // Picks an account the way the drop-down does, by triggering each action of the SUID button's
    // menu whose text equals name. Several matching entries would all fire, and a name with no
    // entry leaves the form unchanged.
    void choose(const QString &name)
    {
        auto *suid = form->findChild<QToolButton *>(QStringLiteral("SUID"));
        for (QAction *a : suid->findChild<QMenu *>()->actions())
            if (a->text() == name)
                a->trigger();
    }
    std::unique_ptr<LoginWindow> form;
    QLineEdit *uid = nullptr;
    QLineEdit *upass = nullptr;
    QPushButton *dlbtn = nullptr;
};

TEST_F(LoginWindowTest, ChoosingAWithEmptyPasswordLogsIn)
{
    auto *suid = form->findChild<QToolButton *>(QStringLiteral("SUID"));
    QStringList names;
    for (QAction *a : suid->findChild<QMenu *>()->actions())
        names << a->text();
    // The menu is expected to list exactly A then B, in that order. In the fixture's data B has no
    // password, so the empty password field is enough for B.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // A plain click must drop the menu down. It is hidden again so the popup does not stay open
    // over the rest of the test.
    QTest::mouseClick(suid, Qt::LeftButton);
    auto *list = suid->findChild<QMenu *>();
    EXPECT_TRUE(list->isVisible()) << "the button drops the list of users";
    list->hide();

    choose(QStringLiteral("B"));
    EXPECT_EQ(uid->text(), QStringLiteral("B"));
    dlbtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(ctx->loginName(), QStringLiteral("B"));
    EXPECT_EQ(ctx->currentUserName(), QStringLiteral("B"));
}

TEST_F(LoginWindowTest, EmptyNameAndWrongPasswordAreRefused)
{
    // With nothing chosen or typed, the press gives exactly one warning and sends focus back to
    // the name box.
    dlbtn->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("请先选择或者输入用户ID!"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(uid->hasFocus());

    // Gives A a hashed password so the press checks the typed text against it. "ab1" differs from
    // "Ab1" only in case and is refused, so the comparison is expected to be case sensitive.
    db().exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE 用户 = 'A'"), {{QStringLiteral("p"), hashPassword(QStringLiteral("Ab1"))}});
    choose(QStringLiteral("A"));
    upass->setText(QStringLiteral("ab1"));
    dlbtn->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("密码不正确,请重新输入!"));
    EXPECT_TRUE(upass->hasFocus());
    EXPECT_TRUE(form->isVisible()) << "the window stays open after a failed try";

    // The spaces around the password and the lower-case name with a trailing space do not stop the
    // match and the dialog accepts. loginName, however, keeps the name exactly as it was typed.
    upass->setText(QStringLiteral(" Ab1 "));
    uid->setText(QStringLiteral("a "));
    dlbtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(ctx->loginName(), QStringLiteral("a ")) << "the stamp is the name as typed";
}

TEST_F(LoginWindowTest, TypedNameMustMatchTheChosenAccount)
{
    choose(QStringLiteral("A"));
    // Choosing A fills the name box. Overwriting it with B leaves A as the chosen account, and the
    // mismatch is answered with the wrong-password message instead of a login as B.
    uid->setText(QStringLiteral("B"));
    dlbtn->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("密码不正确,请重新输入!"));
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(LoginWindowTest, EnterMovesOnAndEscapeDoesNotClose)
{
    // A has no password in this test, so the empty password field is accepted once the button is
    // finally pressed.
    uid->setFocus();
    QTest::keyClicks(uid, QStringLiteral("A"));
    QTest::keyClick(uid, Qt::Key_Return);
    EXPECT_TRUE(upass->hasFocus());
    EXPECT_TRUE(ui.messages.isEmpty()) << "Enter in the name box must not press 登录";
    QTest::keyClick(upass, Qt::Key_Return);
    EXPECT_TRUE(dlbtn->hasFocus());
    // A QDialog usually rejects on Escape. Here the window must stay open, and only Return on the
    // focused button accepts.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(dlbtn, Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(LoginWindowTest, QuitRejects)
{
    // BitBtn2 is the quit button. It rejects and hides the dialog.
    form->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
}

} // namespace

namespace {

TEST_F(LoginWindowTest, TheFirstManagerIsToldToSetAPasswordFirst)
{
    auto *hint = form->findChild<QLabel *>(QStringLiteral("firstSteps"));
    ASSERT_TRUE(hint);
    // Hiding and showing again makes the window decide the hint's visibility anew from the current
    // database.
    const auto reshown = [&] {
        form->hide();
        form->show();
        return hint->isVisible();
    };
    db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE 用户 = 'A'"));
    EXPECT_TRUE(reshown()) << "a new database: A manages and has no password";
    EXPECT_TRUE(hint->text().contains(QStringLiteral("为 A 设置密码")));
    // Once A has a password the hint is gone on the next show, even though A still manages.
    db().exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE 用户 = 'A'"), {{QStringLiteral("p"), hashPassword(QStringLiteral("secret"))}});
    EXPECT_FALSE(reshown());
}

} // namespace

namespace {

// The file's pages are checked in the background while the login window is up; the login
// goes on only once they are known sound.
class LoginFileCheckTest : public LoginWindowTest
{
protected:
    // Sets A's password to a known value and types it, so the password never decides the outcome
    // of the file-check tests.
    void typeTheRightPassword()
    {
        db().exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE 用户 = 'A'"),
                  {{QStringLiteral("p"), hashPassword(QStringLiteral("Ab1"))}});
        choose(QStringLiteral("A"));
        upass->setText(QStringLiteral("Ab1"));
    }
    // Garbage over pages of orders near the end of the file; the users' pages still read.
    void damageTheFile()
    {
        {
            // The 300 orders are inserted in one transaction and fill order pages toward the end
            // of the file. Each number is padded to three digits, so i = 7 gives "20260300007" and
            // the numbers stay distinct.
            Transaction t(db());
            for (int i = 0; i < 300; ++i)
                OrderBuilder(db())
                    .number(QStringLiteral("20260300%1").arg(i, 3, 10, QLatin1Char('0')))
                    .line(QStringLiteral("门头招牌"), 1, 100)
                    .insert();
            t.commit();
        }
        // A TRUNCATE checkpoint moves the write-ahead log into the main file and empties the log.
        // The bytes written below therefore land on pages SQLite will read, not on a copy still
        // waiting in the log.
        db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile f(m_test->target().sqliteFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The write starts seven 4096-byte blocks before the end and covers six of them. For a
        // file of 100 such blocks, blocks 94 to 99 (counting from 1) are overwritten and block 100
        // stays as it was.
        ASSERT_TRUE(f.seek(f.size() - 7 * 4096));
        QByteArray garbage(6 * 4096, Qt::Uninitialized);
        // A fixed pattern makes the damage the same on every run. Only the low 8 bits of i * 37 +
        // 11 are kept by the char conversion.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char(i * 37 + 11);
        f.write(garbage);
    }
    // Acts on the wait for the check as soon as it is shown.
    void onTheWait(std::function<void(QProgressDialog *)> action)
    {
        // The wait dialog runs its own modal loop inside the click, so the test can only reach it
        // from a timer. The timer polls every 5 ms and is parented to the form, which deletes it.
        auto *timer = new QTimer(form.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, action] {
            // Only a QProgressDialog that is the active modal widget counts; any other modal
            // window is ignored and polling goes on. Stopping the timer first makes the action run
            // once.
            if (auto *wait = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
                timer->stop();
                action(wait);
            }
        });
        timer->start();
    }
};

// The program holds the check while the login window is being drawn; drawn, it lets it go, and
// a 登录 pressed earlier lets it go too.
TEST_F(LoginFileCheckTest, TheCheckBeginsOnceTheWindowIsDrawn)
{
    // WhenReleased keeps the check from running until something lets it go, so it is still
    // unfinished while the window is merely constructed.
    FileCheck check(m_test->target(), FileCheck::Start::WhenReleased);
    ctx->setFileCheck(&check);
    {
        LoginWindow fresh(*ctx);
        EXPECT_FALSE(check.isFinished());
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        // Showing the window and getting it exposed is expected to release the check. 10 s bounds
        // the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return check.isFinished(); }, 10000));
    }
    // An empty result reads as a sound file.
    EXPECT_EQ(check.result(), QString());

    // This check is installed after the fixture's form was already drawn in SetUp, so only the
    // click can release it. The accepted result shows that the click did.
    FileCheck early(m_test->target(), FileCheck::Start::WhenReleased);
    ctx->setFileCheck(&early);
    typeTheRightPassword();
    dlbtn->click();
    // Detached before the local check goes out of scope, so the context keeps no pointer to a
    // destroyed object.
    ctx->setFileCheck(nullptr);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(LoginFileCheckTest, ADamagedFileIsToldAndEndsTheProgramASoundOneLogsIn)
{
    // The sound pass runs first, so the damaged pass uses the same form after it has logged in
    // once.
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        // Drops the previous pass's messages so the counts below are per pass.
        ui.clear();
        typeTheRightPassword();
        if (damaged)
            damageTheFile();
        // Built without a start mode, unlike the held checks in the test above.
        FileCheck check(m_test->target());
        ctx->setFileCheck(&check);
        dlbtn->click();
        ctx->setFileCheck(nullptr);
        if (!damaged) {
            EXPECT_EQ(form->result(), QDialog::Accepted);
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
            EXPECT_EQ(ctx->loginName(), QStringLiteral("A"));
            // Back to the window for the damaged file.
            ctx->setCurrentUser(0, QString());
            form->setResult(0);
            form->show();
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1);
        // The expected text comes from Database::damagedMessage for the same target, so the test
        // does not fix the wording.
        EXPECT_EQ(ui.messages[0].text, Database::damagedMessage(m_test->target()));
        EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(form->result(), QDialog::Rejected);
        EXPECT_FALSE(form->isVisible());
        // A refusal on damage leaves the state SetUp set, with user id 0 and an empty login name.
        EXPECT_EQ(ctx->currentUserId(), 0) << "nobody is logged in";
        EXPECT_EQ(ctx->loginName(), QString());
    }
}

TEST_F(LoginFileCheckTest, TheLoginWaitsForTheCheckOrLeavesTheProgram)
{
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        typeTheRightPassword();
        // Shared with the scripted check. While it is true the check stays unfinished, which keeps
        // the wait dialog up until the action decides.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // The first argument becomes the check's result, as the damaged ScriptedCheck in the main
        // window tests shows; empty means sound.
        ScriptedCheck check(QString(), held);
        ctx->setFileCheck(&check);
        QString shown;
        // Runs inside the wait's modal loop. To leave, it presses the first push button found,
        // expected to read 退出, and falls back to cancel() so the loop still ends if there is no
        // button. To stay, it checks that nothing is decided yet and then releases the check.
        onTheWait([&](QProgressDialog *wait) {
            shown = wait->labelText();
            if (leave) {
                auto *button = wait->findChild<QPushButton *>();
                EXPECT_TRUE(button && button->text() == QStringLiteral("退出"));
                if (button)
                    button->click();
                else
                    wait->cancel();
            } else {
                EXPECT_EQ(form->result(), 0) << "nothing is decided before the check ends";
                *held = false;
            }
        });
        dlbtn->click();
        ctx->setFileCheck(nullptr);
        EXPECT_EQ(shown, QStringLiteral("正在检查数据库文件……"));
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
        // Leaving rejects without any message. Staying accepts once the check ends sound.
        EXPECT_EQ(form->result(), leave ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(ctx->loginName(), leave ? QString() : QStringLiteral("A"));
        // Logs out, resets the result and shows the form again for the next pass.
        ctx->setCurrentUser(0, QString());
        form->setResult(0);
        form->show();
    }
}

} // namespace
