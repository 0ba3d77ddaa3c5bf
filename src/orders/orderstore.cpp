/*
 * Reads and writes saved orders in shd with their lines in shdsp, plus the order intake's customer
 * header in cust and working list in cust_sp. Writes guarded by an order's state put the state
 * test into the WHERE of the UPDATE or DELETE itself, and the affected-row count decides whether
 * history is recorded and the Transaction committed. Every successful change to an order also
 * writes a History entry, and any edit or line correction ends in recomputeTotal, which joins the
 * caller's transaction. Column names that are spliced into SQL text are first checked against the
 * fixed column lists here.
 */
#include "orders/orderstore.h"

#include "customers/customerstore.h"
#include "db/database.h"
#include "db/history.h"
#include "list/listquery.h"
#include "orders/lineamounts.h"
#include "orders/numbering.h"
#include "rules/staterules.h"

#include <QDateTime>

namespace {

// Both the value markPrinted tests in its WHERE and the old value that the history of a print or a
// delete shows.
const QString kUnprinted = QStringLiteral("未打印");
// Accepted by saveEdit next to the editableHeaderColumns() names; it is a date-time, not text.
const QString kOrderDay = QStringLiteral("日期2");
// "< 1e308" leaves out NaN and infinity, which PostgreSQL sorts above every number.
const QString kOrderedLines =
    QStringLiteral("((数量 > 0 AND 数量 < 1e308) OR (散数 > 0 AND 散数 < 1e308)) AND 客户名称 = :kmc");

// Every per-order statement here binds the order number as ":n", so this one map serves them all.
QVariantMap byNumber(const QString &number)
{
    return {{QStringLiteral("n"), number}};
}

QVariant textOrNull(const QString &text)
{
    // An empty text becomes a null of string type, so the column is stored as null rather than as
    // an empty string.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// 日期2 as either engine hands it over: a date-time, or ISO text on SQLite.
QDate dayOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    if (at.isValid())
        return at.date();
    // When the text is not a full ISO date-time, only its first ten characters, the length of an
    // ISO date, are parsed; unparsable text gives a null QDate.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

std::optional<QString> OrderStore::lockedState(const QString &number)
{
    // The row lock lasts only until the transaction ends, so a call outside one would lock nothing
    // useful.
    Q_ASSERT(m_db.transactionDepth() > 0);
    // COALESCE turns a null 状态 into "", so a row without a state still reads as valid and only a
    // missing row gives the invalid value tested below.
    const QVariant state = m_db.scalar(
        QStringLiteral("SELECT COALESCE(状态, '') FROM shd WHERE 送货单号 = :n") + m_db.dialect().forUpdate(),
        byNumber(number));
    if (!state.isValid())
        return std::nullopt;
    return state.toString();
}

bool OrderStore::isUnprinted(const QString &number)
{
    // No lock is taken; a missing order reads as an empty string and so counts as not unprinted.
    return m_db.scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"), byNumber(number))
               .toString() == kUnprinted;
}

bool OrderStore::markPrinted(const QString &number)
{
    Transaction t(m_db);
    // One statement, so the state it tests is the state it changes.
    if (m_db.execCount(QStringLiteral("UPDATE shd SET 状态 = '已打印' WHERE 送货单号 = :n AND 状态 = :u"),
                       {{QStringLiteral("n"), number}, {QStringLiteral("u"), kUnprinted}}) == 0)
        return false;
    // Only reached when the UPDATE hit a row, so a reprint of an order in another state leaves no
    // history.
    History::record(m_db, {History::order, number, History::stateChanged, QStringLiteral("状态"), kUnprinted,
                           QStringLiteral("已打印")});
    t.commit();
    return true;
}

const QStringList &OrderStore::editableHeaderColumns()
{
    static const QStringList columns{
        QStringLiteral("日期"),     QStringLiteral("交货日期"), QStringLiteral("客户名称"),
        QStringLiteral("送货地址"), QStringLiteral("联系电话"), QStringLiteral("手机"),
        QStringLiteral("联系人"),   QStringLiteral("开单人员"), QStringLiteral("业务员"),
        QStringLiteral("发货方式"), QStringLiteral("付款方式"), QStringLiteral("备注")};
    return columns;
}

std::optional<EditableOrderHeader> OrderStore::editableHeader(const QString &number)
{
    const QStringList &columns = editableHeaderColumns();
    // Column 0 is 日期2, so the text columns start at index 1 in the loop below.
    SqlQuery q(m_db, QStringLiteral("SELECT 日期2, %1 FROM shd WHERE 送货单号 = :n")
                         .arg(columns.join(QStringLiteral(", "))));
    q.bind(byNumber(number)).exec();
    if (!q.next())
        return std::nullopt;
    EditableOrderHeader header;
    header.orderDay = dayOf(q.value(0));
    for (int i = 0; i < columns.size(); ++i)
        header.texts.insert(columns.at(i), q.value(i + 1).toString());
    return header;
}

bool OrderStore::saveEdit(const QString &number, const QVariantMap &changedHeader)
{
    // The column names go into the statement: only the header's own are taken.
    for (auto it = changedHeader.cbegin(); it != changedHeader.cend(); ++it)
        if (it.key() != kOrderDay && !editableHeaderColumns().contains(it.key()))
            throw DbError(QStringLiteral("业务单的 %1 栏不能修改。").arg(it.key()));
    Transaction t(m_db);
    // The statement that writes carries the rule: an order printed meanwhile is not changed.
    QStringList assignments{QStringLiteral("状态 = 状态")};
    QVariantMap params = byNumber(number);
    int i = 0;
    for (auto it = changedHeader.cbegin(); it != changedHeader.cend(); ++it, ++i) {
        // Values travel as parameters :v0, :v1 and so on by position; only the key, checked above,
        // enters the statement text.
        assignments << QStringLiteral("%1 = :v%2").arg(it.key()).arg(i);
        params.insert(QStringLiteral("v%1").arg(i), it.value());
    }
    // What the history shows as the values before, read under the row's lock.
    QVariantList before;
    // The keys are joined in the map's own order, which is the order of the iteration below, so
    // before[i] belongs to the i-th changed column.
    if (!changedHeader.isEmpty()) {
        SqlQuery old(m_db, QStringLiteral("SELECT %1 FROM shd WHERE 送货单号 = :n")
                                   .arg(changedHeader.keys().join(QStringLiteral(", "))) +
                               m_db.dialect().forUpdate());
        old.bind(byNumber(number)).exec();
        // If the order row is missing, before stays empty and the UPDATE below hits nothing
        // anyway.
        if (old.next())
            for (int c = 0; c < changedHeader.size(); ++c)
                before << old.value(c);
    }
    // Zero rows means the order is gone or fails the OrderEdit state condition; nothing in this
    // method has been written yet at that point.
    if (m_db.execCount(
            QStringLiteral("UPDATE shd SET %1 WHERE 送货单号 = :n AND %2")
                .arg(assignments.join(QStringLiteral(", ")), StateRules::rule(Rule::OrderEdit).condition()),
            params) == 0)
        return false;
    i = 0;
    for (auto it = changedHeader.cbegin(); it != changedHeader.cend(); ++it, ++i)
        History::record(m_db,
                        {History::order, number, History::edited, it.key(), before.value(i), it.value()});
    // Opens its own Transaction, which becomes part of this one, so the header, total and history
    // commit together.
    recomputeTotal(number);
    t.commit();
    return true;
}

double OrderStore::recomputeTotal(const QString &number)
{
    // The figures and the words come from the same rounded total.
    Transaction t(m_db);
    const double total = roundCents(
        m_db.scalar(QStringLiteral("SELECT SUM(金额) FROM shdsp WHERE 送货单号 = :n"), byNumber(number))
            .toDouble());
    // Read under the row lock before the UPDATE, so the old total in the history is the one
    // actually replaced.
    const QVariant before =
        m_db.scalar(QStringLiteral("SELECT 总金额 FROM shd WHERE 送货单号 = :n") + m_db.dialect().forUpdate(),
                    byNumber(number));
    m_db.exec(QStringLiteral("UPDATE shd SET 总金额 = :t, 大写金额 = :c WHERE 送货单号 = :n"),
              {{QStringLiteral("t"), total},
               {QStringLiteral("c"), orderTotalInWords(total)},
               {QStringLiteral("n"), number}});
    // A changed line changes the total: the history shows it as the order's edit.
    if (before.isValid() && (before.isNull() || roundCents(before.toDouble()) != total))
        History::record(m_db,
                        {History::order, number, History::edited, QStringLiteral("总金额"),
                         before.isNull() ? QVariant() : QVariant(roundCents(before.toDouble())), total});
    t.commit();
    return total;
}

std::optional<QString> OrderStore::copy(OrderNumbering &numbering, const QString &displayedNumber,
                                        const QString &sourceNumber)
{
    Transaction t(m_db);
    const QVariantMap source{{QStringLiteral("sno"), sourceNumber}};
    // Checked before numbering is touched, so a vanished source leaves the numbering as it was.
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :sno"), source).toInt() == 0)
        return std::nullopt;
    const QString number = numbering.ConfirmOrderNumber(displayedNumber);
    QVariantMap params = source;
    params.insert(QStringLiteral("no"), number);
    params.insert(QStringLiteral("f"), false);
    // The header is copied as it stands, including 总金额 and 大写金额, except that 状态 is forced to 未打印
    // and both 选择 columns to false.
    m_db.exec(QStringLiteral("INSERT INTO shd (送货单号, 状态, 客户名称, 送货地址, 联系电话, 送货车牌, "
                             "开单人员, 备注, 业务员, 录入人员, "
                             "录入时间, 总金额, 其它1, 其它2, 其它3, 大写金额, 日期, 日期2, 发货方式, "
                             "付款方式, 客户编号, 采购单号, 联系人, "
                             "交货日期, 手机, 选择, 业务选择) "
                             "SELECT :no, '未打印', 客户名称, 送货地址, 联系电话, 送货车牌, 开单人员, 备注, "
                             "业务员, 录入人员, 录入时间, "
                             "总金额, 其它1, 其它2, 其它3, 大写金额, 日期, 日期2, 发货方式, 付款方式, "
                             "客户编号, 采购单号, 联系人, 交货日期, "
                             "手机, :f, :f FROM shd WHERE 送货单号 = :sno"),
              params);
    // The lines keep their ids, and their 状态 is not copied, so they start without a state.
    m_db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, "
                             "售价, 金额, 备注, 客户名称, 类别, "
                             "折扣, 条码, 散数, 散数单价, 其它1, 其它2, 其它3, 税率, 含税单价, 税额, "
                             "单位数量, 散数单位, 采购单号, 内容, 要求) "
                             "SELECT :no, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 金额, "
                             "备注, 客户名称, 类别, 折扣, 条码, "
                             "散数, 散数单价, 其它1, 其它2, 其它3, 税率, 含税单价, 税额, 单位数量, 散数单位, "
                             "采购单号, 内容, 要求 "
                             "FROM shdsp WHERE 送货单号 = :sno ORDER BY shdsp.id"),
              params);
    // Called only after both inserts have run.
    numbering.AdvanceOrderCounter();
    // One entry on each order, so either order's history leads to the other.
    History::record(m_db,
                    {History::order, sourceNumber, History::copied, QStringLiteral("复制为"), {}, number});
    History::record(
        m_db, {History::order, number, History::copied, QStringLiteral("复制自"), sourceNumber, number});
    t.commit();
    return number;
}

