/*
 * Describes the layout of a material workbook and turns sheet rows into material values. columns()
 * lists the sp columns with their sample titles and aliases. findHeader matches the titles in the
 * first rows to find the title row. sheetColumns and keptColumns narrow a row to the columns in
 * use and renumber the header to match. read converts one data row into text or double values,
 * with the reasons the row is refused. Titles are compared through titleKey, and numbers typed as
 * text go through parseNumber.
 */
#include "materials/materialimportlayout.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Titles compare without blanks (ASCII or full-width), with full-width brackets as ASCII
// ones and in any letter case: "折扣（%）" and "折扣 (%)" are one title.
QString titleKey(const QString &title)
{
    QString key;
    // NFKC folds full-width letters, digits and brackets into their ASCII forms before blanks are
    // dropped and letters lowered.
    for (const QChar c : title.normalized(QString::NormalizationForm_KC))
        if (!c.isSpace())
            key += c.toLower();
    return key;
}

// A number typed as text: blanks around it, full-width digits and thousands commas allowed.
bool parseNumber(const QString &typed, double *number)
{
    QString text = typed.normalized(QString::NormalizationForm_KC).trimmed();
    // Commas are removed only when they group thousands in threes: "1,234.5" reads as 1234.5.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char(','));
    bool ok = false;
    *number = QLocale::c().toDouble(text, &ok);
    // An infinite or NaN result counts as no number.
    return ok && std::isfinite(*number);
}

} // namespace

const QList<MaterialImportLayout::Column> &MaterialImportLayout::columns()
{
    // The material list's columns in its order, without the costs, which purchases work out.
    static const QList<Column> all = {
        {str("商品编号"),
         str("物料编号/条码"),
         {str("商品编号"), str("物料编号"), str("编号/条码"), str("条码")},
         false},
        {str("名称"), str("名称"), {str("商品名称"), str("物料名称")}, false},
        {str("类别"), str("类别"), {}, false},
        {str("规格型号"), str("规格型号"), {str("规格"), str("型号")}, false},
        {str("单位"), str("单位"), {}, false},
        {str("单位数量"), str("单位数量"), {}, true},
        {str("折扣"), str("折扣(%)"), {str("折扣")}, true},
        {str("进价"), str("进价"), {}, true},
        {str("售价"), str("售价"), {}, true},
        {str("含税单价"), str("含税单价"), {}, true},
        {str("库存"), str("库存"), {}, true},
        {str("盘点数量"), str("盘点数量"), {}, true},
        {str("盘点日期备注"), str("盘点日期备注"), {}, false},
        {str("库存下限"), str("库存下限"), {}, true},
        {str("库存上限"), str("库存上限"), {}, true},
        {str("产地"), str("产地"), {}, false},
        {str("拼音码"), str("拼音码"), {}, false},
        {str("五笔码"), str("五笔码"), {}, false},
        {str("备注"), str("商品说明"), {str("备注")}, false},
    };
    return all;
}

MaterialImportLayout::Header MaterialImportLayout::findHeader(const Sheet &sheet)
{
    return findHeader(sheet.rows.mid(0, kTitleRows));
}

QList<int> MaterialImportLayout::sheetColumns(const Header &header)
{
    QList<int> at;
    // The order follows columns(), not the sheet: with 名称 in sheet column 4 and 商品编号 in column 1,
    // the result is [1, 4].
    for (const Column &c : columns())
        if (header.columnAt.contains(c.column))
            at << header.columnAt.value(c.column);
    return at;
}

MaterialImportLayout::Header MaterialImportLayout::keptColumns(const Header &header)
{
    Header kept = header;
    kept.columnAt.clear();
    // Each column in use gets its index in the sheetColumns list, so in the example above 商品编号 → 0
    // and 名称 → 1; rowIndex and ignored carry over unchanged.
    for (const Column &c : columns())
        if (header.columnAt.contains(c.column))
            kept.columnAt.insert(c.column, int(kept.columnAt.size()));
    return kept;
}

MaterialImportLayout::Header MaterialImportLayout::findHeader(const QList<SheetRow> &rows)
{
    // The sample title and every alias all lead to the same sp column.
    QHash<QString, QString> byTitle; // title key → sp column
    for (const Column &c : columns()) {
        byTitle.insert(titleKey(c.title), c.column);
        for (const QString &alias : c.aliases)
            byTitle.insert(titleKey(alias), c.column);
    }
    const QString code = str("商品编号");
    const QString name = str("名称");
    // Each row is tried on its own; the first row whose titles include both the code and the name
    // column wins, and only its ignored titles are reported.
    for (int i = 0; i < rows.size() && i < kTitleRows; ++i) {
        Header h;
        const QVariantList &cells = rows.at(i).cells;
        for (int c = 0; c < cells.size(); ++c) {
            const QString title = text(cells.at(c));
            if (title.isEmpty())
                continue;
            const QString column = byTitle.value(titleKey(title));
            // The first of two columns with one meaning counts; the second is told as ignored.
            if (column.isEmpty() || h.columnAt.contains(column))
                h.ignored << title;
            else
                h.columnAt.insert(column, c);
        }
        if (h.columnAt.contains(code) && h.columnAt.contains(name)) {
            h.rowIndex = i;
            return h;
        }
    }
    // No row qualified: rowIndex stays -1.
    return {};
}

QString MaterialImportLayout::text(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double: {
        const double v = cell.toDouble();
        // Whole doubles below 1e15 print as integers, so a barcode stored as 6901234567892.0 reads
        // back as "6901234567892"; other values keep 15 significant digits.
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QString::number(v, 'g', 15);
    }
    case QMetaType::QDate:
        return cell.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(str("yyyy-MM-dd HH:mm:ss"));
    default:
        return cell.toString().trimmed();
    }
}

MaterialImportLayout::Row MaterialImportLayout::read(const Header &header, const SheetRow &row)
{
    Row r;
    r.empty = true;
    QStringList notNumbers;
    for (const Column &c : columns()) {
        const int at = header.columnAt.value(c.column, -1);
        // A column missing from the header, or a row shorter than the header, reads as an empty
        // cell.
        const QVariant cell = at >= 0 && at < row.cells.size() ? row.cells.at(at) : QVariant();
        QVariant value;
        if (c.number) {
            double number = 0;
            // A numeric cell is kept as it is; text must parse as a number, and text that does not
            // is recorded as a reason while the value stays null.
            if (cell.typeId() == QMetaType::Double) {
                value = cell;
            } else if (!text(cell).isEmpty()) {
                if (parseNumber(text(cell), &number))
                    value = number;
                else
                    notNumbers << str("%1不是数字：“%2”").arg(c.title, text(cell));
            }
        } else {
            const QString t = text(cell);
            if (!t.isEmpty())
                value = t;
        }
        // Text that failed as a number still makes the row non-empty, so the row is refused rather
        // than skipped.
        if (!value.isNull() || !text(cell).isEmpty())
            r.empty = false;
        r.values.insert(c.column, value);
    }
    if (r.empty)
        return r;
    QStringList reasons;
    if (r.values.value(str("商品编号")).isNull())
        reasons << str("物料编号为空");
    if (r.values.value(str("名称")).isNull())
        reasons << str("名称为空");
    reasons << notNumbers;
    // Reasons join in a fixed order: code missing, name missing, then each bad number column in
    // layout order.
    r.refusal = reasons.join(str("；"));
    return r;
}
