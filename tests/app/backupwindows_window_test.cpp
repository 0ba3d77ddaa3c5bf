/*
 * Drives the backup and restore windows with the clock fixed at 2026-12-13 18:05 and an
 * administrator logged in. A backup writes mzbd.mdb into a dated folder or a chosen one, records
 * its time in bktime, lists the copies already there and deletes the old daily ones. A restore
 * proposes the last backup's file, asks before acting, keeps the data it replaces and emits
 * dataRestored. Each file choice or yes/no answer is queued on the ui stub before the click that
 * asks for it, and the messages the stub records are checked afterwards. A subclass runs backup
 * and restore again on PostgreSQL.
 */
#include "app/backupwindow.h"
#include "app/restorewindow.h"
#include "backup/databackup.h"

#include "support/builders.h"
#include "support/guitest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A fixed clock makes every derived name predictable: the dated folder 20261213 and the safety
// copy stamped 20261213-180500.
const QDateTime kNow(QDate(2026, 12, 13), QTime(18, 5, 0)); // a Sunday

class BackupWindowsTest : public GuiTest
{
protected:
    // The Chinese default locale makes the weekday labels read 周六 and 周日; without it the expected
    // label texts would not match.
    void SetUp() override
    {
        GuiTest::SetUp();
        // When the base fixture skips the test, nothing below may run.
        if (IsSkipped())
            return;
        // A restore is the administrator's.
        loginAs(QStringLiteral("A"), QStringLiteral("管理"));
        ctx->setClock([] { return kNow; });
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    // A missing child is recorded as a failure with its name, but null is still returned to the
    // caller.
    template <class T> T *child(QWidget *w, const char *name)
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Waits for the window to become active because the F2 and Escape key clicks go to the active
    // window.
    void showActive(QWidget &w)
    {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Counts the rows in shd; the tests tell which copy came back by this count.
    int orders() { return db().scalar(QStringLiteral("SELECT count(*) FROM shd")).toInt(); }
    // A temporary folder outside the data folder, used as the user's chosen backup folder; it is
    // removed when the fixture ends.
    QTemporaryDir elsewhere;
};

TEST_F(BackupWindowsTest, BackupShowsTheLastOneProposesTodaysFolderAndCopiesWithF2)
{
    // A backup recorded the day before, so the window opens showing that time and path.
    DataBackup(db()).record(QDateTime(QDate(2026, 12, 12), QTime(9, 0)), QStringLiteral("/旧/备份"));
    OrderBuilder(db()).number(QStringLiteral("1")).insert();
    BackupWindow window(*ctx);
    showActive(window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Tsjbk_form"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("数据备份"));
    EXPECT_EQ(child<QLabel>(&window, "bk_lab")->text(), QStringLiteral("2026-12-12 09:00:00 周六"));
    EXPECT_EQ(child<QPlainTextEdit>(&window, "pthm")->toPlainText(), QDir::toNativeSeparators(QStringLiteral("/旧/备份")));
    // The proposed folder is 数据备份/yyyyMMdd under the test folder, and it already exists once the
    // window is open.
    const QString today = QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261213"));
    EXPECT_EQ(child<QLineEdit>(&window, "fpth_edit")->text(), QDir::toNativeSeparators(today));
    EXPECT_TRUE(QDir(today).exists());
    EXPECT_EQ(child<QPushButton>(&window, "BitBtn1")->text(), QStringLiteral("备份 F2"));
    EXPECT_EQ(child<QPushButton>(&window, "BitBtn2")->text(), QStringLiteral("关闭 Esc"));

    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("数据备份完毕!")});
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_TRUE(QFileInfo::exists(QDir(today).filePath(QStringLiteral("mzbd.mdb"))));
    auto *bar = child<QProgressBar>(&window, "ProgressBar1");
    // The bar's maximum is the database file's size / 65536 + 2; for example, a 1 MiB file gives
    // 16 + 2 = 18. After the copy the bar stands at that maximum.
    EXPECT_EQ(bar->maximum(), QFileInfo(m_test->target().sqliteFile).size() / 65536 + 2);
    EXPECT_EQ(bar->value(), bar->maximum());
    // After the copy, both labels switch to the new backup's time and folder.
    EXPECT_EQ(child<QLabel>(&window, "bk_lab")->text(), QStringLiteral("2026-12-13 18:05:00 周日"));
    EXPECT_EQ(child<QPlainTextEdit>(&window, "pthm")->toPlainText(), QDir::toNativeSeparators(today));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(BackupWindowsTest, BackupListsTheCopiesThereAreAndRemovesThoseTooOldAfterItsCopy)
{
    // An ASSERT inside the lambda only leaves the lambda, so a failed write does not stop the
    // test.
    auto write = [](const QString &file, qint64 size) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    const QDir root(QDir(m_dir.path()).filePath(QStringLiteral("数据备份")));
    // Nine dated folders, 2026-11-30 and 12-01 to 12-08, each holding a 10-byte copy.
    for (const char *day : {"20261130", "20261201", "20261202", "20261203", "20261204", "20261205",
                            "20261206", "20261207", "20261208"})
        write(root.filePath(QString::fromLatin1(day) + QStringLiteral("/mzbd.mdb")), 10);
    const QDir dataFolder = QFileInfo(m_test->target().sqliteFile).absoluteDir();
    // A pre-restore copy in the data folder. Its name carries 20261210-120000, and its 1536 × 1024
    // bytes are shown as 1.5 MB.
    write(dataFolder.filePath(QStringLiteral("mzbd-恢复前-20261210-120000.mdb")), 1536 * 1024);

    BackupWindow window(*ctx);
    showActive(window);
    auto rows = [&] {
        QStringList shown;
        auto *list = child<QTreeWidget>(&window, "copiesList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
        return shown;
    };
    QStringList days;
    for (int day = 8; day >= 3; --day)
        days << QStringLiteral("每日备份|2026-12-0%1").arg(day);
    // Expected order: the pre-restore copy first, then daily copies newest first, then the one
    // marked expired, and the month-end copy last. Seven daily copies (12-02 to 12-08) are listed,
    // and 12-01 is already marked expired.
    const QStringList before = QStringList{QStringLiteral("恢复前的数据|2026-12-10 12:00:00")} + days +
                               QStringList{QStringLiteral("每日备份|2026-12-02"),
                                           QStringLiteral("过期（下次备份时删除）|2026-12-01"),
                                           QStringLiteral("月末备份|2026-11-30")};
    EXPECT_EQ(rows(), before);
    auto *list = child<QTreeWidget>(&window, "copiesList");
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("1.5 MB"));
    EXPECT_FALSE(list->topLevelItem(0)->text(3).isEmpty()) << "when it was written";

    QTest::keyClick(&window, Qt::Key_F2);
    ASSERT_EQ(ui.messageTexts(), QStringList{QStringLiteral("数据备份完毕!")});
    const QStringList after = QStringList{QStringLiteral("每日备份|2026-12-13"),
                                          QStringLiteral("恢复前的数据|2026-12-10 12:00:00")} +
                              days + QStringList{QStringLiteral("月末备份|2026-11-30")};
    // After the 12-13 copy, 12-02 and the expired 12-01 are gone, which again leaves seven daily
    // copies; the month-end 11-30 copy stays.
    EXPECT_EQ(rows(), after);
    EXPECT_FALSE(root.exists(QStringLiteral("20261201")));
    EXPECT_FALSE(root.exists(QStringLiteral("20261202")));
}

TEST_F(BackupWindowsTest, BackupIntoAChosenFolderAndRefusalWhenTheChoiceIsCancelled)
{
    // With no backup on record, both labels start empty.
    db().exec(QStringLiteral("DELETE FROM bktime"));
    BackupWindow window(*ctx);
    showActive(window);
    EXPECT_EQ(child<QLabel>(&window, "bk_lab")->text(), QString());
    EXPECT_EQ(child<QPlainTextEdit>(&window, "pthm")->toPlainText(), QString());

    // SpeedButton3 takes the queued folder as the target, and clicking BitBtn1 backs up just as F2
    // does.
    ui.fileAnswers.enqueue(elsewhere.path());
    child<QToolButton>(&window, "SpeedButton3")->click();
    child<QPushButton>(&window, "BitBtn1")->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("数据备份完毕!"));
    EXPECT_TRUE(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("mzbd.mdb"))));
    // The backup added exactly one row to bktime.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM bktime")).toInt(), 1);

    ui.clear();
    // An empty answer is a cancelled choice. It clears the path, so F2 then refuses with a
    // warning.
    ui.fileAnswers.enqueue(QString());
    child<QToolButton>(&window, "SpeedButton3")->click();
    EXPECT_EQ(child<QLineEdit>(&window, "fpth_edit")->text(), QString());
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("数据备份保存路径不能为空!")});
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Warning);
}

