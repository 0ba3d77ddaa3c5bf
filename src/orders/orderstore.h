#pragma once

#include "db/rowset.h"
#include "list/tablerows.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Database;
class Dialect;
class OrderNumbering;

// A saved order's header as the order edit window shows it.
struct EditableOrderHeader
{
    QDate orderDay;                // 日期2
    QHash<QString, QString> texts; // the columns of OrderStore::editableHeaderColumns(); null is ""
};

// What a print of a saved order binds: its shd row ("xhbdbst") and its shdsp lines ("sdbst").
struct OrderPrintRows
{
    RowSet order;
    RowSet lines;
};

// What the contract print of the order being entered binds: the customer's cust row
// ("xhbdbst") and the ordered lines of the working list ("sdbst"), with their total.
struct WorkingListPrintRows
{
    RowSet customer;
    RowSet lines;
    double total = 0; // rounded to cents
};

// The saved orders (shd with their lines in shdsp) and the order intake's customer header and
// working list (cust, cust_sp). Every action that writes more than one statement runs in one
// transaction; inside the caller's transaction it becomes part of it.
class OrderStore
{
public:
    explicit OrderStore(Database &db) : m_db(db) {}

    // The order's 状态 read under its row lock, for a check whose outcome decides what the same
    // transaction writes: another workstation changing the order waits until that transaction
    // ends. Call inside a Transaction. nullopt when there is no such order.
    std::optional<QString> lockedState(const QString &number);
    // Whether the order is 未打印 now. A window asks before it lets the user edit; the save
    // asks again under the lock.
    bool isUnprinted(const QString &number);
    // A reprint: an order that is 未打印 counts as 已打印 from now on; an order in any other
    // state keeps it (a reprint of a paid or void order is only a copy on paper). Returns
    // whether the state changed.
    bool markPrinted(const QString &number);

    // The header columns the order edit window changes as text. 日期2 (a date) goes apart.
    static const QStringList &editableHeaderColumns();
    std::optional<EditableOrderHeader> editableHeader(const QString &number);
    // Saves an edit of an unprinted order: the changed header columns (editableHeaderColumns()
    // as text or null, 日期2 as a date-time) and the order total recomputed from its lines. Run
    // it after the lines are written, in the same transaction. Returns false, writing nothing,
    // when the order is no longer 未打印; the caller then rolls back its own part too.
    bool saveEdit(const QString &number, const QVariantMap &changedHeader);
    // 总金额 becomes the rounded sum of the lines and 大写金额 its capitals. Returns the total.
    double recomputeTotal(const QString &number);
    // Copies an order with its lines under the next order number, as a new 未打印 order: the
    // copy is a new job, not produced, signed back, ticked or paid yet, and its lines start
    // without a 状态, as the lines of a newly taken order do. Returns the new number,
    // or nullopt when the source order no longer exists (nothing changes).
    std::optional<QString> copy(OrderNumbering &numbering, const QString &displayedNumber,
                                const QString &sourceNumber);
    // Deletes the order with its lines when it is 未打印; false, deleting nothing, otherwise.
    bool deleteUnprinted(const QString &number);

    // The cust columns the order intake shows as its header; 客户名称 is shown only (a rename
    // goes through the customer tree, which renames the working list too).
    static const QStringList &customerHeaderColumns();
    // The customer's header columns (null is ""); nullopt when the customer is gone.
    std::optional<QHash<QString, QString>> customerHeader(int psid);
    // Writes one header column back to the customer; an empty text is stored as null.
    void writeCustomerHeader(int psid, const QString &column, const QString &text);
    // Deletes the customer's whole working list.
    void clearWorkingList(const QString &customerName);
    // The lines of an order, and a customer's working list (or, while the tree's find box holds
    // text, the working lists of every customer whose name contains it), as edited in place.
    static TableRows lineRows(const QString &number);
    // An order's lines as the workshop corrects them: a changed number recomputes the line's
    // tax and amount, and each write recomputes the order's total with it; a number outside
    // its line range (lineInputRange()) is refused.
    static TableRows correctedLineRows(const QString &number);
    static TableRows workingListRows(const Dialect &dialect, const QString &customerName, const QString &findText);

    OrderPrintRows printRows(const QString &number);
    WorkingListPrintRows workingListPrintRows(int psid, const QString &customerName);

private:
    Database &m_db;
};
