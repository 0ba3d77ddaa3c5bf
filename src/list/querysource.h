#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QVariantMap>

#include <functional>

class Database;

// The rows of one SELECT, read a page at a time when they are looked at. The number of rows,
// footer sums and the position of a row are asked of the database over the same statement, so
// a list of any length opens at once and nothing ever holds every row. Failures throw DbError.
//
// Parameter names beginning with "grid_" are reserved for the statements made here.
class QuerySource
{
public:
    static constexpr int kPageSize = 256;

    // `select` is a whole SELECT without ORDER BY, with named parameters; `orderBy` is an
    // ORDER BY list over the names of its result columns. `keyField`, a result column unique
    // per row, lets a row be found again after sorting; it also completes the order so that
    // pages never overlap (without it every column does).
    QuerySource(Database &db, const QString &select, const QVariantMap &params, const QString &orderBy,
                const QString &keyField);

    // Reads the result's columns and the number of rows, and forgets loaded pages. With
    // `deferTotals`, a result longer than the first page is left to be counted and summed by
    // the caller (totalsStatement(), then setTotals()): until then rowCount() is the first
    // page's and the sums are unknown.
    void open(bool deferTotals = false);
    bool totalsPending() const { return m_totalsPending; }
    // The statement that counts the rows and sums the sum fields in one pass, and its
    // parameters; its row is what setTotals() takes.
    QString totalsStatement() const;
    const QVariantMap &params() const { return m_params; }
    Database &database() const { return m_db; }
    void setTotals(const QVariantList &row);
    // Runs totalsStatement() here: its row, and that row taken.
    QVariantList fetchTotals();
    void readTotals() { setTotals(fetchTotals()); }

    const QSqlRecord &fields() const { return m_fields; }
    int rowCount() const { return m_rowCount; }
    // Index of the key field among fields(), or -1.
    int keyIndex() const { return m_keyIndex; }

    // Loads the row's page when needed. A page that failed to load stays empty (and throws
    // only the first time) until open() or setOrder().
    QVariant value(int row, int field);
    QSqlRecord record(int row);
    int loadedRowCount() const;
    // Puts a value that was just written into the row's loaded page, so the list shows it
    // without being read again (nothing happens when the page is not loaded).
    void setLoadedValue(int row, int field, const QVariant &value);

    // Fields whose sums open() reads in the same pass over the rows as the count, so that a
    // list with footer sums is read once more, not twice, each time it is opened.
    void setSumFields(const QStringList &names) { m_sumFields = names; }
    // Sum fields shown to the cent: their sums add up each row's amount as shown (rounded to
    // the cent, halves away from zero as the grid writes them), so a footer is the sum of what
    // the rows show.
    void setCentFields(const QStringList &names) { m_centFields = names; }
    // SUM of each field over the whole result (those open() read are not asked again).
    QVariantList sums(const QList<int> &fieldIndexes);
    // For a result that lists a row once per match (a join): the sums take each key's row
    // once, the count still counts every row listed. Set before open().
    void setSumsOncePerKey(bool on) { m_sumsOncePerKey = on; }

    // A new ORDER BY list (result column names); loaded pages are forgotten.
    void setOrder(const QString &orderBy);
    const QString &order() const { return m_orderBy; }
    // Row number of the row whose key field holds `key` in the current order, or -1.
    int positionOf(const QVariant &key);

    // Runs the statement once more, reading forward only, and hands every row in the current
    // order to `visit` until it returns false. `visit` must not run statements itself.
    void forEachRow(const std::function<bool(const QSqlRecord &)> &visit);

private:
    struct Page
    {
        QList<QVariantList> rows;
    };
    const QVariantList *rowAt(int row);
    void readPage(int index, Page *page);
    QString from() const;
    QString orderClause() const;
    // "SELECT <count>, <sums of the fields> FROM ...", each key once where so set.
    QString sumsStatement(const QList<int> &fields, bool withCount) const;
    // What a sum adds up for a field of the row `alias`.
    QString summand(const QString &alias, const QString &field) const;

    Database &m_db;
    QString m_select;
    QVariantMap m_params;
    QString m_orderBy;
    QString m_keyField;
    QSqlRecord m_fields;
    int m_keyIndex = -1;
    int m_rowCount = 0;
    QStringList m_sumFields;
    QStringList m_centFields;
    QList<int> m_summed;
    bool m_totalsPending = false;
    bool m_sumsOncePerKey = false;
    QHash<int, QVariant> m_openedSums;
    QCache<int, Page> m_pages;
};
