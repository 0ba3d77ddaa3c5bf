/*
 * Tests, run once per database engine, for the list kit. ListQuery turns typed filter values into
 * a ListStatement with a select, bound parameters and a count. TickedRows keeps each session's
 * ticks in a table and runs batches over the ticked rows. The fixture adds five orders N1 to N5,
 * and N5 is voided, so the fixed condition of query() always hides it. rows() runs a statement and
 * also checks that its count query agrees with the rows returned. The later tests build tick sets
 * on top of those statements and run batches over them inside transactions.
 */
#include "db/database.h"
#include "list/listquery.h"
#include "list/tickedrows.h"
#include "support/testdb.h"

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Five orders with what the filters look at: customer, state, remark, 日期2 and the tick.
class ListKitTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        // The times sit on day edges: N1 at midnight and N2 at 23:59:59 on 12-01, and N4 at 23:00
        // the day before. The date ranges can only be right if they cover whole days.
        order("N1", "金鼎装饰", "未打印", "LED 发光字", QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        order("N2", "金鼎装饰分店", "已打印", "", QDateTime(QDate(2026, 12, 1), QTime(23, 59, 59)));
        order("N3", "城南烟酒店", "已打印", "50%折扣", QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
        order("N4", "华联超市", "已收款", "", QDateTime(QDate(2026, 11, 30), QTime(23, 0)));
        order("N5", "O'Brien 广告", "已作废", "", QDateTime(QDate(2026, 12, 3), QTime(8, 0)));
    }
    void order(const char *no, const char *customer, const char *state, const char *note, const QDateTime &when)
    {
        db().exec(u("INSERT INTO shd (送货单号, 客户名称, 状态, 备注, 日期2) VALUES (:n, :c, :s, :b, :d)"),
                  {{u("n"), u(no)}, {u("c"), u(customer)}, {u("s"), u(state)}, {u("b"), u(note)}, {u("d"), when}});
    }
    // A fresh query is built for each call. Its fixed condition binds 已作废 as :void instead of
    // writing it into the text. The six filters cover each kind once: smart, dateRange, equals,
    // contains, like, and check, which adds a fixed SQL condition when ticked.
    static ListQuery query()
    {
        ListQuery q;
        q.select = u("SELECT 送货单号, 客户名称, 状态, 备注, 日期2, 选择 FROM shd");
        q.where = u("状态 <> :void");
        q.params = {{u("void"), u("已作废")}};
        q.key = u("送货单号");
        q.orderBy = u("送货单号");
        q.filters = {ListFilter::smart(u("smart"), u("查询："), {u("客户名称"), u("备注")}),
                     ListFilter::dateRange(u("from"), u("从："), u("to"), u("到："), u("日期2")),
                     ListFilter::equals(u("state"), u("状态："), u("状态")),
                     ListFilter::contains(u("customer"), u("客户："), u("客户名称")),
                     ListFilter::like(u("pattern"), u("客户："), u("客户名称")),
                     ListFilter::check(u("open"), u("未收款"), u("状态 <> '已收款'"))};
        return q;
    }
    // Every filter case passes through here, so each one also checks that countSql with the same
    // parameters counts exactly the rows the select returns.
    QStringList rows(const ListStatement &s)
    {
        SqlQuery q(db(), s.select + u(" ORDER BY ") + s.orderBy);
        q.bind(s.params).exec();
        QStringList numbers;
        while (q.next())
            numbers << q.value(0).toString();
        const int counted = db().scalar(s.countSql(), s.params).toInt();
        EXPECT_EQ(counted, numbers.size()) << "the count agrees with the rows";
        return numbers;
    }
    QStringList numbers(const QString &select, const QVariantMap &params = {})
    {
        SqlQuery q(db(), select + u(" ORDER BY 送货单号"));
        q.bind(params).exec();
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        return found;
    }
};

