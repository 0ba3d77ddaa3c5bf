#include "backup/databackup.h"
#include "backup/datarestore.h"
#include "backup/sqlitefile.h"
#include "db/history.h"
#include "db/schema.h"
#include "list/totalsworker.h"

#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

void write(const QString &file, const QByteArray &content)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30, 15));

int orders(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM shd")).toInt();
}

bool hasOrder(Database &db, const QString &number)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), number}}).toInt() == 1;
}

// A live database with two orders and a good backup of it in another folder.
class RestoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        OrderBuilder(db()).number(QStringLiteral("A1")).customer(u("金鼎装饰")).line(u("灯箱"), 1, 10).insert();
        OrderBuilder(db()).number(QStringLiteral("A2")).customer(u("金鼎装饰")).line(u("灯箱"), 2, 10).insert();
        good = DataBackup(db()).backupTo(backups.path());
        dataDir = GetParam() == Engine::SQLite ? QFileInfo(m_test->target().sqliteFile).absolutePath() : safety.path();
    }

    DataRestore restorer() { return DataRestore(db(), dataDir); }

    // The message of a refused restore.
    QString refusal(const QString &file)
    {
        try {
            restorer().restore(file, kNow);
        } catch (const DbError &e) {
            return e.message();
        }
        ADD_FAILURE() << "restored from " << file.toStdString();
        return {};
    }

    QTemporaryDir backups;
    QTemporaryDir safety;
    QString good;
    QString dataDir;
};

TEST_P(RestoreTest, GoodRestoreReplacesTheDataAndKeepsTheDataBeforeItBeside)
{
    OrderBuilder(db()).number(QStringLiteral("NEW")).customer(u("金鼎装饰")).line(u("灯箱"), 1, 10).insert();
    ASSERT_EQ(orders(db()), 3);

    const DataRestore::Result result = restorer().restore(good, kNow);
    EXPECT_EQ(orders(db()), 2);
    EXPECT_FALSE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_EQ(QFileInfo(result.safetyCopy).absolutePath(), QFileInfo(dataDir).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(result.safetyCopy).fileName().startsWith(u("mzbd-恢复前-20261213-093015")));
    // The connection works again, for writing too.
    OrderBuilder(db()).number(QStringLiteral("AFTER")).line(u("灯箱"), 1, 10).insert();
    EXPECT_EQ(orders(db()), 3);

    // The safety copy restores the order that the restore took away.
    restorer().restore(result.safetyCopy, kNow.addSecs(60));
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_FALSE(hasOrder(db(), QStringLiteral("AFTER")));
    EXPECT_EQ(orders(db()), 3);
}

