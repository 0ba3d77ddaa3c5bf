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

// Columns of a grid written the way they read: each call adds a column, and the calls after it
// (sum, footer, width, readOnly, ...) shape the column added last.
//     Columns().text("日期", "接单日期").money("总金额").sum().hidden("状态").allReadOnly()
class Columns
{
public:
    static constexpr const char *kMoneyFormat = ",0.00";

    Columns &text(const QString &field, const QString &title = {}) { return add(field, title); }
    // Cents, with thousands separators.
    Columns &money(const QString &field, const QString &title = {})
    {
        add(field, title);
        return format(QString::fromLatin1(kMoneyFormat));
    }
    Columns &hidden(const QString &field, const QString &title = {})
    {
        add(field, title);
        m_columns.last().visible = false;
        return *this;
    }
    Columns &tick(const QString &field, const QString &title = {})
    {
        add(field, title);
        m_columns.last().checkBox = true;
        return *this;
    }

    Columns &sum() { return setFooter(GridColumn::Footer::Sum); }
    Columns &footer(const QString &text)
    {
        m_columns.last().footerText = text;
        return setFooter(GridColumn::Footer::Text);
    }
    Columns &format(const QString &pattern)
    {
        m_columns.last().format = pattern;
        return *this;
    }
    Columns &width(int pixels)
    {
        m_columns.last().width = pixels;
        return *this;
    }
    Columns &readOnly()
    {
        m_columns.last().readOnly = true;
        return *this;
    }
    Columns &pickList(const QStringList &values, bool fixed = false)
    {
        m_columns.last().pickList = values;
        m_columns.last().fixedList = fixed;
        return *this;
    }
    Columns &color(const QColor &background)
    {
        m_columns.last().color = background;
        return *this;
    }
    // Every column added so far, ticks excepted.
    Columns &allReadOnly()
    {
        for (GridColumn &c : m_columns)
            c.readOnly = c.readOnly || !c.checkBox;
        return *this;
    }

    const QList<GridColumn> &list() const { return m_columns; }
    operator QList<GridColumn>() const { return m_columns; }

private:
    Columns &add(const QString &field, const QString &title)
    {
        m_columns << GridColumn::of(field, title);
        return *this;
    }
    Columns &setFooter(GridColumn::Footer footer)
    {
        m_columns.last().footer = footer;
        return *this;
    }

    QList<GridColumn> m_columns;
};
