#pragma once

#include <QString>

#include <optional>

// The functions that check the current user's right before they run. Every other function is
// open to all users.
enum class Guarded
{
    OpenUsers,                // 用户管理 from the menu and the group bar
    OpenRestore,              // 数据恢复: it replaces all the shop's data (a backup is open to all)
    OpenCustomerRegister,     // 客户资料
    OpenBankAccounts,         // 银行账户
    OpenStatisticsReport,     // 客户对账单 and the five lists
    OpenStatisticsPopup,      // the "统计报表" pop-up
    OpenGoodsFromSystemPopup, // "商品资料" in the "系统" pop-up
    SetStateUnprinted,
    SetStatePrinted,
    SetStateVoid,
    SetStatePosted,
    SetStatePaid,
    OpenExpenseQuery,
    UnapproveReceipts,
    RunWriteOff, // 自动核销: it marks orders paid, as the state 已收款 does
    // 操作日志: who changed what, on every workstation
    OpenHistoryLog,
};

enum class RightLevel
{
    Manager,           // 管理
    ManagerOrFinance,  // 管理 or 财务
};

struct Refusal
{
    QString message;
    bool warning; // shown with the warning icon; otherwise without icon
};

RightLevel requiredRight(Guarded function);
// nullopt when the user's 权限 allows the function; otherwise what to tell the user.
std::optional<Refusal> checkRight(Guarded function, const QString &userRight);
