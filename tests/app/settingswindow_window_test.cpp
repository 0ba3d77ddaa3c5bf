/*
 * Tests the settings dialog against the single-row table 销货单位. The dialog reads 月天格式, 自定格式 and
 * 是否删除 when shown. Confirming writes just those columns, shows "资料已经保存!" and closes accepted.
 * Closing without confirming writes nothing and keeps the edits; the row is read again only after
 * a confirm. The values the running program already holds in `ctx->company()` stay unchanged.
 */
#include "app/settingswindow.h"

#include "support/guitest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Selects the whole text, then sends the new text as one input-method commit, so Chinese text
// arrives whole rather than key by key. An empty text is cleared with Delete, which removes the
// selection.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

class SettingsWindowTest : public GuiTest
{
protected:
    // Every test starts from mode 每月从1开始, prefix "ZD", the clear switch off, and an old company
    // name. The window is built only after that row is written.
    void SetUp() override
    {
        GuiTest::SetUp();
        store(QStringLiteral("每月从1开始"), QStringLiteral("ZD"), false);
        db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '旧招牌店'"));
        window = std::make_unique<SettingsWindow>(*ctx);
    }

    // The UPDATE has no WHERE clause, so it sets every row of 销货单位.
    void store(const QString &mode, const QString &prefix, bool clear)
    {
        db().exec(QStringLiteral("UPDATE 销货单位 SET 月天格式 = :m, 自定格式 = :p, 是否删除 = :d"),
                  {{QStringLiteral("m"), mode}, {QStringLiteral("p"), prefix}, {QStringLiteral("d"), clear}});
    }
    // The column name is pasted into the SQL text; `scalar` returns the value from the first row.
    QVariant stored(const QString &column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM 销货单位").arg(column));
    }

    // Matches a radio button by its exact text. On a miss, it records a non-fatal failure and
    // returns nullptr.
    QRadioButton *radio(const QString &text)
    {
        for (QRadioButton *r : window->findChildren<QRadioButton *>())
            if (r->text() == text)
                return r;
        ADD_FAILURE() << "no radio " << text.toStdString();
        return nullptr;
    }
    // Both helpers take the first child of their type, relying on the window having one checkbox
    // and one line edit.
    QCheckBox *clearBox() { return window->findChild<QCheckBox *>(); }
    QLineEdit *prefix() { return window->findChild<QLineEdit *>(); }
    // The button text includes the mnemonic "&T", so it must be matched with it.
    QPushButton *ok()
    {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("&T 确定"))
                return b;
        ADD_FAILURE() << "no 确定 button";
        return nullptr;
    }
    // Joins the texts of every checked radio button. Two checked buttons give a joined string and
    // none gives an empty one, so both fail a comparison against a single item.
    QString checkedMode()
    {
        QString text;
        for (QRadioButton *r : window->findChildren<QRadioButton *>())
            if (r->isChecked())
                text += r->text();
        return text;
    }

    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, ShowsTheControlsUnderTheirTexts)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(clearBox()->text(), QStringLiteral("打印后是否删除客户制作项目清单"));
    auto *group = window->findChild<QGroupBox *>();
    ASSERT_NE(group, nullptr);
    // The title ends with a blank, and the comparison keeps it.
    EXPECT_EQ(group->title(), QStringLiteral("业务单号按 月 / 天 开始 "));
    QStringList items;
    for (QRadioButton *r : group->findChildren<QRadioButton *>())
        items << r->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("每月从1开始"), QStringLiteral("每天从1开始"),
                                  QStringLiteral("自定格式")}));
    // The prefix field counts as labelled only if some label with text has it as its buddy.
    bool prefixLabelled = false;
    for (QLabel *l : window->findChildren<QLabel *>())
        prefixLabelled |= l->buddy() == prefix() && !l->text().isEmpty();
    EXPECT_TRUE(prefixLabelled);
}

struct ModeCase
{
    const char *stored;   // 月天格式 in the database
    const char *selected; // the item the window selects
};

