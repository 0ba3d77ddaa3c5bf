/*
 * Checks WriteOffStore, which pays a customer's open orders in shd out of its receipts in ywsk.
 * Each run pairs open orders and receipts one to one. For each pair it moves the smaller of the
 * two open amounts, in whole cents, from the receipt's 已核销 to the order's 已收金额, and sets a state
 * on whichever side is then full. A run reports its pair count and whether another run could pair
 * more, so callers repeat it until nothing is left. The fixture runs on each engine, inserts rows
 * through builders and reads each side back as "cents state". CentsTest checks parsing, rounding
 * and formatting of amounts on their own.
 */
#include "db/database.h"
#include "money/cents.h"
#include "money/writeoffstore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <QThread>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class WriteOffStoreTest : public EngineTest
{
protected:
    // Inserts one order; received and state are optional, and the pair cases below rely on a
    // missing received counting as 0.
    int order(const char *number, const char *customer, const QVariant &total, const QVariant &received = {},
              const char *state = nullptr)
    {
        OrderBuilder b(db());
        b.number(u(number)).customer(u(customer)).set(u("总金额"), total).set(u("已收金额"), received);
        if (state)
            b.state(u(state));
        return b.insert();
    }
    // Receipts of one customer get distinct days, so the order in which they are met is fixed by
    // date as well as by insertion.
    int receipt(const char *customer, const QVariant &amount, int day, const QVariant &writtenOff = {})
    {
        return ReceiptBuilder(db())
            .customer(u(customer))
            .amount(amount)
            .date(QDateTime(QDate(2026, 12, day), QTime(0, 0)))
            .set(u("已核销"), writtenOff)
            .insert();
    }
    // "received state" of an order, "written-off state" of a receipt, amounts in cents.
    QString orderIs(const char *number)
    {
        SqlQuery q(db(), u("SELECT 已收金额, 状态 FROM shd WHERE 送货单号 = :n"));
        q.bind(u("n"), u(number)).exec();
        q.next();
        // trimmed() drops the trailing space when the state is empty, so an order with money but
        // no state reads as just its cents, e.g. 30 received reads "3000".
        return QStringLiteral("%1 %2").arg(Cents::of(q.value(0))).arg(q.value(1).toString()).trimmed();
    }
    QString receiptIs(int id)
    {
        SqlQuery q(db(), u("SELECT 已核销, 状态 FROM ywsk WHERE 编号 = :n"));
        q.bind(u("n"), id).exec();
        q.next();
        return QStringLiteral("%1 %2").arg(Cents::of(q.value(0))).arg(q.value(1).toString()).trimmed();
    }
    qint64 sumCents(const char *sql) { return Cents::of(db().scalar(u(sql))); }
};

TEST_P(WriteOffStoreTest, PairsInLockStepAndAsksForAnotherRunUntilNothingIsLeftToPair)
{
    order("O1", "金鼎装饰", 100);
    order("O2", "金鼎装饰", 50);
    const int r1 = receipt("金鼎装饰", 30, 1);
    const int r2 = receipt("金鼎装饰", 200, 2);
    WriteOffStore store(db());
    EXPECT_EQ(store.openCustomerNames(), QStringList{u("金鼎装饰")});

    // Lock step: O1 (open 100) meets R1 (30) and takes 30, which fills R1; O2 (open 50) meets R2
    // (200) and takes 50, which fills O2. That makes two pairs, and O1 and R2 are both still open.
    WriteOffStore::Outcome first = store.settleAll();
    EXPECT_EQ(first.pairs, 2);
    EXPECT_TRUE(first.moreToSettle) << "O1 is still open and R2 has money left";
    EXPECT_EQ(orderIs("O1"), u("3000"));
    EXPECT_EQ(receiptIs(r1), u("3000 已核销"));
    EXPECT_EQ(orderIs("O2"), u("5000 已收款"));
    EXPECT_EQ(receiptIs(r2), u("5000"));

    // The second run pairs O1 (open 70) with R2 (open 150). 70 moves, O1 is full, and R2 keeps 80
    // with no order left to take it, so moreToSettle is false.
    WriteOffStore::Outcome second = store.settleAll();
    EXPECT_EQ(second.pairs, 1);
    EXPECT_FALSE(second.moreToSettle);
    EXPECT_EQ(orderIs("O1"), u("10000 已收款"));
    EXPECT_EQ(receiptIs(r2), u("12000")) << "80 stay open on the receipt";
    // With no open order the customer leaves the list, and a further run pairs nothing.
    EXPECT_TRUE(store.openCustomerNames().isEmpty());
    EXPECT_EQ(store.settleAll().pairs, 0);
}

