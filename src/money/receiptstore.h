#pragma once

#include "db/rowset.h"
#include "list/listquery.h"
#include "list/tablerows.h"

#include <QDate>
#include <QStringList>

#include <optional>

class Database;
class TickedRows;

// What is typed into the receipt entry.
struct ReceiptInput
{
    QString customer;
    QString date;    // as typed
    QString account;
    QString receiver;
    QString amount;  // as typed
    QString remark;
};

enum class ReceiptRefusal
{
    None,
    NoCustomer,
    NoDate,
    BadDate,
    NoAmount,
    BadAmount,
    AmountNotPositive,
    AmountTooLarge,
};

// The message that tells the user, caption "信息".
QString receiptRefusalMessage(ReceiptRefusal refusal);

// What one printed receipt shows: one receipt, or the total of several under the first.
struct ReceiptSlip
{
    int number = 0;
    QDate date;
    QString customer;
    QString receiver;
    QString remark;
    qint64 cents = 0;
};

// The texts of a printed receipt.
QString receiptNumberText(int number);  // "No:000000" + the number as it is
QString receiptDateText(const QDate &day); // "2026年12月05日"
QString receiptAmountText(qint64 cents);   // "￥1,234.50"; "￥.50" below one yuan

// Receipts (ywsk): money received from customers, registered, printed, approved and
// un-approved, deleted while not approved. Every write is one transaction.
class ReceiptStore
{
public:
    explicit ReceiptStore(Database &db) : m_db(db) {}

    static const QString kPrinted;  // "已打印"
    static const QString kApproved; // "已审核"

    // The entry list: every receipt, newest first.
    static ListQuery entryQuery();
    static ListStatement customerReceipts(const QString &customer);
    static ListStatement customersLike(const QString &text);
    // The whole table, as "全选" ticks it.
    static ListStatement everyReceipt();
    // The search: smart text, date range, customer, receiver.
    static ListQuery searchQuery();
    // One receipt as an editable row (the edit row of "修改").
    static TableRows receiptRows(const QVariant &number);

    // The values the entry's drop-downs offer.
    QStringList customerNames();
    QStringList accounts();
    QStringList receivers();

    // Checks and stores a new receipt, "已打印" when `printed`; its number through `number`.
    ReceiptRefusal save(const ReceiptInput &input, bool printed, int *number = nullptr, qint64 *cents = nullptr);
    // Whether the receipt may still be changed (it is not approved).
    bool isApproved(const QVariant &number);

    // The ticked receipts on one slip: the first (lowest number) with the total of all;
    // nullopt when nothing is ticked.
    std::optional<ReceiptSlip> slip(const TickedRows &ticks);
    // After the slip: the ticked receipts not approved become printed; every ticked one loses
    // its tick.
    void markPrinted(TickedRows &ticks);
    // The ticked receipts become approved, or lose their state; every tick goes. Returns how many.
    int approve(TickedRows &ticks);
    int unapprove(TickedRows &ticks);
    // Deletes the ticked receipts that may go (not approved, nothing written off); every tick
    // goes. Returns how many; `refusal` names the written-off receipts kept and the orders their
    // money went to (empty when none was).
    int deleteTicked(TickedRows &ticks, QString *refusal = nullptr);

private:
    int setState(TickedRows &ticks, const QVariant &state);
    // Inside a batch: the receipts `condition` picks, by number, with a column's value (the
    // state), read under their locks for the history.
    QList<QPair<QString, QVariant>> statesOf(const QString &condition, const QVariantMap &params,
                                             const QString &column = QStringLiteral("状态"));
    // A history row for each receipt whose state the batch changed to `state`.
    void recordStates(const QList<QPair<QString, QVariant>> &before, const QString &action,
                      const QVariant &state);

    Database &m_db;
};
