#include "orders/orderrecords.h"

#include "app/userdate.h"
#include "db/database.h"
#include "orders/orderstore.h"

#include <QLocale>

namespace {

QString pattern(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

const QString kNewestFirst = QStringLiteral("日期 DESC, 送货单号 DESC");

} // namespace

ListQuery allOrdersQuery()
{
    return {QStringLiteral("SELECT * FROM shd"), {}, kNewestFirst};
}

ListQuery customerOrdersQuery(const QString &customerName)
{
    return {QStringLiteral("SELECT * FROM shd WHERE 客户名称 = :kh"), {{QStringLiteral("kh"), customerName}}, kNewestFirst};
}

ListQuery customerOrdersLikeQuery(const Dialect &dialect, const QString &findText)
{
    return {QStringLiteral("SELECT * FROM shd WHERE ") + dialect.like(QStringLiteral("客户名称"), QStringLiteral("kh")),
            {{QStringLiteral("kh"), pattern(findText)}},
            kNewestFirst};
}

ListQuery orderFilterQuery(const Dialect &d, const OrderFilter &f)
{
    ListQuery q;
    static const QList<QPair<const char *, const char *>> smartColumns = {
        {"日期", "rq"},     {"送货单号", "sno"}, {"客户名称", "khmc"}, {"状态", "zt"},
        {"签回人员", "qhry"}, {"送货车牌", "shcp"}, {"送货地址", "shdz"}, {"联系电话", "lxdh"},
        {"开单人员", "kdry"}, {"业务员", "ywy"},   {"录入人员", "lrry"}, {"备注", "bz"}};
    QStringList smart;
    for (const auto &[column, param] : smartColumns) {
        smart << d.like(QString::fromUtf8(column), QString::fromUtf8(param));
        q.params.insert(QString::fromUtf8(param), pattern(f.smart));
    }
    q.select = QStringLiteral("SELECT * FROM shd WHERE (") + smart.join(QStringLiteral(" OR ")) + QLatin1Char(')');

    const auto from = parseUserDate(f.dateFrom);
    const auto to = parseUserDate(f.dateTo);
    if (from && to) {
        // Both days included, whatever time of day 日期2 carries.
        q.select += QStringLiteral(" AND (日期2 >= :srq) AND (日期2 < :trq)");
        q.params.insert(QStringLiteral("srq"), from->startOfDay());
        q.params.insert(QStringLiteral("trq"), to->addDays(1).startOfDay());
    }
    const QList<std::tuple<const QString *, const char *, const char *>> boxes = {
        {&f.customer, "客户名称", "skh"}, {&f.contact, "联系人", "slx"}, {&f.state, "状态", "szt"},
        {&f.signer, "签回人员", "sqh"},  {&f.writer, "开单人员", "skd"}, {&f.salesman, "业务员", "syw"},
        {&f.payment, "付款方式", "sk"}};
    for (const auto &[text, column, param] : boxes) {
        if (text->isEmpty())
            continue;
        q.select += QStringLiteral(" AND (%1)").arg(d.like(QString::fromUtf8(column), QString::fromUtf8(param)));
        q.params.insert(QString::fromUtf8(param), pattern(*text));
    }
    q.orderBy = QStringLiteral("送货单号 DESC");
    return q;
}

ListQuery orderItemQuery(const Dialect &d, const QString &text)
{
    ListQuery q;
    q.select = QStringLiteral("SELECT shd.* FROM shd INNER JOIN shdsp ON shd.送货单号 = shdsp.送货单号 WHERE (%1 OR %2 OR %3 OR %4)")
                   .arg(d.like(QStringLiteral("shdsp.内容"), QStringLiteral("nr")),
                        d.like(QStringLiteral("shdsp.名称"), QStringLiteral("mc")),
                        d.like(QStringLiteral("shdsp.规格型号"), QStringLiteral("gg")),
                        d.like(QStringLiteral("shdsp.要求"), QStringLiteral("yq")));
    for (const char *p : {"nr", "mc", "gg", "yq"})
        q.params.insert(QString::fromUtf8(p), pattern(text));
    q.orderBy = QStringLiteral("送货单号 DESC");
    return q;
}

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
                                     const QString &userRight, const QString &userName, const QDateTime &now)
{
    if (entry.guard) {
        if (auto refusal = checkRight(*entry.guard, userRight))
            return refusal;
    }
    if (entry.stampsSignBack)
        db.exec(QStringLiteral("UPDATE shd SET 状态 = :s, 签回人员 = :u, 签回时间 = :t WHERE 送货单号 = :n"),
                {{QStringLiteral("s"), entry.state},
                 {QStringLiteral("u"), userName},
                 {QStringLiteral("t"), QLocale().toString(now, QLocale::ShortFormat)},
                 {QStringLiteral("n"), orderNumber}});
    else
        db.exec(QStringLiteral("UPDATE shd SET 状态 = :s WHERE 送货单号 = :n"),
                {{QStringLiteral("s"), entry.state}, {QStringLiteral("n"), orderNumber}});
    return std::nullopt;
}

DeleteOrderOutcome deleteUnprintedOrder(Database &db, const QString &orderNumber)
{
    return OrderStore(db).deleteUnprinted(orderNumber) ? DeleteOrderOutcome::Deleted
                                                       : DeleteOrderOutcome::NotUnprinted;
}

std::optional<unsigned> orderStateColor(const QString &state)
{
    static const QList<QPair<const char *, unsigned>> colors = {
        {"未打印", 0xFDD0D9}, {"已打印", 0xA6CAF0}, {"已签回", 0xD282D2}, {"已过账", 0xC0DCC0}, {"已作废", 0x808080},
        {"已收款", 0xFBD951}, {"已制作", 0xBEF1EA}, {"外发单", 0x4B9898}, {"已完成", 0x008080}};
    for (const auto &[name, rgb] : colors)
        if (state == QString::fromUtf8(name))
            return rgb;
    return std::nullopt;
}
