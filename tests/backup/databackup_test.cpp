#include "backup/databackup.h"
#include "backup/pgarchive.h"
#include "backup/sqlitefile.h"

#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes one order per transaction through a connection of its own, as another workstation
// saving orders does, until told to stop; counts what it has committed.
class OrderWriter : public QThread
{
public:
    explicit OrderWriter(const ConnectionSpec &target) : m_target(target) {}
    ~OrderWriter() override { finish(); }
    void finish()
    {
        stop.store(true);
        wait();
    }
    std::atomic<int> committed{0};
    std::atomic<bool> stop{false};
    QString error;

protected:
    void run() override
    {
        try {
            auto db = Database::open(m_target);
            for (int i = 0; !stop.load(); ++i) {
                Transaction t(*db);
                OrderBuilder(*db).number(QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0'))).customer(u("金鼎装饰"))
                    .line(u("门头招牌"), 1, 100).insert();
                t.commit();
                committed.store(i + 1);
            }
        } catch (const DbError &e) {
            error = e.message();
        }
    }

private:
    ConnectionSpec m_target;
};

// The order numbers a database holds.
QSet<QString> orderNumbers(Database &db)
{
    QSet<QString> numbers;
    SqlQuery q(db, QStringLiteral("SELECT 送货单号 FROM shd"));
    q.exec();
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

// Opens a copy made by the backup as the program would after a restore: SQLite opens the
// file; PostgreSQL restores the archive into a new empty database.
struct OpenedCopy
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Database> db;
    QString dropName;
    ~OpenedCopy()
    {
        db.reset();
        if (!dropName.isEmpty())
            dropPgDatabase(dropName);
    }
};

void openCopy(Engine engine, const QString &file, OpenedCopy *copy)
{
    if (engine == Engine::SQLite) {
        SqliteFile check(file, SqliteFile::Mode::ReadOnly);
        ASSERT_EQ(check.check(true), QString());
        copy->dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(QFile::copy(file, copy->dir->filePath(ConnectionSpec::databaseFileName())));
        copy->db = Database::open(ConnectionSpec::sqlite(copy->dir->path()));
        return;
    }
    ConnectionSpec target;
    ASSERT_TRUE(TestDb::emptyTarget(engine, &target, &copy->dropName));
    PgArchive::restore(target, file, {}, {});
    copy->db = Database::open(target);
}

class DataBackupTest : public EngineTest
{
protected:
    QTemporaryDir backups;
};

TEST_P(DataBackupTest, CopyTakenWhileAnotherConnectionSavesOrdersHoldsEveryOrderCommittedBeforeIt)
{
    OrderWriter writer(m_test->target());
    writer.start();
    while (writer.committed.load() < 40 && writer.isRunning())
        QThread::msleep(5);
    const int before = writer.committed.load();

    DataBackup backup(db());
    backup.setPagesPerStep(1); // many steps, so that orders are saved between them
    int reports = 0;
    const QString file = backup.backupTo(backups.path(), [&](qint64, qint64) {
        ++reports;
        QThread::msleep(1);
        return true;
    });
    const int during = writer.committed.load() - before;
    writer.finish();
    ASSERT_EQ(writer.error, QString());
    ASSERT_GT(during, 0) << "no order was saved while the copy was taken";
    // SQLite's copy reports every step of pages; pg_dump is asked at its start and then every
    // 100 ms, and a small database is dumped sooner than that on a fast machine.
    EXPECT_GT(reports, GetParam() == Engine::SQLite ? 1 : 0);
    EXPECT_EQ(QFileInfo(file).fileName(), DataBackup::fileName(db()));

    OpenedCopy copy;
    openCopy(GetParam(), file, &copy);
    ASSERT_TRUE(copy.db);
    const QSet<QString> saved = orderNumbers(*copy.db);
    for (int i = 0; i < before; ++i)
        EXPECT_TRUE(saved.contains(QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0')))) << i;
    // Orders are whole: every order in the copy has its line.
    EXPECT_EQ(copy.db->scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 NOT IN (SELECT 送货单号 FROM shdsp)")).toInt(), 0);
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden), QStringList{DataBackup::fileName(db())});
}

TEST_P(DataBackupTest, StoppedBackupLeavesThePreviousCopyAsItWas)
{
    OrderBuilder(db()).number(QStringLiteral("1")).line(u("灯箱"), 1, 10).insert();
    DataBackup backup(db());
    const QString file = backup.backupTo(backups.path());
    const QByteArray previous = bytes(file);
    ASSERT_FALSE(previous.isEmpty());

    for (int i = 2; i < 200; ++i)
        OrderBuilder(db()).number(QString::number(i)).line(u("灯箱"), 1, 10).insert();
    backup.setPagesPerStep(1);
    int calls = 0;
    try {
        // A dump of the server is asked before it starts and then every tenth of a second: stop
        // at the first question there, in the middle of the page copy on SQLite.
        const int stopAt = GetParam() == Engine::PostgreSQL ? 1 : 3;
        backup.backupTo(backups.path(), [&](qint64, qint64) { return ++calls < stopAt; });
        FAIL() << "the stopped backup was reported as done";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u("原有的备份没有改动"))) << e.message().toStdString();
    }
    EXPECT_EQ(bytes(file), previous);
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden), QStringList{DataBackup::fileName(db())});
}

