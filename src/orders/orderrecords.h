#pragma once

#include "app/rights.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class Database;
class Dialect;

// A query for a list: the select without its order, the parameters and the default order.
struct ListQuery
{
    QString select;
    QVariantMap params;
    QString orderBy;
};

// The filter panel of the order records; every box matches by substring, as typed.
struct OrderFilter
{
    QString smart;    // 智能查询
    QString dateFrom; // 日期从 (a date text; the range applies only when both hold a date)
    QString dateTo;   // 日期到
    QString customer;
    QString contact;
    QString state;
    QString signer;   // 签回人
    QString writer;   // 开单人
    QString salesman;
    QString payment;
};

ListQuery allOrdersQuery();
ListQuery customerOrdersQuery(const QString &customerName);
// The tree's find box: orders of every customer whose name contains the text.
ListQuery customerOrdersLikeQuery(const Dialect &dialect, const QString &findText);
ListQuery orderFilterQuery(const Dialect &dialect, const OrderFilter &filter);
// Orders with a line whose name, content, size or requirement contains the text; an order is
// listed once per matching line.
ListQuery orderItemQuery(const Dialect &dialect, const QString &text);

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
// and nothing is written.
std::optional<Refusal> setOrderState(Database &db, const QString &orderNumber, const StateEntry &entry,
                                     const QString &userRight, const QString &userName, const QDateTime &now);

enum class DeleteOrderOutcome
{
    Deleted,
    NotUnprinted, // "制作单不是未打印状态，不能删除制作单!"
};
// Deletes an unprinted order with its lines, in one transaction.
DeleteOrderOutcome deleteUnprintedOrder(Database &db, const QString &orderNumber);

// Row colour of the order list by state; nullopt for the grid's own colours.
std::optional<unsigned> orderStateColor(const QString &state); // 0xRRGGBB
