#pragma once

#include <QString>
#include <QVariant>

class Database;

// The history of changes: who did what to which record, when and at which workstation, and
// what a value was before and after. A store writes it with the change itself, inside the
// change's transaction, so a change that is rolled back leaves no history and a committed one
// always has its rows. The user and the workstation are the connection's (Database::actor(),
// Database::workstation()).
namespace History {

// The kinds of record, as the history names them to the user.
inline const QString order = QStringLiteral("业务单");
inline const QString finishedGood = QStringLiteral("成品");
inline const QString receipt = QStringLiteral("收款单");
inline const QString expense = QStringLiteral("支出");
inline const QString purchase = QStringLiteral("进货单");
inline const QString user = QStringLiteral("用户");
inline const QString database = QStringLiteral("数据");

// What was done.
inline const QString created = QStringLiteral("新增");
inline const QString stateChanged = QStringLiteral("状态");
inline const QString edited = QStringLiteral("修改");
inline const QString copied = QStringLiteral("复制");
inline const QString deleted = QStringLiteral("删除");
inline const QString delivered = QStringLiteral("送货");
inline const QString returned = QStringLiteral("退货");
inline const QString approved = QStringLiteral("审核");
inline const QString unapproved = QStringLiteral("取消审核");
inline const QString printed = QStringLiteral("打印");
inline const QString writtenOff = QStringLiteral("核销");
inline const QString posted = QStringLiteral("过账");
inline const QString restored = QStringLiteral("数据恢复");
inline const QString rightsChanged = QStringLiteral("权限");

// One change of one record. `field` says which value changed (a column, or the other record of
// a pair); `before` and `after` are written as text, a null as nothing.
struct Change
{
    QString kind;
    QString key;
    QString action;
    QString field = {};
    QVariant before = {};
    QVariant after = {};
};

// Writes one row. Call it inside the transaction of the change it records: outside one it
// throws DbError and writes nothing, so no change can be recorded apart from its own writes.
void record(Database &db, const Change &change);

} // namespace History
