/*
 * Tests `checkRight` for every guarded function against each kind of right. An empty result means
 * the function is allowed. A refusal carries the message to show and whether it is shown as a
 * warning. 管理 is allowed for every function; 财务 is allowed only where the table says so. 操作, an
 * empty right, and a padded "管理 " are each refused with the row's message.
 */
#include "app/rights.h"

#include <gtest/gtest.h>

namespace {

// One row per guarded function: its finance rule, its exact refusal message, and its warning flag.
struct RightCase
{
    Guarded function;
    bool finance; // whether 财务 may (管理 always may; 操作 and an empty right never)
    const char *message;
    bool warning;
};

class RightsTest : public ::testing::TestWithParam<RightCase>
{
};

TEST_P(RightsTest, ChecksEachRight)
{
    const RightCase c = GetParam();
    EXPECT_FALSE(checkRight(c.function, QStringLiteral("管理")));
    // `!checkRight` is true when nothing is refused, so it must equal `finance`.
    EXPECT_EQ(!checkRight(c.function, QStringLiteral("财务")), c.finance);
    // "管理 " with a trailing blank is refused like any unknown right, so the right is matched
    // exactly and never trimmed.
    for (const QString &right : {QStringLiteral("操作"), QString(), QStringLiteral("管理 ")}) {
        const auto refusal = checkRight(c.function, right);
        ASSERT_TRUE(refusal) << right.toStdString();
        EXPECT_EQ(refusal->message.toStdString(), c.message);
        EXPECT_EQ(refusal->warning, c.warning);
    }
}

// Messages are compared character for character, punctuation included. The state changes, reports,
// popups and write-off are refused as warnings; the remaining functions are not.
INSTANTIATE_TEST_SUITE_P(
    Table, RightsTest,
    ::testing::Values(
        RightCase{Guarded::OpenUsers, false, "您没有权限打开用户资料！", false},
        RightCase{Guarded::OpenRestore, false, "您没有权限进行数据恢复！", false},
        RightCase{Guarded::OpenCustomerRegister, true, "您没有权限打开客户资料！", false},
        RightCase{Guarded::OpenBankAccounts, true, "您没有权限打开账户资料！", false},
        RightCase{Guarded::OpenStatisticsReport, true, "没有权限使用统计报表!", true},
        RightCase{Guarded::OpenStatisticsPopup, true, "您没有权限使用此功能！", true},
        RightCase{Guarded::OpenGoodsFromSystemPopup, true, "您没有权限使用此功能！", true},
        RightCase{Guarded::SetStateUnprinted, false, "管理权限才能将制作单改为未打印状态,!", true},
        RightCase{Guarded::SetStatePrinted, false, "管理权限才能将制作单改为已打印状态,!", true},
        RightCase{Guarded::SetStateVoid, false, "管理权限才能将制作单改为已作废状态,!", true},
        RightCase{Guarded::SetStatePosted, true, "管理或财务权限才能将制作单改为已过账状态,!", true},
        RightCase{Guarded::SetStatePaid, true, "管理或财务权限才能将制作单改为已收款状态,!", true},
        RightCase{Guarded::OpenExpenseQuery, true, "管理或财务权限才能使用支出查询!", true},
        RightCase{Guarded::UnapproveReceipts, false, "要管理权限用户才可以反审核!", true},
        RightCase{Guarded::RunWriteOff, true, "管理或财务权限才能自动核销（核销会把业务单改为已收款状态）!",
                  true},
        RightCase{Guarded::OpenHistoryLog, false, "您没有权限查看操作日志！", false}));

} // namespace
