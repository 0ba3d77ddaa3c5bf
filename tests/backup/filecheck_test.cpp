#include "backup/filecheck.h"
#include "backup/sqlitefile.h"

#include "support/testdb.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

class FileCheckTest : public EngineTest
{
};

TEST_P(FileCheckTest, ASoundDatabaseIsSound)
{
    FileCheck check(m_test->target());
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_TRUE(check.isFinished()) << "a server has no file of ours to check";
    }
    EXPECT_EQ(check.result(), QString());
    EXPECT_TRUE(check.isFinished());
}

// The program holds the check until its login window is drawn; asking for the result, or
// leaving, never waits on a check that was not let go.
TEST_P(FileCheckTest, AHeldCheckBeginsWhenReleasedOrAskedAndEndsWhenDropped)
{
    if (GetParam() == Engine::PostgreSQL)
        GTEST_SKIP() << "nothing to hold on a server";
    {
        FileCheck held(m_test->target(), FileCheck::Start::WhenReleased);
        QThread::msleep(200); // a small file is checked in a few milliseconds once let go
        EXPECT_FALSE(held.isFinished());
        held.release();
        EXPECT_EQ(held.result(), QString());
        EXPECT_TRUE(held.isFinished());
    }
    {
        FileCheck held(m_test->target(), FileCheck::Start::WhenReleased);
        EXPECT_EQ(held.result(), QString()) << "asking lets it go";
    }
    {
        FileCheck held(m_test->target(), FileCheck::Start::WhenReleased); // dropped unreleased: no hang
    }
}

INSTANTIATE_ENGINES(FileCheckTest);

// A file whose check takes a while without taking long to make: millions of tiny rows on small
// pages.
const ConnectionSpec &largeFile()
{
    static QTemporaryDir dir;
    static const ConnectionSpec target = [] {
        const ConnectionSpec made = ConnectionSpec::sqlite(dir.path());
        SqliteFile file(made.sqliteFile, SqliteFile::Mode::Create);
        file.exec("PRAGMA page_size = 512; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                  "CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER);"
                  "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 4000000) "
                  "INSERT INTO t (b) SELECT x FROM n");
        return made;
    }();
    return target;
}

TEST(FileCheck, StopsPromptlyWhenDestroyedBeforeItsEnd)
{
    const ConnectionSpec &target = largeFile();
    QElapsedTimer clock;
    clock.start();
    {
        FileCheck whole(target);
        EXPECT_EQ(whole.result(), QString());
    }
    const qint64 wholeMs = clock.elapsed();

    for (int waitMs : {0, 60}) {
        SCOPED_TRACE(waitMs);
        clock.restart();
        {
            FileCheck stopped(target);
            QThread::msleep(waitMs);
            EXPECT_FALSE(stopped.isFinished()) << "the file is checked in " << wholeMs << " ms";
        }
        const qint64 stoppedMs = clock.elapsed() - waitMs;
        EXPECT_LT(stoppedMs * 4, wholeMs) << stoppedMs << " ms to stop, " << wholeMs << " ms to check";
        EXPECT_LT(stoppedMs, 150);
    }
}

} // namespace