bool OrderStore::deleteUnprinted(const QString &number)
{
    Transaction t(m_db);
    // The header goes first, under its state rule: an order printed meanwhile keeps its lines.
    if (m_db.execCount(QStringLiteral("DELETE FROM shd WHERE 送货单号 = :n AND ") +
                           StateRules::rule(Rule::OrderDelete).condition(),
                       byNumber(number)) == 0)
        return false;
    // Lines go only after the header delete succeeded, so a refused delete leaves both header and
    // lines.
    m_db.exec(QStringLiteral("DELETE FROM shdsp WHERE 送货单号 = :n"), byNumber(number));
    History::record(m_db, {History::order, number, History::deleted, QStringLiteral("状态"), kUnprinted, {}});
    t.commit();
    return true;
}

const QStringList &OrderStore::customerHeaderColumns()
{
    // The first entry, 客户名称, is the one writeCustomerHeader refuses.
    static const QStringList columns{QStringLiteral("客户名称"), QStringLiteral("联系电话"),
                                     QStringLiteral("送货地址"), QStringLiteral("联系人"),
                                     QStringLiteral("手机"),     QStringLiteral("传真"),
                                     QStringLiteral("业务员"),   QStringLiteral("发货方式"),
                                     QStringLiteral("付款方式"), QStringLiteral("备注")};
    return columns;
}

