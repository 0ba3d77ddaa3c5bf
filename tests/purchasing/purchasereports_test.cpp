/*
 * Tests PurchaseReports' list queries against each engine. The stock alarm selects sp rows
 * strictly below or above their limits, with NULL stock or limits left out. The statement joins
 * purM headers to purD lines and filters by an inclusive date range, an exact supplier and an
 * exact material. listed() runs a ListQuery's statement through PurchaseReports::rows and picks
 * one column. document() and line() insert headers and lines with bound parameters.
 */
#include "db/database.h"
#include "money/cents.h"
#include "purchasing/purchasereports.h"
#include "support/testdb.h"

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class PurchaseReportsTest : public EngineTest
{
protected:
    // The listed rows' values of `column`, in the list's order.
    QStringList listed(const ListQuery &query, const QVariantMap &values, const char *column)
    {
        // rows returns the field names separately from the row values, so the column is found by
        // name before reading.
        const RowSet rows = PurchaseReports(db()).rows(query.statement(db().dialect(), values));
        const int c = rows.fields.indexOf(u(column));
        QStringList out;
        for (const QVariantList &r : rows.rows)
            out << r.at(c).toString();
        return out;
    }
    void document(const char *number, const QDate &day, const char *supplier, const char *state = nullptr)
    {
        db().exec(u("INSERT INTO purM (单据编号, 日期, 供应商, 状态) VALUES (:n, :d, :s, :z)"),
                  {{u("n"), u(number)},
                   {u("d"), day},
                   {u("s"), u(supplier)},
                   {u("z"), state ? u(state) : QString()}});
    }
    void line(const char *number, const char *name, double quantity, double amount)
    {
        db().exec(u("INSERT INTO purD (单据编号, 名称, 数量, 金额) VALUES (:n, :m, :q, :a)"),
                  {{u("n"), u(number)}, {u("m"), u(name)}, {u("q"), quantity}, {u("a"), amount}});
    }
};

TEST_P(PurchaseReportsTest, TheStockAlarmListsWhatIsOutsideItsLimits)
{
    struct Material
    {
        const char *code;
        QVariant stock, lower, upper;
    };
    // An invalid QVariant binds as NULL, standing for a stock or limit that was never recorded.
    const QVariant none;
    const Material materials[] = {
        {"AT-LOWER", 5, 5, none}, // at the limit: not below it
        {"BELOW", 4, 5, 100},     {"NO-STOCK", none, 5, 10},    {"NO-LIMITS", 3, none, none},
        {"ABOVE", 101, 5, 100},   {"AT-UPPER", 100, none, 100},
    };
    for (const Material &m : materials)
        db().exec(u("INSERT INTO sp (商品编号, 库存, 库存下限, 库存上限) VALUES (:c, :k, :l, :h)"),
                  {{u("c"), u(m.code)}, {u("k"), m.stock}, {u("l"), m.lower}, {u("h"), m.upper}});
    // Only BELOW qualifies: AT-LOWER equals its limit, and NO-STOCK and NO-LIMITS lack a value to
    // compare.
    EXPECT_EQ(listed(PurchaseReports::stockAlarmQuery(true), {}, "商品编号"), QStringList{u("BELOW")});
    // AT-UPPER equals its limit, so only ABOVE is listed.
    EXPECT_EQ(listed(PurchaseReports::stockAlarmQuery(false), {}, "商品编号"), QStringList{u("ABOVE")});
}

TEST_P(PurchaseReportsTest, TheStatementFiltersByDatesSupplierAndMaterialWithTotals)
{
    document("JH2026110001", QDate(2026, 11, 2), "华南建材", "已过账");
    line("JH2026110001", "铝板", 2, 71);
    line("JH2026110001", "灯箱布", 10.5, 134.4);
    document("JH2026110002", QDate(2026, 11, 20), "东方灯饰"); // not posted: listed all the same
    line("JH2026110002", "灯箱布", 1, 12.8);
    document("JH2026120001", QDate(2026, 12, 1), "华南建材"); // no lines: one row without line data

    struct Case
    {
        QVariantMap values;
        const char *documents; // 单据编号 of the rows, newest first
        qint64 cents;          // the sum of 金额
    };
    // All lines sum to 71 + 134.4 + 12.8 = 218.20, or 21820 cents. JH2026110001 appears once per
    // line, and JH2026120001 once with no line data. Both range ends are inclusive. A from date on
    // its own sets no range, and the supplier must match whole.
    const Case cases[] = {
        {{}, "JH2026120001 JH2026110002 JH2026110001 JH2026110001", 21820},
        {{{u("fedit"), QDate(2026, 11, 2)}, {u("tedit"), QDate(2026, 11, 20)}},
         "JH2026110002 JH2026110001 JH2026110001",
         21820},
        {{{u("fedit"), QDate(2026, 11, 3)}},
         "JH2026120001 JH2026110002 JH2026110001 JH2026110001",
         21820}, // one date: none
        {{{u("gyedit"), u("华南建材")}}, "JH2026120001 JH2026110001 JH2026110001", 20540},
        {{{u("gyedit"), u("华南")}}, "", 0}, // part of a name finds nothing
        {{{u("hpedit"), u("灯箱布")}}, "JH2026110002 JH2026110001", 14720},
        {{{u("gyedit"), u("华南建材")}, {u("hpedit"), u("灯箱布")}}, "JH2026110001", 13440},
    };
    for (const Case &c : cases) {
        const ListQuery q = PurchaseReports::statementQuery();
        EXPECT_EQ(listed(q, c.values, "单据编号").join(u(" ")), u(c.documents)) << c.documents;
        const ListStatement s = q.statement(db().dialect(), c.values);
        // The statement's select becomes a subquery with the same parameters. When no row matches,
        // SUM is NULL and Cents::of yields 0.
        const QVariant total = db().scalar(u("SELECT SUM(金额) FROM (%1) AS t").arg(s.select), s.params);
        EXPECT_EQ(Cents::of(total), c.cents) << c.documents;
    }
    // statementItems lists the distinct material names, sorted.
    EXPECT_EQ(PurchaseReports(db()).statementItems(), (QStringList{u("灯箱布"), u("铝板")}));
}

INSTANTIATE_ENGINES(PurchaseReportsTest);

} // namespace
