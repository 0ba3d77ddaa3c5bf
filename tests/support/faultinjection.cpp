/*
 * Makes database statements fail on purpose. A FaultInjection arms the Database's failure counters
 * for as long as it lives (which statement fails, with what kind of error, how many times) and
 * disarms them when destroyed. tableSnapshot renders the chosen tables as sorted text rows.
 * expectAtomic runs an action again and again with statement 1, 2, 3 … set to fail. After each
 * failed run it checks that the action reported failure, that no transaction is left open and that
 * the tables are unchanged. Once a run ends without the fault firing, it returns the number of
 * statements that run made.
 */
#include "support/faultinjection.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

FaultInjection::FaultInjection(Database &db, int nth) : FaultInjection(db, nth, DbError::Kind::Failure) {}

FaultInjection::FaultInjection(Database &db, int nth, DbError::Kind kind, int times) : m_db(db)
{
    // The same number is set as the first statement to fail and as the interval, and the count of
    // firings starts again at zero.
    m_db.m_failIn = nth;
    m_db.m_failEvery = nth;
    m_db.m_failTimes = times;
    m_db.m_failKind = kind;
    m_db.m_failFired = 0;
}

FaultInjection::~FaultInjection()
{
    // Disarms the counters so that statements after this object's scope run normally.
    m_db.m_failIn = 0;
    m_db.m_failTimes = 0;
    m_db.m_failKind = DbError::Kind::Failure;
}

bool FaultInjection::fired() const
{
    return m_db.m_failFired > 0;
}

int FaultInjection::firings() const
{
    return m_db.m_failFired;
}

QStringList tableSnapshot(Database &db, const QStringList &tables)
{
    QStringList rows;
    for (const QString &table : tables) {
        // Every column of every row is read, so a change in any column shows in the snapshot.
        SqlQuery q(db, QStringLiteral("SELECT * FROM %1").arg(table));
        q.exec();
        const QSqlRecord record = q.raw().record();
        QStringList rowsOfTable;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = q.value(i);
                // NULL is written bare and other values quoted, so a NULL and the text 'NULL'
                // differ. Byte arrays are written as hex.
                const QString text = v.isNull() ? QStringLiteral("NULL")
                                     : v.typeId() == QMetaType::QByteArray
                                         ? QString::fromLatin1(v.toByteArray().toHex())
                                         : QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
                fields << record.fieldName(i) + QLatin1Char('=') + text;
            }
            rowsOfTable << table + QStringLiteral(": ") + fields.join(QStringLiteral(", "));
        }
        // Rows are sorted within each table, so the order in which the engine returns them does
        // not matter.
        rowsOfTable.sort();
        rows << rowsOfTable;
    }
    return rows;
}

namespace {

QString difference(const QStringList &before, const QStringList &after)
{
    // Rows found only before are marked "-", rows found only after "+". Matching is by content, so
    // a row that repeats is not counted separately.
    QStringList lines;
    for (const QString &row : before)
        if (!after.contains(row))
            lines << QStringLiteral("- ") + row;
    for (const QString &row : after)
        if (!before.contains(row))
            lines << QStringLiteral("+ ") + row;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int expectAtomic(Database &db, const QStringList &tables, const std::function<bool()> &action)
{
    // Far more statements than any one user action makes: a guard against a run that never ends.
    constexpr int kMostStatements = 10000;
    // A failed run that changed nothing leaves the next run the same start.
    const QStringList before = tableSnapshot(db, tables);
    for (int nth = 1; nth <= kMostStatements; ++nth) {
        SCOPED_TRACE(testing::Message() << "statement " << nth << " failing");
        bool succeeded = false;
        bool fired = false;
        QString error;
        {
            // The fault lives only inside this block, so it is disarmed before the snapshot below,
            // whose own statements must not count or fail.
            FaultInjection fault(db, nth);
            try {
                succeeded = action();
            } catch (const DbError &e) {
                error = e.message();
            }
            fired = fault.fired();
        }
        // No fault fired, so the action ran fewer than nth statements and finished normally. With
        // three statements, nth = 4 is the first run that does not fire, and 3 is returned.
        if (!fired) {
            EXPECT_TRUE(succeeded) << "the action failed without an injected fault: " << error.toStdString();
            return succeeded ? nth - 1 : -1;
        }
        SCOPED_TRACE(error.isEmpty() ? std::string("no DbError reached the caller") : error.toStdString());
        const QStringList after = tableSnapshot(db, tables);
        EXPECT_FALSE(succeeded) << "the action reported success although a statement failed";
        EXPECT_EQ(db.transactionDepth(), 0) << "a transaction was left open";
        if (after != before)
            ADD_FAILURE() << "the failed action changed the data:\n"
                          << difference(before, after).toStdString();
        // Stops at the first failed run: once the data or the transaction state is off, later runs
        // would not start from the same tables.
        if (succeeded || db.transactionDepth() != 0 || after != before)
            return -1;
    }
    ADD_FAILURE() << "the action did not finish within " << kMostStatements << " statements";
    return -1;
}
