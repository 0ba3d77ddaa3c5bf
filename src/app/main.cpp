/*
 * Starts the program in one of two ways, depending on the raw arguments. With --init, --help or -h
 * anywhere, only a console application is made: it parses the options, then either prints the help
 * or creates a new database. A bad option exits with 2 and a failed creation with 1. Otherwise a
 * widget application parses the same options, shows a bad one in a message box and exits with 2,
 * or hands control to runProgram.
 */
#include "app/options.h"
#include "app/processsetup.h"
#include "app/programstart.h"
#include "db/database.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

void printErr(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Scans argv before any application object exists, because the answer decides which application
// class is built; argument 0, the program itself, is skipped.
bool wantsConsoleOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--init") || !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

int runInit(const AppOptions &options)
{
    try {
        Database::create(options.connection);
    } catch (const DbError &e) {
        printErr(e.message());
        return 1;
    }
    std::printf(
        "%s\n",
        QStringLiteral("已建立新数据库：%1").arg(options.connection.describe()).toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setUpProcess();
    if (wantsConsoleOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        AppOptions options;
        QString error;
        if (!parseOptions(app.arguments(), QCoreApplication::applicationDirPath(), &options, &error)) {
            printErr(error);
            return 2;
        }
        if (options.help) {
            std::printf("%s", optionsHelpText().toLocal8Bit().constData());
            return 0;
        }
        // Reached for --init, and for any console run that did not ask for help.
        return runInit(options);
    }

    QApplication app(argc, argv);
    speakChinese();
    AppOptions options;
    QString error;
    if (!parseOptions(app.arguments(), QCoreApplication::applicationDirPath(), &options, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("信息"), error);
        return 2;
    }
    return runProgram(app, options);
}
