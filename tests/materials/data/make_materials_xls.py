#!/usr/bin/env python3
"""Writes materials.xls, the Excel 97-2003 fixture of the material import tests, and
far.xls, a small workbook whose second sheet reaches the last cell an .xls can have (IV65536).

Run once with Debian's python3-xlwt (apt-get install python3-xlwt):
    python3 make_materials_xls.py
The rows are those that tests/materials/materialimport_test.cpp writes into its .xlsx
fixtures; keep the two alike.
"""
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("物料")
day = xlwt.easyxf(num_format_str="YYYY-MM-DD")

rows = [
    ["物料编号/条码", "名称", "单位", "进价", "售价", "拼音码", "盘点日期备注", "颜色"],
    [6901234567892, "灯箱布", "平方米", 8.5, 15, None, datetime.date(2026, 11, 30), "白"],
    ["LB-02", "铝板", "张", "45", 70, "LB", None, None],
    ["LB-02", "铝板二", "张", 1, 2, None, None, None],
    ["OLD-1", "旧料", "张", 1, 2, None, None, None],
    ["YK-3", None, "张", 1, 2, None, None, None],
    ["PVC-10", "PVC发泡板", "张", "abc", 60, None, None, None],
    None,
    [" ACR-1 ", "亚克力板", "张", "1,234.5", None, None, "年底盘点", None],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row or []):
        if value is None:
            continue
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, day)
        else:
            sheet.write(r, c, value)
# A second sheet that the import must not read.
book.add_sheet("说明").write(0, 0, "不是物料")
book.save("materials.xls")

# Two materials, and a sheet that claims every cell of a sheet: FreeXL sets aside memory for
# all of them (some 260 MB) before reading anything.
far = xlwt.Workbook(encoding="utf-8")
first = far.add_sheet("物料")
for c, title in enumerate(["物料编号/条码", "名称"]):
    first.write(0, c, title)
first.write(1, 0, "A1")
first.write(1, 1, "灯箱布")
far.add_sheet("远处").write(65535, 255, "远")
far.save("far.xls")