TEST_F(BackupWindowsTest, RestoreProposesTheLastBackupAsksAndPutsItBackKeepingTheDataBefore)
{
    // KEPT exists before the backup and LATER only after it, so the order count shows which copy
    // is back.
    OrderBuilder(db()).number(QStringLiteral("KEPT")).insert();
    BackupWindow backup(*ctx);
    showActive(backup);
    ui.fileAnswers.enqueue(elsewhere.path());
    child<QToolButton>(&backup, "SpeedButton3")->click();
    QTest::keyClick(&backup, Qt::Key_F2);
    ASSERT_EQ(ui.lastMessage(), QStringLiteral("数据备份完毕!"));
    backup.close();
    OrderBuilder(db()).number(QStringLiteral("LATER")).insert();

    RestoreWindow window(*ctx);
    // The spy is attached before the window is shown, so no emission is missed.
    QSignalSpy restored(&window, &RestoreWindow::dataRestored);
    showActive(window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Tsjhf_form"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("数据恢复"));
    // The label shows the time of the backup just made at the fixed clock.
    EXPECT_EQ(child<QLabel>(&window, "lbk_time")->text(), QStringLiteral("2026-12-13 18:05:00 周日"));
    const QString proposed = QDir::toNativeSeparators(QDir(elsewhere.path()).filePath(QStringLiteral("mzbd.mdb")));
    EXPECT_EQ(child<QLineEdit>(&window, "fbk_edit")->text(), proposed);
    EXPECT_EQ(child<QPushButton>(&window, "BitBtn1")->text(), QStringLiteral("恢复 F2"));

    // No: nothing is copied and nothing more is said.
    ui.clear();
    // Answering no must leave both orders and show no message.
    ui.answers.enqueue(false);
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(ui.questionTexts(), QStringList{QStringLiteral("您是否确定恢复备份资料吗?")});
    EXPECT_EQ(ui.questions.last().caption, QStringLiteral("提示信息"));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(orders(), 2);

    // Answering yes through the button takes the same path as F2.
    ui.answers.enqueue(true);
    child<QPushButton>(&window, "BitBtn1")->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(QStringLiteral("数据恢复完毕!"))) << ui.lastMessage().toStdString();
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(restored.size(), 1);
    const QDir dataFolder = QFileInfo(m_test->target().sqliteFile).absoluteDir();
    // The safety copy is named from the clock: 2026-12-13 18:05:00 gives 20261213-180500.
    const QStringList safety = dataFolder.entryList({QStringLiteral("mzbd-恢复前-20261213-180500.mdb")});
    ASSERT_EQ(safety.size(), 1);
    EXPECT_TRUE(ui.lastMessage().contains(safety.first()));
    EXPECT_TRUE(child<QLabel>(&window, "safetyCopy")->text().contains(safety.first()));

    // The safety copy brings the later order back.
    ctx->setClock([] { return kNow.addSecs(60); });
    ui.clear();
    ui.fileAnswers.enqueue(dataFolder.filePath(safety.first()));
    // SpeedButton1 takes the queued file as the one to restore.
    child<QToolButton>(&window, "SpeedButton1")->click();
    ui.answers.enqueue(true);
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_TRUE(ui.lastMessage().startsWith(QStringLiteral("数据恢复完毕!")));
    EXPECT_EQ(orders(), 2);
}

