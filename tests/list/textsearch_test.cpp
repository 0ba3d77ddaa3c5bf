/*
 * Checks that the smart searches of the long lists find, through each engine's text index, exactly
 * the rows a plain LIKE scan finds. TextSearchTest fills the order table with eight orders of
 * awkward text. It builds every search twice, once with the database's own dialect and once with a
 * bare Dialect of the engine, and compares the order numbers both return. On SQLite the statement
 * must use MATCH exactly when Dialect::trigramQuery gives a query for the text. LongListSearchTest
 * does the same for four other lists against a scan it assembles from each filter's columns, and
 * the PostgreSQL tests read EXPLAIN output to see the named index in the plan.
 */
#include "db/database.h"
#include "db/schema.h"
#include "list/listquery.h"
#include "materials/materialusagestore.h"
#include "money/receiptstore.h"
#include "orders/orderrecords.h"
#include "production/finishedgoodsstore.h"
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
        // Without a test database from EngineTest::SetUp there is nothing to insert into, so the
        // orders are left out.
        if (!m_test)
            return;
        // N1, N2 and N7 hold apple in three different cases, in the customer or the salesman
        // column, so a case-blind search must find all three.
        order("N1", {{u("客户名称"), u("Apple灯箱Shop")}, {u("备注"), u("50%折扣")}});
        order("N2", {{u("客户名称"), u("apple 广告")}, {u("送货地址"), u("北京路12号")}});
        order("N3", {{u("客户名称"), u("O'Brien \"Quote\" 广告")}, {u("联系电话"), u("13800138000")}});
        order("N4", {{u("客户名称"), u("华联超市")}, {u("备注"), u("a_b_c")}, {u("状态"), u("已打印")}});
        // The date is searched as its text, which the 2026-12 case relies on.
        order("N5", {{u("客户名称"), u("ÄBC Ärger")}, {u("日期"), u("2026-12-01")}});
        // The lantern lies outside the 16-bit range and takes two UTF-16 units in a QString; the
        // 牌🏮 cases check that index and scan agree on it.
        order("N6", {{u("客户名称"), u("招牌🏮字")}, {u("订单制作"), u("外发生产")}});
        order("N7", {{u("客户名称"), u("灯箱厂")}, {u("业务员"), u("APPLE")}});
        // N8 has only its number, and no expected set holds it.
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
        // found is a set, so a select that listed one order twice would also disagree with the
        // count here.
        EXPECT_EQ(db().scalar(s.countSql(), s.params).toInt(), found.size());
        return found;
    }
    // What the search finds through the index, checked against the same search scanning
    // with LIKE alone (a dialect that knows no index).
    QSet<QString> search(const ListQuery &query, const QString &name, const QString &text)
    {
        // The database's own dialect, which may add the index to the statement.
        const ListStatement indexed = query.statement(db().dialect(), {{name, text}});
        // A Dialect built from the engine alone, which the existing comment above calls
        // index-less; its rows are the reference.
        const ListStatement scanned = query.statement(Dialect(GetParam()), {{name, text}});
        // Only SQLite marks its index use in the statement text, and only for a text that
        // trigramQuery turns into a query.
        const bool usesIndex = GetParam() == Engine::SQLite && !Dialect::trigramQuery(text).isEmpty();
        EXPECT_EQ(indexed.select.contains(u("MATCH")), usesIndex) << text.toStdString();
        const QSet<QString> found = rows(indexed);
        EXPECT_EQ(found, rows(scanned)) << text.toStdString();
        return found;
    }
};

TEST_P(TextSearchTest, TheIndexFindsExactlyWhatTheScanFinds)
{
    // Without the index both statements would only scan, and the comparisons below would prove
    // nothing about it.
    ASSERT_TRUE(Schema::hasTextIndex(db(), *Schema::textIndex(u("shd"))));
    struct Case
    {
        const char *text;
        QStringList expected;
        bool sameOnBoth = true; // false: each engine keeps its own rule for the case of non-ASCII letters
    };
    // The expected sets read an underscore as any one character and ignore ASCII case: _b_ finds
    // the 'Br of O'Brien and the ÄBC of N5, while a_c finds nothing. The quote and OR 1=1 texts
    // must come back as plain text, matching nothing they do not contain.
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
        // For äbc only the agreement of index and scan, checked inside search, is required.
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
        // With 2 passed, apple, which three orders hold, gets a statement without MATCH, while the
        // texts matching one order or none still use the index.
        const ListStatement s = records.statement(db(), values, 2);
        EXPECT_EQ(s.select.contains(u("MATCH")), c.indexed && GetParam() == Engine::SQLite) << c.text;
        // Whichever way the statement is built, it must list the same orders as the plain scan.
        EXPECT_EQ(rows(s), rows(records.statement(Dialect(GetParam()), values))) << c.text;
    }
}

