/*
 * Tests countOpenWork on orders and cp rows whose columns hold NULL, empty or set text, once per
 * engine, and tests that prepareDayBackupFolder makes a dated folder and returns the same path
 * when asked again for that day.
 */
#include "app/workcounters.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>

namespace {

class WorkCountersTest : public EngineTest
{
};

TEST_P(WorkCountersTest, CountsOpenWorkWithNullAndEmptyStates)
{
    auto order = [&](const char *no, QVariant production, QVariant state) {
        OrderBuilder(db()).number(no).set("订单制作", production).set("状态", state).insert();
    };
    // A null QVariant of string type, so the column gets SQL NULL rather than empty text.
    const QVariant null{QMetaType(QMetaType::QString)};
    order("1", null, null);                                                   // not produced; no state: not counted as unpaid
    order("2", QStringLiteral(""), QStringLiteral(""));                       // not produced; empty state is unpaid
    order("3", QStringLiteral("已制作"), QStringLiteral("已打印"));           // unpaid
    order("4", QStringLiteral("外发生产"), QStringLiteral("已收款"));
    order("5", QStringLiteral("已制作"), QStringLiteral("已过账"));
    order("6", QStringLiteral("已制作"), QStringLiteral("已作废"));
    order("7", QStringLiteral("已制作"), QStringLiteral("已签回"));           // unpaid
    // All four cp rows belong to order 3; by the count expected below, two of them are taken as
    // not delivered.
    for (QVariant delivery : {null, QVariant(QStringLiteral("")), QVariant(QStringLiteral("已送货")), QVariant(QStringLiteral("已退货"))})
        db().exec(QStringLiteral("INSERT INTO cp (业务单号, 送货) VALUES ('3', :d)"), {{QStringLiteral("d"), delivery}});

    const WorkCounts c = countOpenWork(db());
    EXPECT_EQ(c.notProduced, 2);
    EXPECT_EQ(c.notDelivered, 2);
    // Orders 2, 3 and 7, as marked above; order 1's NULL state is not counted.
    EXPECT_EQ(c.notPaid, 3);
}

INSTANTIATE_ENGINES(WorkCountersTest);

TEST(DayBackupFolder, IsMadeOncePerDay)
{
    QTemporaryDir dir;
    // The date becomes yyyyMMdd under 数据备份 in the given folder, so 2026-01-05 gives 20260105.
    const QString folder = prepareDayBackupFolder(dir.path(), QDate(2026, 1, 5));
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("数据备份/20260105")));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(prepareDayBackupFolder(dir.path(), QDate(2026, 1, 5)), folder);
}

} // namespace