std::optional<QHash<QString, QString>> OrderStore::customerHeader(int psid)
{
    const QStringList &columns = customerHeaderColumns();
    QStringList read;
    // Address and phone are read through the expressions CustomerStore builds on the alias cust,
    // but the result is still keyed by the plain column name.
    for (const QString &column : columns)
        read << (column == QStringLiteral("送货地址")   ? CustomerStore::address(QStringLiteral("cust"))
                 : column == QStringLiteral("联系电话") ? CustomerStore::phone(QStringLiteral("cust"))
                                                        : column);
    SqlQuery q(m_db,
               QStringLiteral("SELECT %1 FROM cust WHERE psid = :id").arg(read.join(QStringLiteral(", "))));
    q.bind(QStringLiteral("id"), psid).exec();
    if (!q.next())
        return std::nullopt;
    QHash<QString, QString> header;
    for (int i = 0; i < columns.size(); ++i)
        header.insert(columns.at(i), q.value(i).toString());
    return header;
}

void OrderStore::writeCustomerHeader(int psid, const QString &column, const QString &text)
{
    // The name goes into the statement: only the header's own writable columns are taken.
    if (column == customerHeaderColumns().first() || !customerHeaderColumns().contains(column))
        throw DbError(QStringLiteral("客户资料的 %1 栏不能在这里修改。").arg(column));
    // Runs as a single statement with no Transaction of its own.
    m_db.exec(QStringLiteral("UPDATE cust SET %1 = :v WHERE psid = :id").arg(column),
              {{QStringLiteral("v"), textOrNull(text)}, {QStringLiteral("id"), psid}});
}

