/*
 * Unit list window over table cldw, with the single column 单位 as its key at width 200; the last
 * two texts are left empty where the staff window gives its export caption and title.
 */
#include "production/unitswindow.h"

namespace {

TableEditWindow::Setup setup()
{
    return {QStringLiteral("单位资料"), QStringLiteral("cldw"), QStringLiteral("单位"), Columns().text("单位").width(200),
            QStringLiteral("cldwgrid"), QStringLiteral("是否删除物料单位资料？"), {}, {}};
}

} // namespace

UnitsWindow::UnitsWindow(AppContext &ctx, QWidget *parent) : TableEditWindow(ctx, setup(), parent)
{
    setObjectName(QStringLiteral("UnitsWindow"));
}
