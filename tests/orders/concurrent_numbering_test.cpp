/*
 * Starts three processes of the numbering stress program against the test database at once, each
 * making 40 documents. It then checks that every order got its own number with one line each, or
 * that every purchase document got its own number, with no number lost or doubled. SQLite is
 * reached through the folder of its file, the other engine through its connection description.
 */
#include "support/testdb.h"

#include <QFileInfo>
#include <QProcess>

namespace {

class ConcurrentNumbering : public EngineTest
{
};

// Two workstations saving orders at the same moment never store one number twice and never
// fail: each save waits for the other's transaction.
TEST_P(ConcurrentNumbering, TwoProcessesSavingAtOnceGetDistinctNumbers)
{
    const ConnectionSpec &target = m_test->target();
    // A SQLite target is given to the workers as the folder of its file, any other engine by its
    // description.
    const QStringList where = target.engine == Engine::SQLite
                                  ? QStringList{QStringLiteral("--data-dir"), QFileInfo(target.sqliteFile).absolutePath()}
                                  : QStringList{QStringLiteral("--database"), target.describe()};
    const int perProcess = 40;
    QList<QProcess *> workers;
    for (int i = 0; i < 3; ++i) {
        auto *p = new QProcess;
        p->start(QStringLiteral(NUMBERING_STRESS_BIN), where + QStringList{QString::number(perProcess)});
        workers << p;
    }
    for (QProcess *p : workers) {
        // Each worker gets two minutes; a timeout stops the test here.
        ASSERT_TRUE(p->waitForFinished(120000));
        // A failing worker's stderr is shown with the exit code.
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    const int total = 3 * perProcess;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd")).toInt(), total);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(DISTINCT 送货单号) FROM shd")).toInt(), total);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shdsp")).toInt(), total);
    // 120 numbers from 2026120001 without a gap end at 2026120120.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(送货单号) FROM shd")).toString(), QStringLiteral("2026120120"));
    // djno holds the next number to hand out: 120 + 1 = 121.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 送货单号 FROM djno")).toInt(), total + 1);
}

// The same for purchase documents: each is stored under its number in the transaction that
// draws it.
TEST_P(ConcurrentNumbering, TwoProcessesStartingPurchasesAtOnceGetDistinctNumbers)
{
    const ConnectionSpec &target = m_test->target();
    const QStringList where = target.engine == Engine::SQLite
                                  ? QStringList{QStringLiteral("--data-dir"), QFileInfo(target.sqliteFile).absolutePath()}
                                  : QStringList{QStringLiteral("--database"), target.describe()};
    const int perProcess = 40;
    QList<QProcess *> workers;
    for (int i = 0; i < 3; ++i) {
        auto *p = new QProcess;
        // The extra argument purchase makes the workers start purchase documents instead of
        // orders.
        p->start(QStringLiteral(NUMBERING_STRESS_BIN),
                 where + QStringList{QString::number(perProcess), QStringLiteral("purchase")});
        workers << p;
    }
    for (QProcess *p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    const int total = 3 * perProcess;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM purM")).toInt(), total);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(DISTINCT 单据编号) FROM purM")).toInt(), total);
    // Purchase numbers carry the JH prefix and run to JH2026120120.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(单据编号) FROM purM")).toString(), QStringLiteral("JH2026120120"));
}

INSTANTIATE_ENGINES(ConcurrentNumbering);

} // namespace
