#pragma once

#include "list/listquery.h"
#include "list/listtotals.h"

#include <QList>

class Database;
class Dialect;

// The two analysis lists, read-only: the material used for orders (the usage registrations,
// zzcl) and the profit of every order line (shd, shdsp and the material's purchase price in sp).
class AnalysisStore
{
public:
    explicit AnalysisStore(Database &db) : m_db(db) {}

    // The registrations, newest first: fedit–tedit (date of use, both or none), ywedit (order
    // number) and hpedit (material name). The two boxes match the whole value as typed; a typed
    // "%" or "_" is a wildcard.
    static ListQuery materialStatisticsQuery();

    // One row per order line (an order without lines gives one row without line data), by
    // customer and order: Fqedit–TqEdit (order date, both or none), khedit (customer), cpedit
    // (plate), ztedit (state), ywedit (salesman), each box matching a part of the value.
    // 利润 = 数量 × (售价 × 折扣 / 100 − 进价), a missing 折扣 meaning the full price, worked out
    // by the database and rounded to the cent (halves away from zero, as both engines round);
    // a line whose code matches no material, or whose material has no purchase price, has no
    // profit and adds nothing to the total. The price is the material's current 进价. The
    // key 行号 is the line's rid, or minus the order's psid for an order without lines.
    static ListQuery profitQuery();

    // The profit of the listed lines per month of the order date, oldest first: the statement
    // (for a background reader, whose rows ListTotals::periodTotals() reads) and its result.
    static ListStatement profitPerMonthStatement(const Dialect &dialect, const ListStatement &listed);
    QList<ListTotals::PeriodTotal> profitPerMonth(const ListStatement &listed);
    // The `count` customers of the listed lines with the largest profit, largest first
    // (ListTotals::groupTotals() reads the statement's rows).
    static ListStatement mostProfitableCustomersStatement(const Dialect &dialect, const ListStatement &listed, int count);
    QList<ListTotals::GroupTotal> mostProfitableCustomers(const ListStatement &listed, int count);

private:
    Database &m_db;
};
