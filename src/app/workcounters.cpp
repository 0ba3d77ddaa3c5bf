#include "app/workcounters.h"

#include "db/database.h"

#include <QDir>

WorkCounts countOpenWork(Database &db)
{
    // Each count reads one index; the state test keeps SQL's Null semantics on purpose: an
    // order without a state is neither open nor settled.
    WorkCounts c;
    c.notProduced = db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 订单制作 IS NULL OR 订单制作 = ''")).toInt();
    c.notDelivered = db.scalar(QStringLiteral("SELECT count(*) FROM cp WHERE 送货 IS NULL OR 送货 = ''")).toInt();
    c.notPaid = db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 状态 <> '已收款' AND 状态 <> '已过账' "
                                         "AND 状态 <> '已作废'"))
                    .toInt();
    return c;
}

QString prepareDayBackupFolder(const QString &dataDir, const QDate &day)
{
    const QString folder =
        QDir(dataDir).filePath(QStringLiteral("数据备份/") + day.toString(QStringLiteral("yyyyMMdd")));
    return QDir().mkpath(folder) ? folder : QString();
}
