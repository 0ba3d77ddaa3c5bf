#pragma once

#include <QString>
#include <QVariantMap>

// The rows of one table that an editable list shows: the table, the condition that selects
// them (named parameters in `params`; empty for all rows) and their order. A store hands it
// out, so the window that edits the rows holds no SQL.
struct TableRows
{
    QString table;
    QString where;
    QVariantMap params;
    QString orderBy;
};
