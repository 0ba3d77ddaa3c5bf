#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

struct ColumnDef;

// The values the two engines would treat differently, refused alike on both before a
// statement is sent: SQLite stores a text longer than its column and a NUL character where
// PostgreSQL fails with its own message; PostgreSQL keeps NaN in a number column where SQLite
// stores nothing; a money column (NUMERIC(19,4)) overflows on PostgreSQL only.
namespace ValueCheck {

// A money column holds 15 whole digits; an amount kept to the cent (ColumnDef::cents) is held
// to the same in a number column, so that every amount is one the money columns could hold.
inline constexpr double kMoneyLimit = 1e15;

// Why the column cannot take the value, as a message for the user; empty when it can. A
// null value always fits.
QString refusal(const ColumnDef &column, const QVariant &value);

// The columns of the program's tables that an INSERT (... VALUES or ... SELECT) or an UPDATE
// ... SET writes a named parameter into, as (parameter, column) pairs. Only a parameter that
// is a column's whole value counts (":p", not ":p || x"); other statements give none.
QList<QPair<QString, const ColumnDef *>> writtenColumns(const QString &sql);

// Throws DbError when a parameter of the statement is a text with a NUL character or a number
// that is NaN or infinite (in any statement), or is no value for the column it is written
// into (see refusal()).
void check(const QString &sql, const QVariantMap &params);

} // namespace ValueCheck