// The restored data's history runs up to its backup and then says who restored it, from
// where; a refused restore records nothing.
TEST_P(RestoreTest, TheRestoredDataRecordsTheRestoreAndWhoDidIt)
{
    db().setActor(u("张三"));
    db().setWorkstation(u("经理室"));
    {
        Transaction t(db());
        History::record(db(), {History::order, u("NEW"), History::created});
        t.commit();
    }
    refusal(backups.filePath(QStringLiteral("nothing.mdb")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM history")).toInt(), 1);

    const DataRestore::Result result = restorer().restore(good, kNow);
    SqlQuery q(db(), QStringLiteral("SELECT object_kind, object_key, action, new_value, user_name, workstation "
                                    "FROM history ORDER BY id"));
    q.exec();
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row << q.value(i).toString();
        rows << row;
    }
    EXPECT_EQ(rows, QList<QStringList>({{History::database, QFileInfo(good).fileName(), History::restored,
                                         QFileInfo(result.safetyCopy).fileName(), u("张三"), u("经理室")}}));
}

TEST_P(RestoreTest, RefusesAMissingFileAndAForeignOneLeavingTheDataAlone)
{
    const QString text = backups.filePath(QStringLiteral("notes.txt"));
    write(text, "客户名单\n金鼎装饰 13800000000\n");
    for (const QString &file : {backups.filePath(QStringLiteral("nothing.mdb")), text}) {
        const QString message = refusal(file);
        EXPECT_TRUE(message.contains(u("没有恢复"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
        EXPECT_EQ(orders(db()), 2);
    }
    OrderBuilder(db()).number(QStringLiteral("STILL")).line(u("灯箱"), 1, 10).insert();
}

TEST_P(RestoreTest, RefusesWhileAnotherProgramIsConnected)
{
    auto other = m_test->reopen();
    OrderBuilder(db()).number(QStringLiteral("MINE")).line(u("灯箱"), 1, 10).insert();
    try {
        restorer().restore(good, kNow);
        FAIL() << "restored under another program";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u("请先关闭它们"))) << e.message().toStdString();
    }
    // Both programs go on working on the data as it was.
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("MINE")));
    EXPECT_TRUE(hasOrder(*other, QStringLiteral("MINE")));
    OrderBuilder(*other).number(QStringLiteral("THEIRS")).line(u("灯箱"), 1, 10).insert();
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("THEIRS")));
    EXPECT_EQ(QDir(dataDir).entryList({QStringLiteral("mzbd-*")}, QDir::Files), QStringList()) << "no safety copy made";
}

// A backup made by an older version is taken as the program takes its database at start: the
// restored data is brought up to date; one that the upgrade fails on is refused untouched.
TEST_P(RestoreTest, AnOlderBackupIsUpgradedAsAtStartAndOneThatCannotBeIsRefused)
{
    const QVariantMap current{{QStringLiteral("v"), Schema::currentVersion()}};
    // The live data in the shape of the first version for the moment of a backup.
    for (const char *sql :
         {"DROP TABLE history", "DROP TABLE hxmx", "DROP TABLE list_ticks", "DROP INDEX ix_cp_26",
          "DROP INDEX ix_shd_27", "UPDATE schema_info SET version = 1"})
        db().exec(QString::fromUtf8(sql));
    QTemporaryDir olderDir;
    const QString older = DataBackup(db()).backupTo(olderDir.path());
    Schema::upgrade(db());
    // One that says it is of version 5 but already holds what 6 adds: its upgrade fails.
    db().exec(QStringLiteral("UPDATE schema_info SET version = 5"));
    QTemporaryDir brokenDir;
    const QString broken = DataBackup(db()).backupTo(brokenDir.path());
    db().exec(QStringLiteral("UPDATE schema_info SET version = :v"), current);

    OrderBuilder(db()).number(QStringLiteral("NEW")).customer(u("金鼎装饰")).line(u("灯箱"), 1, 10).insert();
    const QString tick =
        QStringLiteral("INSERT INTO list_ticks (owner, tbl, row_key) VALUES ('s', 'shd', 'A1')");
    db().exec(tick);

    const QString message = refusal(broken);
    EXPECT_TRUE(message.contains(u("无法升级"))) << message.toStdString();
    EXPECT_TRUE(message.contains(u("没有恢复，现有数据没有改动"))) << message.toStdString();
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_EQ(Schema::storedVersion(db()), Schema::currentVersion());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM list_ticks")).toInt(), 1);
    EXPECT_EQ(QDir(dataDir).entryList({QStringLiteral("mzbd-*")}, QDir::Files), QStringList())
        << "no safety copy left";

    restorer().restore(older, kNow);
    EXPECT_EQ(orders(db()), 2);
    EXPECT_FALSE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_EQ(Schema::storedVersion(db()), Schema::currentVersion());
    EXPECT_EQ(Schema::verify(db()), QStringList());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM list_ticks")).toInt(), 0)
        << "no tick of the data before is left beside the backup's";
    db().exec(tick);
    EXPECT_THROW(db().exec(tick), DbError) << "the tick table as a new database has it";
}

