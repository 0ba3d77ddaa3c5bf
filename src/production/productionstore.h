#pragma once

#include "list/listquery.h"

#include <QString>

class Database;
class TickedRows;

// What the production batch writes into every ticked order.
struct ProductionMark
{
    QString qualityCheck; // 质检: "半检", "全检" or typed
    QString inspector;    // 质检员
    QString state;        // 订单制作: "已制作", "外发生产", or empty for not yet produced
};

// The workshop's production records: orders marked produced (in house or outside) with a
// quality check, and the finished goods that the marking creates.
class ProductionStore
{
public:
    explicit ProductionStore(Database &db) : m_db(db) {}

    // The order list of the production window: the smart search over number, customer,
    // production state, salesman and remark; the date range over 日期2; "未制作订单" for
    // orders not yet produced; newest number first.
    static ListQuery ordersQuery();
    // One customer's orders, newest order date first.
    static ListStatement customerOrders(const QString &customerName);
    // The orders not yet produced (the main window's counter 未制作业务 counts these).
    static QString notProducedCondition();

    // How many of the ticked orders a batch would mark (voided orders are passed by).
    int batchSize(const TickedRows &ticks);
    // Marks every order the ticks hold but voided ones (a quality check or inspector not given
    // keeps each order's own) and creates one finished-goods row (cp) per product of
    // those orders that has none yet — by order number, customer and product name, so a
    // second batch or two lines of one name add none — then clears the ticks; all in one
    // transaction. Two workstations batching the same order at once wait for each other
    // instead of both adding goods. Returns the number of orders marked (0: nothing ticked,
    // nothing written).
    int markProduced(TickedRows &ticks, const ProductionMark &mark);

private:
    Database &m_db;
};
