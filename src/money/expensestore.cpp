/*
 * Keeps expenses in two tables. Rows are typed into the working table zcdj, where 金额 follows 数量 ×
 * 单价 and out-of-range values are refused. post() then moves one row at a time into the book zcdjM,
 * inside a transaction that locks the row. In the book, rows are searched, deleted where
 * StateRules allows, and approved or unapproved. Each posting, deletion and approval change is
 * written to History in the same transaction as the change itself. The drop-down lists read
 * distinct values from neighbouring tables.
 */
#include "money/expensestore.h"

#include "db/database.h"
#include "db/history.h"
#include "money/cents.h"
#include "money/moneyinput.h"
#include "rules/staterules.h"

#include <QSqlRecord>

const QString ExpenseStore::kUnpaid = QStringLiteral("未付款");
const QString ExpenseStore::kApproved = States::expenseApproved;

namespace {

// Listed once, so the INSERT's target list and its SELECT list match column for column. 编号 is not
// copied: the book row's number comes back through RETURNING.
const QString kColumns =
    QStringLiteral("日期, 供应商, 支出项目, 数量, 单位, 单价, 金额, 已付金额, 支出帐户, 支出人, 备注, 支出类型");

} // namespace

QString postRefusalMessage(PostRefusal refusal)
{
    switch (refusal) {
    case PostRefusal::None:
        return {};
    case PostRefusal::NoRow:
        return QStringLiteral("没有可以过账的支出（这笔支出可能已由另一台电脑过账）。");
    case PostRefusal::NoDate:
        return QStringLiteral("请先填写这笔支出的日期，再过账！");
    case PostRefusal::NoAmount:
        return QStringLiteral("请先填写这笔支出的金额，再过账！");
    }
    // Reached only by a value outside the enum's named cases.
    return {};
}

TableRows ExpenseStore::workingRows()
{
    TableRows rows{QStringLiteral("zcdj"), {}, {}, QStringLiteral("编号")};
    const QString quantity = QStringLiteral("数量");
    const QString price = QStringLiteral("单价");
    // The amount follows quantity and price, to the cent; the user may still overwrite it.
    rows.follow = [=](const QSqlRecord &row, const QString &changed) {
        if (changed != quantity && changed != price)
            return QVariantMap();
        const std::optional<double> amount = amountOf(row.value(quantity), row.value(price));
        return amount ? QVariantMap{{QStringLiteral("金额"), *amount}} : QVariantMap();
    };
    // The returned text blocks the edit; an empty text lets it through.
    rows.refuse = [=](const QSqlRecord &row, const QString &changed) {
        if (changed != quantity && changed != price)
            return QString();
        return amountRefusal(row.value(quantity), row.value(price));
    };
    return rows;
}

namespace {

// A null value and a text that is no number, an empty one included, both give nullopt.
std::optional<double> number(const QVariant &value)
{
    bool ok = false;
    const double n = value.toDouble(&ok);
    return value.isNull() || !ok ? std::nullopt : std::optional<double>(n);
}

} // namespace

std::optional<double> ExpenseStore::amountOf(const QVariant &quantity, const QVariant &price)
{
    const std::optional<double> q = number(quantity);
    const std::optional<double> p = number(price);
    // Checking the refusal here means an amount the money column cannot hold is never proposed by
    // follow.
    if (!q || !p || !amountRefusal(quantity, price).isEmpty())
        return std::nullopt;
    return Cents::amount(Cents::of(*q * *p));
}

QString ExpenseStore::amountRefusal(const QVariant &quantity, const QVariant &price)
{
    const std::optional<double> q = number(quantity);
    const std::optional<double> p = number(price);
    // The price is checked alone first, so an oversized price is refused even before a quantity is
    // typed.
    if (p) {
        if (const QString why = MoneyInput::productRefusal(*p, QStringLiteral("单价")); !why.isEmpty())
            return why;
    }
    return q && p ? MoneyInput::productRefusal(*q * *p, QStringLiteral("金额（数量 × 单价）")) : QString();
}

QStringList ExpenseStore::suppliers()
{
    return m_db.distinctTexts(QStringLiteral("zcdjM"), QStringLiteral("供应商"));
}

QStringList ExpenseStore::outsourcedItems()
{
    // Raw SQL, because only production lines marked 外发生产 count.
    SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT 制作项目 FROM zzd WHERE 外发 = '外发生产' AND 制作项目 IS NOT NULL "
                                    "ORDER BY 制作项目"));
    q.exec();
    QStringList items;
    while (q.next())
        items << q.value(0).toString();
    return items;
}

QStringList ExpenseStore::units()
{
    return m_db.distinctTexts(QStringLiteral("cldw"), QStringLiteral("单位"));
}

QStringList ExpenseStore::accounts()
{
    return m_db.distinctTexts(QStringLiteral("yxzl"), QStringLiteral("开户银行"));
}

QStringList ExpenseStore::handlers()
{
    return m_db.distinctTexts(QStringLiteral("zcdjM"), QStringLiteral("支出人"));
}

