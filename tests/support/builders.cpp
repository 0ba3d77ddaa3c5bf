/*
 * Inserts rows for tests. insertRow checks the table and each column against Schema, binds every
 * value as a parameter and returns the new key through RETURNING. The builders gather values with
 * set(), and for orders and purchases also lines. insert() writes the header row first, then each
 * line with the header's document number copied in. A line gets 金额 as quantity × price when it has
 * both and no 金额 of its own.
 */
#include "support/builders.h"

#include "db/schema.h"
#include "orders/numbering.h"

namespace {

// A document line's amount, when the test gave quantity and price but no amount.
QVariantMap withAmount(QVariantMap line, const QString &priceColumn)
{
    const QVariant quantity = line.value(QStringLiteral("数量"));
    const QVariant price = line.value(priceColumn);
    // Only fills a missing 金额 when both parts are present: 2 × 150 gives 300, while a line without
    // a price keeps no 金额.
    if (!line.contains(QStringLiteral("金额")) && !quantity.isNull() && !price.isNull())
        line.insert(QStringLiteral("金额"), quantity.toDouble() * price.toDouble());
    return line;
}

QVariantMap lineOf(const QString &name, const QVariant &quantity, const QVariant &price,
                   const QString &priceColumn, const QVariantMap &more)
{
    QVariantMap line{{QStringLiteral("名称"), name}};
    if (!quantity.isNull())
        line.insert(QStringLiteral("数量"), quantity);
    if (!price.isNull())
        line.insert(priceColumn, price);
    // `more` is merged after the name, quantity and price, so it overrides them. 金额 is worked out
    // afterwards, so a 金额 given in `more` is kept.
    line.insert(more);
    return withAmount(line, priceColumn);
}

} // namespace

int insertRow(Database &db, const QString &table, const QVariantMap &values)
{
    const TableDef *def = Schema::table(table);
    if (!def)
        throw DbError(QStringLiteral("没有数据表 %1。").arg(table));
    QStringList columns, placeholders;
    QVariantMap params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const ColumnDef *column = def->column(it.key());
        if (!column)
            throw DbError(QStringLiteral("没有数据列 %1.%2。").arg(table, it.key()));
        // Placeholders are v0, v1, … by position, independent of the column names.
        const QString param = QStringLiteral("v%1").arg(columns.size());
        // The column is written under the name the schema gives it, not the key as the test
        // spelled it.
        columns << column->name;
        placeholders << QLatin1Char(':') + param;
        // PostgreSQL refuses an integer for a boolean.
        const bool flag = column->type == ColumnType::Bool && !it.value().isNull();
        params.insert(param, flag ? QVariant(it.value().toBool()) : it.value());
    }
    const QString sql =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(def->name, def->key)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(def->name, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")),
                       def->key);
    return db.scalar(sql, params).toInt();
}

OrderBuilder &OrderBuilder::date(const QDateTime &when)
{
    set(QStringLiteral("日期"), orderDateText(when.date()));
    return set(QStringLiteral("日期2"), when);
}

OrderBuilder &OrderBuilder::line(const QString &name, const QVariant &quantity, const QVariant &price,
                                 const QVariantMap &more)
{
    QVariantMap line = lineOf(name, quantity, price, QStringLiteral("售价"), more);
    // Lines without their own id are numbered in the order they were added: the first is 1, the
    // second 2.
    if (!line.contains(QStringLiteral("id")))
        line.insert(QStringLiteral("id"), m_lines.size() + 1);
    m_lines << line;
    return *this;
}

int OrderBuilder::insert()
{
    const int psid = insertRow();
    for (QVariantMap line : std::as_const(m_lines)) {
        // Each line takes the order's 送货单号 from the builder, so number() must be set before
        // insert() for the lines to belong to the order.
        line.insert(QStringLiteral("送货单号"), m_values.value(QStringLiteral("送货单号")));
        ::insertRow(m_db, QStringLiteral("shdsp"), line);
    }
    return psid;
}

PurchaseBuilder &PurchaseBuilder::line(const QString &name, const QVariant &quantity, const QVariant &cost,
                                       const QVariantMap &more)
{
    m_lines << lineOf(name, quantity, cost, QStringLiteral("进价"), more);
    return *this;
}

int PurchaseBuilder::insert()
{
    const int rid = insertRow();
    for (QVariantMap line : std::as_const(m_lines)) {
        line.insert(QStringLiteral("单据编号"), m_values.value(QStringLiteral("单据编号")));
        ::insertRow(m_db, QStringLiteral("purD"), line);
    }
    return rid;
}

void makeMaterialCodesShareable(Database &db)
{
    // Swaps the index on 商品编号 for a non-unique one with the same name.
    db.exec(QStringLiteral("DROP INDEX ix_sp_17"));
    db.exec(QStringLiteral("CREATE INDEX ix_sp_17 ON sp (商品编号)"));
}
