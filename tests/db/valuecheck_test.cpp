/*
 * Tests ValueCheck in two parts. The first is its reading of INSERT and UPDATE text to find the
 * column each named parameter is written into. The second runs on both engines and checks that
 * db().exec, OrderStore writes and TableSource::setValue refuse over-long text, NUL characters,
 * NaN and too-large amounts. Each refusal has one fixed Chinese message, and the rows are
 * unchanged afterwards.
 */
#include "db/valuecheck.h"

#include "db/schema.h"
#include "list/tablesource.h"
#include "orders/orderstore.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <cmath>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// parameter → column, as "p:列"
QStringList written(const char *sql)
{
    QStringList pairs;
    // writtenColumns yields parameter names paired with a column description; only the column's
    // name is used here.
    for (const auto &[param, column] : ValueCheck::writtenColumns(u(sql)))
        pairs << param + QLatin1Char(':') + column->name;
    return pairs;
}

TEST(ValueCheckStatements, FindsTheColumnEachParameterIsWrittenInto)
{
    struct Case
    {
        const char *sql;
        QStringList expected;
    };
    // Only a parameter that fills a VALUES slot or a whole SET value on its own counts.
    // COALESCE(:x, ''), :c || 'x' and upper(:r) map to nothing, as do parameters in WHERE. An
    // unknown table, a SELECT or a DELETE gives an empty list. Table names match whatever their
    // case (CUST_SP). In INSERT … SELECT the select list lines up with the column list.
    const Case cases[] = {
        {"INSERT INTO cust (fatherid, 客户名称) VALUES (:f, :n) RETURNING psid",
         {u("f:fatherid"), u("n:客户名称")}},
        {"insert into CUST_SP(客户名称,备注) values(:a,:b)", {u("a:客户名称"), u("b:备注")}},
        // quoted texts with commas and parentheses, a function, a parameter inside an expression
        {"INSERT INTO shd (状态, 备注, 客户名称, 联系人, 送货单号) VALUES ('a,(b', COALESCE(:x, ''), :c || "
         "'x', 'it''s', :no)",
         {u("no:送货单号")}},
        {"INSERT INTO shd (送货单号, 客户名称, 录入人员, 选择) SELECT :no, 客户名称, :who, :f FROM cust "
         "WHERE psid = :id",
         {u("no:送货单号"), u("who:录入人员"), u("f:选择")}},
        {"UPDATE shd SET 总金额 = :t, 大写金额 = :c WHERE 送货单号 = :no", {u("t:总金额"), u("c:大写金额")}},
        {"UPDATE cust_sp SET 数量 = NULL, 备注 = upper(:r) WHERE 客户名称 = :kmc", {}},
        {"UPDATE usertable SET 用户 = :from WHERE rid = :id", {u("from:用户")}},
        {"UPDATE nosuchtable SET a = :a", {}},
        {"SELECT 客户名称 FROM cust WHERE 客户名称 = :n", {}},
        {"DELETE FROM cust WHERE 客户名称 = :n", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.sql), c.expected) << c.sql;
}

// The same refusal, word for word, on both engines, before the database is asked: SQLite
// used to store the over-long text and the NaN, PostgreSQL failed with its own English text.
class ValueCheckTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the engine is not available the base SetUp skips the test, and the builders must
        // not run without a connection.
        if (IsSkipped())
            return;
        // Kept for the OrderStore writes, which address the customer by psid.
        psid = CustomerBuilder(db()).name(u("金鼎装饰")).set(u("联系人"), u("王经理")).insert();
        WorkingItemBuilder(db()).customer(u("金鼎装饰")).name(u("门头")).quantity(2).price(150).insert();
        OrderBuilder(db()).number(u("2026030001")).customer(u("金鼎装饰")).total(300).insert();
    }

    // What the three rows hold, to show that a refused write changed nothing.
    QString state()
    {
        // The three tables are joined without a condition, so every combination of their rows is
        // listed, six values each.
        SqlQuery q(
            db(),
            u("SELECT c.联系人, c.备注, s.数量, s.备注, d.总金额, d.备注 FROM cust c, cust_sp s, shd d"));
        q.exec();
        QStringList values;
        while (q.next())
            for (int i = 0; i < 6; ++i)
                values << q.value(i).toString();
        return values.join(QLatin1Char('|'));
    }

    int psid = 0;
};

