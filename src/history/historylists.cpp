/*
 * Builds the list data for the change history kept in the history table: a filterable log query
 * and two fixed statements for one record or one order. All three read the same columns from
 * kSelect and put the newest change first.
 */
#include "history/historylists.h"

#include "db/history.h"

namespace HistoryLists {

namespace {

const QString kSelect = QStringLiteral(
    "SELECT id, changed_at, user_name, workstation, object_kind, object_key, action, field, old_value, "
    "new_value FROM history");
const QString kNewestFirst = QStringLiteral("id DESC");

} // namespace

ListQuery logQuery()
{
    ListQuery q;
    q.select = kSelect;
    q.table = QStringLiteral("history");
    q.key = QStringLiteral("id");
    // Changes with the same time are ordered by id, so they keep a fixed order.
    q.orderBy = QStringLiteral("changed_at DESC, id DESC");
    q.filters << ListFilter::dateRange(QStringLiteral("logFrom"), QStringLiteral("日期从："),
                                       QStringLiteral("logTo"), QStringLiteral("日期到："),
                                       QStringLiteral("changed_at"))
              << ListFilter::equals(QStringLiteral("logUser"), QStringLiteral("用户："),
                                    QStringLiteral("user_name"), true)
              << ListFilter::equals(QStringLiteral("logKind"), QStringLiteral("对象："),
                                    QStringLiteral("object_kind"), true)
              << ListFilter::contains(QStringLiteral("logKey"), QStringLiteral("单号/编号："),
                                      QStringLiteral("object_key"))
              << ListFilter::equals(QStringLiteral("logAction"), QStringLiteral("操作："),
                                    QStringLiteral("action"));
    return q;
}

ListStatement ofRecord(const QString &kind, const QString &key)
{
    // The named placeholders are bound from the pairs that follow; id is the row key.
    return {kSelect + QStringLiteral(" WHERE object_kind = :hk AND object_key = :hn"),
            {{QStringLiteral("hk"), kind}, {QStringLiteral("hn"), key}},
            kNewestFirst,
            QStringLiteral("id")};
}

ListStatement ofOrder(const QString &number)
{
    // An order number is matched under two record kinds, the order's own and its finished goods'.
    return {kSelect + QStringLiteral(" WHERE object_kind IN (:hk1, :hk2) AND object_key = :hn"),
            {{QStringLiteral("hk1"), History::order},
             {QStringLiteral("hk2"), History::finishedGood},
             {QStringLiteral("hn"), number}},
            kNewestFirst,
            QStringLiteral("id")};
}

} // namespace HistoryLists
