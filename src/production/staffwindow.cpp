/*
 * Staff register window: a TableEditWindow over table ygzl keyed by 员工编号, with a 男/女 pick list on
 * 性别, a delete question and an Excel export.
 */
#include "production/staffwindow.h"

namespace {

TableEditWindow::Setup setup()
{
    const QList<GridColumn> columns = Columns()
                                          .text("员工编号").text("员工姓名")
                                          .text("性别").pickList({QStringLiteral("男"), QStringLiteral("女")}, true)
                                          .text("入职日期").text("部门").text("职务").text("电话").text("手机")
                                          .text("身份证号").text("身份地址").text("备注");
    // The same title, table, key, grid name, question and export texts that TygzlForm's setup
    // gives.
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

StaffWindow::StaffWindow(AppContext &ctx, QWidget *parent) : TableEditWindow(ctx, setup(), parent)
{
    setObjectName(QStringLiteral("StaffWindow"));
}
