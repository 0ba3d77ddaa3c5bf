#pragma once

#include "app/rights.h"
#include "list/listquery.h"
#include "list/rowcolors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class Database;
class Dialect;

// The order records list as data. The filter bar's query: the smart search, the date range
// over 日期2 and the boxes, each box matching by substring as typed; newest number first.
ListQuery orderRecordsQuery();
// The item search: orders with a line whose name, content, size or requirement contains the
// text; an order is listed once per matching line.
ListQuery orderItemQuery();
// Every order, newest day first.
ListStatement allOrdersStatement();
ListStatement customerOrdersStatement(const QString &customerName);
// The customer tree's find box: orders of every customer whose name contains the text.
ListStatement customerOrdersLikeStatement(const Dialect &dialect, const QString &findText);
// The lines of an order, in the order they were entered.
ListStatement orderLinesStatement(const QString &orderNumber);

// One entry of the status menu.
struct StateEntry
{
    QString caption; // "已签回 &Q"
    QString state;   // "已签回"
    std::optional<Guarded> guard;
    bool stampsSignBack = false; // 签回人员 and 签回时间
};
const QList<StateEntry> &stateEntries();

// Moves an order to a state after the entry's rights check; the refusal, if any, is returned
// and nothing is written. With `seenState` (the state the user saw) an order whose state
// changed meanwhile is refused.
std::optional<Refusal> setOrderState(Database &db, const QString &orderNumber, const StateEntry &entry,
                                     const QString &userRight, const QString &userName, const QDateTime &now,
                                     const std::optional<QString> &seenState = std::nullopt);

// Row colours of the order list by state.
const RowColors &orderStateColors();
