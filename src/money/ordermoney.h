#pragma once

#include <QString>

// Which orders count, for every window that reads money from them: the write-off, the
// customer statement, the customer register's amounts, the credit-limit question, the lists
// and profit. A voided order sells nothing and owes nothing; an order marked paid (by the
// write-off or by hand) owes nothing, so its whole total counts as received. Each function
// gives SQL over shd (qualified by `alias` where given), made of the program's own names only.
namespace OrderMoney {
// The order is a sale: it counts in sales, in profit and in what a customer traded.
QString isSale(const QString &alias = {});
// What the order counts as received: its total when it is paid, else what it received.
QString received(const QString &alias = {});
// What the order still owes: its total less what it counts as received; 0 for an order that
// is voided or paid.
QString owed(const QString &alias = {});
// The order still owes a cent or more (the write-off pays only these; 欠款 lists only these).
QString owes(const QString &alias = {});
} // namespace OrderMoney
