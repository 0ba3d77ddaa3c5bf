#pragma once

#include "db/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

// Rows for tests, inserted with bound parameters so that they mean the same on both engines.
// A builder writes only the columns it is given (the others keep their defaults, mostly NULL),
// so a test shows exactly the data it depends on; set() takes any other column by name.
//
//   OrderBuilder(db).number("2026120001").customer("金鼎装饰").state("未打印").line("灯箱", 2, 150).insert();

// Inserts one row and returns its key (the table's autonumber or its surrogate rid). Column
// names are checked against the schema, and a yes/no column takes 0/1 as well as a bool.
int insertRow(Database &db, const QString &table, const QVariantMap &values);

template <class Self> class RowBuilder
{
public:
    Self &set(const QString &column, const QVariant &value)
    {
        m_values.insert(column, value);
        return static_cast<Self &>(*this);
    }

protected:
    RowBuilder(Database &db, const char *table) : m_db(db), m_table(QString::fromUtf8(table)) {}
    int insertRow() { return ::insertRow(m_db, m_table, m_values); }

    Database &m_db;
    QString m_table;
    QVariantMap m_values;
};

// cust. Top level (fatherid 0) unless a parent is given.
class CustomerBuilder : public RowBuilder<CustomerBuilder>
{
public:
    explicit CustomerBuilder(Database &db) : RowBuilder(db, "cust") { set(QStringLiteral("fatherid"), 0); }
    CustomerBuilder &name(const QString &v) { return set(QStringLiteral("客户名称"), v); }
    CustomerBuilder &parent(int psid) { return set(QStringLiteral("fatherid"), psid); }
    CustomerBuilder &salesman(const QVariant &v) { return set(QStringLiteral("业务员"), v); }
    int insert() { return insertRow(); } // psid
};

// cust_sp: a row of a customer's working list, from which the next order is cut.
class WorkingItemBuilder : public RowBuilder<WorkingItemBuilder>
{
public:
    explicit WorkingItemBuilder(Database &db) : RowBuilder(db, "cust_sp") {}
    WorkingItemBuilder &customer(const QString &v) { return set(QStringLiteral("客户名称"), v); }
    WorkingItemBuilder &customerId(const QVariant &psid) { return set(QStringLiteral("psid"), psid); }
    WorkingItemBuilder &name(const QString &v) { return set(QStringLiteral("名称"), v); }
    WorkingItemBuilder &quantity(const QVariant &v) { return set(QStringLiteral("数量"), v); }
    WorkingItemBuilder &price(const QVariant &v) { return set(QStringLiteral("售价"), v); }
    WorkingItemBuilder &amount(const QVariant &v) { return set(QStringLiteral("金额"), v); }
    int insert() { return insertRow(); } // id
};

// shd with its shdsp lines.
class OrderBuilder : public RowBuilder<OrderBuilder>
{
public:
    explicit OrderBuilder(Database &db) : RowBuilder(db, "shd") {}
    OrderBuilder &number(const QString &v) { return set(QStringLiteral("送货单号"), v); }
    OrderBuilder &customer(const QString &v) { return set(QStringLiteral("客户名称"), v); }
    OrderBuilder &state(const QString &v) { return set(QStringLiteral("状态"), v); }
    OrderBuilder &total(double v) { return set(QStringLiteral("总金额"), v); }
    OrderBuilder &salesman(const QString &v) { return set(QStringLiteral("业务员"), v); }
    // 日期 as the order intake writes it (yyyy年MM月dd日) and 日期2 at that moment.
    OrderBuilder &date(const QDateTime &when);
    OrderBuilder &date(const QDate &day) { return date(day.startOfDay()); }
    // A line: id counts up from 1 and 金额 is quantity × price when both are given, unless
    // `more` (any other columns of shdsp) sets them.
    OrderBuilder &line(const QString &name, const QVariant &quantity = {}, const QVariant &price = {},
                       const QVariantMap &more = {});
    // The order, then its lines; returns the order's psid.
    int insert();

private:
    QList<QVariantMap> m_lines;
};

// shdsp on its own, for tests that need lines without their order.
class OrderLineBuilder : public RowBuilder<OrderLineBuilder>
{
public:
    explicit OrderLineBuilder(Database &db) : RowBuilder(db, "shdsp") {}
    OrderLineBuilder &order(const QString &number) { return set(QStringLiteral("送货单号"), number); }
    OrderLineBuilder &id(int v) { return set(QStringLiteral("id"), v); }
    OrderLineBuilder &name(const QString &v) { return set(QStringLiteral("名称"), v); }
    OrderLineBuilder &quantity(const QVariant &v) { return set(QStringLiteral("数量"), v); }
    OrderLineBuilder &price(const QVariant &v) { return set(QStringLiteral("售价"), v); }
    OrderLineBuilder &amount(const QVariant &v) { return set(QStringLiteral("金额"), v); }
    int insert() { return insertRow(); } // rid
};

// ywsk: a receipt.
class ReceiptBuilder : public RowBuilder<ReceiptBuilder>
{
public:
    explicit ReceiptBuilder(Database &db) : RowBuilder(db, "ywsk") {}
    ReceiptBuilder &customer(const QString &v) { return set(QStringLiteral("客户名称"), v); }
    ReceiptBuilder &amount(const QVariant &v) { return set(QStringLiteral("金额"), v); }
    ReceiptBuilder &date(const QDateTime &v) { return set(QStringLiteral("日期"), v); }
    ReceiptBuilder &state(const QString &v) { return set(QStringLiteral("状态"), v); }
    int insert() { return insertRow(); } // 编号
};

// sp: a material in stock.
class MaterialBuilder : public RowBuilder<MaterialBuilder>
{
public:
    explicit MaterialBuilder(Database &db) : RowBuilder(db, "sp") {}
    MaterialBuilder &code(const QString &v) { return set(QStringLiteral("商品编号"), v); }
    MaterialBuilder &name(const QString &v) { return set(QStringLiteral("名称"), v); }
    MaterialBuilder &unit(const QString &v) { return set(QStringLiteral("单位"), v); }
    MaterialBuilder &price(const QVariant &v) { return set(QStringLiteral("售价"), v); }
    MaterialBuilder &stock(const QVariant &v) { return set(QStringLiteral("库存"), v); }
    int insert() { return insertRow(); } // 编号
};

// Makes the material codes what a database from before they were unique holds: indexed but not
// unique, so that rows sharing a code can be stored.
void makeMaterialCodesShareable(Database &db);

// purM with its purD lines.
class PurchaseBuilder : public RowBuilder<PurchaseBuilder>
{
public:
    explicit PurchaseBuilder(Database &db) : RowBuilder(db, "purM") {}
    PurchaseBuilder &number(const QString &v) { return set(QStringLiteral("单据编号"), v); }
    PurchaseBuilder &date(const QDate &v) { return set(QStringLiteral("日期"), v); }
    PurchaseBuilder &supplier(const QString &v) { return set(QStringLiteral("供应商"), v); }
    // A line: 金额 is quantity × 进价 when both are given, unless `more` sets it.
    PurchaseBuilder &line(const QString &name, const QVariant &quantity = {}, const QVariant &cost = {},
                          const QVariantMap &more = {});
    // The purchase, then its lines; returns the purchase's rid.
    int insert();

private:
    QList<QVariantMap> m_lines;
};
