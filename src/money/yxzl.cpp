/*
 * Opens the bank-account table yxzl in the generic TableEditForm, configured entirely by the
 * description that setup() returns.
 */
#include "money/yxzl.h"

namespace {

// The field name comes in as UTF-8; a column has no footer unless one is passed.
GridColumn col(const char *field, GridColumn::Footer footer = GridColumn::Footer::None)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.footer = footer;
    return c;
}

TableEditForm::Setup setup()
{
    // The address column's footer holds the "合计" caption, next to the deposit column's sum.
    GridColumn address = col("银行地址", GridColumn::Footer::Text);
    address.footerText = QStringLiteral("合计");
    GridColumn deposit = col("存款", GridColumn::Footer::Sum);
    // Thousands separators and two decimals.
    deposit.format = QStringLiteral(",0.00");
    return {QStringLiteral("账户资料"),
            QStringLiteral("yxzl"),
            QStringLiteral("户名"),
            {col("户名"), col("帐号"), col("卡号"), col("开户银行"), address, deposit},
            QStringLiteral("zhGrid"),
            QStringLiteral("是否删除账户资料？"),
            {},
            {}};
}

} // namespace

TyxzlForm::TyxzlForm(AppContext &ctx, QWidget *parent) : TableEditForm(ctx, setup(), parent)
{
}
