/*
 * Writes the workbook fixtures of the material import with libxlsxwriter. A fixed table of cells,
 * one entry per column, describes the small sheet listed in the header; writeMaterials writes it
 * with shared or inline strings, chosen through the workbook's constant-memory option, and adds a
 * second sheet the import must skip. materials() maps each form to a path, writing .xlsx files
 * into the given folder and returning the checked-in path for .xls. writeManyMaterials generates a
 * large sheet whose header and column kinds come from MaterialImportLayout.
 */
#include "support/workbooks.h"

#include "materials/materialimportlayout.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace Workbooks {

namespace {

// One fixture cell: kind decides which field is written, and None writes nothing, so the cell
// stays absent from the sheet.
struct Cell
{
    enum Kind
    {
        None,
        Text,
        Number,
        Date,
    } kind = None;
    const char *text = nullptr;
    double number = 0;
};

Cell t(const char *text)
{
    return {Cell::Text, text, 0};
}
Cell n(double number)
{
    return {Cell::Number, nullptr, number};
}
// An absent cell that still holds its column's place, so the cells after it keep their columns.
const Cell none{};

bool writeMaterials(const QString &path, bool inlineStrings)
{
    // Text cells keep values that look numeric, such as "45" and "1,234.5", as text while numbers
    // go in as numbers, so the import meets both kinds; a row shorter than the header leaves its
    // last columns blank and {} leaves the whole row empty.
    const QList<QList<Cell>> rows = {
        {t("物料编号/条码"), t("名称"), t("单位"), t("进价"), t("售价"), t("拼音码"), t("盘点日期备注"),
         t("颜色")},
        {n(6901234567892.0),
         t("灯箱布"),
         t("平方米"),
         n(8.5),
         n(15),
         none,
         {Cell::Date, nullptr, 0},
         t("白")},
        {t("LB-02"), t("铝板"), t("张"), t("45"), n(70), t("LB")},
        {t("LB-02"), t("铝板二"), t("张"), n(1), n(2)},
        {t("OLD-1"), t("旧料"), t("张"), n(1), n(2)},
        {t("YK-3"), none, t("张"), n(1), n(2)},
        {t("PVC-10"), t("PVC发泡板"), t("张"), t("abc"), n(60)},
        {},
        {t(" ACR-1 "), t("亚克力板"), t("张"), t("1,234.5"), none, none, t("年底盘点")},
    };
    // Constant memory mode writes every text inline in the sheet instead of in shared strings.
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    // A spreadsheet date is a number; this format marks the cell as a date so the import sees a
    // date-typed cell.
    lxw_format *day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy/m/d");
    lxw_worksheet *sheet = workbook_add_worksheet(wb, "物料");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const Cell &cell = rows.at(r).at(c);
            if (cell.kind == Cell::Text)
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.text, nullptr);
            else if (cell.kind == Cell::Number)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.number, nullptr);
            else if (cell.kind == Cell::Date) {
                // The single Date cell always gets this fixed day, the one listed in the header's
                // table; the Cell itself carries no date.
                lxw_datetime date{2026, 11, 30, 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &date, day);
            }
        }
    }
    // A second sheet that the import must not read.
    worksheet_write_string(workbook_add_worksheet(wb, "说明"), 0, 0, "不是物料", nullptr);
    // The file is written when the workbook closes, so this result is the only report of a failed
    // write.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

QString materials(Form form, const QString &dir)
{
    switch (form) {
    case Form::Xls:
        // The .xls path comes from the build, not from dir, which this form ignores.
        return QStringLiteral(MATERIALS_XLS);
    case Form::SharedStrings:
    case Form::InlineStrings: {
        const QString path =
            QDir(dir).filePath(form == Form::SharedStrings ? QStringLiteral("materials.xlsx")
                                                           : QStringLiteral("materials-inline.xlsx"));
        return writeMaterials(path, form == Form::InlineStrings) ? path : QString();
    }
    }
    // Reached only for a value outside the enum; an empty path reads like a failed write.
    return {};
}

const char *formName(Form form)
{
    switch (form) {
    case Form::SharedStrings:
        return "xlsx";
    case Form::InlineStrings:
        return "xlsx-inline";
    case Form::Xls:
        return "xls";
    }
    return "";
}

bool writeManyMaterials(const QString &path, int count, const QString &prefix)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Constant memory streams rows to the file one by one, keeping memory flat for large counts;
    // rows must then go in increasing order, as the loops write them.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(wb, "物料");
    // Header titles come from the layout, so the generated sheet follows its column order and
    // count.
    const QList<MaterialImportLayout::Column> &columns = MaterialImportLayout::columns();
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).title.toUtf8().constData(), nullptr);
    const char *const names[] = {"灯箱布",   "铝板",    "亚克力板", "PVC发泡板",
                                 "不锈钢字", "LED模组", "喷绘布",   "写真纸"};
    for (int r = 1; r <= count; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const MaterialImportLayout::Column &col = columns.at(c);
            if (col.number) {
                // Numbers vary with row and column, e.g. row 100, column 5: 100 % 97 = 3 plus 5 /
                // 4.0 = 1.25 gives 4.25.
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), (r % 97) + c / 4.0, nullptr);
                continue;
            }
            QString text;
            // Column 0 is the code, e.g. prefix M and row 7 give M7; each row's code is distinct
            // because r is.
            if (c == 0)
                text = prefix + QString::number(r);
            else if (c == 1)
                text = QString::fromUtf8(names[r % std::size(names)]) + QString::number(r % 50);
            else if (col.column == QStringLiteral("拼音码"))
                continue; // filled from the name
            else
                text = col.title.left(2) + QString::number(r % 13);
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace Workbooks