TEST_P(TextSearchTest, TheIndexFollowsEveryChangeOfTheRows)
{
    const ListQuery records = orderRecordsQuery();
    auto find = [&](const char *text) { return search(records, u("smartSearch"), u(text)); };
    // N2 loses its apple, so the index must drop it for that text and find it by the new name.
    db().exec(u("UPDATE shd SET 客户名称 = '金鼎装饰' WHERE 送货单号 = 'N2'"));
    EXPECT_EQ(find("apple"), (QSet<QString>{u("N1"), u("N7")}));
    EXPECT_EQ(find("金鼎装"), QSet<QString>{u("N2")});
    // Changing an unsearched column must not remove the row from the index.
    db().exec(u("UPDATE shd SET 总金额 = 5 WHERE 送货单号 = 'N2'"));
    EXPECT_EQ(find("金鼎装"), QSet<QString>{u("N2")}) << "a change of another column keeps the row found";
    db().exec(u("DELETE FROM shd WHERE 送货单号 = 'N2'"));
    EXPECT_TRUE(find("金鼎装").isEmpty());
    // The new order holds the text only in its remark, so the insert must reach the index as well.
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
    // Longest names are replaced first, so a name that begins another one cannot be substituted
    // inside it.
    QStringList names = s.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : names)
        sql.replace(u(":") + name, u("'") + s.params.value(name).toString() + u("'"));
    // A few rows are read faster by a scan; forbid it to see the plan that many rows get.
    db().exec(u("SET enable_seqscan = off"));
    // EXPLAIN only plans the statement; nothing is read.
    SqlQuery plan(db(), u("EXPLAIN ") + sql);
    plan.exec();
    QString text;
    while (plan.next())
        text += plan.value(0).toString() + u("\n");
    // The setting is reset at once so later statements on this connection are planned as usual.
    db().exec(u("RESET enable_seqscan"));
    // The plan must name the index on the order table; a scan of the table alone would fail this.
    EXPECT_TRUE(text.contains(u("ix_shd_text"))) << text.toStdString();
}

INSTANTIATE_ENGINES(TextSearchTest);

// The other long lists with a smart search: finished goods, the order records' item search
// (lines), material usage and receipts, a few rows each, with dates searched as text.
class LongListSearchTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // As in TextSearchTest, no rows are inserted without a test database.
        EngineTest::SetUp();
        if (!m_test)
            return;
        // Two times on different days give the date searches (2026-11, 11-03 10) something to tell
        // apart.
        const QDateTime morning(QDate(2026, 11, 3), QTime(10, 0));
        const QDateTime evening(QDate(2026, 12, 1), QTime(18, 30));
        good("202611-0001", "ZZ01", "金鼎装饰", "LED发光字", morning);
        // An empty QVariant leaves this good's delivery date null, so a null column must not break
        // the scan or the index.
        good("202611-0002", "ZZ02", "华联超市", "亚克力灯箱", {});
        // An empty making code, beside the ZZ0 codes of the other two goods.
        good("202612-0003", "", "Apple灯箱Shop", "不锈钢字 50%", evening);
        // Order 202611-0001 has two lines; each line's text is what the item search looks in.
        OrderBuilder(db())
            .number(u("202611-0001"))
            .customer(u("金鼎装饰"))
            .line(u("LED发光字"), 2, 100, {{u("规格型号"), u("60cm")}, {u("要求"), u("红色亚克力面")}})
            .line(u("门头"), 1, 900, {{u("内容"), u("金鼎装饰 2026")}})
            .insert();
        OrderBuilder(db())
            .number(u("202612-0003"))
            .customer(u("Apple灯箱Shop"))
            .line(u("灯箱"), 1, 300, {{u("内容"), u("50%折扣")}})
            .insert();
        usage(morning, {u("张三"), u("李四")});
        // The null second maker leaves 制作人2 empty while 制作人3 is filled.
        usage(evening, {u("王五"), QVariant(), u("张三丰")});
        receipt(morning, u("金鼎装饰"), u("202611-0001"), u("王五"));
        receipt(evening, u("华联超市"), QVariant(), u("Li Si"));
    }
    void good(const char *order, const char *making, const char *customer, const char *name,
              const QVariant &delivered)
    {
        insertRow(db(), u("cp"),
                  {{u("业务单号"), u(order)},
                   {u("制作单号"), u(making)},
                   {u("客户名称"), u(customer)},
                   {u("成品名称"), u(name)},
                   {u("送货日期"), delivered}});
    }
    void usage(const QDateTime &when, const QVariantList &makers)
    {
        // Makers go into 制作人1, 制作人2 and on, numbered from one in the order given.
        QVariantMap row{{u("日期"), when.date()}, {u("名称"), u("亚克力板")}};
        for (int i = 0; i < makers.size(); ++i)
            row.insert(u("制作人%1").arg(i + 1), makers.at(i));
        insertRow(db(), u("zzcl"), row);
    }
    void receipt(const QDateTime &when, const QString &customer, const QVariant &order, const QString &who)
    {
        insertRow(db(), u("ywsk"),
                  {{u("日期"), when},
                   {u("客户名称"), customer},
                   {u("业务单号"), order},
                   {u("收款人"), who},
                   {u("金额"), 10}});
    }
    // The keys of the rows a statement lists, each once (the item search lists an order once per
    // matching line).
    QStringList keys(const QString &select, const QVariantMap &params, const QString &key)
    {
        SqlQuery q(db(), select);
        q.bind(params).exec();
        QStringList found;
        while (q.next())
            found << q.value(key).toString();
        // Sorted, so two lists compare equal whatever order their statements read the rows in.
        std::sort(found.begin(), found.end());
        return found;
    }
    // The plain substring search: every column of the filter, dates as text, no index.
    QStringList scanned(const ListQuery &query, const QString &name, const QString &text)
    {
        // The box name must belong to a filter of the query, since f is used unchecked.
        const ListFilter *f = query.filter(name);
        const Dialect plain(GetParam());
        QStringList any;
        // The query's own parameters stay, as its where clause may need them.
        QVariantMap params = query.params;
        for (const QString &column : f->columns) {
            // Parameters are named scan0, scan1 and on, one per filtered column.
            const QString p = u("scan%1").arg(any.size());
            // Columns the filter lists as text are converted first, so a date or number is matched
            // by its text.
            any << plain.like(f->textColumns.contains(column) ? plain.asText(column) : column, p);
            params.insert(p, likePattern(text));
        }
        QString where = u("(") + any.join(u(" OR ")) + u(")");
        // The scan keeps the list's own condition and adds the OR of the columns under it.
        if (!query.where.isEmpty())
            where = u("(") + query.where + u(") AND ") + where;
        // The WHERE is appended to the select as it stands, so the list's select must carry no
        // WHERE of its own.
        return keys(query.select + u(" WHERE ") + where, params, query.key);
    }
};

