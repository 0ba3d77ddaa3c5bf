#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "app/processsetup.h"
#include "backup/filecheck.h"
#include "db/database.h"
#include "db/defaultlayouts.h"
#include "reports/reportdesigner.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {


void printErr(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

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
    std::printf("%s\n", QStringLiteral("已建立新数据库：%1").arg(options.connection.describe()).toLocal8Bit().constData());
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
        return runInit(options);
    }

    QApplication app(argc, argv);
    // No display name: the platform would append it to every window title, message boxes
    // included ("信…"). The main window carries the program's name itself.
    // Standard buttons and dialogs speak Chinese like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    AppOptions options;
    QString error;
    if (!parseOptions(app.arguments(), QCoreApplication::applicationDirPath(), &options, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("信息"), error);
        return 2;
    }
    std::unique_ptr<Database> db;
    try {
        // Reading every page of a large file takes seconds: it is done while the login window
        // is up, and the login waits for its end.
        db = Database::open(options.connection, Database::PageCheck::Later);
    } catch (const DbError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("信息"), e.message());
        return 1;
    }
    FileCheck fileCheck(options.connection);
    DialogUiServices ui;
    installReportDesigner(ui);
    AppContext ctx(*db, ui, QCoreApplication::applicationDirPath(), options.dataDir);
    ctx.setFileCheck(&fileCheck);
    // The layout files the shop may lay out anew (labels, cheques, formats) live in the data folder.
    QString layoutError;
    if (!ensureLayoutFiles(options.dataDir, &layoutError))
        ui.message(nullptr, layoutError, QStringLiteral("信息"), MessageIcon::Warning);
    MainWindow window(ctx);
    // Without a window manager "maximised" means nothing; fill the screen ourselves.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