class SettingsModeTest : public SettingsWindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(SettingsModeTest, StoredModeSelectsItsItem)
{
    store(QString::fromUtf8(GetParam().stored), QStringLiteral("ZD"), false);
    window->show();
    EXPECT_EQ(checkedMode(), QString::fromUtf8(GetParam().selected));
}

// Any stored mode other than the month and day modes, such as "按年" or an empty string, selects
// 自定格式.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsModeTest,
                         ::testing::Values(ModeCase{"每月从1开始", "每月从1开始"},
                                           ModeCase{"每天从1开始", "每天从1开始"},
                                           ModeCase{"自定格式", "自定格式"}, ModeCase{"按年", "自定格式"},
                                           ModeCase{"", "自定格式"}));

class SettingsChoiceTest : public SettingsWindowTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SettingsChoiceTest, ChosenItemTextIsStoredAndReadBack)
{
    const QString mode = QString::fromUtf8(GetParam());
    // Start from another mode so that the choice is a change.
    store(mode == QStringLiteral("每天从1开始") ? QStringLiteral("每月从1开始")
                                                : QStringLiteral("每天从1开始"),
          QStringLiteral("ZD"), false);
    window->show();
    radio(mode)->click();
    ok()->click();

    EXPECT_EQ(stored(QStringLiteral("月天格式")).toString(), mode);
    // Exactly one message is expected, so a second dialog fails the test.
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("资料已经保存!")});
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);

    // `fresh` is built before the old window is destroyed. It reads the row anew, so exactly the
    // chosen item must be checked among its three radio buttons.
    SettingsWindow fresh(*ctx);
    window.reset();
    fresh.show();
    ASSERT_EQ(fresh.findChildren<QRadioButton *>().size(), 3);
    for (QRadioButton *r : fresh.findChildren<QRadioButton *>())
        EXPECT_EQ(r->isChecked(), r->text() == mode) << r->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsChoiceTest,
                         ::testing::Values("每月从1开始", "每天从1开始", "自定格式"));

TEST_F(SettingsWindowTest, ClearSwitchAndPrefixRoundTrip)
{
    // The first pass turns the switch on with a prefix; the second turns it off and clears the
    // prefix, so the two passes swap both values.
    for (const bool clear : {true, false}) {
        window->show();
        // `click` toggles the box, so it is pressed only when its state differs from the one
        // wanted.
        if (clearBox()->isChecked() != clear)
            clearBox()->click();
        // An empty prefix reads back as an empty string, whether the column stores NULL or "".
        typeInto(prefix(), clear ? QStringLiteral("招牌A-") : QString());
        ok()->click();

        EXPECT_EQ(stored(QStringLiteral("是否删除")).toBool(), clear);
        EXPECT_EQ(stored(QStringLiteral("自定格式")).toString(),
                  clear ? QStringLiteral("招牌A-") : QString());

        // After a confirm, showing the window reads the row again, so it shows what was written.
        window->show();
        EXPECT_EQ(clearBox()->isChecked(), clear);
        EXPECT_EQ(prefix()->text(), clear ? QStringLiteral("招牌A-") : QString());
        window->close();
    }
}

TEST_F(SettingsWindowTest, ClosingKeepsEditsPendingUntilConfirmed)
{
    // Leaving by Esc in the prefix field and by closing the window must behave alike: the window
    // hides, asks no question, and writes nothing.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "close box");
        store(QStringLiteral("每月从1开始"), QStringLiteral("ZD"), false);
        // A new window for each pass, so the second pass does not start with edits pending from
        // the first.
        window = std::make_unique<SettingsWindow>(*ctx);
        window->show();
        radio(QStringLiteral("每天从1开始"))->click();
        clearBox()->click();
        typeInto(prefix(), QStringLiteral("新前缀"));

        if (escape)
            QTest::keyClick(prefix(), Qt::Key_Escape);
        else
            window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(ui.questions.isEmpty());
        EXPECT_EQ(stored(QStringLiteral("月天格式")).toString(), QStringLiteral("每月从1开始"));
        EXPECT_FALSE(stored(QStringLiteral("是否删除")).toBool());

        // Written meanwhile elsewhere; the window does not read it while it holds edits.
        store(QStringLiteral("自定格式"), QStringLiteral("别处"), false);
        window->show();
        EXPECT_EQ(checkedMode(), QStringLiteral("每天从1开始"));
        EXPECT_TRUE(clearBox()->isChecked());
        EXPECT_EQ(prefix()->text(), QStringLiteral("新前缀"));

        // Confirming writes the pending edits over the values another writer stored meanwhile
        // ("别处" is overwritten).
        ok()->click();
        EXPECT_EQ(stored(QStringLiteral("月天格式")).toString(), QStringLiteral("每天从1开始"));
        EXPECT_TRUE(stored(QStringLiteral("是否删除")).toBool());
        EXPECT_EQ(stored(QStringLiteral("自定格式")).toString(), QStringLiteral("新前缀"));
    }
}

