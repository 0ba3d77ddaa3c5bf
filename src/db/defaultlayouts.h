#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Database;

// The layouts the program comes with, compiled in from resources/layouts: the stored formats a
// new database starts with and the layout files the program loads from its data folder.

// Every stored format as 报表名称 and layout, in the order of the format list (制作合同 first).
QList<QPair<QString, QByteArray>> defaultStoredFormats();

// Adds the stored formats to bbmc of a new database, in that order.
void insertDefaultStoredFormats(Database &db);

// The layout files loaded from the data folder: the label template sptm.fr3, the four cheque
// layouts and 制作合同.fr3 for the format chooser.
QStringList defaultLayoutFileNames();
// The shipped content of one of them; empty for any other name.
QByteArray defaultLayoutFile(const QString &fileName);

// Writes each of those files that `dataDir` lacks. A file that is there is never touched, since
// the shop may have changed it in the designer. Returns false, naming the file, when one cannot
// be written; the others are still written.
bool ensureLayoutFiles(const QString &dataDir, QString *error = nullptr);
