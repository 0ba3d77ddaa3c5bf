#include "backup/filecheck.h"
#include "backup/sqlitefile.h"
#include "db/database.h"
#include "db/schema.h"

#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A data folder with a copy of a database of ours that holds a few hundred orders.
class DataFolder
{
public:
    DataFolder() : target(ConnectionSpec::sqlite(dir.path()))
    {
        static QTemporaryDir made;
        static const ConnectionSpec original = [] {
            const ConnectionSpec target = ConnectionSpec::sqlite(made.path());
            auto db = Database::create(target);
            Transaction t(*db);
            for (int i = 0; i < 300; ++i)
                OrderBuilder(*db)
                    .number(QStringLiteral("20260300%1").arg(i, 3, 10, QLatin1Char('0')))
                    .customer(u("金鼎装饰"))
                    .line(u("门头招牌"), 1, 100)
                    .insert();
            t.commit();
            db->exec(u("PRAGMA wal_checkpoint(TRUNCATE)"));
            return target;
        }();
        EXPECT_TRUE(QFile::copy(original.sqliteFile, target.sqliteFile));
    }

    // Opening must fail; returns the message.
    QString refusal(Database::PageCheck pages = Database::PageCheck::Now) const
    {
        try {
            Database::open(target, pages);
        } catch (const DbError &e) {
            return e.message();
        }
        ADD_FAILURE() << "the database was opened";
        return {};
    }

    void overwrite(qint64 offset, const QByteArray &bytes) const
    {
        QFile f(target.sqliteFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(offset));
        f.write(bytes);
    }

    QTemporaryDir dir;
    ConnectionSpec target;
};

void expectDamaged(const QString &message, const DataFolder &folder)
{
    EXPECT_TRUE(message.contains(u("已损坏"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder.target.sqliteFile)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u("备份"))) << message.toStdString();
    EXPECT_FALSE(message.contains(u("不是本软件的数据库"))) << message.toStdString();
}

// Pages of orders full of garbage near the end of the file: the catalogue and the rest still
// read, so the program used to open it; only checking every page finds it.
void damageOrders(const DataFolder &folder)
{
    QByteArray garbage(6 * 4096, Qt::Uninitialized);
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(i * 37 + 11);
    folder.overwrite(QFileInfo(folder.target.sqliteFile).size() - 7 * 4096, garbage);
}

TEST(DamagedFile, IsRefusedNamingTheLastBackup)
{
    DataFolder folder;
    damageOrders(folder);

    expectDamaged(folder.refusal(), folder);
    // Met while working (a reader does not check first), it is told the same way.
    try {
        // The orders' pages and their indexes, as the lists and the numbering read them.
        Database::openReader(folder.target)
            ->scalar(u("SELECT (SELECT MAX(送货单号) FROM shd) || (SELECT SUM(金额) FROM shdsp) || "
                       "(SELECT COUNT(*) FROM shdsp WHERE 名称 = 'x') || (SELECT COUNT(*) FROM shd WHERE "
                       "备注 = 'x')"));
        ADD_FAILURE() << "read the damaged pages";
    } catch (const DbError &e) {
        expectDamaged(e.message(), folder);
    }

    // The newest day's copy is named; an empty day folder (made at start-up) is not.
    QDir data(folder.dir.path());
    for (const char *day : {"20260301", "20260305", "20260309"})
        ASSERT_TRUE(data.mkpath(u("数据备份/") + u(day)));
    for (const char *day : {"20260301", "20260305"})
        ASSERT_TRUE(
            QFile::copy(folder.target.sqliteFile, data.filePath(u("数据备份/%1/mzbd.mdb").arg(u(day)))));
    const QString message = folder.refusal();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(data.filePath(u("数据备份/20260305/mzbd.mdb")))))
        << message.toStdString();
}

// The program's start opens the file without reading every page and checks the pages in the
// background: what the open refuses, that check finds, told the same way.
TEST(DamagedFile, TheBackgroundCheckFindsWhatTheOpenRefuses)
{
    DataFolder folder;
    damageOrders(folder);
    QDir data(folder.dir.path());
    ASSERT_TRUE(data.mkpath(u("数据备份/20260305")));
    ASSERT_TRUE(QFile::copy(folder.target.sqliteFile, data.filePath(u("数据备份/20260305/mzbd.mdb"))));
    const QString refusal = folder.refusal();
    EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(data.filePath(u("数据备份/20260305/mzbd.mdb")))))
        << refusal.toStdString();

    std::unique_ptr<Database> db;
    try {
        db = Database::open(folder.target, Database::PageCheck::Later);
    } catch (const DbError &e) {
        FAIL() << e.message().toStdString();
    }
    FileCheck check(folder.target);
    EXPECT_EQ(check.result().toStdString(), refusal.toStdString());

    // A file the check cannot even open is no better.
    QTemporaryDir empty;
    const ConnectionSpec missing = ConnectionSpec::sqlite(empty.path());
    EXPECT_EQ(FileCheck(missing).result().toStdString(), Database::damagedMessage(missing).toStdString());
}

