#include "support/builders.h"
#include "support/testdb.h"

namespace {

class TransactionTest : public EngineTest
{
protected:
    int customers() { return db().scalar(QStringLiteral("SELECT count(*) FROM cust")).toInt(); }
    void addCustomer(const char *name) { CustomerBuilder(db()).name(name).insert(); }
};

TEST_P(TransactionTest, FailingStatementUndoesTheWholeAction)
{
    try {
        Transaction t(db());
        addCustomer("甲");
        addCustomer("乙");
        db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        t.commit();
        FAIL() << "the failing statement did not throw";
    } catch (const DbError &) {
    }
    EXPECT_EQ(customers(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
    // The connection is usable afterwards.
    addCustomer("丙");
    EXPECT_EQ(customers(), 1);
}

TEST_P(TransactionTest, CommitIsSeenByAnotherConnection)
{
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
