#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// One column of a DataGrid: which field it shows and how.
struct GridColumn
{
    enum class Footer
    {
        None,
        Sum,  // the column's total over the whole list
        Text, // footerText, e.g. "合计"
    };

    QString field; // name of a column of the grid's source
    QString title; // heading; the field name when empty
    bool visible = true;
    bool readOnly = false;
    Footer footer = Footer::None;
    QString footerText;
    QString format;         // number pattern: "0.00", ",#.00", "###,###,###.##"; empty shows the value as is
    QStringList pickList;   // values offered by a drop-down editor
    bool fixedList = false; // only the pick list's values may be chosen
    bool checkBox = false;  // a yes/no field shown and toggled as a tick box
    int width = 0;          // pixels; 0 fits the title and the first rows
    QColor color;           // background of the cells, the title and the footer

    static GridColumn of(const QString &field, const QString &title = {}, int width = 0)
    {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        return c;
    }
};