TEST_F(BackupWindowsTest, RestoreRefusesAnEmptyPathAndABadFileWithTheirMessages)
{
    db().exec(QStringLiteral("DELETE FROM bktime"));
    RestoreWindow window(*ctx);
    showActive(window);
    EXPECT_EQ(child<QLineEdit>(&window, "fbk_edit")->text(), QString()) << "no last backup, no proposal";
    // With an empty path, F2 only warns and asks no question.
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("数据保存路径不能为空!")});
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("提示信息"));
    EXPECT_TRUE(ui.questions.isEmpty());

    // A file with the expected name but text inside, so the restore fails after the yes.
    const QString text = elsewhere.filePath(QStringLiteral("mzbd.mdb"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("这不是数据库\n");
    f.close();
    ui.clear();
    ui.fileAnswers.enqueue(text);
    child<QToolButton>(&window, "SpeedButton1")->click();
    ui.answers.enqueue(true);
    QTest::keyClick(&window, Qt::Key_F2);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("没有恢复"))) << ui.lastMessage().toStdString();
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Critical);
    // Nothing had been stored before, so a count of 1 shows the database still takes writes and
    // was not replaced.
    OrderBuilder(db()).number(QStringLiteral("STILL")).insert();
    EXPECT_EQ(orders(), 1);
}

// The same windows on PostgreSQL, through pg_dump and pg_restore.
class PgBackupWindowsTest : public BackupWindowsTest
{
protected:
    // Overriding the engine runs the whole fixture again on PostgreSQL.
    Engine engine() const override { return Engine::PostgreSQL; }
};

TEST_F(PgBackupWindowsTest, BackupThenRestoreThroughTheServersTools)
{
    OrderBuilder(db()).number(QStringLiteral("KEPT")).insert();
    BackupWindow backup(*ctx);
    showActive(backup);
    ui.fileAnswers.enqueue(elsewhere.path());
    child<QToolButton>(&backup, "SpeedButton3")->click();
    QTest::keyClick(&backup, Qt::Key_F2);
    ASSERT_EQ(ui.messageTexts(), QStringList{QStringLiteral("数据备份完毕!")});
    // On PostgreSQL the archive is mzbd.pgdump rather than mzbd.mdb.
    const QString archive = QDir(elsewhere.path()).filePath(QStringLiteral("mzbd.pgdump"));
    EXPECT_TRUE(QFileInfo::exists(archive));
    backup.close();
    OrderBuilder(db()).number(QStringLiteral("LATER")).insert();

    RestoreWindow window(*ctx);
    showActive(window);
    EXPECT_EQ(child<QLineEdit>(&window, "fbk_edit")->text(), QDir::toNativeSeparators(archive));
    ui.clear();
    ui.answers.enqueue(true);
    QTest::keyClick(&window, Qt::Key_F2);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(QStringLiteral("数据恢复完毕!"))) << ui.lastMessage().toStdString();
    EXPECT_EQ(orders(), 1);
    // The data taken before the restore is kept as exactly one mzbd-恢复前-*.pgdump in the test
    // folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("mzbd-恢复前-*.pgdump")}).size(), 1);
}

} // namespace
