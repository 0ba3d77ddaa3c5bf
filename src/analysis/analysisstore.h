#pragma once

#include "list/listquery.h"
#include "list/listtotals.h"

#include <QList>
#include <QStringList>

#include <optional>

class Database;
class Dialect;

// The two analysis lists, read-only: the material used for orders (the usage registrations,
// zzcl) and the profit of every order line (shd, shdsp and the material's purchase price in sp).
class AnalysisStore
{
public:
    // How the delivery statistics group what was delivered, as the report menu names them.
    enum class DeliveryGrouping
    {
        CustomerMonth,
        Customer,
        PlateMonth,
        Plate,
        SalesmanMonth,
        Salesman,
        Month,
    };
    // The grouping a report-menu kind ("制作统计报表(客户、月份)" …) asks for; nullopt for another.
    static std::optional<DeliveryGrouping> deliveryGrouping(const QString &reportKind);
    // The columns that name a group: some of 客户名称, 送货车牌, 业务员, then 月份 (the month
    // of delivery, "2026-11").
    static QStringList deliveryGroupColumns(DeliveryGrouping grouping);

    // The delivered finished goods (cp.送货 = 已送货) per group, each order counted once: its
    // number of orders (送货单数), of finished goods (成品件数), their quantity (数量) and the
    // orders' total (金额). An order is placed by its last delivery: the month and the date
    // range (fedit–tedit, both or none) go by it. Voided orders are left out; khedit narrows
    // by a part of the customer's name. The key 分组 names the group.
    static ListQuery deliveryStatisticsQuery(const Dialect &dialect, DeliveryGrouping grouping);
    // The groups a chart shows, as (group, cents): the months in order where the month alone
    // groups, else the `count` groups with the largest amount, largest first.
    static ListStatement deliveryChartStatement(const Dialect &dialect, const ListStatement &listed,
                                                DeliveryGrouping grouping, int count);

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
    // How many of the listed lines add nothing to the profit: no material (or one without a
    // purchase price) found by their code. Orders without lines are no such lines.
    static ListStatement linesWithoutProfitStatement(const Dialect &dialect, const ListStatement &listed);

    static ListStatement profitPerMonthStatement(const Dialect &dialect, const ListStatement &listed);
    QList<ListTotals::PeriodTotal> profitPerMonth(const ListStatement &listed);
    // The `count` customers of the listed lines with the largest profit, largest first
    // (ListTotals::groupTotals() reads the statement's rows).
    static ListStatement mostProfitableCustomersStatement(const Dialect &dialect, const ListStatement &listed, int count);
    QList<ListTotals::GroupTotal> mostProfitableCustomers(const ListStatement &listed, int count);

private:
    Database &m_db;
};
