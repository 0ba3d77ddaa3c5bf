#include "materials/materialstore.h"

#include "db/database.h"
#include "db/schema.h"
#include "db/valuecheck.h"
#include "import/workbookreader.h"
#include "materials/materialimportlayout.h"
#include "materials/pinyin.h"

#include <QHash>
#include <QSet>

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

QStringList MaterialStore::sharedCodes()
{
    const TableDef &sp = *Schema::table(QStringLiteral("sp"));
    const UniqueColumn &code = sp.unique.constFirst();
    if (Schema::holdsUnique(m_db, sp, code))
        return {};
    const QStringList shared = Schema::sharedValues(m_db, sp, code);
    if (shared.isEmpty())
        Schema::makeUnique(m_db, sp, code);
    return shared;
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

MaterialImportResult MaterialStore::importSheet(const Sheet &sheet, const ImportProgress &progress)
{
    MaterialImportResult result;
    const MaterialImportLayout::Header header = MaterialImportLayout::findHeader(sheet);
    if (header.rowIndex < 0) {
        result.error = str("工作簿的第一张工作表里找不到标题行：请在第一行写上“物料编号/条码”、“名称”等列标题"
                           "（见帮助中的标准导入格式），再导入。");
        return result;
    }
    result.ignoredTitles = header.ignored;

    const QList<MaterialImportLayout::Column> &columns = MaterialImportLayout::columns();
    const TableDef *sp = Schema::table(QStringLiteral("sp"));
    QStringList names, placeholders;
    for (int i = 0; i < columns.size(); ++i) {
        names << columns.at(i).column;
        placeholders << QStringLiteral(":c%1").arg(i);
    }
    const QString insert =
        str("INSERT INTO sp (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    const QString codeColumn = str("商品编号");
    const QString pinyinColumn = str("拼音码");

    const int first = header.rowIndex + 1;
    const int total = int(sheet.rows.size()) - first;
    // About two hundred reports however long the sheet: enough for a smooth bar, few enough
    // not to slow the import down.
    const int every = qMax(1, total / 200);

    Transaction t(m_db);
    QSet<QString> known;
    {
        SqlQuery q(m_db, str("SELECT DISTINCT 商品编号 FROM sp WHERE 商品编号 IS NOT NULL"));
        q.exec();
        while (q.next())
            known.insert(q.value(0).toString());
    }
    QHash<QString, int> earlier; // code → row that brought it
    for (int i = 0; i < total; ++i) {
        if (progress && i % every == 0 && !progress(i, total)) {
            result = {};
            result.cancelled = true;
            return result;
        }
        const SheetRow &row = sheet.rows.at(first + i);
        MaterialImportLayout::Row r = MaterialImportLayout::read(header, row);
        if (r.empty)
            continue;
        const QString code = r.values.value(codeColumn).toString();
        QString reason = r.refusal;
        if (reason.isEmpty() && known.contains(code))
            reason = str("物料编号“%1”已存在").arg(code);
        if (reason.isEmpty() && earlier.contains(code))
            reason = str("物料编号“%1”与第 %2 行重复").arg(code).arg(earlier.value(code));
        if (reason.isEmpty() && r.values.value(pinyinColumn).isNull()) {
            const QString initials = pinyinInitials(r.values.value(str("名称")).toString());
            if (!initials.isEmpty())
                r.values.insert(pinyinColumn, initials.left(sp->column(pinyinColumn)->size));
        }
        QVariantMap params;
        for (int c = 0; reason.isEmpty() && c < columns.size(); ++c) {
            const QVariant value = r.values.value(columns.at(c).column);
            reason = ValueCheck::refusal(*sp->column(columns.at(c).column), value);
            params.insert(QStringLiteral("c%1").arg(c), value);
        }
        if (!reason.isEmpty()) {
            result.refused << MaterialImportResult::Refusal{row.number, reason};
            continue;
        }
        m_db.exec(insert, params);
        earlier.insert(code, row.number);
        ++result.added;
    }
    if (progress && !progress(total, total)) {
        result = {};
        result.cancelled = true;
        return result;
    }
    t.commit();
    return result;
}