TEST_P(LongListSearchTest, TheIndexesFindExactlyWhatAPlainScanFinds)
{
    struct List
    {
        const char *what;
        ListQuery query;
        const char *box;
    };
    const List lists[] = {
        {"finished goods", FinishedGoodsStore::goodsQuery(), "cploc"},
        {"order items", orderItemQuery(), "itemSearch"},
        {"material usage", MaterialUsageStore::usageQuery(), "szzr"},
        {"receipts", ReceiptStore::searchQuery(), "locedit"},
    };
    const char *const texts[] = {
        "亚克力灯箱", // rare
        "no such text",
        "灯",   // one character
        "张三", // two
        "Li",
        "2026-11", // a date's text: the dates are searched too
        "11-03 10",
        "0001", // digits, found in numbers and dates alike
        "ZZ0",  // letters a date may hold (ISO "T", "Z")
        "50%",          "_", "金鼎装饰", "' OR 1=1 --",
    };
    for (const List &l : lists) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(l.what) + ": " + text);
            const QVariantMap values{{u(l.box), u(text)}};
            // The dialect here is the database's, so on SQLite the statement may use the index.
            const ListStatement s = l.query.statement(db(), values);
            // Both sides are sorted key lists, duplicates kept.
            EXPECT_EQ(keys(s.select, s.params, s.key), scanned(l.query, u(l.box), u(text)));
            // SQLite asks its index for any text of three characters or more (dates included).
            EXPECT_EQ(s.select.contains(u("MATCH")),
                      GetParam() == Engine::SQLite && !Dialect::trigramQuery(u(text)).isEmpty());
        }
    }
}

TEST_P(LongListSearchTest, ThePostgreSQLIndexesServeARareText)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's index is asked by the statement itself (checked above)";
    struct List
    {
        ListQuery query;
        const char *box;
        const char *index;
    };
    // Each list names the PostgreSQL index its plan must show.
    for (const List &l : {List{FinishedGoodsStore::goodsQuery(), "cploc", "ix_cp_text"},
                          List{orderItemQuery(), "itemSearch", "ix_shdsp_text"},
                          List{MaterialUsageStore::usageQuery(), "szzr", "ix_zzcl_text"},
                          List{ReceiptStore::searchQuery(), "locedit", "ix_ywsk_text"}}) {
        // A text held by only one good and one order line.
        const ListStatement s = l.query.statement(db().dialect(), {{u(l.box), u("亚克力灯箱")}});
        QString sql = s.select;
        QStringList names = s.params.keys();
        // Longest parameter names first, as in the order search, so no name is replaced inside a
        // longer one.
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &name : names)
            sql.replace(u(":") + name, u("'") + s.params.value(name).toString() + u("'"));
        // A few rows are read faster otherwise; forbid whole scans of the table or of another
        // index to see the plan that many rows get.
        db().exec(u("SET enable_seqscan = off"));
        // With index scans off as well as table scans, the plan must reach the rows through a
        // bitmap scan of some index.
        db().exec(u("SET enable_indexscan = off"));
        SqlQuery plan(db(), u("EXPLAIN ") + sql);
        plan.exec();
        QString text;
        while (plan.next())
            text += plan.value(0).toString() + u("\n");
        db().exec(u("RESET enable_seqscan"));
        db().exec(u("RESET enable_indexscan"));
        // The plan must name this list's own index.
        EXPECT_TRUE(text.contains(u(l.index))) << text.toStdString();
    }
}

// Runs every test of LongListSearchTest once for each engine, which GetParam returns.
INSTANTIATE_ENGINES(LongListSearchTest);

} // namespace
