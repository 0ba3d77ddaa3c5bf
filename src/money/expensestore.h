#pragma once

#include "list/listquery.h"
#include "list/tablerows.h"

#include <QStringList>
#include <QVariant>

#include <optional>

class Database;

enum class PostRefusal
{
    None,
    NoRow,     // nothing to post (no current row, or another workstation posted it)
    NoDate,
    NoAmount,
};
QString postRefusalMessage(PostRefusal refusal);

// Expenses: typed into a working list (zcdj), posted one by one into the expense book (zcdjM),
// approved there. Amounts are kept to the cent.
class ExpenseStore
{
public:
    explicit ExpenseStore(Database &db) : m_db(db) {}

    static const QString kUnpaid;   // "未付款"
    static const QString kApproved; // "已审核"

    // The working list: 金额 follows 数量 × 单价, and a quantity or price whose amount no money
    // column holds is refused (amountRefusal()).
    static TableRows workingRows();
    // 数量 × 单价 to the cent, halves to the even cent; nullopt unless both are numbers and the
    // amount is one (amountRefusal()).
    static std::optional<double> amountOf(const QVariant &quantity, const QVariant &price);
    // Why a price, or the amount 数量 × 单价, is no amount of money (15 whole digits at most);
    // empty when it is one, or when a number is missing.
    static QString amountRefusal(const QVariant &quantity, const QVariant &price);

    // The working list's drop-downs.
    QStringList suppliers();
    QStringList outsourcedItems();
    QStringList units();
    QStringList accounts();
    QStringList handlers();

    // Moves one working row into the book, in one transaction that holds the row: a row two
    // workstations post at once goes into the book once.
    PostRefusal post(const QVariant &number);

    // The book with its search.
    static ListQuery bookQuery();
    static TableRows bookRows(const QVariant &number);
    bool isApproved(const QVariant &number);
    // Deletes one booked expense unless it is approved; false when it was (or is gone).
    bool deleteBooked(const QVariant &number);
    void setApproved(const QVariant &number, bool approved);

private:
    Database &m_db;
};