TEST_P(DataBackupTest, RecordsTheLastBackupInItsOneRow)
{
    DataBackup backup(db());
    db().exec(QStringLiteral("DELETE FROM bktime"));
    EXPECT_EQ(backup.last().time, QString());
    const QDateTime first(QDate(2026, 12, 13), QTime(18, 5, 0));
    backup.record(first, u("/备份/一"));
    backup.record(first.addDays(1), u("/备份/二"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM bktime")).toInt(), 1);
    EXPECT_EQ(backup.last().time, u("2026-12-14 18:05:00"));
    EXPECT_EQ(backup.last().path, QDir::toNativeSeparators(u("/备份/二")));
}

INSTANTIATE_ENGINES(DataBackupTest);

TEST(BackupTimeText, ShowsTheWeekdayOfAStoredTimeAndAnyOtherTextAsItIs)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(DataBackup::shownTime(u("2026-12-13 18:05:00")), u("2026-12-13 18:05:00 周日"));
    EXPECT_EQ(DataBackup::shownTime(u("13/12/2026")), u("13/12/2026"));
    EXPECT_EQ(DataBackup::shownTime(QString()), QString());
}

TEST(SqliteBackup, KilledBackupLeavesThePreviousCopyAndTheNextBackupWorks)
{
    auto test = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(test);
    Database &db = test->db();
    QTemporaryDir backups;
    OrderBuilder(db).number(QStringLiteral("OLD")).line(u("灯箱"), 1, 10).insert();
    const QString file = DataBackup(db).backupTo(backups.path());
    const QByteArray previous = bytes(file);
    for (int i = 0; i < 300; ++i)
        OrderBuilder(db).number(QStringLiteral("N%1").arg(i)).customer(u("金鼎装饰")).line(u("门头招牌"), 1, 100).insert();

    QProcess child;
    child.start(QStringLiteral(BACKUP_CHILD_BIN),
                {QFileInfo(test->target().sqliteFile).absolutePath(), backups.path()});
    ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
    QThread::msleep(100); // well into the copy
    ASSERT_EQ(child.state(), QProcess::Running) << "the copy ended before it could be killed";
    child.kill();
    child.waitForFinished();

    EXPECT_EQ(bytes(file), previous) << "the killed backup touched the previous copy";
    // The next backup is whole despite what the killed one left behind.
    DataBackup(db).backupTo(backups.path());
    SqliteFile copy(file, SqliteFile::Mode::ReadOnly);
    EXPECT_EQ(copy.check(true), QString());
    EXPECT_EQ(copy.text("SELECT count(*) FROM shd"), QStringLiteral("301"));
}

// However the data folder is named — directly, through "..", or through a symbolic link to it
// chosen as the backup folder — the backup refuses and the live file stays as it was.
TEST(SqliteBackup, RefusesToWriteOverTheLiveDatabase)
{
    auto test = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(test);
    const QFileInfo file(test->target().sqliteFile);
    const QString dataFolder = file.absolutePath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QFile::link(dataFolder, link));
    QDir(elsewhere.path()).mkdir(QStringLiteral("sub"));
    const QByteArray live = bytes(file.absoluteFilePath());
    for (const QString &folder :
         {dataFolder, link, elsewhere.filePath(QStringLiteral("sub/../备份")), link + QStringLiteral("/.")}) {
        SCOPED_TRACE(folder.toStdString());
        DataBackup backup(test->db());
        try {
            backup.backupTo(folder);
            ADD_FAILURE() << "the backup was written into the data folder";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("备份文件夹就是数据文件夹")));
        }
        EXPECT_EQ(bytes(file.absoluteFilePath()), live);
    }
}

} // namespace
