/*
 * Describes the order records list as data and performs its one write, the change of an order's
 * state. The two queries drive the filter bar: one searches the header table shd, the other shd
 * joined with its lines shdsp. The statements fill the list with every order, one customer's
 * orders or the orders of customers matching a name pattern, and give the lines of one order.
 * setOrderState checks the entry's right, then, in one transaction, reads the old state under a
 * row lock, updates it, records history and commits. The menu entries and row colours are function
 * statics built on first call and returned by reference.
 */
#include "orders/orderrecords.h"

#include "db/database.h"
#include "db/history.h"

#include <QLocale>

namespace {

// 日期 holds the text the save writes, in a fixed-width year-month-day layout, so sorting it as text
// sorts by day; orders of the same day then fall back to the higher number first.
const QString kNewestFirst = QStringLiteral("日期 DESC, 送货单号 DESC");
// The key column of every order statement here, and the column the lines are matched on.
const QString kNumber = QStringLiteral("送货单号");

} // namespace

ListQuery orderRecordsQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM shd");
    q.table = QStringLiteral("shd");
    q.key = kNumber;
    q.orderBy = QStringLiteral("送货单号 DESC");
    // The smart search spans twelve header columns; the "smartSearch" name is the one
    // OrderRecordsPage::smartSearch looks up.
    ListFilter smart = ListFilter::smart(QStringLiteral("smartSearch"), QStringLiteral("智能查询："),
                                         {QStringLiteral("日期"), QStringLiteral("送货单号"), QStringLiteral("客户名称"),
                                          QStringLiteral("状态"), QStringLiteral("签回人员"), QStringLiteral("送货车牌"),
                                          QStringLiteral("送货地址"), QStringLiteral("联系电话"), QStringLiteral("开单人员"),
                                          QStringLiteral("业务员"), QStringLiteral("录入人员"), QStringLiteral("备注")});
    smart.span = 2;
    // The range works on 日期2, which the save writes as a date (the day's start), not on the text
    // 日期.
    q.filters << smart
              << ListFilter::dateRange(QStringLiteral("dateFrom"), QStringLiteral("日期从："), QStringLiteral("dateTo"),
                                       QStringLiteral("日期到："), QStringLiteral("日期2"));
    // Seven filter boxes. Each gets the object name "filter_" plus its column, which is how
    // OrderRecordsPage::filterBox finds it again; the narrow-string pairs are read as UTF-8.
    static const QList<QPair<const char *, const char *>> boxes = {
        {"付款方式", "付款方式："}, {"客户名称", "客户名称："}, {"联系人", "联系人："}, {"业务员", "业务员："},
        {"状态", "状态："},         {"签回人员", "签回人："},   {"开单人员", "开单人："}};
    for (const auto &[column, label] : boxes)
        q.filters << ListFilter::contains(QStringLiteral("filter_") + QString::fromUtf8(column), QString::fromUtf8(label),
                                          QString::fromUtf8(column), true);
    return q;
}

// The key stays 送货单号 of shd, so an order that has three matching lines comes back as three rows
// with the same key.
ListQuery orderItemQuery()
{
    ListQuery q;
    // With an inner join, an order that has no lines never appears in this search.
    q.select = QStringLiteral("SELECT shd.* FROM shd INNER JOIN shdsp ON shd.送货单号 = shdsp.送货单号");
    // The lines' text index finds the few lines that hold a rare text.
    q.table = QStringLiteral("shdsp");
    q.key = kNumber;
    q.orderBy = QStringLiteral("送货单号 DESC");
    // The searched columns are qualified with shdsp so the text is looked for in the lines, not in
    // the header columns of the same name.
    ListFilter item = ListFilter::smart(QStringLiteral("itemSearch"), QStringLiteral("制作项目智能查找："),
                                        {QStringLiteral("shdsp.内容"), QStringLiteral("shdsp.名称"),
                                         QStringLiteral("shdsp.规格型号"), QStringLiteral("shdsp.要求")});
    item.newRow = true;
    item.span = 4;
    item.note = QStringLiteral("(可输入 项目名称、内容、规格型号、要求等相关内容)");
    q.filters << item;
    return q;
}

ListStatement allOrdersStatement()
{
    // Fields in order: the SQL, no parameters, the sort, and the key column.
    return {QStringLiteral("SELECT * FROM shd"), {}, kNewestFirst, kNumber};
}

ListStatement customerOrdersStatement(const QString &customerName)
{
    // Exact name match, with the name bound as :kh rather than pasted into the SQL.
    return {QStringLiteral("SELECT * FROM shd WHERE 客户名称 = :kh"), {{QStringLiteral("kh"), customerName}}, kNewestFirst,
            kNumber};
}

ListStatement customerOrdersLikeStatement(const Dialect &dialect, const QString &findText)
{
    // The backend's dialect builds the LIKE comparison on 客户名称, and the pattern likePattern makes
    // from the typed text is bound as :kh.
    return {QStringLiteral("SELECT * FROM shd WHERE ") + dialect.like(QStringLiteral("客户名称"), QStringLiteral("kh")),
            {{QStringLiteral("kh"), likePattern(findText)}},
            kNewestFirst,
            kNumber};
}

