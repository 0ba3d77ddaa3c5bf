/*
 * Sets up the shared table-editing form for table cldw, with a single 200-wide 单位 column and a
 * confirmation question before each delete.
 */
#include "production/cldw.h"

namespace {

TableEditForm::Setup setup()
{
    GridColumn unit;
    unit.field = QStringLiteral("单位");
    unit.width = 200;
    return {QStringLiteral("单位资料"), QStringLiteral("cldw"), QStringLiteral("单位"), {unit},
            QStringLiteral("cldwgrid"), QStringLiteral("是否删除物料单位资料？"), {}, {}};
}

} // namespace

TcldwForm::TcldwForm(AppContext &ctx, QWidget *parent) : TableEditForm(ctx, setup(), parent)
{
}
