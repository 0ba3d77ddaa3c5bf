/*
 * Checks the Transaction guard on each engine that INSTANTIATE_ENGINES sets up. A DbError thrown
 * before commit undoes every insert the guard covered. A committed guard is seen by a second
 * connection, and a failing inner guard drops only its own rows while the outer one still commits.
 * A guard left without commit rolls back. The fixture's two helpers count and add rows in cust
 * through db().
 */
#include "support/builders.h"
#include "support/testdb.h"

namespace {

class TransactionTest : public EngineTest
{
protected:
    // Read after the guard is gone, so it counts only what was really kept.
    int customers() { return db().scalar(QStringLiteral("SELECT count(*) FROM cust")).toInt(); }
    void addCustomer(const char *name) { CustomerBuilder(db()).name(name).insert(); }
};

TEST_P(TransactionTest, FailingStatementUndoesTheWholeAction)
{
    try {
        Transaction t(db());
        addCustomer("甲");
        addCustomer("乙");
        // The table does not exist, so exec throws DbError here: commit is never reached and the
        // guard is destroyed while the exception unwinds.
        db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        t.commit();
        FAIL() << "the failing statement did not throw";
    } catch (const DbError &) {
    }
    EXPECT_EQ(customers(), 0);
    // Depth 0 shows the unwound guard closed its level; otherwise the next addCustomer would run
    // inside a still-open transaction.
    EXPECT_EQ(db().transactionDepth(), 0);
    // The connection is usable afterwards.
    addCustomer("丙");
    EXPECT_EQ(customers(), 1);
}

TEST_P(TransactionTest, AStatementRunAgainTakesItsNewValuesEachTime)
{
    Transaction t(db());
    SqlQuery insert(db(), QStringLiteral("INSERT INTO cust (客户名称, 信用额度) VALUES (:n, :c)"));
    // Binding again replaces the earlier values, so each exec inserts one new row: three rows from
    // this loop.
    for (const auto &[name, limit] : {std::pair{"甲", 10.0}, std::pair{"乙", 20.0}, std::pair{"丙", 30.0}})
        insert.bind(QStringLiteral("n"), QString::fromUtf8(name)).bind(QStringLiteral("c"), limit).exec();
    // A value the column cannot hold is refused, and the statement runs on with the next ones.
    EXPECT_THROW(insert.bind(QStringLiteral("n"), QString(300, QLatin1Char('x'))).exec(), DbError);
    insert.bind(QStringLiteral("n"), QStringLiteral("丁")).bind(QStringLiteral("c"), 40.0).exec();
    t.commit();
    SqlQuery read(db(), QStringLiteral("SELECT 客户名称, 信用额度 FROM cust ORDER BY 信用额度"));
    read.exec();
    QStringList rows;
    while (read.next())
        rows << read.value(0).toString() + QLatin1Char(' ') + QString::number(read.value(1).toDouble());
    // Exactly four rows sorted by 信用额度, so the refused exec left no row behind and the statement
    // kept working for 丁.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("甲 10"), QStringLiteral("乙 20"), QStringLiteral("丙 30"),
                                 QStringLiteral("丁 40")}));
    // A query read again gives its rows again.
    read.exec();
    int again = 0;
    while (read.next())
        ++again;
    EXPECT_EQ(again, 4);
}

TEST_P(TransactionTest, CommitIsSeenByAnotherConnection)
{
    // A separate connection, so the count below sees only what the commit made durable.
    auto other = m_test->reopen();
    {
        Transaction t(db());
        addCustomer("甲");
        addCustomer("乙");
        t.commit();
    }
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM cust")).toInt(), 2);
}

TEST_P(TransactionTest, InnerGuardRollsBackOnlyItsOwnPart)
{
    {
        Transaction outer(db());
        addCustomer("甲");
        try {
            Transaction inner(db());
            addCustomer("乙");
            db().exec(QStringLiteral("UPDATE cust SET no_such_column = 1"));
            inner.commit();
        } catch (const DbError &) {
        }
        addCustomer("丙");
        outer.commit();
    }
    // Only 甲 and 丙 are left: 乙 was added inside the inner guard that threw, and the outer commit
    // did not bring it back.
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cust WHERE 客户名称 = '乙'")).toInt(), 0);
}

TEST_P(TransactionTest, GuardLeftWithoutCommitRollsBack)
{
    {
        Transaction t(db());
        addCustomer("甲");
    }
    EXPECT_EQ(customers(), 0);
}

INSTANTIATE_ENGINES(TransactionTest);

} // namespace