PostRefusal ExpenseStore::post(const QVariant &number)
{
    // A null number means there is no current row to post.
    if (number.isNull())
        return PostRefusal::NoRow;
    const QVariantMap p{{QStringLiteral("bh"), number}};
    Transaction t(m_db);
    // The row is held from here on: a second workstation posting it waits, then finds it gone.
    SqlQuery row(m_db, QStringLiteral("SELECT 日期, 金额 FROM zcdj WHERE 编号 = :bh") + m_db.dialect().forUpdate());
    row.bind(p).exec();
    if (!row.next())
        return PostRefusal::NoRow;
    if (row.value(0).isNull())
        return PostRefusal::NoDate;
    // A blank text amount counts as missing, like a null one.
    if (row.value(1).isNull() || row.value(1).toString().trimmed().isEmpty())
        return PostRefusal::NoAmount;
    // The copy happens inside the database from the locked row. The book's new number is what
    // History records, not the working number.
    const QVariant booked = m_db.scalar(
        QStringLiteral("INSERT INTO zcdjM (%1) SELECT %1 FROM zcdj WHERE 编号 = :bh RETURNING 编号")
            .arg(kColumns),
        p);
    // The insert and the delete share one transaction, so after commit the row sits in exactly one
    // of the two tables.
    m_db.exec(QStringLiteral("DELETE FROM zcdj WHERE 编号 = :bh"), p);
    History::record(m_db, {History::expense,
                           booked.toString(),
                           History::posted,
                           QStringLiteral("金额"),
                           {},
                           Cents::text(Cents::of(row.value(1)))});
    t.commit();
    return PostRefusal::None;
}

ListQuery ExpenseStore::bookQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM zcdjM");
    q.table = QStringLiteral("zcdjM");
    q.key = QStringLiteral("编号");
    q.orderBy = QStringLiteral("日期 DESC");
    ListFilter smart = ListFilter::smart(QStringLiteral("dedit"), QStringLiteral("智能查找："),
                                         {QStringLiteral("日期"), QStringLiteral("供应商"), QStringLiteral("支出类型"),
                                          QStringLiteral("支出项目"), QStringLiteral("支出帐户"), QStringLiteral("支出人"),
                                          QStringLiteral("备注")});
    smart.textColumns = {QStringLiteral("日期")};
    smart.span = 2;
    smart.note = QStringLiteral("(智能查找可以输入日期、供应商、支出项目、\n 支出帐户、支出人等关键字智能查询)");
    ListFilter type = ListFilter::equals(QStringLiteral("zclx"), QStringLiteral("支出类型："), QStringLiteral("支出类型"));
    type.dropDown = true;
    q.filters << smart << type
              << ListFilter::dateRange(QStringLiteral("Fd"), QStringLiteral("从："), QStringLiteral("Td"),
                                       QStringLiteral("到："), QStringLiteral("日期"));
    return q;
}

TableRows ExpenseStore::bookRows(const QVariant &number)
{
    // A condition that matches nothing shows an empty grid instead of the whole book.
    if (number.isNull())
        return {QStringLiteral("zcdjM"), QStringLiteral("1 = 0"), {}, {}};
    return {QStringLiteral("zcdjM"), QStringLiteral("编号 = :bh"), {{QStringLiteral("bh"), number.toLongLong()}}, {}};
}

bool ExpenseStore::isApproved(const QVariant &number)
{
    // A missing row or a null 审核 gives an empty text, which reads as not approved.
    return m_db.scalar(QStringLiteral("SELECT 审核 FROM zcdjM WHERE 编号 = :bh"), {{QStringLiteral("bh"), number}}).toString() ==
           kApproved;
}

bool ExpenseStore::deleteBooked(const QVariant &number)
{
    Transaction t(m_db);
    // The amount is read before the delete, for the history entry. The appended StateRules
    // condition makes the delete match nothing when the rule forbids it, and then no history is
    // written.
    const QVariant amount = m_db.scalar(QStringLiteral("SELECT 金额 FROM zcdjM WHERE 编号 = :bh"),
                                        {{QStringLiteral("bh"), number}});
    const int deleted = m_db.execCount(QStringLiteral("DELETE FROM zcdjM WHERE 编号 = :bh AND ") +
                                           StateRules::rule(Rule::ExpenseDelete).condition(),
                                       {{QStringLiteral("bh"), number}});
    if (deleted > 0)
        History::record(m_db, {History::expense,
                               number.toString(),
                               History::deleted,
                               QStringLiteral("金额"),
                               Cents::text(Cents::of(amount)),
                               {}});
    t.commit();
    return deleted > 0;
}

void ExpenseStore::setApproved(const QVariant &number, bool approved)
{
    Transaction t(m_db);
    // COALESCE makes null and '' compare alike. The lock serialises two workstations toggling the
    // same row, so before is the value actually replaced.
    const QVariant before = m_db.scalar(
        QStringLiteral("SELECT COALESCE(审核, '') FROM zcdjM WHERE 编号 = :bh") + m_db.dialect().forUpdate(),
        {{QStringLiteral("bh"), number}});
    const QString after = approved ? kApproved : QString(QLatin1String(""));
    m_db.exec(QStringLiteral("UPDATE zcdjM SET 审核 = :sh WHERE 编号 = :bh"),
              {{QStringLiteral("bh"), number}, {QStringLiteral("sh"), after}});
    // History is written only on a real change, so approving an already approved expense records
    // nothing. It is also skipped when the select gave no value.
    if (before.isValid() && before.toString() != after)
        History::record(m_db, {History::expense, number.toString(),
                               approved ? History::approved : History::unapproved, QStringLiteral("审核"),
                               before, after});
    t.commit();
}
