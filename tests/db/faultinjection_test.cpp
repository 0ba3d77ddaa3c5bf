/*
 * Tests the fault-injection helpers that other tests rely on. FaultInjection(db, n) makes the n-th
 * statement on the connection fail before it is sent, and it fires once. expectAtomic runs an
 * action over and over, refusing each counted statement in turn, and returns how many statements
 * there were. It reports an action whose refused run leaves the listed tables changed, succeeds
 * anyway, or fails when nothing was refused. The last test checks each of these reports with
 * gtest's failure-spy macro.
 */
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <gtest/gtest-spi.h>

namespace {

class FaultInjectionTest : public EngineTest
{
protected:
    // The number of rows in cust, used to check what the refused statements left behind.
    int customers() { return db().scalar(QStringLiteral("SELECT count(*) FROM cust")).toInt(); }
    void addCustomer(const char *name) { CustomerBuilder(db()).name(name).insert(); }
};

TEST_P(FaultInjectionTest, TheArmedStatementFailsUnsentAndOnlyOnce)
{
    // Arms the second statement: 甲's insert is the first, 乙's the second.
    FaultInjection fault(db(), 2);
    addCustomer("甲");
    EXPECT_FALSE(fault.fired());
    EXPECT_THROW(addCustomer("乙"), DbError);
    EXPECT_TRUE(fault.fired());
    // The fault has fired, so 丙's insert succeeds.
    addCustomer("丙");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cust WHERE 客户名称 = :n"),
                          {{QStringLiteral("n"), QStringLiteral("乙")}})
                  .toInt(),
              0);
    // 甲 and 丙 are stored, 乙 is not.
    EXPECT_EQ(customers(), 2);
}

TEST_P(FaultInjectionTest, TransactionControlCountsButTheUndoDoesNot)
{
    // BEGIN, INSERT, SAVEPOINT, INSERT, RELEASE, COMMIT: each may be refused and is counted;
    // the rollbacks that follow a refusal are not, so every run ends with nothing stored.
    const int statements = expectAtomic(db(), {QStringLiteral("cust")}, [&] {
        Transaction outer(db());
        addCustomer("甲");
        {
            Transaction inner(db());
            addCustomer("乙");
            inner.commit();
        }
        outer.commit();
        return true;
    });
    // Six counted statements, as listed above; after the final run with nothing refused, both
    // customers are stored.
    EXPECT_EQ(statements, 6);
    EXPECT_EQ(customers(), 2);
}

TEST_P(FaultInjectionTest, AnActionThatIsNotAtomicIsReported)
{
    struct Case
    {
        const char *what;
        std::function<bool()> action;
        const char *report;
    };
    const Case cases[] = {
        {"two statements without a transaction",
         [&] {
             addCustomer("甲");
             addCustomer("乙");
             return true;
         },
         "changed the data"},
        {"a refusal swallowed",
         [&] {
             Transaction t(db());
             try {
                 addCustomer("甲");
             } catch (const DbError &) {
             }
             t.commit();
             return true;
         },
         "reported success"},
        {"a failure with nothing refused", [] { return false; }, "failed without an injected fault"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Passes only if expectAtomic raised a non-fatal failure whose message contains the case's
        // report text.
        EXPECT_NONFATAL_FAILURE(expectAtomic(db(), {QStringLiteral("cust")}, c.action), c.report);
        // Whatever a case left in cust is removed so the next case starts from the same rows.
        db().exec(QStringLiteral("DELETE FROM cust"));
    }
}

INSTANTIATE_ENGINES(FaultInjectionTest);

} // namespace
