/*
 * Tests MoneyLists, the queries behind the receipt, expense, performance and handler lists, on
 * each database engine. MoneyListsTest seeds orders, receipts and booked expenses over three days
 * and builds a member's ListStatement from form values keyed by box names such as fedit, tedit,
 * skh and shp. It then reads that statement's rows, one column of it, or a column's sum with the
 * statement used as a derived table. Expected sums are checked against direct SQL over the tables,
 * and SummaryFormsTest compares the summary and handler members with the schema's daily views
 * across the ends of months and years.
 */
#include "db/database.h"
#include "money/cents.h"
#include "money/moneylists.h"
#include "list/listedrows.h"
#include "list/tablesource.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QSqlRecord>

#include <tuple>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Member = MoneyLists::Member;

// Three days of November 2026:
// - 11-03: 金鼎装饰's order S1 (200, paid in full), its receipt of 200 at 15:30; no expenses.
// - 11-10: S2 (300, nothing received yet), 华联超市's H1 (80, 30 received), a voided order V1 (999),
//   华联超市 pays 30 in cash; supplier 光明五金 is owed 120 for 油漆, 100 paid.
// - 11-12: no orders; 金鼎装饰 pays 50; supplier 华亚灯饰 is owed 40 for 灯管 (0.1 + 0.2 too).
class MoneyListsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // With no m_test after the base SetUp there is no database to seed, so the fixture stops
        // here.
        if (!m_test)
            return;
        order("S1", "金鼎装饰", 3, 200, 200, "张三", "已收款");
        order("S2", "金鼎装饰", 10, 300, QVariant(), "张三", "已签回");
        order("H1", "华联超市", 10, 80, 30, "李四", "已签回");
        order("V1", "华联超市", 10, 999, QVariant(), "李四", "已作废");
        receipt("金鼎装饰", QDateTime(QDate(2026, 11, 3), QTime(15, 30)), 200, "工行", "王五");
        receipt("华联超市", QDateTime(QDate(2026, 11, 10), QTime(9, 0)), 30, "现金", "王五");
        receipt("金鼎装饰", QDateTime(QDate(2026, 11, 12), QTime(10, 0)), 50, "工行", "王五");
        expense(10, "光明五金", "油漆", 120, 100, "赵六");
        // The 灯管 amounts 39.7 and 0.1 and the 0.2 插头 row add up to 40, a sum of values that are
        // not exact in binary.
        expense(12, "华亚灯饰", "灯管", 39.7, 0, "赵六");
        expense(12, "华亚灯饰", "灯管", 0.1, 0.1, "赵六");
        expense(12, "华亚灯饰", "插头", 0.2, 0.2, "赵六");
    }
    // received is a QVariant so that an order can leave 已收金额 null, as S2 and V1 do.
    void order(const char *number, const char *customer, int day, double total, const QVariant &received,
               const char *salesman, const char *state)
    {
        OrderBuilder(db()).number(u(number)).customer(u(customer)).total(total).set(u("已收金额"), received)
            .salesman(u(salesman)).state(u(state)).date(QDate(2026, 11, day)).insert();
    }
    void receipt(const char *customer, const QDateTime &when, double amount, const char *account, const char *who)
    {
        ReceiptBuilder(db()).customer(u(customer)).date(when).amount(amount).set(u("收入帐户"), u(account))
            .set(u("收款人"), u(who)).insert();
    }
    // Every expense is stored at 11:00 on its day, so a one-day range must include the middle of
    // that day.
    void expense(int day, const char *supplier, const char *item, double amount, double paid, const char *who)
    {
        insertRow(db(), u("zcdjM"),
                  {{u("日期"), QDateTime(QDate(2026, 11, day), QTime(11, 0))}, {u("供应商"), u(supplier)},
                   {u("支出项目"), u(item)}, {u("金额"), amount}, {u("已付金额"), paid}, {u("支出人"), u(who)}});
    }

    ListStatement statement(Member member, const QVariantMap &values)
    {
        return MoneyLists::definition(member).query.statement(db().dialect(), values);
    }
    RowSet rows(Member member, const QVariantMap &values) { return MoneyLists(db()).rows(statement(member, values)); }
    // One column of the listed rows, as text, in the list's order.
    QStringList column(Member member, const QVariantMap &values, const char *field)
    {
        const RowSet r = rows(member, values);
        // A missing field gives -1, and QList::value(-1) returns an empty QVariant, so a wrong
        // name lists empty strings instead of failing.
        const qsizetype at = r.fields.indexOf(u(field));
        QStringList out;
        for (const QVariantList &row : r.rows)
            out << row.value(at).toString();
        return out;
    }
    // The member's full select is wrapped as a derived table with its own params bound, and the
    // column's SUM comes back as cents.
    qint64 listedSum(Member member, const QVariantMap &values, const char *field)
    {
        const ListStatement s = statement(member, values);
        return Cents::of(db().scalar(QStringLiteral("SELECT SUM(%1) FROM (%2) AS t").arg(u(field), s.select), s.params));
    }
    QList<MoneyLists::SummaryDay> summary(const QVariantMap &values)
    {
        return MoneyLists(db()).summaryDays(statement(Member::PerformanceSummary, values));
    }
};