TableRows OrderStore::lineRows(const QString &number)
{
    // Table, filter, bound parameters and the ordering and key column id.
    return {QStringLiteral("shdsp"), QStringLiteral("送货单号 = :n"), {{QStringLiteral("n"), number}}, QStringLiteral("id")};
}

TableRows OrderStore::correctedLineRows(const QString &number)
{
    TableRows rows = lineRows(number);
    // lineFollows is handed a reader over the current record, so it can use any of the line's
    // columns to derive the dependent ones.
    rows.follow = [](const QSqlRecord &line, const QString &changed) {
        return lineFollows([&](const QString &column) { return line.value(column); }, changed);
    };
    // Captures the number by value and builds a fresh OrderStore on whichever Database the grid
    // writes through.
    rows.afterWrite = [number](Database &db) { OrderStore(db).recomputeTotal(number); };
    // A number outside its range would leave the amount as it was (and could make one no money
    // column holds): it is not taken.
    rows.refuse = [](const QSqlRecord &line, const QString &changed) {
        return lineInputRefusal(changed, line.value(changed));
    };
    return rows;
}

TableRows OrderStore::workingListRows(const Dialect &dialect, const QString &customerName, const QString &findText)
{
    const QString find = findText.trimmed();
    // A find text matches customer names across every working list through the dialect's LIKE with
    // an escaped pattern, and it takes precedence over the chosen customer.
    if (!find.isEmpty())
        return {QStringLiteral("cust_sp"), dialect.like(QStringLiteral("客户名称"), QStringLiteral("qdkh")),
                {{QStringLiteral("qdkh"), likePattern(find)}}, QStringLiteral("id")};
    // No customer chosen: an empty list that new lines cannot be typed into for nobody.
    if (customerName.isEmpty())
        return {QStringLiteral("cust_sp"), QStringLiteral("1 = 0"), {}, QStringLiteral("id")};
    return {QStringLiteral("cust_sp"), QStringLiteral("客户名称 = :qdkh"), {{QStringLiteral("qdkh"), customerName}},
            QStringLiteral("id")};
}

void OrderStore::clearWorkingList(const QString &customerName)
{
    // Removes every row with that name in one statement; an empty name deletes only rows whose
    // 客户名称 equals the empty string.
    m_db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :kmc"),
              {{QStringLiteral("kmc"), customerName}});
}

OrderPrintRows OrderStore::printRows(const QString &number)
{
    // Lines come in id order, the same order in which copy inserts them.
    return {RowSet::read(m_db, QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :n"), byNumber(number)),
            RowSet::read(m_db, QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :n ORDER BY id"),
                         byNumber(number))};
}

WorkingListPrintRows OrderStore::workingListPrintRows(int psid, const QString &customerName)
{
    const QVariantMap byName{{QStringLiteral("kmc"), customerName}};
    WorkingListPrintRows rows;
    rows.customer = RowSet::read(m_db, QStringLiteral("SELECT * FROM cust WHERE psid = :id"),
                                 {{QStringLiteral("id"), psid}});
    // Lines and total share the kOrderedLines filter, so the printed total is the sum of 金额 over
    // exactly the printed lines.
    rows.lines = RowSet::read(
        m_db, QStringLiteral("SELECT * FROM cust_sp WHERE %1 ORDER BY id").arg(kOrderedLines), byName);
    // When no line qualifies, SUM is null and the total is 0.
    rows.total = roundCents(
        m_db.scalar(QStringLiteral("SELECT SUM(金额) FROM cust_sp WHERE %1").arg(kOrderedLines), byName)
            .toDouble());
    return rows;
}
