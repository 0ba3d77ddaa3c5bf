#pragma once

#include "list/listquery.h"

#include <QString>

// What the history of changes (History) shows, as list data: the log of every change and the
// history of one record.
namespace HistoryLists {

// 操作日志: every change, newest first, narrowed by period, user, kind of record, record and
// what was done. A period and a user are read through their indexes.
ListQuery logQuery();
// The history of one record, newest first.
ListStatement ofRecord(const QString &kind, const QString &key);
// An order's history: the order's own changes and those of its finished goods.
ListStatement ofOrder(const QString &number);

} // namespace HistoryLists
