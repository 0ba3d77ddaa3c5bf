#include "app/workcounters.h"

#include "db/database.h"

#include <QDir>

WorkCounts countOpenWork(Database &db)
{
    // Each count reads one index; the state test keeps SQL's Null semantics on purpose: an
    // order without a state is neither open nor settled. "Null or empty" is counted as two
    // seeks of the index added up: PostgreSQL reads all of the index for the OR of the two.
    const auto nullOrEmpty = [&](const char *table, const char *column) {
        return db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 IS NULL) + "
                                        "(SELECT count(*) FROM %1 WHERE %2 = '')")
                             .arg(QString::fromUtf8(table), QString::fromUtf8(column)))
            .toInt();
    };
    WorkCounts c;
    c.notProduced = nullOrEmpty("shd", "订单制作");
    c.notDelivered = nullOrEmpty("cp", "送货");
    // Most orders are settled: hop through the index from state to state (a dozen seeks) and
    // count only the open ones, instead of reading every settled order's entry.
    c.notPaid = db.scalar(QStringLiteral("WITH RECURSIVE s(x) AS (SELECT MIN(状态) FROM shd UNION ALL "
                                         "SELECT (SELECT MIN(状态) FROM shd WHERE 状态 > s.x) FROM s WHERE s.x IS NOT NULL) "
                                         "SELECT COALESCE(SUM((SELECT count(*) FROM shd WHERE shd.状态 = s.x)), 0) FROM s "
                                         "WHERE s.x <> '已收款' AND s.x <> '已过账' AND s.x <> '已作废'"))
                    .toInt();
    return c;
}

QString prepareDayBackupFolder(const QString &dataDir, const QDate &day)
{
    const QString folder =
        QDir(dataDir).filePath(QStringLiteral("数据备份/") + day.toString(QStringLiteral("yyyyMMdd")));
    return QDir().mkpath(folder) ? folder : QString();
}
