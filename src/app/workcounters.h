#pragma once

#include <QDate>
#include <QString>

class Database;

// The three counters of open work on the main window.
struct WorkCounts
{
    int notProduced = 0;  // orders whose 订单制作 is Null or empty
    int notDelivered = 0; // finished goods whose 送货 is Null or empty
    int notPaid = 0;      // orders not 已收款, 已过账 or 已作废 (a Null state counts nowhere)
};

WorkCounts countOpenWork(Database &db);

// Makes sure dataDir/数据备份/yyyymmdd exists for the day and returns it; empty when the folder
// cannot be made.
QString prepareDayBackupFolder(const QString &dataDir, const QDate &day);
