#pragma once

#include "export/exportsource.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

// One field value as it lands in a sheet cell.
struct SheetCell
{
    enum class Kind
    {
        Blank,
        Text,
        Number,
        Date,
        DateTime,
        Time,
    };
    Kind kind = Kind::Blank;
    QString text;
    double number = 0;
    QDate date; // Date and DateTime
    QTime time; // DateTime and Time
};

// The cell a field value becomes, the way typing its text into Excel would store it, except
// where Excel would lose what was typed:
// - numeric fields are numbers; an integer with more than 15 digits stays text (Excel keeps 15);
// - dates, date-times and times are real Excel dates; a date-time at midnight is a date;
// - booleans are the texts "是" and "否";
// - a text is a number when it is a plain decimal: optional sign, digits with optional
//   thousands commas in groups of three, optional decimal point with digits ("123", "-4.5",
//   "1,234.50", ".5"). It stays text when it has a leading zero ("00123"), 12 or more digits
//   before the point (barcodes, ID and account numbers, which Excel would show as 6.9E+12),
//   more than 15 significant digits, an exponent, a percent or currency sign, or anything else;
// - a text "yyyy-m-d" or "yyyy/m/d", optionally followed by " h:mm" or " h:mm:ss", that is a
//   real date from 1900 on becomes a date or date-time;
// - null values, empty texts and binary values leave the cell empty.
SheetCell sheetCellFor(const QVariant &value);

// A column title as the sheet shows it: ASCII blanks removed, full-width blanks kept.
QString sheetColumnTitle(const QString &title);

struct GridWorkbookResult
{
    enum class Status
    {
        Written,
        Cancelled,
        Failed,
    };
    Status status = Status::Failed;
    qint64 rows = 0;
    QString error;
};

// Writes a new workbook at path: the title in C1, the column titles in row 2 from A (written
// with the first row, so a list without rows leaves row 2 empty) and one row per record from
// row 3. progress gets the rows written so far every progressEvery rows; when it returns false
// the export stops. A cancelled or failed export leaves no file.
GridWorkbookResult writeGridWorkbook(const ExportSource &source, const QString &title, const QString &path,
                                     const std::function<bool(qint64 rows)> &progress = {},
                                     qint64 progressEvery = 2000);

// Creates a new, empty file in folder named after the title and the time, so that no export
// overwrites an earlier one that may still be open; empty when no file could be created.
QString reserveExportFile(const QString &folder, const QString &title,
                          const QDateTime &now = QDateTime::currentDateTime());

// Deletes the workbooks in folder last written before `before`: exports kept in a temporary
// folder would otherwise pile up for years. Other files stay. Returns how many went.
int removeOldExports(const QString &folder, const QDateTime &before);
