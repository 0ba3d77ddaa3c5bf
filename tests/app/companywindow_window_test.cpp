/*
 * Tests the company data window: its labelled fields, saving to the 销货单位 row, closing with or
 * without pending changes, the logo, and how saved data reaches the context and later printouts.
 * SetUp seeds known values before the window is built, so the window loads them. Text goes in
 * through typeInto, an input method commit, and buttons are found by their visible text. stored
 * reads a column back from the table. closeBy runs the three close paths, and the close tests are
 * parametrised over those paths and over the Yes or No answer queued in ui.answers beforehand.
 */
#include "app/companywindow.h"

#include "orders/orderentrywindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Chinese text cannot go through keyClicks; an input method commit replaces the selection as
// typing would.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Selecting everything first makes the commit replace the old text instead of inserting at the
    // cursor.
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// Ties each field's label text, the edit's objectName and the 销货单位 column it is saved to. Label
// and column need not match exactly, as the 公司 QQ and 公司QQ entry shows.
struct Field
{
    const char *label;
    const char *objectName;
    const char *column;
};

const Field kFields[] = {
    {"中文名称：", "chineseName", "中文名称"},
    {"英文名称：", "englishName", "英文名称"},
    {"中文简称：", "shortName", "中文简称"},
    {"公司地址：", "address", "公司地址"},
    {"公司电话：", "phone", "公司电话"},
    {"公司传真：", "fax", "公司传真"},
    {"公司网址：", "website", "公司网址"},
    {"公司邮箱：", "email", "公司邮箱"},
    {"手机：", "mobile", "手机"},
    {"经营范围：", "businessScope", "经营范围"},
    {"公司 QQ：", "qq", "公司QQ"},
};

// The three ways a user can close the window: the close button, the window's close box, and Escape
// pressed in a field.
enum class CloseBy
{
    Button,
    CloseBox,
    Escape,
};

class CompanyWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Known starting values let the tests tell loaded, saved and untouched columns apart. 月天格式
        // is seeded so later tests can check that saving leaves it alone.
        db().exec(QStringLiteral(
            "UPDATE 销货单位 SET 中文名称 = '旧招牌店', 公司电话 = '020-1111', 月天格式 = '每月从1开始'"));
        // Built after the update, so the window loads the seeded values.
        window = std::make_unique<CompanyWindow>(*ctx);
    }

    // Edits are found by objectName, the names listed in kFields.
    QLineEdit *edit(const char *name) { return window->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QPushButton *button(const QString &text)
    {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        // A button that is not found is reported by its text.
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    QLabel *gsbz() { return window->findChild<QLabel *>(QStringLiteral("gsbz")); }

    QVariant stored(const QString &column)
    {
        // Reads without a WHERE, like the UPDATEs in these tests, which treat 销货单位 as holding the
        // window's one row.
        return db().scalar(QStringLiteral("SELECT %1 FROM 销货单位").arg(column));
    }

    void closeBy(CloseBy how)
    {
        switch (how) {
        case CloseBy::Button:
            // The & marks the mnemonic and is part of the button's text, so it must be part of the
            // text searched for.
            button(QStringLiteral("&X关闭"))->click();
            break;
        case CloseBy::CloseBox:
            window->close();
            break;
        case CloseBy::Escape:
            // Escape is sent to a field rather than the window, as when a user presses it while
            // typing.
            QTest::keyClick(edit("chineseName"), Qt::Key_Escape);
            break;
        }
    }

    QString writePng(const QString &name, QSize size)
    {
        // A solid red picture of the given size; its aspect ratio is what the scaling checks
        // measure.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Reads the file back, so a stored column can be compared with the exact bytes on disk.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    std::unique_ptr<CompanyWindow> window;
};

TEST_F(CompanyWindowTest, EveryFieldIsLabelledEditableAndSavedToItsColumn)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("公司资料"));
    EXPECT_EQ(edit("chineseName")->text(), QStringLiteral("旧招牌店"));

    int i = 0;
    // For each field: the edit exists and is editable, a label with exactly that text has the edit
    // as its buddy, and the edit gets a distinct value 值0甲, 值1甲 and so on, indexed like kFields.
    for (const Field &f : kFields) {
        QLineEdit *e = edit(f.objectName);
        ASSERT_NE(e, nullptr) << f.objectName;
        EXPECT_FALSE(e->isReadOnly()) << f.objectName;
        QLabel *label = nullptr;
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8(f.label))
                label = l;
        ASSERT_NE(label, nullptr) << f.label;
        EXPECT_EQ(label->buddy(), e) << f.label;
        typeInto(e, QStringLiteral("值%1甲").arg(i++));
    }
    // Every edit went in through typeInto, so the window must count input method commits as
    // changes.
    EXPECT_TRUE(window->hasPendingChanges());

    button(QStringLiteral("&S保存"))->click();

    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("资料已经保存!"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    i = 0;
    for (const Field &f : kFields)
        EXPECT_EQ(stored(QString::fromUtf8(f.column)).toString(), QStringLiteral("值%1甲").arg(i++))
            << f.column;
    // A save clears the pending state and, unlike a close, leaves the window open.
    EXPECT_FALSE(window->hasPendingChanges());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CompanyWindowTest, SavingLeavesColumnsItDidNotChange)
{
    window->show();
    // The settings and another workstation write the same row while this window is open.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 月天格式 = '每天从1开始', 公司电话 = '020-2222'"));

    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    button(QStringLiteral("&S保存"))->click();

    // Only the typed column changes. The loaded 公司电话 and 月天格式 are not written back over the newer
    // values, so the save writes changed columns only.
    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), QStringLiteral("新招牌店"));
    EXPECT_EQ(stored(QStringLiteral("月天格式")).toString(), QStringLiteral("每天从1开始"));
    EXPECT_EQ(stored(QStringLiteral("公司电话")).toString(), QStringLiteral("020-2222"));
}

