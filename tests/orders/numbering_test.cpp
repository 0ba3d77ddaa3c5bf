/*
 * Tests order and purchase numbering on each database engine the suite is instantiated for. Each
 * OrderNumbering gets a mode, an optional custom prefix and a clock that returns the fixture's
 * today, which tests move forward. save() repeats the window's confirm, insert, advance and commit
 * inside one transaction. The djno row holds the shared counter and its prefix. Tests edit or
 * reset that row directly to show how proposals recover from the numbers of stored orders.
 */
#include "orders/numbering.h"
#include "orders/orderstore.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

const QString kMonthly = QStringLiteral("每月从1开始");
const QString kDaily = QStringLiteral("每天从1开始");

class NumberingTest : public EngineTest
{
protected:
    QDate today{2026, 12, 12};

    std::unique_ptr<OrderNumbering> numbering(const QString &mode, const QString &custom = {})
    {
        // The clock lambda reads today on every call, so changing today between calls moves the
        // numbering to a new day or month.
        return std::make_unique<OrderNumbering>(db(), NumberingSettings{mode, custom}, [this] { return today; });
    }
    // Saves an order the way the order window does: number, header and counter in one transaction.
    // `orderDay` is the 接单日期 the user picked, today unless given.
    QString save(OrderNumbering &n, const QString &displayed, QDate orderDay = {})
    {
        Transaction t(db());
        // The confirmed number can differ from the displayed one when the counter moved after the
        // proposal.
        const QString number = n.ConfirmOrderNumber(displayed);
        OrderBuilder(db())
            .number(number)
            .set("日期", orderDateText(orderDay.isValid() ? orderDay : today))
            .state("未打印")
            .insert();
        n.AdvanceOrderCounter();
        t.commit();
        return number;
    }
    // djno is read as a single row whose 送货单日期 column holds the prefix of the current sequence.
    QString counterPrefix() { return db().scalar(QStringLiteral("SELECT 送货单日期 FROM djno")).toString(); }
};

// Monthly numbers are the year-month prefix plus a four-digit sequence: 202612 + 0001, then 0002
// later in the same month. A new month restarts at 0001 under 202701.
TEST_P(NumberingTest, MonthlyNumbersRestartWithTheMonth)
{
    auto n = numbering(kMonthly);
    const QString first = n->ProposeOrderNumber();
    EXPECT_EQ(first, QStringLiteral("2026120001"));
    EXPECT_EQ(counterPrefix(), QStringLiteral("202612"));
    EXPECT_EQ(save(*n, first), first);
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120002"));
    today = QDate(2026, 12, 31);
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("2026120002"));
    today = QDate(2027, 1, 1);
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2027010001"));
    EXPECT_EQ(counterPrefix(), QStringLiteral("202701"));
}

TEST_P(NumberingTest, DailyNumbersRestartEachDay)
{
    auto n = numbering(kDaily);
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("202612120001"));
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("202612120002"));
    today = today.addDays(1);
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("202612130001"));
}

// In custom mode, prefix ZP gives ZP0001 then ZP0002 across a year end, and an empty prefix gives
// 0001 then 0002, because the prefix never changes. shd and djno are reset at the start of each
// pass.
TEST_P(NumberingTest, CustomPrefixNeverRestarts)
{
    for (const QString &prefix : {QStringLiteral("ZP"), QString()}) {
        db().exec(QStringLiteral("DELETE FROM shd"));
        db().exec(QStringLiteral("UPDATE djno SET 送货单日期 = '', 送货单号 = 1"));
        auto n = numbering(QStringLiteral("自定格式"), prefix);
        today = QDate(2026, 12, 31);
        EXPECT_EQ(save(*n, n->ProposeOrderNumber()), prefix + QStringLiteral("0001"));
        today = QDate(2027, 1, 1);
        EXPECT_EQ(save(*n, n->ProposeOrderNumber()), prefix + QStringLiteral("0002"));
        EXPECT_EQ(n->ProposeOrderNumber(), prefix + QStringLiteral("0003"));
    }
}

// Two windows share one counter: when the other window saves 0001 first, the stale 0001 shown here
// is stored as 0002.
TEST_P(NumberingTest, StaleProposalIsStoredUnderTheCountersNumber)
{
    auto here = numbering(kMonthly);
    auto there = numbering(kMonthly);
    const QString shown = here->ProposeOrderNumber();
    EXPECT_EQ(save(*there, there->ProposeOrderNumber()), QStringLiteral("2026120001"));
    EXPECT_EQ(save(*here, shown), QStringLiteral("2026120002"));
    EXPECT_EQ(there->ProposeOrderNumber(), QStringLiteral("2026120003"));
}

// Deleting the newest order lets its number 0003 be proposed again. An order 0007 inserted outside
// the counter moves the next proposal to 0008.
TEST_P(NumberingTest, DeletedLastOrderOfTodayIsReused)
{
    auto n = numbering(kMonthly);
    for (int i = 0; i < 3; ++i)
        save(*n, n->ProposeOrderNumber());
    db().exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 = '2026120003'"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120003"));
    // Orders the counter missed (typed in elsewhere) move it forward.
    OrderBuilder(db()).number("2026120007").set("日期", orderDateText(today)).insert();
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120008"));
}

