#include "materials/materialstore.h"

#include "db/database.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ListQuery MaterialStore::materialsQuery()
{
    ListQuery q;
    // Every column but the picture: a list of thousands of materials must not carry their images.
    q.select = str("SELECT 编号, 商品编号, 名称, 类别, 规格型号, 单位, 产地, 单位数量, 进价, 售价, 含税单价, 折扣, 库存, "
                   "库存下限, 库存上限, 成本均价, 成本总价, 盘点数量, 盘点日期备注, 拼音码, 五笔码, 备注 FROM sp");
    q.table = QStringLiteral("sp");
    q.key = str("编号");
    q.orderBy = str("编号");
    q.filters << ListFilter::smart(QStringLiteral("locedit"), str("智能查找商品："),
                                   {str("商品编号"), str("名称"), str("类别"), str("规格型号"), str("单位"),
                                    str("拼音码"), str("五笔码")});
    return q;
}

TableRows MaterialStore::materialRows(const QVariant &id)
{
    if (id.isNull())
        return {QStringLiteral("sp"), QStringLiteral("1 = 0"), {}, {}};
    return {QStringLiteral("sp"), str("编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}}, {}};
}

bool MaterialStore::matchesExisting(const QString &text)
{
    const Dialect &d = m_db.dialect();
    const QString sql = str("SELECT 1 FROM sp WHERE ") + d.like(str("商品编号"), QStringLiteral("bh")) + str(" OR ") +
                        d.like(str("名称"), QStringLiteral("mc")) + str(" OR ") + d.like(str("拼音码"), QStringLiteral("pym")) +
                        str(" OR ") + d.like(str("五笔码"), QStringLiteral("wbm")) + QLatin1Char(' ') + d.limit(1);
    const QString p = likePattern(text);
    return !m_db
                .scalar(sql, {{QStringLiteral("bh"), p}, {QStringLiteral("mc"), p}, {QStringLiteral("pym"), p},
                              {QStringLiteral("wbm"), p}})
                .isNull();
}

QVariant MaterialStore::quickAdd(const QString &code)
{
    // The check and the insert together: two scans of one code on two workstations add one row.
    Transaction t(m_db);
    if (matchesExisting(code))
        return {};
    const QVariant id = m_db.scalar(str("INSERT INTO sp (商品编号) VALUES (:bh) RETURNING 编号"), {{QStringLiteral("bh"), code}});
    t.commit();
    return id;
}

void MaterialStore::remove(const QVariant &id)
{
    m_db.exec(str("DELETE FROM sp WHERE 编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}});
}

QByteArray MaterialStore::picture(const QVariant &id)
{
    return m_db.scalar(str("SELECT 商品图标 FROM sp WHERE 编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}})
        .toByteArray();
}

void MaterialStore::setPicture(const QVariant &id, const QByteArray &image)
{
    m_db.exec(str("UPDATE sp SET 商品图标 = :img WHERE 编号 = :id"),
              {{QStringLiteral("img"), image.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(image)},
               {QStringLiteral("id"), id.toLongLong()}});
}

bool MaterialStore::purchaseHoldsMaterial(const QString &document, const QString &code)
{
    return !m_db
                .scalar(str("SELECT 商品编号 FROM purD WHERE 商品编号 = :jspno AND 单据编号 = :djbh"),
                        {{QStringLiteral("jspno"), code}, {QStringLiteral("djbh"), document}})
                .isNull();
}