QVariantMap range(const char *from, const char *to)
{
    return {{u("fedit"), u(from)}, {u("tedit"), u(to)}};
}

struct FilterCase
{
    const char *what;
    Member member;
    QVariantMap values;
    const char *field; // a column that tells the rows apart
    QStringList expected;
    bool ordered = false; // the list's order is part of what is checked (names sort by engine)
};

TEST_P(MoneyListsTest, EachMemberNarrowsByItsDatesAndBoxes)
{
    const QVariantMap onlyFrom{{u("fedit"), u("2026-11-10")}};
    const QVariantMap onlyTo{{u("tedit"), u("2026-11-03")}};
    auto with = [](QVariantMap values, const char *key, const char *text) {
        values.insert(u(key), u(text));
        return values;
    };
    // fedit or tedit alone does not narrow the dates, and skh must match a whole name. For
    // receipts skh is the customer and shp the account; for expenses they are the supplier and the
    // item; for the detail they are the customer and the salesman. A one-day range keeps the 15:30
    // receipt, so the upper bound takes in the whole last day.
    const FilterCase cases[] = {
        {"receipts: one date box alone lists every day", Member::Receipts, onlyFrom, "金额", {u("200"), u("30"), u("50")}, true},
        {"receipts: a same-day range keeps the afternoon's receipt", Member::Receipts, range("2026-11-03", "2026-11-03"),
         "客户名称", {u("金鼎装饰")}},
        {"receipts: both boxes", Member::Receipts, with(with({}, "skh", "金鼎装饰"), "shp", "工行"), "金额",
         {u("200"), u("50")}},
        {"receipts: part of a name finds nothing", Member::Receipts, with({}, "skh", "金鼎"), "金额", {}},
        {"receipts: range and customer", Member::Receipts, with(range("2026-11-04", "2026-11-30"), "skh", "金鼎装饰"),
         "金额", {u("50")}},
        {"expenses: range", Member::Expenses, range("2026-11-10", "2026-11-10"), "支出项目", {u("油漆")}},
        {"expenses: supplier and item", Member::Expenses, with(with({}, "skh", "华亚灯饰"), "shp", "灯管"), "金额",
         {u("39.7"), u("0.1")}, true},
        {"detail: a same-day range, the voided order sold nothing", Member::PerformanceDetail,
         range("2026-11-10", "2026-11-10"), "业务单号", {u("H1"), u("S2")}},
        {"detail: salesman", Member::PerformanceDetail, with({}, "shp", "张三"), "业务单号", {u("S1"), u("S2")}},
        {"detail: both boxes", Member::PerformanceDetail, with(with(onlyTo, "skh", "华联超市"), "shp", "李四"),
         "业务单号", {u("H1")}},
        {"summary: newest day first over a range", Member::PerformanceSummary, range("2026-11-04", "2026-11-12"), "已收款",
         {u("50"), u("30")}, true},
        {"summary: one date box alone lists every day", Member::PerformanceSummary, onlyTo, "当日利润",
         {u("-40"), u("260"), u("200")}, true},
        {"handlers: a same-day range, one row per handler", Member::Handlers, range("2026-11-10", "2026-11-10"),
         "收款人", {u(""), u("王五")}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got = column(c.member, c.values, c.field);
        // Amounts come back as 50 or 50.0 by engine; compare them as cents.
        for (QString &v : got) {
            bool isNumber = false;
            const double amount = v.toDouble(&isNumber);
            if (isNumber)
                v = QString::number(Cents::amount(Cents::of(amount)));
        }
        QStringList expected = c.expected;
        if (!c.ordered) {
            got.sort();
            expected.sort();
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_P(MoneyListsTest, DetailOwesTheWholeTotalWhereNothingWasReceived)
{
    const QVariantMap day = range("2026-11-10", "2026-11-10");
    const QStringList orders = column(Member::PerformanceDetail, day, "业务单号");
    const QStringList owed = column(Member::PerformanceDetail, day, "应收金额");
    ASSERT_EQ(orders.size(), 2);
    // On day 10, S2's 已收金额 is null, so it owes its whole 300 = 30000 cents, while H1 owes 80 - 30
    // = 50; the voided V1 is not listed.
    EXPECT_EQ(Cents::of(owed.at(orders.indexOf(u("S2"))).toDouble()), 30000);
    EXPECT_EQ(Cents::of(owed.at(orders.indexOf(u("H1"))).toDouble()), 5000);
}

TEST_P(MoneyListsTest, SummaryCountsWhatIsMissingAsNought)
{
    // summaryDays lists the days oldest first, unlike the list's newest-first order. Day 10 has
    // sales 300 + 80 = 380, with V1's 999 left out. It owes 300 + 50 = 350, and its profit is 380
    // - 120 of expenses = 260. Day 12 has 39.7 + 0.1 + 0.2 = 40 payable and no sales, so its
    // profit is -40.
    const QList<MoneyLists::SummaryDay> days = summary({});
    ASSERT_EQ(days.size(), 3);
    // Sales and no expenses: the whole sales are the day's profit.
    EXPECT_EQ(days[0].day, QDate(2026, 11, 3));
    EXPECT_EQ(days[0].sales, 20000);
    EXPECT_EQ(days[0].receivable, 0);
    EXPECT_EQ(days[0].payable, 0);
    EXPECT_EQ(days[0].profit, 20000);
    // The voided order is no sale.
    EXPECT_EQ(days[1].day, QDate(2026, 11, 10));
    EXPECT_EQ(days[1].sales, 38000);
    EXPECT_EQ(days[1].receivable, 35000);
    EXPECT_EQ(days[1].profit, 26000);
    EXPECT_EQ(days[1].paid, 10000);
    // Expenses and receipts without sales.
    EXPECT_EQ(days[2].day, QDate(2026, 11, 12));
    EXPECT_EQ(days[2].sales, 0);
    EXPECT_EQ(days[2].received, 5000);
    EXPECT_EQ(days[2].receivable, 0) << "what a day still owes is what its orders owe";
    EXPECT_EQ(days[2].payable, 4000);
    EXPECT_EQ(days[2].profit, -4000);
}

TEST_P(MoneyListsTest, SummaryTotalsAreTheTablesSumsOverTheRange)
{
    // Each summary column's total must equal a direct sum over its source table within the range,
    // so the list neither drops nor counts twice a row near a bound. The profit column sums to
    // sales minus payable.
    for (const QVariantMap &values : {range("2026-11-01", "2026-11-30"), range("2026-11-10", "2026-11-12"),
                                      range("2026-11-03", "2026-11-03")}) {
        SCOPED_TRACE(values.value(u("fedit")).toString().toStdString() + " .. " +
                     values.value(u("tedit")).toString().toStdString());
        const QDate from = QDate::fromString(values.value(u("fedit")).toString(), Qt::ISODate);
        // addDays(1) with startOfDay makes the upper bound the next midnight, exclusive, which
        // takes in the whole last day.
        const QDate to = QDate::fromString(values.value(u("tedit")).toString(), Qt::ISODate).addDays(1);
        const QVariantMap bounds{{u("f"), from.startOfDay()}, {u("t"), to.startOfDay()}};
        auto tableSum = [&](const char *sql) { return Cents::of(db().scalar(u(sql), bounds)); };
        const qint64 sales = tableSum("SELECT SUM(总金额) FROM shd WHERE 日期2 >= :f AND 日期2 < :t AND 状态 <> '已作废'");
        const qint64 received = tableSum("SELECT SUM(金额) FROM ywsk WHERE 日期 >= :f AND 日期 < :t");
        // Voided and fully received orders are left out, and a null total or 已收金额 counts as zero,
        // as for S2.
        const qint64 owed = tableSum("SELECT SUM(COALESCE(总金额, 0) - COALESCE(已收金额, 0)) FROM shd WHERE 日期2 >= :f "
                                     "AND 日期2 < :t AND 状态 <> '已作废' AND 状态 <> '已收款'");
        const qint64 payable = tableSum("SELECT SUM(金额) FROM zcdjM WHERE 日期 >= :f AND 日期 < :t");
        const qint64 paid = tableSum("SELECT SUM(已付金额) FROM zcdjM WHERE 日期 >= :f AND 日期 < :t");
        const Member m = Member::PerformanceSummary;
        EXPECT_EQ(listedSum(m, values, "销售金额"), sales);
        EXPECT_EQ(listedSum(m, values, "已收款"), received);
        EXPECT_EQ(listedSum(m, values, "应收金额"), owed);
        EXPECT_EQ(listedSum(m, values, "应付金额"), payable);
        EXPECT_EQ(listedSum(m, values, "现付金额"), paid);
        EXPECT_EQ(listedSum(m, values, "当日利润"), sales - payable);
        // The chart's days add up to the same.
        qint64 chartProfit = 0;
        for (const MoneyLists::SummaryDay &d : summary(values))
            chartProfit += d.profit;
        EXPECT_EQ(chartProfit, sales - payable);
    }
}

TEST_P(MoneyListsTest, ChartTotalsFollowTheFilterByDayOrMonth)
{
    MoneyLists lists(db());
    // totalsPerPeriod groups a member's filtered rows by the date column. The month's expenses
    // fall on two days, 120 and 39.7 + 0.1 + 0.2 = 40, and the customer's receipts of 200 and 50
    // share one month, keyed by its first day. groupingFor picks days for a span of one month and
    // months for a whole year.
    const auto perDay = lists.totalsPerPeriod(statement(Member::Expenses, range("2026-11-01", "2026-11-30")), u("日期"),
                                              u("金额"), MoneyLists::Grouping::Day);
    ASSERT_EQ(perDay.size(), 2);
    EXPECT_EQ(perDay[0].period, QDate(2026, 11, 10));
    EXPECT_EQ(perDay[0].cents, 12000);
    EXPECT_EQ(perDay[1].period, QDate(2026, 11, 12));
    EXPECT_EQ(perDay[1].cents, 4000);

    const auto perMonth = lists.totalsPerPeriod(statement(Member::Receipts, {{u("skh"), u("金鼎装饰")}}), u("日期"),
                                                u("金额"), MoneyLists::Grouping::Month);
    ASSERT_EQ(perMonth.size(), 1);
    EXPECT_EQ(perMonth[0].period, QDate(2026, 11, 1));
    EXPECT_EQ(perMonth[0].cents, 25000);

    EXPECT_EQ(MoneyLists::groupingFor(QDate(2026, 11, 1), QDate(2026, 11, 30)), MoneyLists::Grouping::Day);
    EXPECT_EQ(MoneyLists::groupingFor(QDate(2026, 1, 1), QDate(2026, 12, 31)), MoneyLists::Grouping::Month);
}

TEST_P(MoneyListsTest, TheExpenseListEditsTheBooksRowsOfItsFilter)
{
    const MoneyLists::Definition expenses = MoneyLists::definition(Member::Expenses);
    QVariantMap values = range("2026-11-11", "2026-11-30");
    values.insert(u("shp"), u("灯管"));
    // listedRows turns the member's statement into the editTable, a where clause and params, so
    // TableSource loads and edits just the book rows the filter keeps. From day 11 with 灯管 these
    // are 39.7 and 0.1, and changing 0.1 to 0.15 makes the 灯管 total 3970 + 15 = 3985 cents.
    const TableRows rows = listedRows(expenses.query.statement(db().dialect(), values), expenses.editTable);
    TableSource source(db(), rows.table, rows.where, rows.params, rows.orderBy);
    source.load();
    ASSERT_EQ(source.rowCount(), 2);
    const int amount = source.fields().indexOf(u("金额"));
    EXPECT_EQ(Cents::of(source.value(0, amount)), 3970);
    EXPECT_EQ(Cents::of(source.value(1, amount)), 10);
    ASSERT_TRUE(source.setValue(1, amount, 0.15));
    source.write(source.pendingRows());
    EXPECT_EQ(Cents::of(db().scalar(u("SELECT SUM(金额) FROM zcdjM WHERE 支出项目 = '灯管'"))), 3985);
}

TEST_P(MoneyListsTest, ExpenseItemsFollowTheSupplier)
{
    MoneyLists lists(db());
    // Items are listed once each for the exact supplier name: 灯管 is booked twice but appears once,
    // and part of a name gives none.
    QStringList items = lists.expenseItems(u("华亚灯饰"));
    items.sort();
    EXPECT_EQ(items, (QStringList{u("插头"), u("灯管")}));
    EXPECT_EQ(lists.expenseItems(u("光明五金")), QStringList{u("油漆")});
    EXPECT_TRUE(lists.expenseItems(u("华亚")).isEmpty());
}

INSTANTIATE_ENGINES(MoneyListsTest);

// The summaries over a quarter and the turn of a year, with days at their first and last
// second, compared with what the daily views of the schema give for the same range (the form
// the summaries were read in before they narrowed each table first).
class SummaryFormsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        // The orders at the last second of one month and the first second of the next test that
        // each day's bounds are exact. A4 is voided and A6 has an empty state.
        const QDateTime lastSecond(QDate(2026, 10, 31), QTime(23, 59, 59));
        const QDateTime firstSecond(QDate(2026, 11, 1), QTime(0, 0));
        order("A1", lastSecond, 120.5, 20, "已签回");
        order("A2", firstSecond, 99.99, QVariant(), "已打印");
        order("A3", firstSecond, 300, 300, "已收款");
        order("A4", QDateTime(QDate(2026, 11, 15), QTime(12, 0)), 888, QVariant(), "已作废");
        order("A5", QDateTime(QDate(2026, 12, 31), QTime(23, 0)), 0.1, QVariant(), "已签回");
        order("A6", QDateTime(QDate(2026, 12, 31), QTime(8, 0)), 0.2, 0.05, "");
        order("A7", QDateTime(QDate(2027, 1, 1), QTime(0, 0)), 1000, 999.99, "已过账");
        receipt(lastSecond, 20, "王五");
        // This receipt has a null 收款人, and an expense below has a null 已付金额 and 支出人, so both forms
        // must list missing values alike.
        receipt(QDateTime(QDate(2026, 11, 2), QTime(9, 0)), 300, QVariant());
        receipt(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 0.05, "王五");
        receipt(QDateTime(QDate(2026, 12, 31), QTime(10, 0)), 70, "李四");
        expense(firstSecond, 45.5, 40, "赵六");
        expense(QDateTime(QDate(2026, 11, 20), QTime(16, 0)), 10, QVariant(), QVariant());
        expense(QDateTime(QDate(2027, 1, 1), QTime(0, 0)), 0.3, 0.3, "王五");
    }
    void order(const char *number, const QDateTime &when, double total, const QVariant &received,
               const char *state)
    {
        OrderBuilder(db())
            .number(u(number))
            .customer(u("金鼎装饰"))
            .total(total)
            .set(u("已收金额"), received)
            .state(u(state))
            .date(when)
            .insert();
    }
    void receipt(const QDateTime &when, double amount, const QVariant &who)
    {
        ReceiptBuilder(db()).customer(u("金鼎装饰")).date(when).amount(amount).set(u("收款人"), who).insert();
    }
    void expense(const QDateTime &when, double amount, const QVariant &paid, const QVariant &who)
    {
        insertRow(db(), u("zcdjM"),
                  {{u("日期"), when},
                   {u("供应商"), u("光明五金")},
                   {u("金额"), amount},
                   {u("已付金额"), paid},
                   {u("支出人"), who}});
    }
    // Each row as text, amounts in cents, an empty amount as "-": the rows of either form.
    QStringList read(const QString &select, const QVariantMap &params)
    {
        SqlQuery q(db(), select);
        q.bind(params).exec();
        QStringList out;
        while (q.next()) {
            // The first column is read as a date and written as ISO text, so the day column of
            // each form compares alike whatever type the engine returns.
            QStringList row{q.value(0).toDate().toString(Qt::ISODate)};
            for (int i = 1; i < q.raw().record().count(); ++i) {
                const QVariant v = q.value(i);
                static const QStringList amounts{u("销售金额"), u("已收款"),   u("应收金额"), u("应付金额"),
                                                 u("现付金额"), u("当日利润"), u("实收金额"), u("支出金额")};
                // Money columns become cents so that 50 and 50.0 read alike, and a null becomes
                // "-" to keep it apart from an empty string.
                const bool money = amounts.contains(q.raw().record().fieldName(i));
                row << (v.isNull() ? u("-") : money ? QString::number(Cents::of(v)) : v.toString());
            }
            out << row.join(u(" | "));
        }
        // Sorting makes the comparison independent of each form's row order.
        out.sort();
        return out;
    }
};

TEST_P(SummaryFormsTest, TheSummariesGiveWhatTheDailyViewsGive)
{
    // The form to compare with: the days of szrq joined to the daily views, with a missing 应收金额,
    // and the missing amounts in 当日利润, counted as zero, while the other columns stay null.
    const QString summaryViews =
        u("SELECT szrq.日期, xshz.销售金额, skhz.已收款, COALESCE(xshz.应收金额, 0) AS 应收金额, "
          "zchz.应付金额, "
          "zchz.现付金额, COALESCE(xshz.销售金额, 0) - COALESCE(zchz.应付金额, 0) AS 当日利润 "
          "FROM ((szrq LEFT JOIN xshz ON szrq.日期 = xshz.日期) LEFT JOIN zchz ON szrq.日期 = zchz.日期) "
          "LEFT JOIN skhz ON szrq.日期 = skhz.日期");
    const QString handlerViews = u("SELECT 日期, 实收金额, 收款人, 支出金额, 支出人 FROM skzc");
    struct Case
    {
        const char *what;
        const char *from;
        const char *to;
        int days; // of the summary
    };
    // The range applies only when both bounds parse, so one bound alone lists all six days, just
    // as no range does. The one-month case must take in orders at the month's first second and
    // leave out the order at the last second of the month before.
    const Case cases[] = {
        {"no range", "", "", 6},
        {"one bound alone", "2026-12-01", "", 6},
        {"several months across a year's end", "2026-10-01", "2027-01-31", 6},
        {"one month, its first second and not the last of the month before", "2026-11-01", "2026-11-30", 3},
        {"one day with orders, receipts to its last second", "2026-12-31", "2026-12-31", 1},
        {"the first day of a year, at its first second", "2027-01-01", "2027-01-01", 1},
        {"a period without anything", "2026-06-01", "2026-06-30", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap values{{u("fedit"), u(c.from)}, {u("tedit"), u(c.to)}};
        const QDate from = QDate::fromString(u(c.from), Qt::ISODate);
        const QDate to = QDate::fromString(u(c.to), Qt::ISODate);
        const bool ranged = from.isValid() && to.isValid();
        // The view side bounds each date with an exclusive next day, and the member must give the
        // same rows from its own handling of the bounds.
        const QVariantMap bounds{{u("f"), from}, {u("t"), to.addDays(1)}};
        auto viewRows = [&](const QString &select, const char *day) {
            return ranged ? read(select + u(" WHERE %1 >= :f AND %1 < :t").arg(u(day)), bounds)
                          : read(select, {});
        };
        // Each table the summary reads gets the range, as bound values.
        for (const auto &[member, views, day, tables] :
             {std::tuple{Member::PerformanceSummary, summaryViews, "szrq.日期", 3},
              std::tuple{Member::Handlers, handlerViews, "skzc.日期", 2}}) {
            const ListStatement s = MoneyLists::definition(member).query.statement(db().dialect(), values);
            // The member binds a from value and a to value for each table it reads, three tables
            // for the summary and two for the handlers, and binds nothing without a full range;
            // the range is bound, not written into the SQL.
            EXPECT_EQ(s.params.size(), ranged ? 2 * tables : 0);
            const QStringList listed = read(s.select, s.params);
            EXPECT_EQ(listed, viewRows(views, day));
            if (member == Member::PerformanceSummary) {
                EXPECT_EQ(listed.size(), c.days);
            }
        }
    }
}

INSTANTIATE_ENGINES(SummaryFormsTest);

} // namespace