// A backup made by a newer version of the program is refused before anything is replaced: the
// data, its version and the data folder stay as they were, and the program still opens it.
TEST_P(RestoreTest, ABackupOfANewerVersionIsRefusedBeforeAnythingIsReplaced)
{
    db().exec(QStringLiteral("UPDATE schema_info SET version = 99"));
    QTemporaryDir newerDir;
    const QString newer = DataBackup(db()).backupTo(newerDir.path());
    db().exec(QStringLiteral("UPDATE schema_info SET version = :v"),
              {{QStringLiteral("v"), Schema::currentVersion()}});
    OrderBuilder(db()).number(QStringLiteral("NEW")).customer(u("金鼎装饰")).line(u("灯箱"), 1, 10).insert();

    const QString message = refusal(newer);
    EXPECT_TRUE(message.contains(u("来自更新版本的本软件"))) << message.toStdString();
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_EQ(Schema::storedVersion(db()), Schema::currentVersion());
    EXPECT_EQ(QDir(dataDir).entryList({QStringLiteral("mzbd-*")}, QDir::Files), QStringList())
        << "no safety copy left";
    auto again = Database::open(m_test->target());
    EXPECT_EQ(orders(*again), 3);
}

// An archive cut short may show its table of contents and version whole and fail only while its
// last rows are read: what was restored of it by then goes with the rest.
TEST_P(RestoreTest, AnArchiveCutShortLeavesTheDataAsItWas)
{
    if (GetParam() == Engine::SQLite)
        GTEST_SKIP() << "an SQLite file is checked whole before anything is replaced (SqliteRestoreRefusal)";
    OrderBuilder(db()).number(QStringLiteral("NEW")).customer(u("金鼎装饰")).line(u("灯箱"), 1, 10).insert();
    const QByteArray whole = bytes(good);
    const QString cut = backups.filePath(QStringLiteral("cut-") + QFileInfo(good).fileName());
    // Only the end is missing: what tells the file apart is read whole.
    write(cut, whole.left(whole.size() - 16));
    const QString message = refusal(cut);
    EXPECT_TRUE(message.contains(u("没有恢复"))) << message.toStdString();
    EXPECT_EQ(orders(db()), 3);
    EXPECT_TRUE(hasOrder(db(), QStringLiteral("NEW")));
    EXPECT_EQ(Schema::verify(db()), QStringList());
}

INSTANTIATE_ENGINES(RestoreTest);

// SQLite files that are not a good backup of this program.
class SqliteRestoreRefusal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test = TestDb::make(Engine::SQLite);
        ASSERT_TRUE(test);
        for (int i = 0; i < 300; ++i)
            OrderBuilder(db()).number(QStringLiteral("B%1").arg(i)).customer(u("金鼎装饰")).line(u("门头招牌"), 1, 100).insert();
        good = DataBackup(db()).backupTo(backups.path());
        live = test->target().sqliteFile;
        db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    Database &db() { return test->db(); }

    std::unique_ptr<TestDb> test;
    QTemporaryDir backups;
    QString good;
    QString live;
};

