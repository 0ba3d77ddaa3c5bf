#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One row of a sheet: its number as the spreadsheet program shows it (from 1) and its cells
// from column A on. A cell is a QString, a double, a QDate or QDateTime (a cell formatted as a
// date), or null when empty.
struct SheetRow
{
    int number = 0;
    QVariantList cells;
};

struct Sheet
{
    QList<SheetRow> rows; // rows without any value are left out
    QString error;        // for the user; empty when the sheet was read
};

// Reads the first sheet of a workbook: .xlsx (Office Open XML, through libzip and
// QXmlStreamReader) or .xls (Excel 97–2003, through FreeXL). The kind is told by the file's
// first bytes, not its name, as users rename files.
class WorkbookReader
{
public:
    static Sheet firstSheet(const QString &path);
};