// Each case: one order and one receipt of one customer, as stored, and what the run leaves.
struct PairCase
{
    const char *name;
    QVariant total, received, amount, writtenOff;
    const char *orderAfter;
    const char *receiptAfter;
};

TEST_P(WriteOffStoreTest, EveryPairIsDecidedInWholeCents)
{
    // In cents: a total of 0.3 with 0.1 received leaves 20 open, exactly the receipt's 20, which a
    // floating-point comparison could miss. In the fourth case the order has 9999 - 1 = 9998 open
    // and the receipt 10000 - 2 = 9998, so both close.
    const PairCase cases[] = {
        {"missing amounts count as 0", 80, {}, 80, {}, "8000 已收款", "8000 已核销"},
        {"0.1 + 0.2 pays 0.3", 0.3, 0.1, 0.2, {}, "30 已收款", "20 已核销"},
        {"33.33 three times pays 99.99", 99.99, 66.66, 33.33, {}, "9999 已收款", "3333 已核销"},
        {"a receipt left with a part", 99.99, 0.01, 100, 0.02, "9999 已收款", "10000 已核销"},
        {"a hair under the total is paid", 100, 99.9999999, 5, {}, "9999999", ""},
        {"an overpaid order takes no part", 50, 60, 10, {}, "6000", "0"},
    };
    int n = 0;
    for (const PairCase &c : cases) {
        // Each case gets its own order number C1, C2, … and its own customer, so no case sees
        // another's rows.
        const QByteArray number = QByteArray("C") + QByteArray::number(++n);
        const QByteArray customer = QByteArray("客户") + QByteArray::number(n);
        order(number.constData(), customer.constData(), c.total, c.received);
        const int r = receipt(customer.constData(), c.amount, 1, c.writtenOff);
        WriteOffStore(db()).settleCustomer(QString::fromUtf8(customer));
        SCOPED_TRACE(c.name);
        // 99.9999999 rounds to 10000 cents, the same as the total, so no cent is open; this case
        // is judged by what did not happen instead of by orderAfter.
        if (QByteArray(c.name) == "a hair under the total is paid") {
            // No whole cent is open: nothing moves, and the order counts as settled.
            EXPECT_EQ(receiptIs(r), u("0"));
            EXPECT_FALSE(WriteOffStore(db()).openCustomerNames().contains(QString::fromUtf8(customer)));
            continue;
        }
        EXPECT_EQ(orderIs(number.constData()), u(c.orderAfter));
        EXPECT_EQ(receiptIs(r), u(c.receiptAfter));
    }
}

TEST_P(WriteOffStoreTest, LeavesCustomersWithoutAnOpenOrderAndWritesEachPairWholeOrNotAtAll)
{
    // A1 is full and already 已收款, so its customer has nothing open and is left out, even though
    // its receipt of 40 is unused.
    order("A1", "城南烟酒店", 100, 100, "已收款");
    const int spare = receipt("城南烟酒店", 40, 1);
    order("B1", "华联超市", 120);
    const int paying = receipt("华联超市", 120, 1);
    EXPECT_EQ(WriteOffStore(db()).openCustomerNames(), QStringList{u("华联超市")});

    // expectAtomic refuses each statement of the settle in turn and checks that shd and ywsk are
    // unchanged after each failure. The count it returns must exceed 2, and the settle must report
    // one pair.
    EXPECT_GT(expectAtomic(db(), {u("shd"), u("ywsk")},
                           [&] { return WriteOffStore(db()).settleCustomer(u("华联超市")) == 1; }),
              2);
    EXPECT_EQ(orderIs("B1"), u("12000 已收款"));
    EXPECT_EQ(receiptIs(paying), u("12000 已核销"));
    EXPECT_EQ(receiptIs(spare), u("0")) << "a receipt of a customer with nothing open is untouched";
}