TEST_P(ListKitTest, FiltersNarrowOnlyWhenTheyHoldAValue)
{
    const QString day1 = u("2026-12-01");
    struct Case
    {
        const char *what;
        QVariantMap values;
        QStringList expected;
    };
    // Worked examples: 金鼎 typed as a pattern matches no row because a pattern without a wildcard
    // must equal the whole value. 金鼎 typed into smart matches N1 and N2. The month-end range mixes
    // three date spellings and keeps N4 at 23:00 on 11-30 as well as N2 at 23:59:59 on 12-01.
    // "2026-12" is no full date, so that range is dropped.
    const QList<Case> cases = {
        {"nothing typed: the fixed condition alone", {}, {u("N1"), u("N2"), u("N3"), u("N4")}},
        {"empty texts and an unticked box narrow nothing",
         {{u("smart"), QString()}, {u("state"), QString()}, {u("open"), false}},
         {u("N1"), u("N2"), u("N3"), u("N4")}},
        {"smart search over any of its columns, ASCII case ignored", {{u("smart"), u("led")}}, {u("N1")}},
        {"smart search finds the customer too", {{u("smart"), u("金鼎")}}, {u("N1"), u("N2")}},
        {"a typed % is a wildcard, as always", {{u("smart"), u("50%")}}, {u("N3")}},
        {"equals needs the whole value", {{u("state"), u("打印")}}, {}},
        {"equals", {{u("state"), u("已打印")}}, {u("N2"), u("N3")}},
        {"contains", {{u("customer"), u("分店")}}, {u("N2")}},
        {"a pattern without a wildcard needs the whole value", {{u("pattern"), u("金鼎")}}, {}},
        {"a pattern matches the whole value, blanks around it dropped", {{u("pattern"), u(" 金鼎装饰 ")}}, {u("N1")}},
        {"a typed % in a pattern is a wildcard", {{u("pattern"), u("金鼎%")}}, {u("N1"), u("N2")}},
        {"a typed _ in a pattern stands for one character", {{u("pattern"), u("城南_酒店")}}, {u("N3")}},
        {"a tick adds its condition", {{u("open"), true}}, {u("N1"), u("N2"), u("N3")}},
        {"a one-day range takes the whole day", {{u("from"), day1}, {u("to"), day1}}, {u("N1"), u("N2")}},
        {"a range over a month end", {{u("from"), u("2026年11月30日")}, {u("to"), u("2026/12/1")}},
         {u("N1"), u("N2"), u("N4")}},
        {"one bound alone sets no range", {{u("from"), day1}}, {u("N1"), u("N2"), u("N3"), u("N4")}},
        {"a bound that is no date sets no range", {{u("from"), day1}, {u("to"), u("2026-12")}},
         {u("N1"), u("N2"), u("N3"), u("N4")}},
        {"filters combine", {{u("smart"), u("金鼎")}, {u("state"), u("已打印")}}, {u("N2")}},
        {"typed quotes are only text", {{u("customer"), u("金鼎' OR '1'='1")}}, {}},
        {"typed SQL is only text", {{u("smart"), u("' OR 1=1 --")}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(query().statement(db().dialect(), c.values)), c.expected) << c.what;
}

TEST_P(ListKitTest, AGroupedListNarrowsItsRowsBeforeItGroups)
{
    // A range with no column and inside set fills the {from:日期2} mark placed inside the subquery.
    // The rows are therefore narrowed before GROUP BY, and nothing is appended after it. The
    // {day:日期2} mark yields a value that toDate reads as the day.
    ListFilter range = ListFilter::dateRange(u("from"), u("从："), u("to"), u("到："), QString());
    range.inside = true;
    ListQuery q;
    q.select = u("SELECT 日期, COUNT(*) AS n FROM (SELECT {day:日期2} AS 日期 FROM shd "
                 "WHERE 状态 <> :void AND {from:日期2}) AS d GROUP BY 日期");
    q.params = {{u("void"), u("已作废")}};
    q.key = u("日期");
    q.orderBy = u("日期");
    q.filters = {range};
    auto days = [&](const QVariantMap &values) {
        const ListStatement s = q.statement(db().dialect(), values);
        EXPECT_FALSE(s.select.contains(u("{"))) << "every mark is replaced";
        EXPECT_TRUE(s.select.endsWith(u("GROUP BY 日期"))) << "nothing is added after the grouping";
        SqlQuery r(db(), s.select + u(" ORDER BY ") + s.orderBy);
        r.bind(s.params).exec();
        QStringList out;
        while (r.next())
            out << r.value(0).toDate().toString(Qt::ISODate) + u(" ") + r.value(1).toString();
        return out;
    };
    struct Case
    {
        const char *what;
        QVariantMap values;
        QStringList expected;
    };
    // Without a range the days count 11-30: N4, 12-01: N1 and N2, and 12-02: N3. N5 is excluded by
    // :void.
    const QList<Case> cases = {
        {"no range: every day", {}, {u("2026-11-30 1"), u("2026-12-01 2"), u("2026-12-02 1")}},
        {"one bound alone sets no range",
         {{u("to"), u("2026-12-01")}},
         {u("2026-11-30 1"), u("2026-12-01 2"), u("2026-12-02 1")}},
        {"one day, from its first second to its last",
         {{u("from"), u("2026-12-01")}, {u("to"), u("2026-12-01")}},
         {u("2026-12-01 2")}},
        {"over a month end",
         {{u("from"), u("2026-11-30")}, {u("to"), u("2026-12-01")}},
         {u("2026-11-30 1"), u("2026-12-01 2")}},
        {"a period without rows", {{u("from"), u("2026-06-01")}, {u("to"), u("2026-06-30")}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(days(c.values), c.expected) << c.what;
    const ListStatement s =
        q.statement(db().dialect(), {{u("from"), u("2026-12-01")}, {u("to"), u("2026-12-01")}});
    // The bounds go in as parameters lf0 and lf1. The upper one is the day after 到, so 12-01 to
    // 12-01 binds 12-01 and 12-02, and N2 at 23:59:59 still falls inside.
    EXPECT_EQ(s.params.value(u("lf0")).toDate(), QDate(2026, 12, 1))
        << "the bounds are bound, not written in";
    EXPECT_EQ(s.params.value(u("lf1")).toDate(), QDate(2026, 12, 2));
}

TEST_P(ListKitTest, TicksCoverTheMatchingRowsAndABatchClearsThemInOneTransaction)
{
    TickedRows ticks(db(), u("session-1"), u("shd"), u("送货单号"));
    auto ticked = [&] { return numbers(u("SELECT 送货单号 FROM shd WHERE ") + ticks.tickedCondition(), ticks.tickedParams()); };
    const ListStatement golden = query().statement(db().dialect(), {{u("smart"), u("金鼎")}});
    // Ticking all rows of the same statement a second time adds no duplicates.
    ticks.tickAll(golden);
    ticks.tickAll(golden);
    EXPECT_EQ(ticked(), (QStringList{u("N1"), u("N2")})) << "全选 twice ticks each row once";
    ticks.setTicked(u("N4"), true);
    ticks.setTicked(u("N1"), false);
    EXPECT_EQ(ticked(), (QStringList{u("N2"), u("N4")}));
    // Before the invert, N2 and N4 are ticked, and the unfiltered list shows N1 to N4. Turning
    // that list over leaves N1 and N3 ticked, and N5 stays unticked because it is never listed.
    ticks.invert(query().statement(db().dialect()));
    EXPECT_EQ(ticked(), (QStringList{u("N1"), u("N3")})) << "反选 turns over the list's rows only, N5 is not listed";
    EXPECT_EQ(ticks.count(), 2);

    // The list shows each row's tick.
    const ListStatement shown = ticks.withTicks(query().statement(db().dialect()), u("ticked"));
    SqlQuery q(db(), shown.select + u(" ORDER BY 送货单号"));
    q.bind(shown.params).exec();
    QStringList marks;
    while (q.next())
        marks << q.value(0).toString() + (q.value(u("ticked")).toBool() ? u("+") : u("-"));
    EXPECT_EQ(marks, (QStringList{u("N1+"), u("N2-"), u("N3+"), u("N4-")}));

    // A batch that fails halfway leaves statements and ticks as they were.
    const QString batch = u("UPDATE shd SET 状态 = '已制作' WHERE ") + ticks.tickedCondition();
    // The second statement fails inside run(), which throws DbError. The checks after it show that
    // the first UPDATE did not stay and that the ticks survived.
    EXPECT_THROW(ticks.run([&] {
        db().exec(batch, ticks.tickedParams());
        db().exec(u("UPDATE no_such_table SET x = 1"));
    }),
                 DbError);
    EXPECT_EQ(ticked(), (QStringList{u("N1"), u("N3")}));
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd WHERE 状态 = '已制作'")).toInt(), 0);

    // A successful run() returns 2, the number of rows that were ticked, and leaves nothing ticked
    // afterwards.
    EXPECT_EQ(ticks.run([&] { db().exec(batch, ticks.tickedParams()); }), 2);
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM shd WHERE 状态 = '已制作'")).toInt(), 2);

    bool ran = false;
    EXPECT_EQ(ticks.run([&] { ran = true; }), 0);
    EXPECT_FALSE(ran) << "nothing ticked, nothing runs";
}

TEST_P(ListKitTest, TwoWorkstationsEachBatchTheirOwnTicks)
{
    std::unique_ptr<Database> other = m_test->reopen();
    TickedRows mine(db(), u("workstation-1"), u("shd"), u("送货单号"));
    TickedRows theirs(*other, u("workstation-2"), u("shd"), u("送货单号"));
    // mine ticks N1 only. theirs ticks N3, the customer containing 城南, and N1 as well, so N1 sits
    // in both sessions' tick sets.
    mine.setTicked(u("N1"), true);
    theirs.tickAll(query().statement(other->dialect(), {{u("customer"), u("城南")}}));
    theirs.setTicked(u("N1"), true);
    const QString batch = u("UPDATE shd SET 备注 = :who WHERE ");
    mine.run([&] {
        QVariantMap p = mine.tickedParams();
        p.insert(u("who"), u("一号机"));
        db().exec(batch + mine.tickedCondition(), p);
    });
    EXPECT_EQ(theirs.count(), 2) << "the other workstation's ticks stay";
    theirs.run([&] {
        QVariantMap p = theirs.tickedParams();
        p.insert(u("who"), u("二号机"));
        other->exec(batch + theirs.tickedCondition(), p);
    });
    // No row keeps 一号机, because N1 was overwritten by the second batch. After both runs the shared
    // list_ticks table is empty.
    EXPECT_EQ(numbers(u("SELECT 送货单号 FROM shd WHERE 备注 = '一号机'")), QStringList{});
    EXPECT_EQ(numbers(u("SELECT 送货单号 FROM shd WHERE 备注 = '二号机'")), (QStringList{u("N1"), u("N3")}))
        << "N1 was ticked by both; the second batch wrote it last";
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM list_ticks")).toInt(), 0);
}

TEST_P(ListKitTest, NumberKeysAndStaleTicks)
{
    for (const char *name : {"灯箱", "展板"})
        db().exec(u("INSERT INTO cp (业务单号, 成品名称) VALUES ('N1', :n)"), {{u("n"), u(name)}});
    const int first = db().scalar(u("SELECT MIN(rid) FROM cp")).toInt();
    // With an integer key kind, setTicked takes the rid number, and tickedCondition picks out that
    // single cp row.
    TickedRows ticks(db(), u("s"), u("cp"), u("rid"), TickedRows::KeyKind::Integer);
    ticks.setTicked(first, true);
    EXPECT_EQ(db().scalar(u("SELECT 成品名称 FROM cp WHERE ") + ticks.tickedCondition(), ticks.tickedParams()).toString(),
              u("灯箱"));
    // A cutoff a week back keeps ticks made just now. A cutoff one minute ahead makes them older
    // than the cutoff, so they are forgotten.
    TickedRows::forgetOlderThan(db(), QDateTime::currentDateTime().addDays(-7));
    EXPECT_EQ(ticks.count(), 1) << "today's ticks stay";
    TickedRows::forgetOlderThan(db(), QDateTime::currentDateTime().addSecs(60));
    EXPECT_EQ(ticks.count(), 0);
}

INSTANTIATE_ENGINES(ListKitTest);

} // namespace
