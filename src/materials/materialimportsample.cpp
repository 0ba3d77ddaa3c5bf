/*
 * Writes the sample material workbook with libxlsxwriter. The 物料 sheet holds the layout's titles
 * in bold and four example rows; the 说明 sheet pairs each title with its explanation and ends with
 * general notes. Example cells and explanations are read by the index of the layout's columns, so
 * each table needs exactly one entry per column of MaterialImportLayout::columns(). Every step
 * that writes into the workbook comes before workbook_close, which produces the file.
 */
#include "materials/materialimportsample.h"

#include "materials/materialimportlayout.h"

#include <QFile>
#include <QList>

#include <xlsxwriter.h>

namespace {

struct Example
{
    // One entry per column of the layout, in its order; an empty text leaves the cell empty,
    // a text that is a number is written as a number unless the column is a text column.
    QList<const char *> cells;
};

// What each column takes, in the layout's order.
const char *const kExplanations[] = {
    "必填。物料编号或条码，不能与已有物料或表中其他行重复。条码请按文本输入，以免 Excel 改成科学计数法",
    "必填。物料名称",
    "类别，如 板材、喷绘材料",
    "规格型号",
    "单位，如 张、米、平方米",
    "数字：每单位的数量",
    "数字：折扣百分数，如 5 表示 5%",
    "数字：进价",
    "数字：售价",
    "数字：含税单价",
    "数字：期初库存",
    "数字：盘点数量",
    "盘点日期或说明",
    "数字：库存下限（库存报警）",
    "数字：库存上限（库存报警）",
    "产地",
    "拼音码；留空时按名称的拼音首字母自动填写",
    "五笔码",
    "商品说明",
};

} // namespace

bool MaterialImportSample::write(const QString &path)
{
    const QList<MaterialImportLayout::Column> &columns = MaterialImportLayout::columns();
    // The static check pins the table at 19 entries; the runtime check refuses to write when the
    // layout's column count differs from that.
    static_assert(std::size(kExplanations) == 19);
    if (columns.size() != qsizetype(std::size(kExplanations)))
        return false;

    const QList<Example> examples = {
        {{"6901234567892", "灯箱布", "喷绘材料", "3.2米宽 外光", "平方米", "1", "0", "8.5", "15", "16.5",
          "500", "", "", "100", "2000", "浙江", "", "", "外打灯箱用"}},
        {{"LB-02", "铝板", "板材", "1.2mm", "张", "1", "5", "45", "70", "75", "30", "", "", "10", "200",
          "广东", "", "", ""}},
        {{"YKL-3", "亚克力板", "板材", "3mm 透明", "张", "1", "", "120", "180", "190", "12", "12",
          "2026-11-30 盘点", "5", "50", "上海", "YKLB", "", "发光字面板"}},
        {{"PVC-10", "PVC发泡板", "板材", "10mm", "张", "1", "", "38", "60", "", "0", "", "", "", "", "", "",
          "", ""}},
    };

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    // A fixed creation time: the same content gives the same bytes.
    lxw_doc_properties properties{};
    char title[] = "物料导入格式";
    properties.title = title;
    properties.created = 1767225600; // 2026-01-01 00:00 UTC
    workbook_set_properties(wb, &properties);

    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *textCells = workbook_add_format(wb);
    // "@" is the spreadsheet text number format, so digits in these cells stay text.
    format_set_num_format(textCells, "@");

    lxw_worksheet *sheet = workbook_add_worksheet(wb, "物料");
    // The code column is text: a barcode typed into it keeps all its digits.
    worksheet_set_column(sheet, 0, 0, 16, textCells);
    // The remaining columns only get width 11 and no format.
    worksheet_set_column(sheet, 1, lxw_col_t(columns.size() - 1), 11, nullptr);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).title.toUtf8().constData(), bold);
    for (int r = 0; r < examples.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            // Each example must have one cell per column, because at(c) is indexed by the layout's
            // column.
            const QString text = QString::fromUtf8(examples.at(r).cells.at(c));
            if (text.isEmpty())
                continue;
            bool number = false;
            const double value = text.toDouble(&number);
            // A text that parses as a number is written as a number only in number columns: "1" in
            // 单位数量 becomes numeric, while a code of digits in the text column 商品编号 stays a string.
            if (columns.at(c).number && number)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), text.toUtf8().constData(),
                                       c == 0 ? textCells : nullptr);
        }
    }

    lxw_worksheet *notes = workbook_add_worksheet(wb, "说明");
    worksheet_set_column(notes, 0, 0, 16, nullptr);
    worksheet_set_column(notes, 1, 1, 80, nullptr);
    worksheet_write_string(notes, 0, 0, "列标题", bold);
    worksheet_write_string(notes, 0, 1, "内容", bold);
    for (int c = 0; c < columns.size(); ++c) {
        // Explanation row c + 1 belongs to layout column c, under the header at row 0.
        worksheet_write_string(notes, lxw_row_t(c + 1), 0, columns.at(c).title.toUtf8().constData(), nullptr);
        worksheet_write_string(notes, lxw_row_t(c + 1), 1, kExplanations[c], nullptr);
    }
    const char *const general[] = {
        "只读取第一张工作表。第一行是列标题，从第二行起每行一种物料；列的顺序不限，除物料编号/"
        "条码和名称外都可以省略。",
        "不认识的列标题不导入，导入结束时会列出。从“物料资料”导出的 Excel 文件也可以直接导入。",
        "物料编号为空、名称为空、物料编号已存在或在表中重复、数字列不是数字的行不导入，结束时按行号列出原因"
        "。",
    };
    for (int i = 0; i < int(std::size(general)); ++i)
        worksheet_write_string(notes, lxw_row_t(columns.size() + 2 + i), 0, general[i], nullptr);

    // Any status other than LXW_NO_ERROR counts as a failure to write.
    return workbook_close(wb) == LXW_NO_ERROR;
}
