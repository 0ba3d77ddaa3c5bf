// A program that backs up a data folder slowly, page by page, or restores a backup into it and
// stops in the middle, so that a test can kill it there as a power cut or a killed process would.
#include "backup/databackup.h"
#include "backup/datarestore.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

namespace {

void tell(bool &told)
{
    if (!told) {
        std::printf("copying\n");
        std::fflush(stdout);
        told = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool restore = args.size() == 4 && args.at(1) == QLatin1String("restore");
    if (args.size() != 3 && !restore) {
        std::fprintf(stderr, "usage: backup_child DATA_DIR TARGET_FOLDER\n"
                             "       backup_child restore DATA_DIR BACKUP_FILE\n");
        return 2;
    }
    try {
        auto db = Database::open(ConnectionSpec::sqlite(args.at(restore ? 2 : 1)));
        bool told = false;
        if (restore) {
            // Waits at its first step, with the backup's copy beside the live file, to be killed.
            DataRestore(*db, args.at(2))
                .restore(args.at(3), QDateTime::currentDateTime(), [&](qint64, qint64) {
                    tell(told);
                    QThread::sleep(60);
                    return true;
                });
            return 0;
        }
        DataBackup backup(*db);
        backup.setPagesPerStep(1);
        backup.backupTo(args.at(2), [&](qint64, qint64) {
            tell(told);
            QThread::msleep(20);
            return true;
        });
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
