/*
 * Checks the analysis store's list queries against a small fixture of materials, orders and lines,
 * run for each engine. It covers per-line profit and its rounding, filter conditions, footer sums
 * that equal the listed rows, the count of lines without profit, profit by month and by customer,
 * matching in material statistics, and delivery statistics under each grouping. Each check builds
 * the statement from a query and a map of filter-box names to typed values. It then wraps the
 * statement as a subquery ordered by its own order and key, and reads the rows back.
 * DeliveryStatisticsTest adds order totals, a voided order and finished goods on top of the same
 * fixture.
 */
#include "analysis/analysisstore.h"
#include "db/database.h"
#include "db/rowset.h"
#include "money/cents.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <optional>

namespace {

// Test strings are UTF-8 literals.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Materials M1 (进价 6), M2 (进价 2.5) and M3 (no purchase price); four orders:
// - A1 金鼎装饰, 粤A12345, 张三, 已签回, 2026-11-03: 2 × M1 at 10 with 90 % (6); 3 × M2 at 4 (4.5).
// - A2 华联超市, 粤B54321, 李四, 已收款, 2026-11-20: X9 matches no material; M3; 1 × M1 at 5 (-1).
// - A3 城南烟酒店, 张三, 未打印, 2026-12-05: no lines.
// - A4 金鼎装饰分店, 李四, 已签回, 2026-12-31 23:30: 1.5 × M2 at 3.333 with 95 % (0.999525 → 1).
class AnalysisStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base fixture leaves m_test unset, nothing is inserted.
        if (!m_test)
            return;
        material("M1", "铝板", 6);
        material("M2", "灯箱布", 2.5);
        // A null purchase price, so lines of M3 have no profit.
        material("M3", "油漆", QVariant());
        OrderBuilder(db()).number(u("A1")).customer(u("金鼎装饰")).set(u("送货车牌"), u("粤A12345")).salesman(u("张三"))
            .state(u("已签回")).date(QDate(2026, 11, 3))
            .line(u("招牌"), 2, 10, {{u("商品编号"), u("M1")}, {u("折扣"), 90}})
            .line(u("灯箱"), 3, 4, {{u("商品编号"), u("M2")}})
            .insert();
        OrderBuilder(db()).number(u("A2")).customer(u("华联超市")).set(u("送货车牌"), u("粤B54321")).salesman(u("李四"))
            .state(u("已收款")).date(QDate(2026, 11, 20))
            .line(u("设计费"), 1, 100, {{u("商品编号"), u("X9")}})
            .line(u("刷漆"), 1, 5, {{u("商品编号"), u("M3")}})
            .line(u("小牌"), 1, 5, {{u("商品编号"), u("M1")}})
            .insert();
        OrderBuilder(db()).number(u("A3")).customer(u("城南烟酒店")).salesman(u("张三")).state(u("未打印"))
            .date(QDate(2026, 12, 5)).insert();
        OrderBuilder(db()).number(u("A4")).customer(u("金鼎装饰分店")).salesman(u("李四")).state(u("已签回"))
            .date(QDateTime(QDate(2026, 12, 31), QTime(23, 30)))
            .line(u("布标"), 1.5, 3.333, {{u("商品编号"), u("M2")}, {u("折扣"), 95}})
            .insert();
    }
    void material(const char *code, const char *name, const QVariant &cost)
    {
        MaterialBuilder(db()).code(u(code)).name(u(name)).set(u("进价"), cost).insert();
    }

    // What one profit query yields, read two ways: row by row from the list and once through SQL
    // aggregates, so the footer can be checked against the rows.
    struct Listed
    {
        QStringList rows;                          // 送货单号/名称, in the list's order
        QMap<QString, std::optional<qint64>> profit; // by row
        qint64 listedProfit = 0;                   // the sum of the shown profits
        double listedQuantity = 0;
        qint64 footerProfit = 0; // what the footer's SQL sum gives
        double footerQuantity = 0;
        int counted = 0;
    };
    Listed profit(const QVariantMap &values)
    {
        const ListStatement s = AnalysisStore::profitQuery().statement(db().dialect(), values);
        // The statement is wrapped as a subquery and ordered by its own order, then its key, so
        // the row order is fixed on each engine.
        const RowSet r = RowSet::read(db(), u("SELECT * FROM (%1) AS t ORDER BY %2, %3").arg(s.select, s.orderBy, s.key),
                                      s.params);
        const qsizetype no = r.fields.indexOf(u("送货单号")), name = r.fields.indexOf(u("名称")),
                        gain = r.fields.indexOf(u("利润")), qty = r.fields.indexOf(u("数量"));
        Listed l;
        for (const QVariantList &row : r.rows) {
            // Rows are keyed as order number/line name; an order without lines gives an empty
            // name, as in "A3/".
            const QString id = row.value(no).toString() + QLatin1Char('/') + row.value(name).toString();
            l.rows << id;
            std::optional<qint64> p;
            // A null profit stays nullopt, apart from a profit of zero.
            if (!row.value(gain).isNull())
                p = Cents::of(row.value(gain));
            l.profit.insert(id, p);
            // The listed sum counts a missing profit as 0, as SQL SUM ignores NULL.
            l.listedProfit += p.value_or(0);
            l.listedQuantity += row.value(qty).toDouble();
        }
        // The same statement aggregated in SQL, as the list's footer is.
        const RowSet totals = RowSet::read(db(), u("SELECT COUNT(*), SUM(t.利润), SUM(t.数量) FROM (%1) AS t").arg(s.select),
                                           s.params);
        // value(0) on an empty result gives a default, so an empty list counts 0.
        l.counted = totals.rows.value(0).value(0).toInt();
        l.footerProfit = Cents::of(totals.rows.value(0).value(1));
        l.footerQuantity = totals.rows.value(0).value(2).toDouble();
        return l;
    }
    QStringList statistics(const QVariantMap &values, const char *field)
    {
        const ListStatement s = AnalysisStore::materialStatisticsQuery().statement(db().dialect(), values);
        // Here the key is qualified with the alias t.
        const RowSet r = RowSet::read(db(), u("SELECT * FROM (%1) AS t ORDER BY %2, t.%3").arg(s.select, s.orderBy, s.key),
                                      s.params);
        const qsizetype at = r.fields.indexOf(u(field));
        QStringList out;
        for (const QVariantList &row : r.rows)
            out << row.value(at).toString();
        return out;
    }
};

