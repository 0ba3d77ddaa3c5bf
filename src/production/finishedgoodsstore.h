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
    // One delivery note: the ticked products of one customer of the register that go out on one
    // day. A product not yet delivered goes out on the note of the day it is printed; one
    // delivered before is on a reprint of its own day's note.
    struct DeliveryNote
    {
        QString customer;
        QDate day;              // the 送货日期 the note prints
        bool reprint;           // every product on it was delivered before
        RowSet rows;            // what the note prints, with the customer's address and telephone
        QList<qint64> products; // their rids
    };
    struct DeliveryNotes
    {
        QList<DeliveryNote> notes; // by customer, then day
        // Ticked products whose customer is not in the register: no note prints them.
        QStringList unknownCustomers;
        int unknownProducts = 0;
    };
    DeliveryNotes deliveryNotes(const TickedRows &ticks, const QDate &today);
    // After a note has been shown: its products not yet delivered become delivered on the
    // note's day, and all its products lose their ticks, in one transaction; returns how many
    // were marked. Products that were ticked but not on the note are left as they are.
    int notePrinted(TickedRows &ticks, const DeliveryNote &note);

private:
    Database &m_db;
};
