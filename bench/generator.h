#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class Database;

// Fills a new, empty database of the program with a shop's worth of invented business: customers
// in a tree, orders with their lines, production, finished goods, material use, purchases,
// receipts, expenses and the reference lists. The same seed always gives the same data.
struct GeneratorOptions
{
    int customers = 2000;
    int orders = 20000;
    std::uint64_t seed = 1;
    // Orders per transaction; a failure loses at most one batch of a run that is discarded anyway.
    int ordersPerCommit = 20000;
    // Called with a line of progress text; may be empty.
    std::function<void(const QString &)> progress;
};

struct GeneratorResult
{
    std::map<QString, qint64> rows; // rows written per table
};

// The last day the generated business reaches; the data covers the three years before it.
QDate generatorEndDate();

// The order number for the seq-th order of a month: yyyyMM and four digits, five once a month
// has more than 9999 orders (the length keeps them apart from the four-digit ones).
QString monthlyNumber(const QString &prefix, int year, int month, int seq);

// Throws DbError.
GeneratorResult generateData(Database &db, const GeneratorOptions &options);
