#pragma once

#include "db/database.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class ColumnType
{
    Text,       // VARCHAR(size)
    Memo,       // long text
    Integer,    // 32-bit integer
    Double,     // 8-byte float
    Money,      // fixed point, 4 decimals
    Date,       // calendar day
    DateTime,   // day and time
    Bool,       // yes/no, false by default
    Blob,       // bytes: pictures, report layouts
    AutoNumber, // integer key the database assigns on insert
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 50;
    // An amount of money: what is typed or computed is stored to the cent, halves to the even
    // neighbour (prices and quantities keep their places).
    bool cents = false;
};

// A column by whose value the other tables refer to a row (a material's code): a row written
// now must have a value, and one no other row has. A new database holds the second as a unique
// index; so does an older one, unless its rows already shared values when it was upgraded (it
// gets the index once they no longer do). Every write asks first (Schema::uniqueRefusal), so
// the user is told which value is taken, and shared values never grow in number.
struct UniqueColumn
{
    QString column;
    QString emptyRefusal;
    QString takenRefusal; // %1: the value
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    // The column that identifies a row: the table's autonumber, or the surrogate key "rid"
    // that every table without one gets so that grids can edit any row.
    QString key;
    QList<UniqueColumn> unique;

    const ColumnDef *column(const QString &name) const;
};

// Text columns of a table searched by substring through an index of three-character pieces,
// which the database keeps up to date itself: on SQLite an FTS5 table "<table>_text" with the
// trigram tokenizer, filled by triggers; on PostgreSQL a pg_trgm GIN index over the columns.
// A search still applies its own LIKE conditions: the index only narrows the rows read.
struct TextIndexDef
{
    QString table;
    QString key; // an integer key: the FTS5 table's rowid
    QStringList columns;
    // Date columns searched as text: SQLite's index holds the text they are stored as;
    // PostgreSQL's cannot hold a date (a search then leaves them out where the text cannot
    // be in a date, see ListQuery).
    QStringList dates = {};

    QString ftsTable() const { return table + QStringLiteral("_text"); }
    // What SQLite's FTS5 table holds.
    QStringList ftsColumns() const { return columns + dates; }
};

// The one description of the database, for both engines.
namespace Schema {

// Version of the schema this program writes; stored in schema_info.version.
int currentVersion();
const QList<TableDef> &tables();
const TableDef *table(const QString &name); // case-insensitive, as table names are
QStringList viewNames();
const QList<TextIndexDef> &textIndexes();
const TextIndexDef *textIndex(const QString &table);
// Whether the text index of the table is there (an engine without FTS5 or a PostgreSQL without
// the right to add pg_trgm has none; searches then scan as they always did).
bool hasTextIndex(Database &db, const TextIndexDef &index);
// Whether an index of the table starts with the column.
bool leadsIndex(const QString &table, const QString &column);

// Creates every table, index and view and the initial rows. Call inside a transaction.
void create(Database &db);
// Names what an existing database lacks (tables, columns, views); empty when complete.
QStringList verify(Database &db);
// The same, against a reading of the catalogue the caller has already made.
QStringList verify(const Database::Catalogue &catalogue);
// Brings a database of an older schema version up to date, in one transaction.
void upgrade(Database &db);
// Why `value` may not go into the unique column of the table's row `key` (a null key: a new
// row): it is empty, or another row holds it. Empty when it may.
QString uniqueRefusal(Database &db, const TableDef &table, const UniqueColumn &unique, const QVariant &value,
                      const QVariant &key = {});
// The values of a unique column that more than one row holds, in order: only a database from
// before the column was unique can have them.
QStringList sharedValues(Database &db, const TableDef &table, const UniqueColumn &unique);
// Whether the database itself holds the column unique (its index is a unique one).
bool holdsUnique(Database &db, const TableDef &table, const UniqueColumn &unique);
// Makes the column's index a unique one where no two rows share a value; true when the
// database holds the column unique now.
bool makeUnique(Database &db, const TableDef &table, const UniqueColumn &unique);
int storedVersion(Database &db);

} // namespace Schema