class CompanyCloseTest : public CompanyWindowTest,
                         public ::testing::WithParamInterface<std::tuple<CloseBy, bool>>
{
};

TEST_P(CompanyCloseTest, PendingChangesAreAskedAboutAndSavedOrDiscarded)
{
    // yes is the answer to the save question; it is queued before closing, since every close path
    // asks inside the call.
    const auto [how, yes] = GetParam();
    window->show();
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    ui.answers.enqueue(yes);

    closeBy(how);

    EXPECT_EQ(ui.questionTexts(), QStringList{QStringLiteral("您修改了这笔记录,要保存吗?")});
    // Whatever the answer, the window closes and nothing is left pending. On No the edit is
    // dropped, so the stored name stays.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->hasPendingChanges());
    const QString expected = yes ? QStringLiteral("新招牌店") : QStringLiteral("旧招牌店");
    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), expected);

    window->show();
    // Reopening reloads from the database, so the field shows whatever the answer left stored.
    EXPECT_EQ(edit("chineseName")->text(), expected);
    EXPECT_FALSE(window->hasPendingChanges());
}

INSTANTIATE_TEST_SUITE_P(Ways, CompanyCloseTest,
                         ::testing::Combine(::testing::Values(CloseBy::Button, CloseBy::CloseBox,
                                                              CloseBy::Escape),
                                            ::testing::Bool()));

class CompanyCleanCloseTest : public CompanyWindowTest, public ::testing::WithParamInterface<CloseBy>
{
};

TEST_P(CompanyCleanCloseTest, ClosingWithoutChangesAsksNothing)
{
    window->show();
    // Typing the stored text back is no change.
    typeInto(edit("phone"), QStringLiteral("020-1111"));
    closeBy(GetParam());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_FALSE(window->isVisible());

    // Nor after the changes were saved.
    window->show();
    // The save clears the pending state, so closing afterwards asks nothing.
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    button(QStringLiteral("&S保存"))->click();
    closeBy(GetParam());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, CompanyCleanCloseTest,
                         ::testing::Values(CloseBy::Button, CloseBy::CloseBox, CloseBy::Escape));