TEST_F(SqliteRestoreRefusal, RefusesEveryFileThatIsNotAGoodBackupWithTheLiveFileUnchangedByteForByte)
{
    const QByteArray goodBytes = bytes(good);
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *says;
    };
    const QList<Case> cases{
        {"text", [](const QString &f) { write(f, QByteArray("送货单号,金额\n1,100\n").repeated(500)); }, "不是本软件的数据库备份"},
        {"empty", [](const QString &f) { write(f, QByteArray()); }, "不是本软件的数据库备份"},
        {"foreign",
         [](const QString &f) {
             SqliteFile other(f, SqliteFile::Mode::Create);
             other.exec("CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('a', '1')");
         },
         "不是本软件的数据库备份"},
        {"incomplete",
         [&](const QString &f) {
             write(f, goodBytes);
             SqliteFile ours(f, SqliteFile::Mode::ReadWrite);
             ours.exec("DROP TABLE cp");
         },
         "缺少"},
        {"truncated", [&](const QString &f) { write(f, goodBytes.left(goodBytes.size() / 2)); }, "已损坏"},
        {"corrupted",
         [&](const QString &f) {
             QByteArray damaged = goodBytes;
             // Garbage over a stretch of pages in the middle: b-tree pages of the orders.
             for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 20000; ++i)
                 damaged[i] = char((i * 37) & 0xff);
             write(f, damaged);
         },
         "已损坏"},
        {"live", {}, "就是正在使用的数据库"},
    };
    const QByteArray liveBefore = bytes(live);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString file = live;
        if (c.make) {
            file = backups.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mdb"));
            c.make(file);
        }
        const QByteArray chosenBefore = bytes(file);
        QString message;
        try {
            DataRestore(db(), QString()).restore(file, kNow);
            ADD_FAILURE() << "restored";
        } catch (const DbError &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(u("没有恢复"))) << message.toStdString();
        EXPECT_EQ(bytes(live), liveBefore);
        EXPECT_EQ(bytes(file), chosenBefore) << "the chosen file was changed";
        EXPECT_EQ(orders(db()), 300);
        // Nothing left beside the live file but its own companions.
        for (const QString &name : QDir(QFileInfo(live).absolutePath()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name.startsWith(QStringLiteral("mzbd.mdb")) && !name.contains(QStringLiteral("restore")))
                << name.toStdString();
    }
}

// A restore killed after its first step leaves the backup's full-size copy beside the live
// file; the next start removes it, but not the copy of a restore still under way.
TEST_F(SqliteRestoreRefusal, TheNextStartClearsWhatAKilledRestoreLeftAndKeepsARunningOnes)
{
    const QDir dataDir = QFileInfo(live).absoluteDir();
    const auto leftovers = [&] { return dataDir.entryList({QStringLiteral("*.restore-*")}, QDir::Files); };
    QProcess child;
    child.start(QStringLiteral(BACKUP_CHILD_BIN), {QStringLiteral("restore"), dataDir.path(), good});
    ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
    ASSERT_FALSE(leftovers().isEmpty());

    DataRestore::clearLeftovers(live);
    EXPECT_FALSE(leftovers().isEmpty()) << "the copy of a running restore was removed";

    child.kill();
    child.waitForFinished();
    // One of an older program, which held no lock.
    write(live + QStringLiteral(".restore-1"), "SQLite format 3");
    DataRestore::clearLeftovers(live);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(orders(db()), 300);
}

TEST_F(SqliteRestoreRefusal, ListReadersLetGoOfTheOldFileAndReadTheRestoredOne)
{
    TotalsWorker worker;
    // The answer is emitted in the reader's thread; a receiver living here gets it queued, so an answer
    // that comes before the wait starts is not missed.
    struct Answer
    {
        int count;
        QString error;
    };
    QList<Answer> answers;
    QObject receiver;
    QObject::connect(&worker, &TotalsWorker::finished, &receiver,
                     [&](quint64, const QVariantList &row, const QString &error) {
                         answers << Answer{row.value(0).toInt(), error};
                     });
    const QString count = QStringLiteral("SELECT count(*) FROM shd");
    worker.request(1, test->target(), count, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, 30000));
    EXPECT_EQ(answers.last().count, 300);
    EXPECT_EQ(TotalsWorker::openConnections(), 1);

    OrderBuilder(db()).number(QStringLiteral("NEW")).line(u("灯箱"), 1, 10).insert();
    DataRestore(db(), QString()).restore(good, kNow);

    worker.request(2, test->target(), count, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 30000));
    EXPECT_EQ(answers.last().error, QString());
    EXPECT_EQ(answers.last().count, 300);
    EXPECT_EQ(orders(db()), 300);
}

} // namespace
