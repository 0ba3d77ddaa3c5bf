#include "money/bankaccountswindow.h"

namespace {

// The Setup members are positional, so this order must follow their declaration. The empty braces
// leave those members at their defaults. The table is yxzl, with five text columns and a 存款 money
// column summed under a 合计 footer.
TableEditWindow::Setup setup()
{
    return {QStringLiteral("账户资料"),
            QStringLiteral("yxzl"),
            QStringLiteral("户名"),
            Columns()
                .text("户名")
                .text("帐号")
                .text("卡号")
                .text("开户银行")
                .text("银行地址")
                .footer("合计")
                .money("存款")
                .sum(),
            QStringLiteral("zhGrid"),
            QStringLiteral("是否删除账户资料？"),
            {},
            {},
            QStringLiteral("资料已保存！"),
            QStringLiteral("提示"),
            true,
            {},
            Guarded::OpenBankAccounts};
}

} // namespace

BankAccountsWindow::BankAccountsWindow(AppContext &ctx, QWidget *parent) : TableEditWindow(ctx, setup(), parent)
{
    setObjectName(QStringLiteral("BankAccountsWindow"));
}