TEST_F(CompanyWindowTest, FailedSaveOnClosingKeepsWindowAndEdits)
{
    window->show();
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    // Renaming the table makes the save fail. The queued Yes makes the close try to save, and the
    // failure must keep the window open with the typed name still pending.
    db().exec(QStringLiteral("ALTER TABLE 销货单位 RENAME TO 销货单位_away"));
    ui.answers.enqueue(true);

    window->close();

    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_NE(ui.messages[0].text, QStringLiteral("资料已经保存!"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(edit("chineseName")->text(), QStringLiteral("新招牌店"));
    EXPECT_TRUE(window->hasPendingChanges());
}

TEST_F(CompanyWindowTest, SavedCompanyDataCountAtOnceTheSettingsFromTheNextStart)
{
    // ctx->company() follows the database for the name: the update made elsewhere below is seen at
    // once.
    EXPECT_EQ(ctx->company().text(QStringLiteral("中文名称")), QStringLiteral("旧招牌店"));
    window->show();
    window->close();
    // Another workstation changes the name, and the settings in 系统设置.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '别处改的', 月天格式 = '每天从1开始', 是否删除 = :t"),
              {{QStringLiteral("t"), true}});
    EXPECT_EQ(ctx->company().text(QStringLiteral("中文名称")), QStringLiteral("别处改的"));

    window->show();
    EXPECT_EQ(edit("chineseName")->text(), QStringLiteral("别处改的"));
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    button(QStringLiteral("&S保存"))->click();

    // After the save the new name counts at once. 月天格式 and deleteWorkingListAfterPrint keep the
    // values the context had before the outside update, because settings changed in the database
    // count only from the next start.
    EXPECT_EQ(ctx->company().text(QStringLiteral("中文名称")), QStringLiteral("新招牌店"));
    EXPECT_EQ(ctx->company().text(QStringLiteral("月天格式")), QStringLiteral("每月从1开始"));
    EXPECT_FALSE(ctx->company().deleteWorkingListAfterPrint);
}

TEST_F(CompanyWindowTest, APrintoutAfterASaveShowsTheNewNameAndLogo)
{
    // Replaces the stored 制作合同 layout with one holding only gsmc, gsdz and gsbz, so the printout
    // can be checked for the name, address and logo alone.
    db().exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = '制作合同'"));
    db().exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES ('制作合同', :bc)"),
              {{QStringLiteral("bc"), QByteArray(R"(<report name="制作合同"><page width="210" height="140"/>
                  <band kind="reportTitle" height="30">
                    <text name="gsmc" x="20" y="0" width="150" height="8"/>
                    <text name="gsdz" x="20" y="10" width="150" height="8"/>
                    <picture name="gsbz" x="0" y="0" width="18" height="18"/>
                  </band></report>)")}});
    CustomerBuilder(db()).name(QStringLiteral("华联超市")).salesman(QStringLiteral("张三")).insert();
    // The order window is open before the company data change, as in a running program.
    OrderEntryWindow entry(*ctx);
    entry.show();

    window->show();
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));
    typeInto(edit("address"), QStringLiteral("人民路1号"));
    // The file dialog's answer is queued before 加入图标 asks for a file.
    ui.fileAnswers.enqueue(writePng(QStringLiteral("logo.png"), QSize(40, 20)));
    button(QStringLiteral("加入图标"))->click();
    button(QStringLiteral("&S保存"))->click();
    window->close();

    // One order line with a name, quantity and price, plus a delivery date a week ahead, so that
    // printing produces a report.
    entry.addAction()->trigger();
    DataGrid *grid = entry.hgrid();
    ASSERT_TRUE(grid->setValue(grid->currentRow(), QStringLiteral("名称"), QStringLiteral("门头招牌")));
    ASSERT_TRUE(grid->setValue(grid->currentRow(), QStringLiteral("数量"), 1));
    ASSERT_TRUE(grid->setValue(grid->currentRow(), QStringLiteral("售价"), 100));
    entry.deliveryDateBox()->setDate(ctx->today().addDays(7));
    QString name, address;
    QSize logo;
    int shown = 0;
    ScopedShowReportHandler handler([&](Report &report) {
        ++shown;
        name = report.layout().findObject(QStringLiteral("gsmc"))->text;
        address = report.layout().findObject(QStringLiteral("gsdz"))->text;
        logo = QImage::fromData(report.layout().findObject(QStringLiteral("gsbz"))->picture).size();
    });
    entry.printButton()->click();

    // Exactly one report must be shown; if none is, the last message says why.
    ASSERT_EQ(shown, 1) << ui.lastMessage().toStdString();
    EXPECT_EQ(name, QStringLiteral("新招牌店"));
    EXPECT_EQ(address, QStringLiteral("人民路1号"));
    // The logo is stored as the file's bytes, so the printout decodes to the original 40×20
    // picture.
    EXPECT_EQ(logo, QSize(40, 20));
}

TEST_F(CompanyWindowTest, AddedPictureIsShownScaledAndSavedAsTheFileBytes)
{
    const QString path = writePng(QStringLiteral("logo.png"), QSize(400, 100));
    window->resize(800, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(gsbz()->pixmap().isNull());
    ui.fileAnswers.enqueue(path);

    button(QStringLiteral("加入图标"))->click();

    EXPECT_TRUE(ui.messages.isEmpty());
    const QPixmap shown = gsbz()->pixmap();
    ASSERT_FALSE(shown.isNull());
    const QSize box = gsbz()->contentsRect().size();
    // Fitted to the box, proportions kept.
    EXPECT_TRUE(shown.width() == box.width() || shown.height() == box.height());
    EXPECT_LE(shown.width(), box.width());
    EXPECT_LE(shown.height(), box.height());
    // The 400×100 picture keeps its 4:1 ratio when fitted to the label: one side fills the box and
    // neither side exceeds it.
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0, 0.1);
    EXPECT_TRUE(window->hasPendingChanges());

    button(QStringLiteral("&S保存"))->click();
    // The column gets the file's exact bytes, not the scaled pixmap.
    EXPECT_EQ(stored(QStringLiteral("公司图标")).toByteArray(), fileBytes(path));

    // It follows the window's size.
    window->resize(1000, 700);
    QCoreApplication::processEvents();
    // Resizing the window rescales the shown pixmap, so it is now wider than before.
    EXPECT_GT(gsbz()->pixmap().width(), shown.width());

    window->close();
    window->show();
    // Reopening reloads the saved logo from the row.
    EXPECT_FALSE(gsbz()->pixmap().isNull());
}

TEST_F(CompanyWindowTest, DeletedPictureIsStoredAsNull)
{
    // A logo stored beforehand, so the window opens with a picture to delete.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 公司图标 = :p"),
              {{QStringLiteral("p"), fileBytes(writePng(QStringLiteral("old.png"), QSize(50, 50)))}});
    window->show();
    ASSERT_FALSE(gsbz()->pixmap().isNull());

    button(QStringLiteral("删除图标"))->click();
    EXPECT_TRUE(gsbz()->pixmap().isNull());
    EXPECT_TRUE(window->hasPendingChanges());
    button(QStringLiteral("&S保存"))->click();

    // Deleting stores NULL rather than an empty array, and leaves the other columns as they were.
    EXPECT_TRUE(stored(QStringLiteral("公司图标")).isNull());
    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), QStringLiteral("旧招牌店"));
}

