#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class Database;
class OrderNumbering;

// What the order intake window knows when the user saves an order.
struct NewOrder
{
    int customerId = 0;        // cust.psid
    QString customerName;      // cust.客户名称, which selects the working list
    QString orderDateText;     // 接单日期 as YYYY年MM月DD日
    QDate orderDate;           // the same day as a date
    QString deliveryDateText;  // 交货日期 as typed or picked
    QString enteredBy;         // the login name, stamped into 录入人员
    QDateTime now;
    bool printed = false;          // 已打印 after the contract print, else 未打印
    bool deleteWorkingList = false; // the company's 是否删除
};

enum class OrderRefusal
{
    None,
    NoDeliveryDate, // "交货日期不能为空!"
    NoSalesman,     // "业务员不能为空!"
    NoQuantity,     // "制作数量不能为零!"
    // Found by the save itself, under the rows' locks: since the checks before the contract
    // preview, another workstation deleted or renamed the customer, or saved or cleared the
    // quantities of the working list.
    CustomerChanged,
    QuantitiesGone,
};

QString refusalMessage(OrderRefusal refusal);

struct SavedOrder
{
    QString number; // empty when refused
    double total = 0;
    OrderRefusal refusal = OrderRefusal::None;
};

// Cuts an order from a customer's working list: header, lines, counter and the clearing of the
// list, all in one transaction — it is stored whole or not at all.
class OrderSaver
{
public:
    OrderSaver(Database &db, OrderNumbering &numbering) : m_db(db), m_numbering(numbering) {}

    // The checks that come before anything is printed or written.
    OrderRefusal check(const NewOrder &order);
    // The number the order would get now, for the contract print before the save. The save
    // itself confirms the number again under the counter's lock.
    QString previewNumber(const QString &displayed);
    // Writes the order; throws DbError on failure, leaving the database as it was. Checks again,
    // inside its transaction, that the customer is still there and lines still have a quantity;
    // when not, it writes nothing, leaves the counter where it was and returns the refusal.
    SavedOrder save(const NewOrder &order, const QString &displayed);

private:
    OrderRefusal recheck(const NewOrder &order);

    Database &m_db;
    OrderNumbering &m_numbering;
};
