/*
 * Tests ExpenseStore: posting a row from the working table zcdj into the book zcdjM, the refusals
 * a posting gives, searching and approving booked rows, and the cent arithmetic of quantity times
 * price. The fixture's working() inserts a working row and returns its 编号 through RETURNING, and
 * booked() lists the suppliers that the store's book query keeps for a set of filter values.
 * Posting is checked for atomicity and for two connections racing on one row. The store tests run
 * once per engine; the amount tests need no database.
 */
#include "db/database.h"
#include "money/cents.h"
#include "money/expensestore.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <QThread>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ExpenseStoreTest : public EngineTest
{
protected:
    // Quantity and price are fixed at 2 and 10, but the given amount goes into both 金额 and 已付金额,
    // so a test sets the amount apart from quantity times price. A null day or a null amount is
    // passed through, which builds the rows that posting must refuse.
    int working(const char *supplier, const QVariant &amount, const QVariant &day = QDateTime(QDate(2026, 12, 5), QTime(0, 0)),
                const char *type = "已付款")
    {
        return db()
            .scalar(u("INSERT INTO zcdj (支出类型, 日期, 供应商, 支出项目, 数量, 单价, 金额, 已付金额, 支出人) "
                      "VALUES (:lx, :rq, :gys, '喷绘布', 2, 10, :je, :je, '王芳') RETURNING 编号"),
                    {{u("lx"), u(type)}, {u("rq"), day}, {u("gys"), u(supplier)}, {u("je"), amount}})
            .toInt();
    }
    // The table name is spliced into the SQL text, not bound, so only names written in the tests
    // reach it.
    int count(const char *table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u(table))).toInt(); }
    // Wrapping the book query as a derived table orders its rows by 编号 whatever order the query
    // has of its own, so each case's expected suppliers are listed in posting order.
    QStringList booked(const QVariantMap &values)
    {
        const ListStatement s = ExpenseStore::bookQuery().statement(db().dialect(), values);
        SqlQuery q(db(), QStringLiteral("SELECT 供应商 FROM (%1) AS t ORDER BY 编号").arg(s.select));
        q.bind(s.params).exec();
        QStringList suppliers;
        while (q.next())
            suppliers << q.value(0).toString();
        return suppliers;
    }
};