// An older database is upgraded as it is opened, which writes into the file: a damaged one is
// refused before that, even when its pages were to be checked in the background.
TEST(DamagedFile, IsNotUpgradedByTheOpenThatLeavesThePagesForLater)
{
    DataFolder folder;
    const int older = Schema::currentVersion() - 1;
    qint64 linesPage = 0;
    {
        auto db = Database::open(folder.target);
        db->exec(u("UPDATE schema_info SET version = :v"), {{u("v"), older}});
        // Order lines, which no upgrade step reads: only the check of every page finds them.
        linesPage = db->scalar(u("SELECT max(pageno) FROM dbstat WHERE name = 'shdsp' AND pagetype = 'leaf'"))
                        .toLongLong();
    }
    ASSERT_GT(linesPage, 1);
    folder.overwrite((linesPage - 1) * 4096, QByteArray(4096, char(0x5a)));

    expectDamaged(folder.refusal(Database::PageCheck::Later), folder);
    SqliteFile file(folder.target.sqliteFile, SqliteFile::Mode::ReadOnly);
    EXPECT_EQ(file.text("SELECT MAX(version) FROM schema_info").toInt(), older);
}

TEST(DamagedFile, ACutShortDatabaseOfOursIsDamagedNotForeign)
{
    for (qint64 size : {0, 10, 100, 4096, 40000}) {
        SCOPED_TRACE(size);
        DataFolder folder;
        ASSERT_TRUE(QFile::resize(folder.target.sqliteFile, size));
        expectDamaged(folder.refusal(), folder);
        // The program's start: refused by the open, or found by the check that follows it.
        QString told;
        try {
            auto db = Database::open(folder.target, Database::PageCheck::Later);
            told = FileCheck(folder.target).result();
        } catch (const DbError &e) {
            told = e.message();
        }
        expectDamaged(told, folder);
    }
}

// Root passes every permission check; the kernel checks files with the filesystem user id,
// which can be an ordinary user's for this thread alone.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~AsOrdinaryUser()
    {
        if (geteuid() == 0) {
            setfsuid(0);
            setfsgid(0);
        }
    }
};

TEST(ReadOnlyData, AReadOnlyFileOrFolderIsToldBeforeAnythingIsTyped)
{
    struct Case
    {
        const char *what;
        mode_t folderMode;
        mode_t fileMode;
        const char *expected;
    };
    const Case cases[] = {
        {"read-only file", 0777, 0444, "数据库文件"},
        {"read-only folder", 0555, 0666, "数据文件夹"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        const QByteArray dir = QFile::encodeName(folder.dir.path());
        const QByteArray file = QFile::encodeName(folder.target.sqliteFile);
        ASSERT_EQ(::chmod(file.constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(dir.constData(), c.folderMode), 0);
        QString message;
        {
            AsOrdinaryUser user;
            message = folder.refusal();
        }
        ::chmod(dir.constData(), 0700);
        EXPECT_TRUE(message.startsWith(u(c.expected))) << message.toStdString();
        EXPECT_TRUE(message.contains(u("只读"))) << message.toStdString();
    }
}

// SQLite's English refusals while working, told in Chinese with what to do.
class EngineMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(Engine::SQLite);
        ASSERT_TRUE(m_test);
        // Not the quarter of an hour a workstation waits for another one.
        db().exec(u("PRAGMA busy_timeout = 50"));
    }

    Database &db() { return m_test->db(); }

    QString failureOf(const std::function<void()> &write)
    {
        try {
            write();
        } catch (const DbError &e) {
            return e.message();
        }
        ADD_FAILURE() << "the write went through";
        return {};
    }

    void insertCustomer() { CustomerBuilder(db()).name(u("华联超市")).insert(); }

    std::unique_ptr<TestDb> m_test;
};

TEST_F(EngineMessages, ALockedDatabaseSaysAnotherWorkstationIsBusy)
{
    auto other = m_test->reopen();
    other->exec(u("BEGIN IMMEDIATE"));
    const QString message = failureOf([&] {
        Transaction t(db());
        insertCustomer();
        t.commit();
    });
    other->exec(u("ROLLBACK"));
    EXPECT_EQ(
        message.toStdString(),
        u("另一台电脑正在保存数据，数据库暂时被占用，这次没有保存。\n请稍等片刻再试一次。").toStdString());
    insertCustomer(); // and once it is free again the same write goes through
}

TEST_F(EngineMessages, AFullDiskAndAReadOnlyDatabaseSayWhatToDo)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_test->target().sqliteFile).absolutePath());
    db().exec(u("PRAGMA max_page_count = ") + db().scalar(u("PRAGMA page_count")).toString());
    QString message = failureOf([&] {
        db().exec(u("INSERT INTO bbmc (报表名称, bc) VALUES ('x', :b)"),
                  {{u("b"), QByteArray(1 << 20, 'x')}});
    });
    EXPECT_TRUE(message.startsWith(u("磁盘已满"))) << message.toStdString();
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();

    db().exec(u("PRAGMA query_only = 1"));
    message = failureOf([&] { insertCustomer(); });
    EXPECT_TRUE(message.startsWith(u("数据库是只读的"))) << message.toStdString();
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
}

} // namespace
