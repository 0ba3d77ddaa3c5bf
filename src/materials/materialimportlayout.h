#pragma once

#include "import/sheetrows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The standard layout of a material workbook: a title row, then one material a row. Columns
// are found by their titles, in any order; a column may be left out except the code and the
// name. A workbook that "导出Excel" wrote from the material list is in this layout too (its
// title row is the second row, under the sheet's title).
class MaterialImportLayout
{
public:
    struct Column
    {
        QString column;      // in sp
        QString title;       // in the sample workbook
        QStringList aliases; // other titles taken for it
        bool number = false;
    };

    // In the order of the sample workbook.
    static const QList<Column> &columns();

    struct Header
    {
        int rowIndex = -1;            // index of the title row in Sheet::rows; -1 when none
        QHash<QString, int> columnAt; // sp column → sheet column
        QStringList ignored;          // titles that are no column of the layout
    };
    // The title row is one of the sheet's first rows with a value.
    static constexpr int kTitleRows = 10;
    // The title row: the first of the sheet's first ten rows that names a code and a name column.
    static Header findHeader(const Sheet &sheet);
    static Header findHeader(const QList<SheetRow> &rows);
    // The columns of the sheet that the layout reads, in the order of columns(): all a reader
    // needs to keep of a row.
    static QList<int> sheetColumns(const Header &header);
    // The header for rows that hold only sheetColumns(header), in that order.
    static Header keptColumns(const Header &header);

    struct Row
    {
        QVariantMap values; // sp column → value (text, double or null)
        QString refusal;    // why the row cannot be a material; empty when it can
        bool empty = false; // no value in any column of the layout: not a material, no refusal
    };
    // The values of a data row; a code or name left empty, or a number column holding
    // something that is no number, refuses it.
    static Row read(const Header &header, const SheetRow &row);

    // A cell as the text a text column stores: a whole number without a decimal point (a
    // barcode typed as a number stays its digits), a date as yyyy-MM-dd.
    static QString text(const QVariant &cell);
};