TEST_F(CompanyWindowTest, FileThatIsNoPictureIsRefusedAndChangesNothing)
{
    const QByteArray oldLogo = fileBytes(writePng(QStringLiteral("old.png"), QSize(50, 50)));
    db().exec(QStringLiteral("UPDATE 销货单位 SET 公司图标 = :p"), {{QStringLiteral("p"), oldLogo}});
    // A file with a picture's extension but text inside, then a path that does not exist; both
    // must be refused.
    QFile text(m_dir.filePath(QStringLiteral("报价单.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    window->show();

    for (const QString &path : {text.fileName(), m_dir.filePath(QStringLiteral("missing.png"))}) {
        ui.clear();
        ui.fileAnswers.enqueue(path);
        button(QStringLiteral("加入图标"))->click();

        ASSERT_EQ(ui.messages.size(), 1) << path.toStdString();
        // The refusal names the file without its directory.
        EXPECT_TRUE(ui.messages[0].text.contains(QFileInfo(path).fileName()))
            << ui.messages[0].text.toStdString();
        EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
        EXPECT_FALSE(window->hasPendingChanges());
        // A refused file leaves the old logo shown and nothing pending, so the close below asks
        // nothing and the stored bytes stay.
        EXPECT_FALSE(gsbz()->pixmap().isNull());
    }
    window->close();
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("公司图标")).toByteArray(), oldLogo);
}

TEST_F(CompanyWindowTest, CancelledFileDialogDoesNothing)
{
    window->show();
    // No file answer is queued, so the dialog yields no path, as when it is cancelled.
    button(QStringLiteral("加入图标"))->click();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(window->hasPendingChanges());
}

TEST_F(CompanyWindowTest, EnterMovesToTheNextFieldWithoutPressingAButton)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    typeInto(edit("chineseName"), QStringLiteral("新招牌店"));

    // Return and the keypad's Enter both move focus to the next edit instead of pressing a button.
    QTest::keyClick(edit("chineseName"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit("englishName"));
    QTest::keyClick(edit("englishName"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit("shortName"));

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ui.messages.isEmpty());
    // The typed name stays unsaved, which shows Enter did not press 保存.
    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), QStringLiteral("旧招牌店"));

    // On a button Enter presses it.
    QPushButton *save = button(QStringLiteral("&S保存"));
    save->setFocus();
    // With focus on a button, Return presses it and the save runs.
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("资料已经保存!"));
    EXPECT_EQ(stored(QStringLiteral("中文名称")).toString(), QStringLiteral("新招牌店"));
}

} // namespace
