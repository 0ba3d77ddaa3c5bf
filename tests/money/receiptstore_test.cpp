/*
 * Tests ReceiptStore against a database on each engine the fixture is instantiated for. save
 * checks a typed receipt and stores it in whole cents. slip and markPrinted work on the rows
 * ticked in a TickedRows for one owner, and approve, unapprove and deleteTicked act on those ticks
 * alone. TableSource edit rows over ywsk must read an amount as save does, and must refuse an
 * amount below what was written off, even when the write-off came through a second connection
 * after the row was loaded. A last plain test pins the printed text of the receipt number, date
 * and amount.
 */
#include "db/database.h"
#include "list/tablesource.h"
#include "list/tickedrows.h"
#include "money/cents.h"
#include "money/receiptstore.h"
#include "money/writeoffstore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

namespace {

// Builds a QString from a UTF-8 literal; every table, column and value text below is written in
// Chinese and passes through it.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ReceiptStoreTest : public EngineTest
{
protected:
    // Inserts one receipt with a fixed date and the given amount, and sets 状态 only when a state is
    // passed; returns the new 编号.
    int receipt(const char *customer, double amount, const char *state = nullptr)
    {
        ReceiptBuilder b(db());
        b.customer(u(customer)).amount(amount).date(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        if (state)
            b.state(u(state));
        return b.insert();
    }
    // A TickedRows over ywsk, keyed by the integer column 编号 and held per owner; "ws1" is the
    // default, and a second owner stands for another workstation whose ticks must stay untouched.
    TickedRows ticks(const char *owner = "ws1")
    {
        return TickedRows(db(), u(owner), u("ywsk"), u("编号"), TickedRows::KeyKind::Integer);
    }
    // A NULL 状态 comes back as an empty string through toString, which the tests read as "no
    // state".
    QString state(int number)
    {
        return db().scalar(u("SELECT 状态 FROM ywsk WHERE 编号 = :n"), {{u("n"), number}}).toString();
    }
    int count() { return db().scalar(u("SELECT COUNT(*) FROM ywsk")).toInt(); }
};

TEST_P(ReceiptStoreTest, ANewReceiptIsCheckedAndStoredToTheCent)
{
    struct Case
    {
        const char *customer, *date, *amount;
        ReceiptRefusal refusal;
    };
    // Each case breaks one rule and keeps the others valid, so the refusal names that rule. "一百"
    // and "12.3.4" do not parse; "0" and "-5" parse but are not positive; the too-large case has
    // eleven integer digits.
    const Case cases[] = {
        {"", "2026-12-05", "100", ReceiptRefusal::NoCustomer},
        {"金鼎装饰", "", "100", ReceiptRefusal::NoDate},
        {"金鼎装饰", "2026-13-05", "100", ReceiptRefusal::BadDate},
        {"金鼎装饰", "2026-12-05", "", ReceiptRefusal::NoAmount},
        {"金鼎装饰", "2026-12-05", "一百", ReceiptRefusal::BadAmount},
        {"金鼎装饰", "2026-12-05", "12.3.4", ReceiptRefusal::BadAmount},
        {"金鼎装饰", "2026-12-05", "0", ReceiptRefusal::AmountNotPositive},
        {"金鼎装饰", "2026-12-05", "-5", ReceiptRefusal::AmountNotPositive},
        {"金鼎装饰", "2026-12-05", "99999999999", ReceiptRefusal::AmountTooLarge},
    };
    ReceiptStore store(db());
    for (const Case &c : cases) {
        // The fields go in order: customer, date, account, receiver, amount, remark. Passing false
        // saves without the printed state. Every refusal must also have a non-empty message.
        EXPECT_EQ(store.save({u(c.customer), u(c.date), {}, {}, u(c.amount), {}}, false), c.refusal) << c.amount;
        EXPECT_FALSE(receiptRefusalMessage(c.refusal).isEmpty());
    }
    EXPECT_EQ(count(), 0) << "a refused receipt stores nothing";

    int number = 0;
    qint64 cents = 0;
    // Passing true stores the receipt as 已打印, and the two pointers receive the new 编号 and the
    // amount in cents. The amount text carries a thousands comma and half a cent.
    ASSERT_EQ(store.save({u("金鼎装饰"), u("2026-12-05"), u("工商银行"), u("王芳"), u("1,234.505"), u("定金")}, true, &number,
                         &cents),
              ReceiptRefusal::None);
    // 1234.505 is 123450.5 cents; the tie goes to the even 123450, not to 123451.
    EXPECT_EQ(cents, 123450) << "half a cent goes to the even cent";
    SqlQuery q(db(), u("SELECT 客户名称, 日期, 收入帐户, 收款人, 金额, 备注, 状态 FROM ywsk WHERE 编号 = :n"));
    q.bind(u("n"), number).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u("金鼎装饰"));
    EXPECT_EQ(q.value(1).toDateTime().date(), QDate(2026, 12, 5));
    EXPECT_EQ(q.value(2).toString(), u("工商银行"));
    // The stored 金额 is compared as whole cents, not as a double.
    EXPECT_EQ(Cents::of(q.value(4)), 123450);
    EXPECT_EQ(q.value(6).toString(), u("已打印"));
    // Blank account and receiver with false leave 状态 empty and store NULL, not an empty string, in
    // 收入帐户.
    ASSERT_EQ(store.save({u("金鼎装饰"), u("2026-12-06"), {}, {}, u("8"), {}}, false, &number), ReceiptRefusal::None);
    EXPECT_TRUE(state(number).isEmpty());
    EXPECT_TRUE(db().scalar(u("SELECT 收入帐户 FROM ywsk WHERE 编号 = :n"), {{u("n"), number}}).isNull())
        << "an empty box stores nothing";
}

TEST_P(ReceiptStoreTest, OneSlipForTheTickedReceiptsThenTheyArePrintedUnlessApproved)
{
    // 0.1 and 0.2 are chosen because their double sum is not exactly 0.3; the second receipt is
    // already approved.
    const int first = receipt("金鼎装饰", 0.1);
    const int second = receipt("华联超市", 0.2, "已审核");
    const int other = receipt("华联超市", 50);
    ReceiptStore store(db());
    TickedRows t = ticks();
    // With nothing ticked there is no slip at all.
    EXPECT_FALSE(store.slip(t).has_value());
    t.setTicked(first, true);
    t.setTicked(second, true);
    const std::optional<ReceiptSlip> slip = store.slip(t);
    ASSERT_TRUE(slip);
    // The slip takes first's number and customer, although the other ticked receipt belongs to
    // another customer, and its amount totals both.
    EXPECT_EQ(slip->number, first);
    EXPECT_EQ(slip->customer, u("金鼎装饰"));
    EXPECT_EQ(slip->cents, 30) << "0.1 + 0.2 prints 0.30";
    // markPrinted sets 已打印 on the ticked receipts but keeps the approved one's 已审核. It leaves the
    // unticked receipt alone and clears the ticks.
    store.markPrinted(t);
    EXPECT_EQ(state(first), u("已打印"));
    EXPECT_EQ(state(second), u("已审核"));
    EXPECT_TRUE(state(other).isEmpty());
    EXPECT_EQ(t.count(), 0);
}

TEST_P(ReceiptStoreTest, ApproveUnapproveAndDeleteActOnTheTickedReceiptsOnly)
{
    const int waiting = receipt("金鼎装饰", 10);
    const int approved = receipt("金鼎装饰", 20, "已审核");
    const int settled = receipt("金鼎装饰", 30, "已核销");
    // The settled receipt carries 30 in 已核销, which unapprove must keep.
    db().exec(u("UPDATE ywsk SET 已核销 = 30 WHERE 编号 = :n"), {{u("n"), settled}});
    const int elsewhere = receipt("华联超市", 40);
    ReceiptStore store(db());
    TickedRows mine = ticks();
    // Every action below uses mine, so elsewhere, ticked only by ws2, must stay as it is.
    TickedRows theirs = ticks("ws2");
    theirs.setTicked(elsewhere, true);

    mine.setTicked(settled, true);
    // unapprove returns the number of receipts it changed, here the one 已核销 receipt, whose state
    // it clears.
    EXPECT_EQ(store.unapprove(mine), 1);
    EXPECT_TRUE(state(settled).isEmpty());
    EXPECT_EQ(db().scalar(u("SELECT 已核销 FROM ywsk WHERE 编号 = :n"), {{u("n"), settled}}).toDouble(), 30.0)
        << "the written-off amount stays";

    mine.setTicked(waiting, true);
    EXPECT_EQ(store.approve(mine), 1);
    EXPECT_EQ(state(waiting), u("已审核"));
    EXPECT_TRUE(state(elsewhere).isEmpty()) << "another workstation's ticks are its own";

    const int fresh = receipt("金鼎装饰", 5);
    mine.setTicked(approved, true);
    mine.setTicked(settled, true);
    mine.setTicked(fresh, true);
    EXPECT_EQ(
        expectAtomic(db(), {u("ywsk"), u("list_ticks")}, [&] { return store.deleteTicked(mine) == 1; }) > 1,
        true);
    EXPECT_EQ(count(), 4) << "the approved receipt and the one written off stay";
    EXPECT_EQ(mine.count(), 0);
    EXPECT_EQ(theirs.count(), 1);
}

// The edit row of 修改 reads an amount as the entry does: refused in the same words, and what
// it takes goes in to the cent, halves to even, read back alike on both engines.
TEST_P(ReceiptStoreTest, TheEditRowTakesAnAmountAsTheEntryDoes)
{
    const int no = receipt("金鼎装饰", 100);
    ReceiptStore store(db());
    // For cases with 0 in cents, entry and edit row must both refuse. "0.005" is half a cent and
    // rounds to the even 0, so it is not positive. "0.015" rounds 1.5 up to 2, while "0.025"
    // rounds 2.5 down to 2. "1,234.565" gives 123456. "1e5" is refused as a form, and
    // "9999999999.99", with ten integer digits, is the largest amount taken.
    const struct
    {
        const char *typed;
        qint64 cents; // 0: refused
    } cases[] = {
        {"-5", 0},
        {"0", 0},
        {"0.005", 0},
        {"1e5", 0},
        {"12345678901234567890", 0},
        {"", 0},
        {"一百", 0},
        {"0.015", 2},
        {"0.025", 2},
        {"1,234.565", 123456},
        {"9999999999.99", 999999999999},
    };
    // The stored 金额 is read as a double and compared exactly with Cents::amount, so a value stored
    // with a fraction of a cent fails.
    auto stored = [&](const QVariant &number) {
        return db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :n"), {{u("n"), number}}).toDouble();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        int entered = 0;
        // The same text is saved as a new receipt, giving the entry's verdict to compare with the
        // edit row's.
        const ReceiptRefusal entry =
            store.save({u("金鼎装饰"), u("2026-12-05"), {}, {}, u(c.typed), {}}, false, &entered);
        // A fresh TableSource is made for each case, so every case starts from the stored row.
        TableSource row(db(), u("ywsk"), u("编号 = :bh"), {{u("bh"), no}}, {});
        row.load();
        QString why;
        // setValue returns whether the cell took the text, and fills why with the refusal text.
        const bool took = row.setValue(0, row.fields().indexOf(u("金额")), u(c.typed), nullptr, &why);
        ASSERT_EQ(took, c.cents != 0);
        ASSERT_EQ(entry == ReceiptRefusal::None, took);
        if (!took) {
            // A refusal uses the entry's message word for word and leaves no pending change.
            EXPECT_EQ(why, receiptRefusalMessage(entry));
            EXPECT_FALSE(row.isPending(0));
            continue;
        }
        // After the write, the edited receipt and the newly entered one hold the same cents.
        row.write({0});
        EXPECT_EQ(stored(no), Cents::amount(c.cents)) << "the cent itself, not a fraction of one";
        EXPECT_EQ(stored(entered), Cents::amount(c.cents));
    }
}

// A receipt's money written off against orders stays where it went: its amount may go down to
// what was written off and no further, also when the write-off ran on another workstation
// after the edit row was opened; its customer no longer changes.
TEST_P(ReceiptStoreTest, MoneyWrittenOffMeanwhileIsTheLeastTheAmountCanBecome)
{
    // An order of 60 for the same customer gives settleCustomer something to write the receipt off
    // against.
    OrderBuilder(db()).number(u("D1")).customer(u("金鼎装饰")).set(u("总金额"), 60).insert();
    const int no = receipt("金鼎装饰", 100);
    const TableRows rows = ReceiptStore::receiptRows(no);
    TableSource mine(db(), rows.table, rows.where, rows.params, rows.orderBy);
    mine.load();
    const int amount = mine.fields().indexOf(u("金额"));
    // 50 is taken here because nothing has been written off yet.
    ASSERT_TRUE(mine.setValue(0, amount, u("50")));
    {
        // The second connection closes at the end of this block, before mine writes. Its
        // settlement must report 1 and leaves 已核销 at 60, as checked at the end.
        std::unique_ptr<Database> other = m_test->reopen();
        ASSERT_EQ(WriteOffStore(*other).settleCustomer(u("金鼎装饰")), 1);
    }
    // Returns the RowRefused message, or an empty string when the write went through.
    auto refusal = [&] {
        try {
            mine.write({0});
        } catch (const RowRefused &refused) {
            return refused.message();
        }
        return QString();
    };
    auto stored = [&] {
        return db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :n"), {{u("n"), no}}).toDouble();
    };
    const QString below = u("这笔收款已核销 60.00 元到业务单，收款金额不能少于 60.00 元！");

    // The write checks 已核销 as it stands now, not as it was when loaded, so 50 is refused. The row
    // then shows the table's 100 again.
    EXPECT_EQ(refusal(), below);
    EXPECT_EQ(stored(), 100.0);
    EXPECT_EQ(mine.value(0, amount).toDouble(), 100.0) << "the row shows what the table holds";
    ASSERT_TRUE(mine.setValue(0, mine.fields().indexOf(u("客户名称")), u("华联超市")));
    EXPECT_EQ(refusal(), u("收款已核销到业务单，不能再修改客户！"));
    ASSERT_TRUE(mine.setValue(0, amount, u("59.99")));
    EXPECT_EQ(refusal(), below);
    // 60, equal to the amount written off, is taken, and so is 80 above it.
    for (const double kept : {60.0, 80.0}) {
        ASSERT_TRUE(mine.setValue(0, amount, kept));
        EXPECT_TRUE(refusal().isEmpty());
        EXPECT_EQ(stored(), kept);
    }
    EXPECT_EQ(db().scalar(u("SELECT 已核销 FROM ywsk WHERE 编号 = :n"), {{u("n"), no}}).toDouble(), 60.0);
}

// Runs every TEST_P above once for each engine.
INSTANTIATE_ENGINES(ReceiptStoreTest);

// The number is padded to eight digits, and the date zero-pads month and day. 50 cents prints with
// no leading zero ("￥.50"), while 100 cents prints "￥1.00".
TEST(ReceiptTextTest, NumberDateAndAmountAsPrinted)
{
    EXPECT_EQ(receiptNumberText(15), u("No:00000015"));
    EXPECT_EQ(receiptDateText(QDate(2026, 3, 5)), u("2026年03月05日"));
    EXPECT_EQ(receiptAmountText(123450), u("￥1,234.50"));
    EXPECT_EQ(receiptAmountText(50), u("￥.50"));
    EXPECT_EQ(receiptAmountText(100), u("￥1.00"));
}

} // namespace
