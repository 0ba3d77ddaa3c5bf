// A program that backs up a data folder slowly, page by page, so that a test can kill it in the
// middle of the copy as a power cut or a killed process would.
#include "backup/databackup.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: backup_child DATA_DIR TARGET_FOLDER\n");
        return 2;
    }
    try {
        auto db = Database::open(ConnectionSpec::sqlite(args.at(1)));
        DataBackup backup(*db);
        backup.setPagesPerStep(1);
        bool told = false;
        backup.backupTo(args.at(2), [&](qint64, qint64) {
            if (!told) {
                std::printf("copying\n");
                std::fflush(stdout);
                told = true;
            }
            QThread::msleep(20);
            return true;
        });
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
