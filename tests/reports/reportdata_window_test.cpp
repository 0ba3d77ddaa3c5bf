/*
 * Checks that a dataset built from a parameterised SQL query prints the same text on each engine
 * the suite runs against. Lines for one order are inserted out of id order and read back by order
 * number. The dataset is bound under an upper-case name while the template uses lower case, and
 * the printed row lines and the footer sum are compared with fixed strings.
 */
#include "reports/report.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

class DatasetFromQuery : public EngineTest
{
};

// Money columns are NUMERIC on PostgreSQL and come back as text there; aliases fold to lower
// case. The printed report must not show either.
TEST_P(DatasetFromQuery, PrintsTheSameOnBothEngines)
{
    const struct
    {
        int id;
        const char *name;
        double amount;
    } lines[] = {{2, "钛金字", 1234.5}, {1, "灯箱", 0.25}, {3, "喷绘", 100}};
    for (const auto &line : lines)
        OrderLineBuilder(db()).order("A1").id(line.id).name(line.name).amount(line.amount).insert();
    // Order B2's line is the row the :no parameter must filter out, so rowCount is 3 and not 4.
    OrderLineBuilder(db()).order("B2").id(1).name("别的单").amount(99).insert();

    const ReportDataset set = ReportDataset::fromQuery(
        db(), QStringLiteral("SELECT id AS LineNo, 名称, 金额 FROM shdsp WHERE 送货单号 = :no ORDER BY id"),
        {{QStringLiteral("no"), QStringLiteral("A1")}});
    ASSERT_EQ(set.rowCount(), 3);

    Report report;
    ASSERT_TRUE(report.loadFromBytes(R"(<report><page width="100" height="100"/>
        <band kind="data" dataset="sdbst" height="6">
          <text name="line" x="0" y="0" width="80" height="6">[sdbst.LINENO]. [sdbst."名称"] [sdbst."金额"]</text>
        </band>
        <band kind="dataFooter" height="6">
          <text name="sum" x="0" y="0" width="80" height="6" format=",#.00">[SUM(&lt;sdbst."金额"&gt;)]</text>
        </band></report>)"));
    report.bindDataset(QStringLiteral("SDBST"), set);
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1);
    QStringList texts;
    for (const ReportObject &o : prepared.pages[0].items)
        texts << o.text;
    // Rows come back sorted by id (1, 2, 3), not in insertion order; the footer sums 0.25 + 1234.5
    // + 100 = 1334.75, which the ,#.00 format prints with a thousands separator.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1. 灯箱 0.25"), QStringLiteral("2. 钛金字 1234.5"),
                                  QStringLiteral("3. 喷绘 100"), QStringLiteral("1,334.75")}));
}

INSTANTIATE_ENGINES(DatasetFromQuery);

} // namespace