// Confirming ends the pending state, so the next show reads the row written by `store` in between.
TEST_F(SettingsWindowTest, ShowingAfterConfirmReadsTheRowAgain)
{
    window->show();
    ok()->click();
    store(QStringLiteral("每天从1开始"), QStringLiteral("QT"), true);

    window->show();
    EXPECT_EQ(checkedMode(), QStringLiteral("每天从1开始"));
    EXPECT_EQ(prefix()->text(), QStringLiteral("QT"));
    EXPECT_TRUE(clearBox()->isChecked());
}

TEST_F(SettingsWindowTest, RunningProgramKeepsTheSettingsItStartedWith)
{
    // `ctx->company()` holds the values loaded at startup: 每月从1开始 and "ZD" from SetUp.
    ASSERT_EQ(ctx->company().text(QStringLiteral("月天格式")), QStringLiteral("每月从1开始"));
    window->show();
    radio(QStringLiteral("自定格式"))->click();
    clearBox()->click();
    typeInto(prefix(), QStringLiteral("新前缀"));
    ok()->click();
    ASSERT_EQ(stored(QStringLiteral("月天格式")).toString(), QStringLiteral("自定格式"));

    EXPECT_EQ(ctx->company().text(QStringLiteral("月天格式")), QStringLiteral("每月从1开始"));
    EXPECT_EQ(ctx->company().text(QStringLiteral("自定格式")), QStringLiteral("ZD"));
    EXPECT_FALSE(ctx->company().deleteWorkingListAfterPrint);
    // The window must show a label mentioning 下次启动, since the running program keeps its old
    // settings.
    bool hinted = false;
    for (QLabel *l : window->findChildren<QLabel *>())
        hinted |= l->text().contains(QStringLiteral("下次启动"));
    EXPECT_TRUE(hinted);
}

// The window loads the row while the old name is stored. Confirming writes only its own three
// columns, so the name and logo written after that load must survive.
TEST_F(SettingsWindowTest, ConfirmingLeavesTheCompanyDataAlone)
{
    window->show(); // loads the row with the old name and keeps it
    window->close();
    db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '新招牌店', 公司图标 = :p"),
              {{QStringLiteral("p"), QByteArray("logo")}});

    window->show();
    ok()->click();

    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), QStringLiteral("新招牌店"));
    EXPECT_EQ(stored(QStringLiteral("公司图标")).toByteArray(), QByteArray("logo"));
}

TEST_F(SettingsWindowTest, EnterMovesOnAndPressesOnlyAFocusedButton)
{
    window->show();
    // The focus checks below read `QApplication::focusWidget`, so the window has to be active
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    clearBox()->setFocus();
    // Enter on the checkbox moves focus on without toggling it.
    QTest::keyClick(clearBox(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), clearBox());
    EXPECT_FALSE(clearBox()->isChecked());

    typeInto(prefix(), QStringLiteral("新前缀"));
    // Enter in the prefix field moves focus to 确定 but does not press it, so nothing is saved and
    // no message appears.
    QTest::keyClick(prefix(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ok());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ui.messages.isEmpty());

    // Only Enter on the focused 确定 button confirms and saves.
    QTest::keyClick(ok(), Qt::Key_Return);
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已经保存!"));
    EXPECT_EQ(stored(QStringLiteral("自定格式")).toString(), QStringLiteral("新前缀"));
}

} // namespace