ListStatement orderLinesStatement(const QString &orderNumber)
{
    // No sort is given; the key is the line's id, because every line of an order shares the same
    // 送货单号.
    return {QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :sno"), {{QStringLiteral("sno"), orderNumber}}, {},
            QStringLiteral("id")};
}

// Eight entries, shown in this order in the status menu. Five are checked against a right and
// three are not; only 已签回 stamps the sign-back columns. The list is static, so the page's menu
// actions can hold references to its entries.
const QList<StateEntry> &stateEntries()
{
    static const QList<StateEntry> entries = {
        {QStringLiteral("未打印 &M"), QStringLiteral("未打印"), Guarded::SetStateUnprinted, false},
        {QStringLiteral("已打印 &Y"), QStringLiteral("已打印"), Guarded::SetStatePrinted, false},
        {QStringLiteral("已制作 &Z"), QStringLiteral("已制作"), std::nullopt, false},
        {QStringLiteral("外发单 &W"), QStringLiteral("外发单"), std::nullopt, false},
        {QStringLiteral("已签回 &Q"), QStringLiteral("已签回"), std::nullopt, true},
        {QStringLiteral("已过账 &G"), QStringLiteral("已过账"), Guarded::SetStatePosted, false},
        {QStringLiteral("已收款 &S"), QStringLiteral("已收款"), Guarded::SetStatePaid, false},
        {QStringLiteral("已作废 &F"), QStringLiteral("已作废"), Guarded::SetStateVoid, false},
    };
    return entries;
}

std::optional<Refusal> setOrderState(Database &db, const QString &orderNumber, const StateEntry &entry,
                                     const QString &userRight, const QString &userName, const QDateTime &now,
                                     const std::optional<QString> &seenState)
{
    // The rights check comes before the transaction opens, so a refusal here touches nothing.
    if (entry.guard) {
        if (auto refusal = checkRight(*entry.guard, userRight))
            return refusal;
    }
    // Each early return below leaves this transaction uncommitted; only the path that reaches
    // commit writes.
    Transaction t(db);
    // The state as it was, under the row's lock, for the history.
    const QVariant before = db.scalar(
        QStringLiteral("SELECT COALESCE(状态, '') FROM shd WHERE 送货单号 = :n") + db.dialect().forUpdate(),
        {{QStringLiteral("n"), orderNumber}});
    QString sql = QStringLiteral("UPDATE shd SET 状态 = :s");
    QVariantMap params{{QStringLiteral("s"), entry.state}, {QStringLiteral("n"), orderNumber}};
    // 签回时间 is stored as short-format locale text, not as a timestamp.
    if (entry.stampsSignBack) {
        sql += QStringLiteral(", 签回人员 = :u, 签回时间 = :t");
        params.insert(QStringLiteral("u"), userName);
        params.insert(QStringLiteral("t"), QLocale().toString(now, QLocale::ShortFormat));
    }
    sql += QStringLiteral(" WHERE 送货单号 = :n");
    // Any state may follow any other, but only the one the user saw: an order another
    // workstation moved on meanwhile is shown again before it is moved.
    if (seenState) {
        sql += QStringLiteral(" AND COALESCE(状态, '') = :seen");
        // A blank or whitespace-only seen state is compared as '', matching a NULL 状态, which
        // COALESCE also turns into ''.
        params.insert(QStringLiteral("seen"),
                      seenState->trimmed().isEmpty() ? QString(QLatin1String("")) : *seenState);
    }
    // No row updated means the order is gone or its state is no longer the one seen. A second read
    // tells the two apart: with the order still there and showing 已打印 when 未打印 was seen, the
    // message names 已打印.
    if (db.execCount(sql, params) == 0) {
        const QVariant now =
            db.scalar(QStringLiteral("SELECT COALESCE(状态, '') FROM shd WHERE 送货单号 = :n"),
                      {{QStringLiteral("n"), orderNumber}});
        if (!now.isValid())
            return Refusal{QStringLiteral("这笔业务单已被删除。"), true};
        return Refusal{QStringLiteral("这笔业务单已在其他电脑上改为“%1”，请看过后再改。").arg(now.toString()),
                       true};
    }
    // History is written inside the same transaction, from the state read under the lock to the
    // new one, so it commits or vanishes together with the update.
    History::record(db, {History::order, orderNumber, History::stateChanged, QStringLiteral("状态"), before,
                         entry.state});
    t.commit();
    return std::nullopt;
}

// Colours are keyed on the exact text of 状态, so a row's colour follows the state string that
// setOrderState writes.
const RowColors &orderStateColors()
{
    static const RowColors colors{
        QStringLiteral("状态"),
        {{QStringLiteral("未打印"), 0xFDD0D9},
         {QStringLiteral("已打印"), 0xA6CAF0},
         {QStringLiteral("已签回"), 0xD282D2},
         {QStringLiteral("已过账"), 0xC0DCC0},
         {QStringLiteral("已作废"), 0x808080},
         {QStringLiteral("已收款"), 0xFBD951},
         {QStringLiteral("已制作"), 0xBEF1EA},
         {QStringLiteral("外发单"), 0x4B9898},
         {QStringLiteral("已完成"), 0x008080}}};
    return colors;
}
