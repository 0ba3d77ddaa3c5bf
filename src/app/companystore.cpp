#include "app/companystore.h"

#include "db/database.h"

QStringList CompanyStore::textColumns()
{
    return {QStringLiteral("中文名称"), QStringLiteral("英文名称"), QStringLiteral("中文简称"), QStringLiteral("公司地址"),
            QStringLiteral("公司电话"), QStringLiteral("公司传真"), QStringLiteral("公司网址"), QStringLiteral("公司邮箱"),
            QStringLiteral("公司QQ"),   QStringLiteral("手机"),     QStringLiteral("经营范围"), QStringLiteral("单位名称"),
            QStringLiteral("纳税人识别号"), QStringLiteral("地址电话"), QStringLiteral("开户行及帐号"),
            QStringLiteral("月天格式"), QStringLiteral("自定格式"), QStringLiteral("默认格式")};
}

CompanyRecord CompanyStore::load()
{
    const QStringList cols = textColumns();
    SqlQuery q(m_db, QStringLiteral("SELECT rid, 是否删除, 公司图标, %1 FROM 销货单位 ORDER BY 中文简称, rid")
                         .arg(cols.join(QStringLiteral(", "))));
    q.exec();
    CompanyRecord r;
    if (!q.next())
        return r;
    r.id = q.value(0).toInt();
    r.deleteWorkingListAfterPrint = q.value(1).toBool();
    r.logo = q.value(2).toByteArray();
    for (int i = 0; i < cols.size(); ++i)
        r.fields.insert(cols[i], q.value(3 + i).toString());
    return r;
}

void CompanyStore::save(const CompanyRecord &record)
{
    const QStringList cols = textColumns();
    QStringList sets;
    QVariantMap params;
    for (int i = 0; i < cols.size(); ++i) {
        sets << QStringLiteral("%1 = :c%2").arg(cols[i]).arg(i);
        params.insert(QStringLiteral("c%1").arg(i), record.fields.value(cols[i]).toString());
    }
    params.insert(QStringLiteral("del"), record.deleteWorkingListAfterPrint);
    params.insert(QStringLiteral("logo"), record.logo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(record.logo));
    params.insert(QStringLiteral("id"), record.id);
    m_db.exec(QStringLiteral("UPDATE 销货单位 SET %1, 是否删除 = :del, 公司图标 = :logo WHERE rid = :id")
                  .arg(sets.join(QStringLiteral(", "))),
              params);
}