// The proposal is a number no order carries, whatever 接单日期 the stored orders have: a
// back-dated order and a copy (which keeps its source's date) count as much as today's.
TEST_P(NumberingTest, ProposalSkipsNumbersOfOrdersDatedOtherDays)
{
    auto n = numbering(kMonthly);
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("2026120001"));
    EXPECT_EQ(save(*n, n->ProposeOrderNumber(), QDate(2026, 12, 1)), QStringLiteral("2026120002"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120003"));

    OrderBuilder(db()).number("2026110001").set("日期", orderDateText(QDate(2026, 11, 20))).insert();
    EXPECT_EQ(OrderStore(db()).copy(*n, n->ProposeOrderNumber(), QStringLiteral("2026110001")),
              QStringLiteral("2026120003"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120004"));
    // The newest, back-dated, is deleted: its number is proposed again.
    db().exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 = '2026120003'"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120003"));
}

// A monthly prefix is the start of every daily number of the month, and a daily prefix the start
// of a monthly number from sequence 1200 on: the repair reads only numbers of its own mode.
TEST_P(NumberingTest, SwitchingModesOnADayWithOrdersKeepsEachModesSequence)
{
    auto daily = numbering(kDaily);
    save(*daily, daily->ProposeOrderNumber());
    save(*daily, daily->ProposeOrderNumber());
    auto monthly = numbering(kMonthly);
    EXPECT_EQ(save(*monthly, monthly->ProposeOrderNumber()), QStringLiteral("2026120001"));
    EXPECT_EQ(monthly->ProposeOrderNumber(), QStringLiteral("2026120002"));
    // Back to daily numbers the same day: on past those already stored.
    daily = numbering(kDaily);
    EXPECT_EQ(daily->ProposeOrderNumber(), QStringLiteral("202612120003"));

    db().exec(QStringLiteral("DELETE FROM shd"));
    OrderBuilder(db()).number("2026121212").set("日期", orderDateText(today)).insert();
    monthly->ProposeOrderNumber();
    daily = numbering(kDaily);
    EXPECT_EQ(daily->ProposeOrderNumber(), QStringLiteral("202612120001"));
    // Proposing consumes nothing, so asking twice gives the same number.
    EXPECT_EQ(daily->ProposeOrderNumber(), QStringLiteral("202612120001"));
}

// A daily proposal shown before midnight is saved under the prefix it showed; the next proposal
// uses the new day's prefix.
TEST_P(NumberingTest, WindowOpenOverMidnightSavesUnderTheShownPrefix)
{
    auto n = numbering(kDaily);
    const QString shown = n->ProposeOrderNumber();
    today = today.addDays(1);
    EXPECT_EQ(save(*n, shown), QStringLiteral("202612120001"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("202612130001"));
}

// Sequences are padded to four digits but never cut, so 9999 is followed by 10000, giving
// 20261210000. After the counter is set back to 5, the stored five-digit number still counts as
// the highest, so 10001 is proposed.
TEST_P(NumberingTest, SequencePast9999StaysUnique)
{
    auto n = numbering(kMonthly);
    n->ProposeOrderNumber();
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 9999"));
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("2026129999"));
    EXPECT_EQ(save(*n, n->ProposeOrderNumber()), QStringLiteral("20261210000"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("20261210001"));
    // Today's repair reads the five-digit number as the highest, not "2026129999".
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 5"));
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("20261210001"));
}

// An empty djno table gets exactly one new row on first use.
TEST_P(NumberingTest, MissingCounterRowIsCreated)
{
    db().exec(QStringLiteral("DELETE FROM djno"));
    auto n = numbering(kMonthly);
    EXPECT_EQ(n->ProposeOrderNumber(), QStringLiteral("2026120001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM djno")).toInt(), 1);
}

// Purchase numbers are JH plus the month prefix, even in daily order mode, and each call consumes
// one. A stored JH2026120005 moves the next to 0006, and a new month restarts at 0001.
TEST_P(NumberingTest, PurchaseNumbersRunPerMonth)
{
    auto n = numbering(kDaily);
    EXPECT_EQ(n->NextPurchaseNumber(), QStringLiteral("JH2026120001"));
    EXPECT_EQ(n->NextPurchaseNumber(), QStringLiteral("JH2026120002")) << "starting a document consumes its number";
    PurchaseBuilder(db()).number("JH2026120005").date(today).insert();
    EXPECT_EQ(n->NextPurchaseNumber(), QStringLiteral("JH2026120006"));
    today = QDate(2027, 1, 3);
    EXPECT_EQ(n->NextPurchaseNumber(), QStringLiteral("JH2027010001"));
}

INSTANTIATE_ENGINES(NumberingTest);

// orderPrefix uses the date for the two built-in modes and the custom prefix for any other mode
// text; orderDateText writes the date in 年月日 form.
TEST(NumberFormat, SequenceAndPrefixes)
{
    EXPECT_EQ(formatSequence(7), QStringLiteral("0007"));
    EXPECT_EQ(formatSequence(1234), QStringLiteral("1234"));
    EXPECT_EQ(formatSequence(12345), QStringLiteral("12345"));
    const QDate d(2026, 3, 9);
    EXPECT_EQ(orderPrefix({QStringLiteral("每月从1开始"), QStringLiteral("X")}, d), QStringLiteral("202603"));
    EXPECT_EQ(orderPrefix({QStringLiteral("每天从1开始"), QStringLiteral("X")}, d), QStringLiteral("20260309"));
    EXPECT_EQ(orderPrefix({QStringLiteral("随便"), QStringLiteral("X")}, d), QStringLiteral("X"));
    EXPECT_EQ(orderDateText(d), QStringLiteral("2026年03月09日"));
}

} // namespace