TEST_P(AnalysisStoreTest, ProfitOfEachLineByTheFormula)
{
    struct Case
    {
        const char *what;
        const char *row;
        std::optional<qint64> cents;
    };
    // Profit per line is quantity × (price × discount/100 − purchase price) in cents, with no
    // discount meaning 100 %; A2/小牌 gives 1 × (5 − 6) = −1, that is −100.
    const Case cases[] = {
        {"a discount of 90: 2 × (10 × 0.9 − 6)", "A1/招牌", 600},
        {"no discount is the full price: 3 × (4 − 2.5)", "A1/灯箱", 450},
        {"a code that matches no material has no profit", "A2/设计费", std::nullopt},
        {"a material without a purchase price gives no profit", "A2/刷漆", std::nullopt},
        {"selling below the purchase price loses", "A2/小牌", -100},
        {"rounded to the cent: 1.5 × (3.333 × 0.95 − 2.5) = 0.999525", "A4/布标", 100},
        {"an order without lines is one row without profit", "A3/", std::nullopt},
    };
    const Listed all = profit({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(all.profit.contains(u(c.row)));
        EXPECT_EQ(all.profit.value(u(c.row)), c.cents);
    }
    // Seven rows: two from A1, three from A2, one empty row for A3 and one from A4.
    EXPECT_EQ(all.rows.size(), 7);
    // By customer, then order: the lines of an order stay together.
    EXPECT_EQ(all.rows.indexOf(u("A1/灯箱")) - all.rows.indexOf(u("A1/招牌")), 1);
}

TEST_P(AnalysisStoreTest, ProfitFiltersAndTotalsOfTheListedLines)
{
    auto with = [](QVariantMap values, const char *key, const char *text) {
        values.insert(u(key), u(text));
        return values;
    };
    const QVariantMap november{{u("Fqedit"), u("2026-11-01")}, {u("TqEdit"), u("2026-11-30")}};
    struct Case
    {
        const char *what;
        QVariantMap values;
        QStringList rows;
        qint64 total;
    };
    // The whole list totals 600 + 450 − 100 + 100 = 1050, with nullopt rows adding nothing;
    // November leaves out A4's 100, giving 950; 金鼎 matches both 金鼎装饰 and 金鼎装饰分店, 1050 + 100 =
    // 1150.
    const QList<Case> cases = {
        {"no condition lists every line", {}, {}, 1050},
        {"both dates", november, {u("A1/招牌"), u("A1/灯箱"), u("A2/设计费"), u("A2/刷漆"), u("A2/小牌")}, 950},
        {"the last day counts whole", {{u("Fqedit"), u("2026-12-31")}, {u("TqEdit"), u("2026-12-31")}}, {u("A4/布标")}, 100},
        {"the first date alone sets no range", {{u("Fqedit"), u("2026-12-01")}}, {}, 1050},
        {"the second date alone sets no range", {{u("TqEdit"), u("2026-11-10")}}, {}, 1050},
        {"a part of the customer", with({}, "khedit", "金鼎"), {u("A1/招牌"), u("A1/灯箱"), u("A4/布标")}, 1150},
        {"plate", with({}, "cpedit", "B543"), {u("A2/设计费"), u("A2/刷漆"), u("A2/小牌")}, -100},
        {"state", with({}, "ztedit", "签回"), {u("A1/招牌"), u("A1/灯箱"), u("A4/布标")}, 1150},
        {"salesman, with an order without lines", with({}, "ywedit", "张三"), {u("A1/招牌"), u("A1/灯箱"), u("A3/")}, 1050},
        {"conditions combine", with(november, "ywedit", "李四"), {u("A2/设计费"), u("A2/刷漆"), u("A2/小牌")}, -100},
        {"typed quotes are only text", with({}, "khedit", "金鼎' OR '1'='1"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Listed l = profit(c.values);
        // An empty row list with a non-zero total stands for every row; only the quotes case
        // expects no rows at all, because the typed text is matched literally.
        if (!c.rows.isEmpty() || c.total == 0) {
            QStringList got = l.rows;
            QStringList expected = c.rows;
            // Sorted, since only which rows are listed is compared here.
            got.sort();
            expected.sort();
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_EQ(l.rows.size(), 7);
        }
        EXPECT_EQ(l.footerProfit, c.total);
        EXPECT_EQ(l.footerProfit, l.listedProfit) << "the footer is the sum of the listed lines";
        EXPECT_DOUBLE_EQ(l.footerQuantity, l.listedQuantity);
        // The SQL count agrees with the rows read.
        EXPECT_EQ(l.counted, l.rows.size());
    }
}

TEST_P(AnalysisStoreTest, TheNoteCountsListedLinesThatAddNoProfit)
{
    // A voided order's lines are not listed, so they are not counted either.
    OrderBuilder(db())
        .number(u("A5"))
        .customer(u("华联超市"))
        .state(u("已作废"))
        .date(QDate(2026, 11, 21))
        .line(u("作废的设计费"), 1, 80)
        .insert();
    // Builds the profit statement for the filter, derives the statement counting lines without
    // profit from it, and runs that.
    auto without = [&](const QVariantMap &values) {
        const ListStatement listed = AnalysisStore::profitQuery().statement(db().dialect(), values);
        const ListStatement s = AnalysisStore::linesWithoutProfitStatement(db().dialect(), listed);
        return db().scalar(s.select, s.params).toInt();
    };
    EXPECT_EQ(without({}), 2) << "A2's unknown code X9 and M3 without a purchase price; A3 has no lines";
    EXPECT_EQ(without({{u("khedit"), u("金鼎")}}), 0);
    // A5's line has no material code either, but a voided order is not listed, so 华联 still counts
    // 2.
    EXPECT_EQ(without({{u("khedit"), u("华联")}}), 2);
}

TEST_P(AnalysisStoreTest, ProfitPerMonthAndBestCustomersFollowTheFilter)
{
    AnalysisStore store(db());
    const ListStatement all = AnalysisStore::profitQuery().statement(db().dialect(), {});
    // Months follow the order dates of the listed lines: A1 and A2 in November give 600 + 450 −
    // 100 = 950; A4 in December gives 100, and A3's row adds no profit.
    const auto months = store.profitPerMonth(all);
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months.at(0).period, QDate(2026, 11, 1));
    EXPECT_EQ(months.at(0).cents, 950);
    EXPECT_EQ(months.at(1).period, QDate(2026, 12, 1)) << "the last evening of the year stays in December";
    EXPECT_EQ(months.at(1).cents, 100);

    // The per-customer sums are 金鼎装饰 1050, 金鼎装饰分店 100 and 华联超市 −100; a limit of 2 keeps the first
    // two.
    const auto best = store.mostProfitableCustomers(all, 2);
    ASSERT_EQ(best.size(), 2) << "customers without any profit are left out, the count is kept";
    EXPECT_EQ(best.at(0).group, u("金鼎装饰"));
    EXPECT_EQ(best.at(0).cents, 1050);
    EXPECT_EQ(best.at(1).group, u("金鼎装饰分店"));

    // 李四 has A2 and A4, so 分店 with 100 comes before 华联超市, whose loss of −100 is still listed.
    const ListStatement li = AnalysisStore::profitQuery().statement(db().dialect(), {{u("ywedit"), u("李四")}});
    const auto hers = store.mostProfitableCustomers(li, 10);
    ASSERT_EQ(hers.size(), 2);
    EXPECT_EQ(hers.at(0).group, u("金鼎装饰分店"));
    EXPECT_EQ(hers.at(1).group, u("华联超市"));
    EXPECT_EQ(hers.at(1).cents, -100);
}

TEST_P(AnalysisStoreTest, StatisticsMatchTheWholeValueUnlessAWildcardIsTyped)
{
    // Registers one row of material use; 进价 is the unit price, the amount divided by the quantity,
    // for example 12 / 2 = 6 for M1.
    auto use = [&](const QDate &day, const char *order, const char *code, const char *name, double qty, double amount) {
        insertRow(db(), u("zzcl"),
                  {{u("日期"), day}, {u("业务单号"), u(order)}, {u("商品编号"), u(code)}, {u("名称"), u(name)},
                   {u("数量"), qty}, {u("进价"), amount / qty}, {u("金额"), amount}});
    };
    use(QDate(2026, 11, 3), "A1", "M1", "铝板", 2, 12);
    use(QDate(2026, 11, 4), "A1", "M2", "灯箱布", 3, 7.5);
    use(QDate(2026, 11, 20), "A10", "M2", "灯箱布", 1, 2.5);
    use(QDate(2026, 12, 1), "A2", "M4", "铝板拉丝", 1, 9);
    auto with = [](const char *key, const char *text) { return QVariantMap{{u(key), u(text)}}; };
    struct Case
    {
        const char *what;
        QVariantMap values;
        const char *field;
        QStringList expected; // in the list's order
    };
    // Name and order number match the whole value unless the typed text carries %: 灯箱 finds
    // nothing, 灯箱布 finds A1 and A10, and A1% adds A10 to A1's two rows. Rows come newest first, so
    // A10 of 11-20 comes before A1 of 11-04.
    const QList<Case> cases = {
        {"no condition: every registration, newest first", {}, "日期",
         {u("2026-12-01"), u("2026-11-20"), u("2026-11-04"), u("2026-11-03")}},
        {"a part of a name finds nothing", with("hpedit", "灯箱"), "业务单号", {}},
        {"the whole name", with("hpedit", "灯箱布"), "业务单号", {u("A10"), u("A1")}},
        {"a typed wildcard finds a part", with("hpedit", "%拉丝"), "业务单号", {u("A2")}},
        {"a wildcard after a name", with("hpedit", "铝板%"), "业务单号", {u("A2"), u("A1")}},
        {"the whole order number", with("ywedit", "A1"), "名称", {u("灯箱布"), u("铝板")}},
        {"an order number with a wildcard", with("ywedit", "A1%"), "名称", {u("灯箱布"), u("灯箱布"), u("铝板")}},
        {"both dates", {{u("fedit"), u("2026-11-04")}, {u("tedit"), u("2026-11-20")}}, "业务单号", {u("A10"), u("A1")}},
        {"one date alone sets no range", with("tedit", "2026-11-04"), "业务单号", {u("A2"), u("A10"), u("A1"), u("A1")}},
        {"date and name", {{u("fedit"), u("2026-11-01")}, {u("tedit"), u("2026-11-30")}, {u("hpedit"), u("铝板%")}}, "业务单号",
         {u("A1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got = statistics(c.values, c.field);
        // Only the first ten characters, the day, are compared, so any time part in the returned
        // value does not matter.
        if (QLatin1String(c.field) == QLatin1String("日期"))
            for (QString &day : got)
                day = day.left(10);
        EXPECT_EQ(got, c.expected);
    }
}

INSTANTIATE_ENGINES(AnalysisStoreTest);

// Finished goods delivered to the orders of the fixture (totals set here): A1's three goods go
// in November and December (its last delivery places it in December), A2 has one delivered and
// one returned, A3's is not delivered, A4's goes in January; the voided A5's delivery counts
// nothing.
class DeliveryStatisticsTest : public AnalysisStoreTest
{
protected:
    void SetUp() override
    {
        AnalysisStoreTest::SetUp();
        if (!m_test)
            return;
        // Order totals for the delivery statistics to sum, each order's total taken once.
        for (const auto &[order, total] :
             {std::pair{"A1", 100.0}, {"A2", 200.0}, {"A3", 50.0}, {"A4", 300.0}})
            db().exec(u("UPDATE shd SET 总金额 = :t WHERE 送货单号 = :n"),
                      {{u("t"), total}, {u("n"), u(order)}});
        // A voided order with a delivered good; its 999 must appear in no group.
        OrderBuilder(db())
            .number(u("A5"))
            .customer(u("华联超市"))
            .state(u("已作废"))
            .total(999)
            .date(QDate(2026, 11, 2))
            .insert();
        // A1's goods go out on 11-05 and 12-02, so its month is December.
        good("A1", "金鼎装饰", 2, "已送货", QDate(2026, 11, 5));
        good("A1", "金鼎装饰", 3, "已送货", QDate(2026, 11, 5));
        good("A1", "金鼎装饰", 1, "已送货", QDate(2026, 12, 2));
        good("A2", "华联超市", 1, "已送货", QDate(2026, 11, 25));
        // A returned good counts in no group.
        good("A2", "华联超市", 4, "已退货", QDate(2026, 11, 26));
        // A3's good has no state and no date, so it is not delivered.
        good("A3", "城南烟酒店", 1, nullptr, {});
        good("A4", "金鼎装饰分店", 1.5, "已送货", QDate(2027, 1, 3));
        good("A5", "华联超市", 7, "已送货", QDate(2026, 11, 3));
    }
    // Inserts one finished good at 15:00 on the given day; a missing state or an invalid date is
    // written as a typed NULL.
    void good(const char *order, const char *customer, double quantity, const char *state, const QDate &day)
    {
        db().exec(u("INSERT INTO cp (业务单号, 客户名称, 成品名称, 数量, 送货, 送货日期) VALUES (:o, :c, "
                    "'招牌', :q, :s, :d)"),
                  {{u("o"), u(order)},
                   {u("c"), u(customer)},
                   {u("q"), quantity},
                   {u("s"), state ? QVariant(u(state)) : QVariant(QMetaType(QMetaType::QString))},
                   {u("d"), day.isValid() ? QVariant(QDateTime(day, QTime(15, 0)))
                                          : QVariant(QMetaType(QMetaType::QDateTime))}});
    }
    // "group|orders|goods|quantity|cents" per row, in the list's order.
    QStringList grouped(AnalysisStore::DeliveryGrouping g, const QVariantMap &values = {})
    {
        // The grouping chooses the query; the filter values then narrow it as in the other lists.
        const ListStatement s =
            AnalysisStore::deliveryStatisticsQuery(db().dialect(), g).statement(db().dialect(), values);
        const RowSet r =
            RowSet::read(db(), u("SELECT * FROM (%1) AS t ORDER BY %2").arg(s.select, s.orderBy), s.params);
        QStringList out;
        const qsizetype key = r.fields.indexOf(u("分组")), orders = r.fields.indexOf(u("送货单数")),
                        goods = r.fields.indexOf(u("成品件数")), qty = r.fields.indexOf(u("数量")),
                        amount = r.fields.indexOf(u("金额"));
        // arg(double) prints 1.5 as "1.5" and 6.0 as "6", which the expected rows rely on.
        for (const QVariantList &row : r.rows)
            out << u("%1|%2|%3|%4|%5")
                       .arg(row.value(key).toString())
                       .arg(row.value(orders).toInt())
                       .arg(row.value(goods).toInt())
                       .arg(row.value(qty).toDouble())
                       .arg(Cents::of(row.value(amount)));
        return out;
    }
};

TEST_P(DeliveryStatisticsTest, EachGroupingCountsTheDeliveredGoodsOfEachOrderOnce)
{
    using G = AnalysisStore::DeliveryGrouping;
    // For example 金鼎装饰 is A1's three delivered goods, 2 + 3 + 1 = 6, with its total of 100 taken
    // once, so 10000 cents. 华联超市 is only A2's delivered good, since the returned good and A5 are
    // left out. A3 appears nowhere, and A4 with no plate falls under （无）. 李四 joins A2 and A4: 200
    // + 300 gives 50000 cents, and 1 + 1.5 gives a quantity of 2.5.
    const struct
    {
        G grouping;
        QStringList rows;
    } cases[] = {
        {G::Customer,
         {u("华联超市|1|1|1|20000"), u("金鼎装饰|1|3|6|10000"), u("金鼎装饰分店|1|1|1.5|30000")}},
        {G::Month, {u("2026-11|1|1|1|20000"), u("2026-12|1|3|6|10000"), u("2027-01|1|1|1.5|30000")}},
        {G::Plate, {u("粤A12345|1|3|6|10000"), u("粤B54321|1|1|1|20000"), u("（无）|1|1|1.5|30000")}},
        {G::Salesman, {u("张三|1|3|6|10000"), u("李四|2|2|2.5|50000")}},
        {G::CustomerMonth,
         {u("华联超市 2026-11|1|1|1|20000"), u("金鼎装饰 2026-12|1|3|6|10000"),
          u("金鼎装饰分店 2027-01|1|1|1.5|30000")}},
        {G::SalesmanMonth,
         {u("张三 2026-12|1|3|6|10000"), u("李四 2026-11|1|1|1|20000"), u("李四 2027-01|1|1|1.5|30000")}},
    };
    for (const auto &c : cases) {
        QStringList rows = grouped(c.grouping);
        QStringList expected = c.rows;
        // Collation differs between the engines; the figures may not.
        rows.sort();
        expected.sort();
        EXPECT_EQ(rows, expected) << int(c.grouping);
    }
}

TEST_P(DeliveryStatisticsTest, TheFiltersNarrowTheOrdersBeforeTheyAreGrouped)
{
    using G = AnalysisStore::DeliveryGrouping;
    // November: A1 went on delivering into December, so only A2 is November's.
    EXPECT_EQ(grouped(G::Month, {{u("fedit"), u("2026-11-01")}, {u("tedit"), u("2026-11-30")}}),
              QStringList{u("2026-11|1|1|1|20000")});
    // A part of the customer name keeps both 金鼎 customers, each in the month of its order's last
    // delivery.
    QStringList rows = grouped(G::CustomerMonth, {{u("khedit"), u("金鼎")}});
    rows.sort();
    EXPECT_EQ(rows,
              (QStringList{u("金鼎装饰 2026-12|1|3|6|10000"), u("金鼎装饰分店 2027-01|1|1|1.5|30000")}));
    // A year without orders gives no groups.
    EXPECT_TRUE(
        grouped(G::Customer, {{u("fedit"), u("2025-01-01")}, {u("tedit"), u("2025-12-31")}}).isEmpty());
    // The grouping is chosen from a report caption; this caption picks plate and month.
    EXPECT_EQ(AnalysisStore::deliveryGrouping(u("制作统计报表(车牌、月份)")), G::PlateMonth);
    // A caption that names no grouping gives a value that tests false.
    EXPECT_FALSE(AnalysisStore::deliveryGrouping(u("制作对账单")));
}

INSTANTIATE_ENGINES(DeliveryStatisticsTest);

} // namespace
