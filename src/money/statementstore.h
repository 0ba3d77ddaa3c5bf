#pragma once

#include "db/rowset.h"
#include "list/listquery.h"

#include <QStringList>

class Database;

// A customer's statement: the order lines billed (only those of orders that still owe, or
// all; voided orders never), with what each order received and owes, and the money received.
class StatementStore
{
public:
    explicit StatementStore(Database &db) : m_db(db) {}

    // The lines with their filters: date range, customer (whole name, blanks ignored), item,
    // and the mode as a choice ("xs": 0 "欠款", the orders that owe; 1 "全部"). Each order's
    // 本单已收 and 本单欠款 stand on its first listed line.
    static ListQuery linesQuery();

    QStringList itemNames(const QString &customer);
    // The listed lines in their order, as the statement format prints them.
    RowSet lineRows(const ListStatement &lines);

    // What the listed orders come to, each order once and whole (a statement of one item
    // lists part of an order, but the money belongs to the order), in cents.
    struct Money
    {
        qint64 billed = 0;      // the listed orders' totals
        qint64 received = 0;    // what they count as received (a paid order: its total)
        qint64 owed = 0;        // what they still owe
        qint64 unallocated = 0; // the customer's receipts not yet written off against an order
    };
    Money money(const QString &customer, const ListStatement &lines);
    // The money row as the statement format reads it: 客户名称; 已收款, what the listed orders
    // received and the money not yet written off; 应收款, the listed orders' totals; 尚欠金额,
    // what they owe less that money. Listing whole orders, 应收款 is the lines' sum.
    RowSet receivedRow(const QString &customer, const ListStatement &lines);

private:
    Database &m_db;
};
