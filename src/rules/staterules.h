#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What each state of a record allows, said once for the whole program. A store carries a rule
// in the statement that writes (the rule's condition in its WHERE, the rows it touched
// checked), so a row whose state changed on another workstation since it was opened is
// refused with the rule's message, never written. A window may grey a command early by the
// same rule; the refusal that counts is the statement's.
namespace States {
// Orders (shd.状态).
inline const QString unprinted = QStringLiteral("未打印");
inline const QString printed = QStringLiteral("已打印");
inline const QString made = QStringLiteral("已制作");
inline const QString sentOut = QStringLiteral("外发单");
inline const QString signedBack = QStringLiteral("已签回");
inline const QString posted = QStringLiteral("已过账");
inline const QString paid = QStringLiteral("已收款");
inline const QString voided = QStringLiteral("已作废");
inline const QString finished = QStringLiteral("已完成");
// Receipts (ywsk.状态); the written-off amount is ywsk.已核销.
inline const QString receiptPrinted = QStringLiteral("已打印");
inline const QString receiptApproved = QStringLiteral("已审核");
inline const QString receiptUsedUp = QStringLiteral("已核销");
// Posted expenses (zcdjM.审核).
inline const QString expenseApproved = QStringLiteral("已审核");
// Finished goods (cp.送货).
inline const QString delivered = QStringLiteral("已送货");
inline const QString returned = QStringLiteral("已退货");
// Purchase documents (purM.状态).
inline const QString purchasePosted = QStringLiteral("已过账");

// Every state a record of each family can be in ("" for none), for whoever walks them all.
const QStringList &orderStates();
const QStringList &receiptStates();
const QStringList &expenseStates();
const QStringList &finishedGoodStates();
const QStringList &purchaseStates();
} // namespace States

enum class Rule
{
    OrderEdit, // the header of an order in the order edit window
    OrderLineAdd,
    OrderLineEdit,
    OrderLineDelete,
    OrderDelete,
    OrderProduce, // an order taken into a production batch
    OrderSale,    // an order that counts as a sale (in sales, profit, what a customer traded)
    OrderOwes,    // an order that may still owe money (the write-off pays only these)
    ReceiptEdit,
    ReceiptEditCustomer, // a receipt's customer
    ReceiptEditAmount,   // a receipt's amount
    ReceiptDelete,
    ExpenseEdit,
    ExpenseDelete,
    FinishedGoodEdit,
    FinishedGoodDelete,
    FinishedGoodDeliver,
    PurchaseEdit,
    PurchaseLineAdd,
    PurchaseLineEdit,
    PurchaseLineDelete,
    PurchaseDelete,
    PurchasePost,
};

enum class Write
{
    Insert,
    Update,
    Delete,
};

struct StateRule
{
    Rule rule;
    QString table; // the table the statement writes
    Write write;
    // An update is held to the rule when it changes one of these columns; empty: any change.
    QStringList columns;
    // The column whose value decides: the row's own, or its parent's (`parentTable`, whose
    // `parentKey` the row names in `link`).
    QString stateColumn;
    QString parentTable;
    QString parentKey;
    QString link;
    // true: `states` are those that allow the write; false: those that refuse it. "" is a row
    // without a state.
    bool onlyIn = false;
    QStringList states;
    // A money column of the row that must still be 0 (a receipt nothing was written off from).
    QString untouched;
    // A money column the amount the update writes (the first of `columns`) may not go below (a
    // receipt's amount under what was written off from it). It is held on the row as written,
    // in the writing transaction (holdsAfter()), not by condition(); `message` then takes that
    // column's amount as %1.
    QString floor;
    QString message;

    // SQL true where the row allows the write; `alias` qualifies the row's columns. Only the
    // program's own names and states go into it, never typed text.
    QString condition(const QString &alias = {}) const;
    // The same test in C++, on the deciding state and the untouched column's value.
    bool allows(const QString &state, const QVariant &untouchedValue = {}) const;
    // SQL true where the row as written keeps its floor ("1 = 1" without one), and the same in
    // C++ on the amount written and the floor column's value, to the cent.
    QString holdsAfter(const QString &alias = {}) const;
    bool keepsFloor(const QVariant &amount, const QVariant &floorValue) const;
    // The message for a row refused with `floorValue` in the floor column.
    QString floorMessage(const QVariant &floorValue) const;
};

namespace StateRules {
const StateRule &rule(Rule which);
const QList<StateRule> &all();
// The rules the list kit keeps when it writes `table`: an insert, a delete, or an update that
// changes `changed` (column names).
QList<const StateRule *> forWrite(const QString &table, Write write, const QStringList &changed = {});
// The message of a row refused because another workstation changed what it was about to write.
QString changedMeanwhile();
} // namespace StateRules
