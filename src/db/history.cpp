/*
 * Writes one history row for a change, inside the transaction the caller already opened, and turns
 * the change's before and after values into text first. The actor and workstation come from the
 * connection, and every text is cut to its column's length.
 */
#include "db/history.h"

#include "db/database.h"

#include <QDateTime>

namespace History {

namespace {

// Dates and date-times get one fixed text form, so the history reads the same on either engine;
// any other value is its text, cut to 255 characters.
QVariant textOf(const QVariant &value)
{
    // Null or invalid values become a null string, stored as no value rather than as empty text.
    if (value.isNull() || !value.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString().left(255);
    }
}

} // namespace

void record(Database &db, const Change &change)
{
    // Depth zero means no Transaction guard is open, so the row would be committed on its own.
    if (db.transactionDepth() == 0)
        throw DbError(QStringLiteral("操作记录只能与它所记的修改一起写入。"));
    // Names longer than their columns (a backup file's) are cut rather than lose the change.
    db.exec(
        QStringLiteral("INSERT INTO history (changed_at, user_name, workstation, object_kind, object_key, "
                       "action, field, old_value, new_value) "
                       "VALUES (:at, :who, :ws, :kind, :key, :what, :field, :old, :new)"),
        {{QStringLiteral("at"), QDateTime::currentDateTime()},
         {QStringLiteral("who"), db.actor().left(50)},
         {QStringLiteral("ws"), db.workstation().left(100)},
         {QStringLiteral("kind"), change.kind.left(20)},
         {QStringLiteral("key"), change.key.left(50)},
         {QStringLiteral("what"), change.action.left(20)},
         {QStringLiteral("field"), change.field.left(100)},
         {QStringLiteral("old"), textOf(change.before)},
         {QStringLiteral("new"), textOf(change.after)}});
}

} // namespace History
