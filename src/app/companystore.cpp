/*
 * Reads and writes the shop's company row of 销货单位 through a fixed list of text columns. load
 * selects rid, 是否删除, 公司图标 and then the text columns in textColumns() order, so query value 3 + i
 * always lines up with textColumns()[i]; only the first row by 中文简称 and then rid is used. The
 * two-argument save builds an UPDATE from just the requested columns, binding each value to its
 * own parameter, and passes over any name outside the known set.
 */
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

void CompanyRecord::takeSettingsFrom(const CompanyRecord &other)
{
    // Only these two format columns and the switch are copied; 默认格式, the other texts, the id and
    // the logo stay as this record has them.
    for (const QString &column : {QStringLiteral("月天格式"), QStringLiteral("自定格式")})
        fields.insert(column, other.fields.value(column));
    deleteWorkingListAfterPrint = other.deleteWorkingListAfterPrint;
}

CompanyRecord CompanyStore::load()
{
    const QStringList cols = textColumns();
    SqlQuery q(m_db, QStringLiteral("SELECT rid, 是否删除, 公司图标, %1 FROM 销货单位 ORDER BY 中文简称, rid")
                         .arg(cols.join(QStringLiteral(", "))));
    q.exec();
    CompanyRecord r;
    // With no row at all the result is a default record: id 0, no fields, switch off, no logo.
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
    // The full save names every text column plus the switch and the logo.
    save(record, textColumns() << QStringLiteral("是否删除") << QStringLiteral("公司图标"));
}

void CompanyStore::save(const CompanyRecord &record, const QStringList &columns)
{
    const QStringList texts = textColumns();
    QStringList sets;
    QVariantMap params;
    for (const QString &column : columns) {
        // Parameter names follow the count of SET clauses already built, so skipped names leave no
        // gaps: for {中文名称, foo, 手机} the clauses read 中文名称 = :c0 and 手机 = :c1.
        const QString param = QStringLiteral("c%1").arg(sets.size());
        if (column == QStringLiteral("是否删除"))
            params.insert(param, record.deleteWorkingListAfterPrint);
        else if (column == QStringLiteral("公司图标"))
            params.insert(param, record.logo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(record.logo));
        else if (texts.contains(column))
            params.insert(param, record.fields.value(column).toString());
        else
            continue; // not a column of this record; never spliced into the statement
        sets << QStringLiteral("%1 = :%2").arg(column, param);
    }
    // With nothing left to set, no statement is run.
    if (sets.isEmpty())
        return;
    params.insert(QStringLiteral("id"), record.id);
    m_db.exec(QStringLiteral("UPDATE 销货单位 SET %1 WHERE rid = :id").arg(sets.join(QStringLiteral(", "))), params);
}