TEST_P(WriteOffStoreTest, TwoRunsAtOnceSettleEachReceiptOnce)
{
    // Many customers, each with two orders and one receipt paying both in two runs.
    {
        Transaction t(db());
        for (int i = 0; i < 60; ++i) {
            const QByteArray c = "客户" + QByteArray::number(i);
            // Per customer, orders of 10.10 and 20.20 and receipts of 25.25 (day 1) and 5.05 (day
            // 2), so each side holds 30.30.
            order((c + "-1").constData(), c.constData(), 10.10);
            order((c + "-2").constData(), c.constData(), 20.20);
            receipt(c.constData(), 25.25, 1);
            receipt(c.constData(), 5.05, 2);
        }
        t.commit();
    }
    QString failure;
    // Each thread opens its own Database through reopen(), so the two runs use separate
    // connections; a DbError from either is kept for the check below.
    auto run = [&] {
        try {
            std::unique_ptr<Database> own = m_test->reopen();
            WriteOffStore(*own).settleAll();
        } catch (const DbError &e) {
            failure = e.message();
        }
    };
    QThread *a = QThread::create(run);
    QThread *b = QThread::create(run);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Whatever each run took, money reached orders exactly as it left receipts, and no
    // receipt gave more than it holds.
    EXPECT_EQ(sumCents("SELECT SUM(已收金额) FROM shd"), sumCents("SELECT SUM(已核销) FROM ywsk"));
    // The 0.001 slack allows for amounts stored as floating point; it is under a cent, so an
    // overdraw of a whole cent still counts.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM ywsk WHERE 已核销 > 金额 + 0.001")).toInt(), 0);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd WHERE 已收金额 > 总金额 + 0.001")).toInt(), 0);
}

INSTANTIATE_ENGINES(WriteOffStoreTest);

TEST(CentsTest, TypedAmountsAndStoredValues)
{
    // "1,234.50" is accepted while "12,34", an exponent, a lone sign or point, letters and empty
    // text all give no value; surrounding spaces are ignored.
    const std::pair<const char *, std::optional<qint64>> typed[] = {
        {"1234.5", 123450}, {"1,234.50", 123450}, {".5", 50},     {"-3", -300},    {"2.675", 268},
        {"2.665", 266},     {"2.6651", 267},      {" 7 ", 700},    {"", {}},        {"abc", {}},
        {"1.2.3", {}},      {"12,34", {}},        {"1e5", {}},     {"-", {}},       {".", {}},
    };
    // A half cent goes to the even cent: 2.675 becomes 268 and 2.665 becomes 266, while 2.6651
    // lies above the half and becomes 267.
    for (const auto &[text, cents] : typed)
        EXPECT_EQ(Cents::parse(QString::fromUtf8(text)), cents) << text;
    // The double 0.1 + 0.2 is not exactly 0.3 but maps to the same cent count; a null variant is 0
    // and text is parsed.
    EXPECT_EQ(Cents::of(QVariant(0.1 + 0.2)), Cents::of(QVariant(0.3)));
    EXPECT_EQ(Cents::of(QVariant()), 0);
    EXPECT_EQ(Cents::of(QVariant(QStringLiteral("99.99"))), 9999);
    // text() groups thousands with commas, always shows two decimals and puts the sign first.
    EXPECT_EQ(Cents::text(123450), QStringLiteral("1,234.50"));
    EXPECT_EQ(Cents::text(50), QStringLiteral("0.50"));
    EXPECT_EQ(Cents::text(-100000), QStringLiteral("-1,000.00"));
}

} // namespace