TEST_P(ValueCheckTest, RefusesWhatEitherEngineWouldTakeDifferently)
{
    struct Case
    {
        const char *what;
        const char *sql;
        QVariantMap params;
        QString message;
    };
    // 201 copies of one character, one more than the 200 the message names.
    const QString longRemark(201, QChar(0x5B57));
    // Each message names the column writtenColumns finds for the bad parameter. A NUL in a WHERE
    // parameter has no column, so it gets the general wording ending in 请删除它后再试. The ywsk case
    // shows that a column kept to the cent is also limited to 15 whole digits, and that a huge
    // value is printed in exponent form, 1.23e+19.
    const Case cases[] = {
        {"a remark longer than its 200 characters",
         "UPDATE cust_sp SET 备注 = :r WHERE 客户名称 = :k",
         {{u("r"), longRemark}, {u("k"), u("金鼎装饰")}},
         u("备注最多 200 个字，输入的有 201 个字，请删短后再保存。")},
        {"a NUL in a text",
         "UPDATE shd SET 备注 = :r WHERE 送货单号 = :n",
         {{u("r"), u("第一行") + QChar(0) + u("第二行")}, {u("n"), u("2026030001")}},
         u("备注中含有不能保存的空字符（NUL），请删除它后再保存。")},
        {"a NUL where nothing is written",
         "UPDATE shd SET 备注 = 'x' WHERE 送货单号 = :n",
         {{u("n"), u("2026") + QChar(0)}},
         u("输入的文字中含有不能保存的空字符（NUL），请删除它后再试。")},
        {"NaN as a quantity",
         "UPDATE cust_sp SET 数量 = :q WHERE 客户名称 = :k",
         {{u("q"), std::nan("")}, {u("k"), u("金鼎装饰")}},
         u("数量不是有效的数字，没有保存。")},
        {"an amount beyond 15 whole digits",
         "UPDATE shd SET 总金额 = :t WHERE 送货单号 = :n",
         {{u("t"), 1e15}, {u("n"), u("2026030001")}},
         u("总金额的数值 1000000000000000 太大，金额最多 15 位整数，没有保存。")},
        {"an amount kept to the cent in a number column",
         "UPDATE ywsk SET 金额 = :a WHERE 客户名称 = :k",
         {{u("a"), 1.23e19}, {u("k"), u("金鼎装饰")}},
         u("金额的数值 1.23e+19 太大，金额最多 15 位整数，没有保存。")},
    };
    // Taken before any refused write and compared after the loop and again after the OrderStore
    // attempt.
    const QString before = state();
    for (const Case &c : cases) {
        try {
            db().exec(u(c.sql), c.params);
            ADD_FAILURE() << c.what << ": stored";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString()) << c.what;
        }
    }
    EXPECT_EQ(state().toStdString(), before.toStdString());

    // The stores' writes pass the same check: the order header's contact person has 50.
    try {
        // 51 characters, one over the limit of 50 the message states for 联系人.
        OrderStore(db()).writeCustomerHeader(psid, u("联系人"), QString(51, QChar(0x738B)));
        ADD_FAILURE() << "an over-long contact person was stored";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), u("联系人最多 50 个字，输入的有 51 个字，请删短后再保存。"));
    }
    EXPECT_EQ(state().toStdString(), before.toStdString());
}

TEST_P(ValueCheckTest, CountsCharactersAsPostgreSQLDoes)
{
    // 50 characters outside the basic plane are 100 UTF-16 units and still fit VARCHAR(50).
    QString fifty;
    for (int i = 0; i < 50; ++i)
        fifty += QString::fromUcs4(U"\U00020BB7");
    // Stored and read back unchanged, while one more character makes 51 and is refused, so the
    // limit counts code points, not UTF-16 units.
    OrderStore(db()).writeCustomerHeader(psid, u("联系人"), fifty);
    EXPECT_EQ(db().scalar(u("SELECT 联系人 FROM cust WHERE psid = :id"), {{u("id"), psid}}).toString(),
              fifty);
    EXPECT_THROW(OrderStore(db()).writeCustomerHeader(psid, u("联系人"), fifty + u("a")), DbError);
}

TEST_P(ValueCheckTest, AnEditableListRefusesTheValueWhenItIsSet)
{
    // A list over cust_sp keyed by id; load must run first so that row 0, the item SetUp added,
    // exists.
    TableSource rows(db(), u("cust_sp"), {}, {}, u("id"));
    rows.load();
    const int remark = rows.fields().indexOf(u("备注"));
    const int price = rows.fields().indexOf(u("散数单价")); // money
    QString why;
    // setValue returns false and puts the reason into why.
    EXPECT_FALSE(rows.setValue(0, remark, QString(201, QChar(0x5B57)), nullptr, &why));
    EXPECT_EQ(why, u("备注最多 200 个字，输入的有 201 个字，请删短后再保存。"));
    EXPECT_FALSE(rows.setValue(0, price, 2e15, nullptr, &why));
    // The editable list words the 15-digit refusal in its own way, unlike the message exec gives.
    EXPECT_EQ(why, u("散数单价太大，最多 15 位整数，请检查后重新输入！"));
    // Emptied so the loop can show that nan, inf and -inf are refused without any reason text.
    why.clear();
    for (const char *typed : {"nan", "inf", "-inf"}) {
        EXPECT_FALSE(rows.setValue(0, rows.fields().indexOf(u("数量")), u(typed), nullptr, &why)) << typed;
        EXPECT_TRUE(why.isEmpty()) << "no number at all: " << typed;
    }
    // None of the refused values left row 0 waiting to be saved.
    EXPECT_FALSE(rows.isPending(0));
}

INSTANTIATE_ENGINES(ValueCheckTest);

} // namespace
