/*
 * TygzlForm is the staff register on TableEditForm, with the same table ygzl, key, texts and
 * columns as StaffWindow; here the columns are built one by one from field names.
 */
#include "production/ygzl.h"

namespace {

TableEditForm::Setup setup()
{
    QList<GridColumn> columns;
    for (const char *field : {"员工编号", "员工姓名", "性别", "入职日期", "部门", "职务", "电话", "手机", "身份证号", "身份地址", "备注"}) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        // Only 性别 gets a pick list, and it is fixed to 男 and 女.
        if (c.field == QStringLiteral("性别")) {
            c.pickList = {QStringLiteral("男"), QStringLiteral("女")};
            c.fixedList = true;
        }
        columns << c;
    }
    return {QStringLiteral("员工资料"),
            QStringLiteral("ygzl"),
            QStringLiteral("员工编号"),
            columns,
            QStringLiteral("ygzlgrid"),
            QStringLiteral("是否删除员工资料？"),
            QStringLiteral("导出Ex&cel"),
            QStringLiteral("员工资料")};
}

} // namespace

TygzlForm::TygzlForm(AppContext &ctx, QWidget *parent) : TableEditForm(ctx, setup(), parent)
{
}
