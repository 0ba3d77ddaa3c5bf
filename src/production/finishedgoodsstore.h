#pragma once

#include "db/rowset.h"
#include "list/listquery.h"
#include "list/tablerows.h"

#include <QDate>

class Database;
class TickedRows;

// Finished goods (cp): the products the production batch makes, waiting for delivery,
// delivered on a printed delivery note, or returned. Every action here is one transaction.
class FinishedGoodsStore
{
public:
    explicit FinishedGoodsStore(Database &db) : m_db(db) {}

    static const QString kDelivered; // "已送货"
    static const QString kReturned;  // "已退货"

    // The list: the find box over delivery date, product, order, customer and production sheet;
    // products waiting for delivery first, then by customer and order.
    static ListQuery goodsQuery();
    // The products waiting for delivery (the main window's counter 未送货成品 counts these).
    static QString waitingCondition();
    // One product as an editable row, by its rid; no row for a null rid (a product typed in
    // by hand starts from there).
    static TableRows productRows(const QVariant &rid);
    // The ticks of this program in the list (keys: cp.rid).
    static TickedRows ticks(Database &db, const QString &owner);

    // Deletes the ticked products that are not delivered (delivered ones stay, ticked) and
    // clears the ticks; returns how many were deleted.
    int deleteTicked(TickedRows &ticks);
    // Marks every ticked product returned on `day` and clears the ticks; returns how many.
    int returnTicked(TickedRows &ticks, const QDate &day);
    // What the delivery note prints: every ticked product of a customer in the register, with
    // the customer's address and telephone, whatever its delivery state.
    RowSet deliveryNoteRows(const TickedRows &ticks);
    // After the delivery note: the ticked products not yet delivered become delivered on `day`
    // and lose their ticks (a ticked product delivered before keeps its tick); returns how many.
    int markDelivered(TickedRows &ticks, const QDate &day);

private:
    Database &m_db;
};
