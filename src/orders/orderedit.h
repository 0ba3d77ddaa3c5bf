#pragma once

#include <QString>

#include <optional>

class Database;
class OrderNumbering;

// Saved orders change only while they are 未打印.
bool isUnprinted(Database &db, const QString &orderNumber);

// A line's amount in the order edit window: price × quantity, times the discount when one is
// set; not rounded (the order total is).
double editedLineAmount(std::optional<double> quantity, std::optional<double> price, std::optional<double> discount);

// After the lines were saved: 总金额 is the rounded sum of the lines and 大写金额 its capitals.
// Returns the total. Call inside the transaction that saved the lines.
double recomputeOrderTotal(Database &db, const QString &orderNumber);

// Copies an order with its lines under the next order number, as a new 未打印 order, in one
// transaction. The copy is a new job: it is not produced, signed back, ticked or paid yet.
// Returns the new number, or nullopt when the source order no longer exists (nothing changes).
std::optional<QString> copyOrder(Database &db, OrderNumbering &numbering, const QString &displayedNumber,
                                 const QString &sourceNumber);
