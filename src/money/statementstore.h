#pragma once

#include "db/rowset.h"
#include "list/listquery.h"

#include <QStringList>

class Database;

// A customer's statement: the order lines billed (only those of orders not yet paid, or all),
// and the money received against them.
class StatementStore
{
public:
    explicit StatementStore(Database &db) : m_db(db) {}

    enum class Mode
    {
        Owing, // "欠款": lines of orders not yet 已收款 (an order without a state included)
        All,   // "全部"
    };

    // The lines with their filters: date range, customer (whole name, blanks ignored), item,
    // and the mode as a choice ("xs": 0 owing, 1 all).
    static ListQuery linesQuery();

    QStringList itemNames(const QString &customer);
    // The listed lines in their order, as the statement format prints them.
    RowSet lineRows(const ListStatement &lines);

    // The money received that the statement sets against the listed lines, in cents:
    // - all: every receipt of the customer;
    // - owing: what the receipts hold that is not yet written off against an order, plus what
    //   the listed orders have received already (part payments), so that the amount still
    //   owed is what the orders say: their totals minus what they received.
    qint64 receivedCents(const QString &customer, Mode mode, const ListStatement &lines);
    // The received-money row as the statement format reads it: 客户名称, 已收款.
    RowSet receivedRow(const QString &customer, Mode mode, const ListStatement &lines);

private:
    Database &m_db;
};
