#include "backup/databackup.h"

#include "support/testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The backup of a shop's years of data (SIGNSHOP_RECORDS_DATA: a data folder with a large
// mzbd.mdb, e.g. made by signshop-gendata), into a temporary folder: the copy and its full
// check, with the progress the window shows.
TEST(BackupTiming, LargeDatabaseIsCopiedAndCheckedWithProgress)
{
    const QString dir = qEnvironmentVariable("SIGNSHOP_RECORDS_DATA");
    if (dir.isEmpty())
        GTEST_SKIP() << "no large data folder (SIGNSHOP_RECORDS_DATA)";
    auto db = Database::open(ConnectionSpec::sqlite(dir));
    QTemporaryDir target;
    DataBackup backup(*db);
    qint64 reports = 0;
    qint64 last = 0;
    QElapsedTimer timer;
    timer.start();
    const QString file = backup.backupTo(target.path(), [&](qint64 done, qint64) {
        ++reports;
        if (done > 0) {
            EXPECT_GE(done, last);
            last = done;
        }
        return true;
    });
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("backup of %.1f MB: %.1f s, %lld progress reports\n", QFileInfo(file).size() / 1048576.0, seconds,
                reports);
    EXPECT_GT(reports, 100);
    EXPECT_GE(QFileInfo(file).size(), QFileInfo(db->target().sqliteFile).size() / 2);
}

} // namespace
