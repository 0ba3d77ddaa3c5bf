/*
 * Maps each guarded function to the right it needs and to the text a refused user sees. checkRight
 * tests a stored 权限 text against that mapping. ruleFor is the one table that both public functions
 * read, so requiredRight and checkRight cannot disagree. Only the exact texts 管理 and 财务 count; any
 * other text, including an empty one or one with blanks, is refused every guarded function.
 */
#include "app/rights.h"

namespace {

struct Rule
{
    RightLevel level;
    const char *message;
    bool warning;
};

Rule ruleFor(Guarded f)
{
    switch (f) {
    case Guarded::OpenUsers:
        return {RightLevel::Manager, "您没有权限打开用户资料！", false};
    case Guarded::OpenRestore:
        return {RightLevel::Manager, "您没有权限进行数据恢复！", false};
    case Guarded::OpenCustomerRegister:
        return {RightLevel::ManagerOrFinance, "您没有权限打开客户资料！", false};
    case Guarded::OpenBankAccounts:
        return {RightLevel::ManagerOrFinance, "您没有权限打开账户资料！", false};
    case Guarded::OpenStatisticsReport:
        return {RightLevel::ManagerOrFinance, "没有权限使用统计报表!", true};
    case Guarded::OpenStatisticsPopup:
    case Guarded::OpenGoodsFromSystemPopup:
        return {RightLevel::ManagerOrFinance, "您没有权限使用此功能！", true};
    case Guarded::SetStateUnprinted:
        return {RightLevel::Manager, "管理权限才能将制作单改为未打印状态,!", true};
    case Guarded::SetStatePrinted:
        return {RightLevel::Manager, "管理权限才能将制作单改为已打印状态,!", true};
    case Guarded::SetStateVoid:
        return {RightLevel::Manager, "管理权限才能将制作单改为已作废状态,!", true};
    case Guarded::SetStatePosted:
        return {RightLevel::ManagerOrFinance, "管理或财务权限才能将制作单改为已过账状态,!", true};
    case Guarded::SetStatePaid:
        return {RightLevel::ManagerOrFinance, "管理或财务权限才能将制作单改为已收款状态,!", true};
    case Guarded::OpenExpenseQuery:
        return {RightLevel::ManagerOrFinance, "管理或财务权限才能使用支出查询!", true};
    case Guarded::UnapproveReceipts:
        return {RightLevel::Manager, "要管理权限用户才可以反审核!", true};
    case Guarded::OpenHistoryLog:
        return {RightLevel::Manager, "您没有权限查看操作日志！", false};
    case Guarded::RunWriteOff:
        return {RightLevel::ManagerOrFinance, "管理或财务权限才能自动核销（核销会把业务单改为已收款状态）!",
                true};
    }
    // This is reached only for a value outside the enum: it demands 管理 and refuses with an empty
    // message and the warning icon.
    return {RightLevel::Manager, "", true};
}

} // namespace

RightLevel requiredRight(Guarded function)
{
    return ruleFor(function).level;
}

std::optional<Refusal> checkRight(Guarded function, const QString &userRight)
{
    const Rule rule = ruleFor(function);
    const bool manager = userRight == QStringLiteral("管理");
    const bool finance = userRight == QStringLiteral("财务");
    // 管理 passes every rule, and 财务 passes only ManagerOrFinance. For example, 财务 is refused
    // SetStateVoid and allowed SetStatePaid.
    const bool allowed = rule.level == RightLevel::Manager ? manager : (manager || finance);
    if (allowed)
        return std::nullopt;
    return Refusal{QString::fromUtf8(rule.message), rule.warning};
}
