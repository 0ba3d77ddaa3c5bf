#pragma once

#include <QString>

// Workbook fixtures of the material import. One small sheet of good and bad rows in three
// forms: .xlsx with shared strings (as Excel writes them), .xlsx with inline strings (as
// streaming writers do) and the checked-in .xls (tests/materials/data). Its rows:
//   1  物料编号/条码 | 名称 | 单位 | 进价 | 售价 | 拼音码 | 盘点日期备注 | 颜色
//   2  6901234567892 (a number) | 灯箱布 | 平方米 | 8.5 | 15 | | 2026-11-30 (a date) | 白
//   3  LB-02 | 铝板 | 张 | "45" (text) | 70 | LB
//   4  LB-02 | 铝板二 | 张 | 1 | 2                 (the code of row 3 again)
//   5  OLD-1 | 旧料 | 张 | 1 | 2                   (the code of a stored material)
//   6  YK-3 | | 张 | 1 | 2                         (no name)
//   7  PVC-10 | PVC发泡板 | 张 | "abc" | 60        (a price that is no number)
//   8  (empty)
//   9  " ACR-1 " | 亚克力板 | 张 | "1,234.5" | | 年底盘点
namespace Workbooks {

enum class Form
{
    SharedStrings,
    InlineStrings,
    Xls,
};

// The fixture in the given form: written into dir for .xlsx, the checked-in file for .xls.
QString materials(Form form, const QString &dir);
const char *formName(Form form);

// n materials with codes prefix1 .. prefixn, every column of the standard layout filled.
bool writeManyMaterials(const QString &path, int n, const QString &prefix);

} // namespace Workbooks