TEST_P(ExpenseStoreTest, PostingMovesTheOneRowIntoTheBookWholeOrNotAtAll)
{
    working("甲材料", 20);
    // Posting the middle one of three rows shows that only the given 编号 moves, not the first or
    // the last row inserted.
    const int middle = working("乙材料", 35.5);
    working("丙材料", 8);
    ExpenseStore store(db());
    EXPECT_GT(expectAtomic(db(), {u("zcdj"), u("zcdjM")}, [&] { return store.post(middle) == PostRefusal::None; }), 2);
    EXPECT_EQ(count("zcdj"), 2) << "only the row posted leaves the working list";
    SqlQuery q(db(), u("SELECT 供应商, 支出项目, 数量, 单价, 金额, 已付金额, 支出人, 支出类型, 审核 FROM zcdjM"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u("乙材料"));
    EXPECT_EQ(q.value(1).toString(), u("喷绘布"));
    // Cents::of turns the stored 35.5 into 3550 cents, so the check does not depend on how the
    // engine returns the decimal.
    EXPECT_EQ(Cents::of(q.value(4)), 3550);
    EXPECT_EQ(q.value(6).toString(), u("王芳"));
    EXPECT_EQ(q.value(7).toString(), u("已付款"));
    EXPECT_TRUE(q.value(8).toString().isEmpty());
    EXPECT_FALSE(q.next());

    // The working() calls run while the array is built, so two more rows go into zcdj. A null
    // number and the number already posted both find no working row, a null 日期 gives NoDate, and a
    // null amount gives NoAmount.
    const struct
    {
        QVariant number;
        PostRefusal refusal;
    } refused[] = {
        {QVariant(), PostRefusal::NoRow},
        {middle, PostRefusal::NoRow},
        {working("丁材料", 5, QVariant(QMetaType(QMetaType::QDateTime))), PostRefusal::NoDate},
        {working("戊材料", QVariant(QMetaType(QMetaType::Double))), PostRefusal::NoAmount},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(store.post(c.number), c.refusal);
        EXPECT_FALSE(postRefusalMessage(c.refusal).isEmpty());
    }
    EXPECT_EQ(count("zcdjM"), 1) << "a refused posting stores nothing";
    // Two rows are left after the posting, plus the two refused rows that the cases inserted.
    EXPECT_EQ(count("zcdj"), 4);
}

TEST_P(ExpenseStoreTest, TwoWorkstationsPostingOneRowAtOnceBookItOnce)
{
    const int row = working("甲材料", 20);
    std::unique_ptr<Database> first = m_test->reopen();
    // The first connection posts inside a transaction that stays open, so its move is not
    // committed while the other thread tries the same row.
    auto open = std::make_unique<Transaction>(*first);
    ASSERT_EQ(ExpenseStore(*first).post(row), PostRefusal::None);
    PostRefusal second = PostRefusal::None;
    QString failure;
    // The second post runs on a connection of its own in another thread. A DbError is kept as text
    // and reported afterwards, because an exception must not leave the thread.
    QThread *other = QThread::create([&] {
        try {
            std::unique_ptr<Database> own = m_test->reopen();
            second = ExpenseStore(*own).post(row);
        } catch (const DbError &e) {
            failure = e.message();
        }
    });
    other->start();
    // The pause lets the other thread reach its post while the first transaction is still open.
    // After the commit it must see NoRow, so the row is booked once and neither connection fails.
    QThread::msleep(300);
    open->commit();
    open.reset();
    other->wait();
    delete other;
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(second, PostRefusal::NoRow);
    EXPECT_EQ(count("zcdjM"), 1);
    EXPECT_EQ(count("zcdj"), 0);
}

TEST_P(ExpenseStoreTest, TheBookIsSearchedAndAnApprovedExpenseStays)
{
    ExpenseStore store(db());
    for (const auto &[supplier, day, type] :
         {std::tuple{"甲材料", 3, "未付款"}, std::tuple{"甲材料", 5, "已付款"}, std::tuple{"乙材料", 5, "已付款"}}) {
        store.post(working(supplier, 10, QDateTime(QDate(2026, 12, day), QTime(15, 0)), type));
    }
    // dedit matches part of the supplier's name and zclx matches the type. Fd alone does not
    // narrow the list, while Fd and Td on the same day keep that day's 15:00 rows, so the upper
    // bound covers the whole last day.
    const struct
    {
        const char *name;
        QVariantMap values;
        QStringList suppliers;
    } cases[] = {
        {"a supplier, every type", {{u("dedit"), u("甲")}}, {u("甲材料"), u("甲材料")}},
        {"a supplier and a type", {{u("dedit"), u("甲")}, {u("zclx"), u("未付款")}}, {u("甲材料")}},
        {"one date box alone", {{u("Fd"), u("2026-12-05")}}, {u("甲材料"), u("甲材料"), u("乙材料")}},
        {"a same-day range", {{u("Fd"), u("2026-12-05")}, {u("Td"), u("2026-12-05")}}, {u("甲材料"), u("乙材料")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(booked(c.values), c.suppliers) << c.name;

    // An approved row cannot be deleted: deleteBooked returns false until the approval is
    // withdrawn, and the count of 2 shows that exactly that one row went.
    const QVariant first = db().scalar(u("SELECT MIN(编号) FROM zcdjM"));
    store.setApproved(first, true);
    EXPECT_TRUE(store.isApproved(first));
    EXPECT_FALSE(store.deleteBooked(first));
    store.setApproved(first, false);
    EXPECT_TRUE(store.deleteBooked(first));
    EXPECT_EQ(count("zcdjM"), 2);
}

INSTANTIATE_ENGINES(ExpenseStoreTest);

TEST(ExpenseAmountTest, QuantityTimesPriceToTheEvenCent)
{
    // amountOf rounds half to even at the cent: 2.5 × 0.05 = 0.125 gives 0.12, 3 × 1.005 = 3.015
    // gives 3.02, and 0.1 × 3 comes out as exactly 0.3 despite the binary noise.
    EXPECT_EQ(ExpenseStore::amountOf(2.5, 0.05), 0.12) << "12.5 cents go to the even 12";
    EXPECT_EQ(ExpenseStore::amountOf(3, 1.005), 3.02);
    EXPECT_EQ(ExpenseStore::amountOf(0.1, 3), 0.3);
    EXPECT_FALSE(ExpenseStore::amountOf(QVariant(), 3).has_value());
    EXPECT_FALSE(ExpenseStore::amountOf(2, QVariant()).has_value());
}

// 20 digits of price once came out as an amount of -92,233,720,368,547,760: an amount no money
// column holds is none, and the quantity or price that makes it is refused in words.
TEST(ExpenseAmountTest, AnAmountNoMoneyColumnHoldsIsRefusedNeverWrapped)
{
    const QString product = QString::fromUtf8("金额（数量 × 单价）太大，最多 15 位整数，请检查后重新输入！");
    // A price that alone passes 15 whole digits is refused as the price, even without a quantity.
    // Otherwise the product is judged: 2 × 6e14 = 1.2e15 and -3e10 × 4e10 = -1.2e21 are too large,
    // while 1e7 × 1e7 = 1e14 fits.
    const struct
    {
        QVariant quantity, price;
        QString refusal;
    } cases[] = {
        {1, 12345678901234567890.0, QString::fromUtf8("单价太大，最多 15 位整数，请检查后重新输入！")},
        {QVariant(), 1e20, QString::fromUtf8("单价太大，最多 15 位整数，请检查后重新输入！")},
        {2, 6e14, product},
        {-3e10, 4e10, product},
        {1e7, 1e7, QString()},
        {QVariant(), 5, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity.toString().toStdString() + " x " + c.price.toString().toStdString());
        EXPECT_EQ(ExpenseStore::amountRefusal(c.quantity, c.price), c.refusal);
        // A null quantity with a price that fits gets no refusal, yet amountOf still gives no
        // amount, so a value is expected only for a case with no refusal and a quantity.
        EXPECT_EQ(ExpenseStore::amountOf(c.quantity, c.price).has_value(),
                  c.refusal.isEmpty() && !c.quantity.isNull());
    }
}

} // namespace
