#include "db/database.h"
#include "db/schema.h"
#include "list/listquery.h"
#include "orders/orderrecords.h"
#include "production/productionstore.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSet>

#include <algorithm>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Orders whose searched columns hold mixed case, digits, Chinese, wildcards, quotes and a
// character beyond the 16-bit range.
class TextSearchTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        order("N1", {{u("客户名称"), u("Apple灯箱Shop")}, {u("备注"), u("50%折扣")}});
        order("N2", {{u("客户名称"), u("apple 广告")}, {u("送货地址"), u("北京路12号")}});
        order("N3", {{u("客户名称"), u("O'Brien \"Quote\" 广告")}, {u("联系电话"), u("13800138000")}});
        order("N4", {{u("客户名称"), u("华联超市")}, {u("备注"), u("a_b_c")}, {u("状态"), u("已打印")}});
        order("N5", {{u("客户名称"), u("ÄBC Ärger")}, {u("日期"), u("2026-12-01")}});
        order("N6", {{u("客户名称"), u("招牌🏮字")}, {u("订单制作"), u("外发生产")}});
        order("N7", {{u("客户名称"), u("灯箱厂")}, {u("业务员"), u("APPLE")}});
        order("N8", {});
    }
    void order(const char *number, const QVariantMap &values)
    {
        OrderBuilder b(db());
        b.number(u(number));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            b.set(it.key(), it.value());
        b.insert();
    }
    QSet<QString> rows(const ListStatement &s)
    {
        SqlQuery q(db(), s.select);
        q.bind(s.params).exec();
        QSet<QString> found;
        while (q.next())
            found << q.value(QStringLiteral("送货单号")).toString();
        EXPECT_EQ(db().scalar(s.countSql(), s.params).toInt(), found.size());
        return found;
    }
    // What the search finds through the index, checked against the same search scanning
    // with LIKE alone (a dialect that knows no index).
    QSet<QString> search(const ListQuery &query, const QString &name, const QString &text)
    {
        const ListStatement indexed = query.statement(db().dialect(), {{name, text}});
        const ListStatement scanned = query.statement(Dialect(GetParam()), {{name, text}});
        const bool usesIndex = GetParam() == Engine::SQLite && !Dialect::trigramQuery(text).isEmpty();
        EXPECT_EQ(indexed.select.contains(u("MATCH")), usesIndex) << text.toStdString();
        const QSet<QString> found = rows(indexed);
        EXPECT_EQ(found, rows(scanned)) << text.toStdString();
        return found;
    }
};

TEST_P(TextSearchTest, TheIndexFindsExactlyWhatTheScanFinds)
{
    ASSERT_TRUE(Schema::hasTextIndex(db(), *Schema::textIndex(u("shd"))));
    struct Case
    {
        const char *text;
        QStringList expected;
        bool sameOnBoth = true; // false: each engine keeps its own rule for the case of non-ASCII letters
    };
    const QList<Case> cases = {
        {"apple", {u("N1"), u("N2"), u("N7")}},
        {"APPLE", {u("N1"), u("N2"), u("N7")}},
        {"Apple灯箱", {u("N1")}},
        {"灯箱", {u("N1"), u("N7")}},
        {"灯箱s", {u("N1")}},
        {"pp", {u("N1"), u("N2"), u("N7")}},
        {"50%", {u("N1")}},
        {"0%折", {u("N1")}},
        {"%折扣%", {u("N1")}},
        {"a_b", {u("N4")}},
        {"_b_", {u("N3"), u("N4"), u("N5")}},
        {"a_c", {}},
        {"ppl_", {u("N1"), u("N2"), u("N7")}},
        {"O'Brien", {u("N3")}},
        {"\"Quote\"", {u("N3")}},
        {"n \"Q", {u("N3")}},
        {"\"", {u("N3")}},
        {"138001", {u("N3")}},
        {"2026-12", {u("N5")}},
        {"北京路", {u("N2")}},
        {"牌🏮", {u("N6")}},
        {"牌🏮字", {u("N6")}},
        {"已打印", {u("N4")}},
        {"no such text", {}},
        {"' OR 1=1 --", {}},
        {"äbc", {}, false},
    };
    const ListQuery records = orderRecordsQuery();
    for (const Case &c : cases) {
        const QSet<QString> found = search(records, u("smartSearch"), u(c.text));
        if (c.sameOnBoth) {
            EXPECT_EQ(found, QSet<QString>(c.expected.cbegin(), c.expected.cend())) << c.text;
        }
    }
    // Production's smart search looks in columns the index holds too.
    EXPECT_EQ(search(ProductionStore::ordersQuery(), u("znedit"), u("外发生产")), QSet<QString>{u("N6")});
}

TEST_P(TextSearchTest, ACommonTextIsReadInTheListsOrderInsteadOfThroughTheIndex)
{
    const ListQuery records = orderRecordsQuery();
    struct Case
    {
        const char *text;
        bool indexed; // at most two rows match it
    };
    for (const Case &c : {Case{"apple", false}, Case{"Apple灯箱", true}, Case{"no such text", true}}) {
        const QVariantMap values{{u("smartSearch"), u(c.text)}};
        const ListStatement s = records.statement(db(), values, 2);
        EXPECT_EQ(s.select.contains(u("MATCH")), c.indexed && GetParam() == Engine::SQLite) << c.text;
        EXPECT_EQ(rows(s), rows(records.statement(Dialect(GetParam()), values))) << c.text;
    }
}

TEST_P(TextSearchTest, TheIndexFollowsEveryChangeOfTheRows)
{
    const ListQuery records = orderRecordsQuery();
    auto find = [&](const char *text) { return search(records, u("smartSearch"), u(text)); };
    db().exec(u("UPDATE shd SET 客户名称 = '金鼎装饰' WHERE 送货单号 = 'N2'"));
    EXPECT_EQ(find("apple"), (QSet<QString>{u("N1"), u("N7")}));
    EXPECT_EQ(find("金鼎装"), QSet<QString>{u("N2")});
    db().exec(u("UPDATE shd SET 总金额 = 5 WHERE 送货单号 = 'N2'"));
    EXPECT_EQ(find("金鼎装"), QSet<QString>{u("N2")}) << "a change of another column keeps the row found";
    db().exec(u("DELETE FROM shd WHERE 送货单号 = 'N2'"));
    EXPECT_TRUE(find("金鼎装").isEmpty());
    order("N9", {{u("备注"), u("金鼎装饰的新单")}});
    EXPECT_EQ(find("金鼎装"), QSet<QString>{u("N9")});
}

TEST_P(TextSearchTest, ThePostgreSQLIndexServesTheCaseBlindLike)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's index is asked by the statement itself (checked above)";
    const ListStatement s = orderRecordsQuery().statement(db().dialect(), {{u("smartSearch"), u("灯箱s")}});
    // EXPLAIN cannot be prepared: the test's own values go in as literals.
    QString sql = s.select;
    QStringList names = s.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : names)
        sql.replace(u(":") + name, u("'") + s.params.value(name).toString() + u("'"));
    // A few rows are read faster by a scan; forbid it to see the plan that many rows get.
    db().exec(u("SET enable_seqscan = off"));
    SqlQuery plan(db(), u("EXPLAIN ") + sql);
    plan.exec();
    QString text;
    while (plan.next())
        text += plan.value(0).toString() + u("\n");
    db().exec(u("RESET enable_seqscan"));
    EXPECT_TRUE(text.contains(u("ix_shd_text"))) << text.toStdString();
}

INSTANTIATE_ENGINES(TextSearchTest);

} // namespace
