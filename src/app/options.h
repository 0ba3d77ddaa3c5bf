#pragma once

#include "db/connectionspec.h"

#include <QStringList>

// What the command line asks for: where the data lives and whether to create it.
struct AppOptions
{
    ConnectionSpec connection;
    bool init = false;
    bool help = false;
    QString dataDir; // folder of mzbd.mdb, the backups and the layout files
};

// Parses the program's arguments (without the program name handling of QCoreApplication:
// args[0] is the program). programDir is the default data folder.
bool parseOptions(const QStringList &args, const QString &programDir, AppOptions *options, QString *error);
QString optionsHelpText();
