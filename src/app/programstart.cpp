#include "app/programstart.h"

#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "backup/datarestore.h"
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

void speakChinese()
{
    // No display name: the platform would append it to every window title, message boxes
    // included ("信…"). The main window carries the program's name itself.
    // Standard buttons and dialogs speak Chinese like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator);
}

int runProgram(QApplication &app, const AppOptions &options)
{
    std::unique_ptr<Database> db;
    if (options.connection.engine == Engine::SQLite)
        DataRestore::clearLeftovers(options.connection.sqliteFile);
    try {
        // Reading every page of a large file takes seconds: it is done while the login window
        // is up, and the login waits for its end.
        db = Database::open(options.connection, Database::PageCheck::Later);
    } catch (const DbError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("信息"), e.message());
        return 1;
    }
    // Released when the login window is drawn (or 登录 is pressed before that).
    FileCheck fileCheck(options.connection, FileCheck::Start::WhenReleased);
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
    if (!window.start())
        return 0;
    return app.exec();
}
