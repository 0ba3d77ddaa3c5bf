#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

namespace {

struct ProcessResult
{
    int exitCode;
    QString out;
    QString err;
};

ProcessResult signshop(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(SIGNSHOP_BIN), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

TEST(InitCommand, CreatesSQLiteDatabaseOnceAndRefusesAfterwards)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("shop data"));
    const QString file = data + QStringLiteral("/mzbd.mdb");

    const ProcessResult first = signshop({QStringLiteral("--init"), QStringLiteral("--data-dir"), data});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(QFile::exists(file));
    {
        auto db = Database::open(ConnectionSpec::sqlite(data));
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM usertable")).toInt(), 2);
        db->exec(QStringLiteral("INSERT INTO cust (fatherid, 客户名称) VALUES (0, '老客户')"));
    }

    const QByteArray before = hashOf(file);
    const ProcessResult second = signshop({QStringLiteral("--init"), QStringLiteral("--data-dir"), data});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("已存在"))) << second.err.toStdString();
    EXPECT_EQ(hashOf(file), before);
    auto db = Database::open(ConnectionSpec::sqlite(data));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM cust")).toInt(), 1);
}

TEST(InitCommand, RefusesForeignFileInDataFolder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mzbd.mdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an old Access file");
    }
    const QByteArray before = hashOf(file);
    const ProcessResult run = signshop({QStringLiteral("--init"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_EQ(hashOf(file), before);
}

TEST(InitCommand, CreatesPostgresDatabaseOnceAndRefusesAfterwards)
{
    ConnectionSpec target;
    QString name;
    if (!TestDb::emptyTarget(Engine::PostgreSQL, &target, &name))
        GTEST_SKIP() << "PostgreSQL test server not configured";
    const QString url = target.describe();
    const ProcessResult first = signshop({QStringLiteral("--init"), QStringLiteral("--database"), url});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    const ProcessResult second = signshop({QStringLiteral("--init"), QStringLiteral("--database"), url});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("已有数据表"))) << second.err.toStdString();
    {
        auto db = Database::open(target);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM usertable")).toInt(), 2);
    }
    dropPgDatabase(name);
}

TEST(InitCommand, RefusesPasswordOnTheCommandLine)
{
    const ProcessResult run = signshop({QStringLiteral("--init"), QStringLiteral("--database"),
                              QStringLiteral("postgresql://shop:hunter2@127.0.0.1:1/signs")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.err.contains(QStringLiteral("hunter2")));
}

} // namespace
