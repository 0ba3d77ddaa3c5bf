#pragma once

#include "db/rowset.h"
#include "list/listquery.h"

#include <QStringList>

class Database;

// The lists over materials and purchases: the stock alarm (materials below their lower or above
// their upper stock limit) and the purchase statement (purchase lines by date, supplier and
// material, posted or not, for reconciling with a supplier).
class PurchaseReports
{
public:
    explicit PurchaseReports(Database &db) : m_db(db) {}

    // Materials whose stock is below 库存下限, or above 库存上限, by category. A material without
    // stock or without the limit is in neither list.
    static ListQuery stockAlarmQuery(bool belowLower);
    // Every line of every purchase document with its header, newest first; a document without
    // lines gives one row without line data. Filters: the dates fedit–tedit (both, or none),
    // the supplier gyedit and the material name hpedit, each the whole stored text.
    static ListQuery statementQuery();

    // The drop-down of hpedit: the material names of the stored lines.
    QStringList statementItems();
    // The listed rows in their order, as the stored format "jhdzd" prints them.
    RowSet rows(const ListStatement &listed);

private:
    Database &m_db;
};
