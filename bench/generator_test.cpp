/*
 * Tests the data generator on a small shop of 30 customers and 200 orders. The Generated fixture
 * fills a fresh database in SetUp before each of its tests, and INSTANTIATE_ENGINES runs those
 * tests once per engine. Each fixture test reads the data back with SQL and checks one family of
 * rules: order numbers against dates, lines against totals, states against production and payment,
 * receipts against customer balances, the customer tree, reference lists and the history. The
 * plain tests compare SHA-256 digests of every written table, showing that the output depends only
 * on the seed and not on commit size, engine or the workstation's time zone. They also check
 * monthlyNumber, pinyin initials and the refusal of zero customers.
 */
#include "generator.h"
#include "vocabulary.h"

#include "app/capitals.h"
#include "db/schema.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlRecord>

#include <cmath>
#include <ctime>
#include <map>
#include <set>

namespace {

// Shared options for every test here. With 200 orders at 70 per commit, the run splits into
// transactions of 70, 70 and 60 orders.
GeneratorOptions smallShop(std::uint64_t seed)
{
    GeneratorOptions o;
    o.customers = 30;
    o.orders = 200;
    o.seed = seed;
    o.ordersPerCommit = 70; // several commits, each ending on a part-filled batch
    return o;
}

// Copies every result row into a list of values in column order. The column count is read from the
// query's record, so any SELECT shape works; an empty result gives an empty list.
QList<QVariantList> rows(Database &db, const QString &sql)
{
    SqlQuery q(db, sql);
    q.exec();
    QList<QVariantList> result;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.raw().record().count(); ++i)
            row << q.value(i);
        result << row;
    }
    return result;
}

// Reads a one-value query as a double, for counts and sums that are compared as ratios or within a
// tolerance.
double number(Database &db, const QString &sql)
{
    return db.scalar(sql).toDouble();
}

// Every table the generator writes, row by row in key order, in a form that reads the same on
// both engines.
QByteArray digest(Database &db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char *const tables[] = {"cust", "cust_sp", "shd", "shdsp", "cp", "zzcl", "sp", "purM", "purD",
                                  "ywsk", "zcdj", "zcdjM", "销货单位", "客户属性", "cldw", "ygzl", "yxzl"};
    for (const char *name : tables) {
        const TableDef *t = Schema::table(QString::fromUtf8(name));
        // Ordering by each table's key fixes the row order, so the hash does not depend on the
        // order an engine happens to return rows in.
        SqlQuery q(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t->name, t->key));
        q.exec();
        // Hashing the table name first keeps the tables apart in the digest.
        hash.addData(t->name.toUtf8());
        const QSqlRecord record = q.raw().record();
        while (q.next()) {
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = q.value(i);
                // The schema's column type, looked up by field name, decides how the value is
                // written out.
                const ColumnDef *c = t->column(record.fieldName(i));
                QString text;
                // Nulls, four-decimal numbers, 1/0 booleans and fixed date formats turn each value
                // into one text, whatever variant type the engine returned.
                if (v.isNull())
                    text = QStringLiteral("<null>");
                else if (c->type == ColumnType::Double || c->type == ColumnType::Money)
                    text = QString::number(v.toDouble(), 'f', 4);
                else if (c->type == ColumnType::Bool)
                    text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                else if (v.typeId() == QMetaType::QDateTime)
                    text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else if (v.typeId() == QMetaType::QDate)
                    text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
                else
                    text = v.toString();
                hash.addData(text.toUtf8());
                // The 0x1f separator after each value and the newline after each row keep the
                // boundaries in the hash, so the values "ab","c" and "a","bc" give different
                // digests.
                hash.addData(QByteArrayView("\x1f"));
            }
            hash.addData(QByteArrayView("\n"));
        }
    }
    return hash.result();
}

class Generated : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Data is generated with seed 7 only when the base setup did not skip the test, so a
        // skipped engine gets no data.
        if (!IsSkipped())
            generateData(db(), smallShop(7));
    }
};

TEST_P(Generated, OrderNumbersAreUniqueAndMatchTheirMonth)
{
    const auto orders = rows(db(), QStringLiteral("SELECT 送货单号, 日期, 日期2 FROM shd"));
    ASSERT_EQ(orders.size(), 200);
    // A number is four year digits, two month digits, then four or five sequence digits; the date
    // text has the same year and month, followed by the day.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})(\\d{2})\\d{4,5}$"));
    static const QRegularExpression day(QStringLiteral("^(\\d{4})年(\\d{2})月(\\d{2})日$"));
    std::set<QString> seen;
    for (const QVariantList &o : orders) {
        const QString number = o[0].toString();
        EXPECT_TRUE(seen.insert(number).second) << "twice: " << number.toStdString();
        const auto n = form.match(number);
        const auto d = day.match(o[1].toString());
        ASSERT_TRUE(n.hasMatch()) << number.toStdString();
        ASSERT_TRUE(d.hasMatch()) << o[1].toString().toStdString();
        // The year and month in the number must equal those in the order's date text.
        EXPECT_EQ(n.captured(1) + n.captured(2), d.captured(1) + d.captured(2)) << number.toStdString();
        // The second date may come back as a date-time or as text; for text only the first ten
        // characters, an ISO date, are parsed.
        const QDate date2 = o[2].typeId() == QMetaType::QDateTime ? o[2].toDateTime().date()
                                                                     : QDate::fromString(o[2].toString().left(10), Qt::ISODate);
        EXPECT_EQ(date2, QDate(d.captured(1).toInt(), d.captured(2).toInt(), d.captured(3).toInt()))
            << number.toStdString();
    }
    // The first order of each month is number 1.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 LIKE '%0001'")).toInt(), 20);
}

TEST_P(Generated, LinesBelongToOrdersAndAddUpToTheirTotals)
{
    // Three checks: no line without its order, no order without lines, and no order naming an
    // unknown customer.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 NOT IN (SELECT 送货单号 FROM shd)")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 NOT IN (SELECT 送货单号 FROM shdsp)")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 客户名称 NOT IN (SELECT 客户名称 FROM cust)")).toInt(), 0);
    const double lines = number(db(), QStringLiteral("SELECT count(*) FROM shdsp"));
    // Between 800 and 1200 lines means an average of four to six lines per order.
    EXPECT_GT(lines, 200 * 4.0);
    EXPECT_LT(lines, 200 * 6.0);
    // Most lines name a material of the material list, so profit joins real purchase prices.
    const double coded =
        number(db(), QStringLiteral("SELECT count(*) FROM shdsp WHERE 商品编号 IS NOT NULL"));
    // Between 60% and 80% of lines carry a material code; the rest are null.
    EXPECT_GT(coded / lines, 0.6);
    EXPECT_LT(coded / lines, 0.8);
    // A NULL code fails NOT IN without matching, so this counts only coded lines whose code is
    // absent from sp.
    EXPECT_EQ(db().scalar(QStringLiteral(
                              "SELECT count(*) FROM shdsp WHERE 商品编号 NOT IN (SELECT 商品编号 FROM sp)"))
                  .toInt(),
              0);

    // For each order, this gathers the header total, the capital-letter text, the sum of line
    // amounts, the line count and the distinct line ids, plus the customer name from both tables.
    const auto totals = rows(db(), QStringLiteral("SELECT s.送货单号, s.总金额, s.大写金额, SUM(d.金额), count(*), "
                                                  "count(DISTINCT d.id), MAX(d.客户名称), MAX(s.客户名称) "
                                                  "FROM shd s JOIN shdsp d ON d.送货单号 = s.送货单号 "
                                                  "GROUP BY s.送货单号, s.总金额, s.大写金额"));
    ASSERT_EQ(totals.size(), 200);
    for (const QVariantList &t : totals) {
        const std::string number = t[0].toString().toStdString();
        // Totals may differ by at most half a cent.
        EXPECT_NEAR(t[1].toDouble(), t[3].toDouble(), 0.005) << number;
        EXPECT_EQ(t[2].toString(), QStringLiteral("人民币") + AmountInCapitals(t[1].toDouble())) << number;
        // Equal counts mean that no line id repeats within an order.
        EXPECT_EQ(t[4].toInt(), t[5].toInt()) << "line ids repeat in " << number;
        EXPECT_EQ(t[6].toString(), t[7].toString()) << number;
    }
    const auto items = rows(db(), QStringLiteral("SELECT 数量, 售价, 折扣, 金额 FROM shdsp"));
    for (const QVariantList &l : items) {
        // A null discount counts as 100 percent.
        const double discount = l[2].isNull() ? 100 : l[2].toDouble();
        // Example: quantity 3, price 12.5 and discount 95 give 3562.5, which rounds to 3563, so
        // the amount is 35.63.
        EXPECT_NEAR(l[3].toDouble(), std::round(l[0].toDouble() * l[1].toDouble() * discount) / 100, 0.005);
        EXPECT_TRUE(discount == 100 || discount == 95 || discount == 90 || discount == 85) << discount;
    }
}

TEST_P(Generated, StatesProductionAndPaymentFitTogether)
{
    std::set<QString> states;
    bool nullState = false;
    // A null state is recorded separately, because it cannot go in the set of texts.
    for (const QVariantList &r : rows(db(), QStringLiteral("SELECT DISTINCT 状态 FROM shd"))) {
        if (r[0].isNull())
            nullState = true;
        else
            states.insert(r[0].toString());
    }
    EXPECT_TRUE(nullState);
    const std::set<QString> all = {QStringLiteral("未打印"), QStringLiteral("已打印"), QStringLiteral("已制作"),
                                   QStringLiteral("外发单"), QStringLiteral("已签回"), QStringLiteral("已过账"),
                                   QStringLiteral("已收款"), QStringLiteral("已作废")};
    // All eight named states appear, and no other.
    EXPECT_EQ(states, all);

    // Written with CASE so that a NULL state or production counts as "no", not as unknown.
    const QString produced = QStringLiteral("CASE WHEN 订单制作 IN ('已制作', '外发生产') THEN 1 ELSE 0 END = 1");
    const QString notProduced = QStringLiteral("CASE WHEN 订单制作 IN ('已制作', '外发生产') THEN 1 ELSE 0 END = 0");
    const QString makingState = QStringLiteral("CASE WHEN 状态 IN ('已制作', '外发单', '已签回', '已过账', '已收款') THEN 1 ELSE 0 END");
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE %1").arg(produced)).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE (%1) AND %2 = 0").arg(produced, makingState)).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE (%1) AND %2 = 1").arg(notProduced, makingState)).toInt(), 0);
    // The 外发单 state occurs only on orders made as 外发生产.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 状态 = '外发单' AND 订单制作 <> '外发生产'")).toInt(), 0);
    // An inspector is set exactly when the order was produced.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE (%1) AND 质检员 IS NULL").arg(produced)).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE (%1) AND 质检员 IS NOT NULL").arg(notProduced)).toInt(), 0);

    // One finished item per line of a produced order, and nothing else.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cp")).toInt(),
              db().scalar(QStringLiteral("SELECT count(*) FROM shdsp d JOIN shd s ON s.送货单号 = d.送货单号 WHERE %1")
                              .arg(produced))
                  .toInt());
    // 送货 and 送货日期 are either both null or both set.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cp WHERE (送货 IS NULL) <> (送货日期 IS NULL)")).toInt(), 0);
    // Material use belongs only to produced orders.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zzcl WHERE 业务单号 NOT IN (SELECT 送货单号 FROM shd WHERE %1)")
                              .arg(produced))
                  .toInt(),
              0);

    // A 已收款 order has received its full total; a nonzero receipt occurs only on 已收款 or 已过账 orders.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 状态 = '已收款' AND abs(已收金额 - 总金额) > 0.005")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 已收金额 > 0 AND 状态 NOT IN ('已收款', '已过账')")).toInt(), 0);
}

TEST_P(Generated, ReceiptsAndCustomerBalancesMatchTheOrders)
{
    // What the receipts set against orders is exactly what the orders show as received.
    std::map<QString, double> received, writtenOff, traded;
    for (const QVariantList &r : rows(db(), QStringLiteral("SELECT 客户名称, SUM(已收金额) FROM shd GROUP BY 客户名称")))
        received[r[0].toString()] = r[1].toDouble();
    for (const QVariantList &r : rows(db(), QStringLiteral("SELECT 客户名称, SUM(已核销) FROM ywsk GROUP BY 客户名称")))
        writtenOff[r[0].toString()] = r[1].toDouble();
    // Voided orders are left out of the traded sum; a null state still counts as traded.
    for (const QVariantList &r : rows(db(), QStringLiteral("SELECT 客户名称, SUM(总金额) FROM shd WHERE 状态 IS NULL OR 状态 <> '已作废' "
                                                           "GROUP BY 客户名称")))
        traded[r[0].toString()] = r[1].toDouble();
    ASSERT_FALSE(received.empty());
    // The check runs both ways, so a customer missing on either side fails. A missing name reads
    // as zero, because operator[] inserts it.
    for (const auto &[name, amount] : received)
        EXPECT_NEAR(writtenOff[name], amount, 0.005) << name.toStdString();
    for (const auto &[name, amount] : writtenOff)
        EXPECT_NEAR(received[name], amount, 0.005) << name.toStdString();

    for (const QVariantList &c : rows(db(), QStringLiteral("SELECT 客户名称, 交易金额, 欠款金额 FROM cust"))) {
        const QString name = c[0].toString();
        EXPECT_NEAR(c[1].toDouble(), traded[name], 0.005) << name.toStdString();
        // A customer's debt is what they traded minus what they paid.
        EXPECT_NEAR(c[2].toDouble(), traded[name] - received[name], 0.005) << name.toStdString();
    }
    std::set<QString> receiptStates;
    for (const QVariantList &r : rows(db(), QStringLiteral("SELECT DISTINCT 状态 FROM ywsk")))
        receiptStates.insert(r[0].toString());
    EXPECT_TRUE(receiptStates.count(QStringLiteral("已核销")));
    // No receipt writes off more than its own amount.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM ywsk WHERE 已核销 > 金额 + 0.005")).toInt(), 0);
}

TEST_P(Generated, CustomersFormATree)
{
    std::map<int, int> parent;
    std::set<QString> names;
    for (const QVariantList &c : rows(db(), QStringLiteral("SELECT psid, fatherid, 客户名称 FROM cust"))) {
        // Maps each psid to its fatherid.
        parent[c[0].toInt()] = c[1].toInt();
        EXPECT_TRUE(names.insert(c[2].toString()).second) << "name twice: " << c[2].toString().toStdString();
    }
    ASSERT_EQ(parent.size(), 30u);
    int deepest = 0;
    for (const auto &[psid, father] : parent) {
        int depth = 1;
        // The walk goes up through the parents until fatherid 0, the root.
        for (int p = father; p != 0; p = parent[p]) {
            ASSERT_TRUE(parent.count(p)) << psid << " has a missing parent " << p;
            // A depth limit of 4 also stops the walk on a cycle.
            ASSERT_LE(++depth, 4) << "too deep or a cycle at " << psid;
        }
        deepest = std::max(deepest, depth);
    }
    // At least one customer sits under a parent.
    EXPECT_GE(deepest, 2);

    // Every working-list row names its customer both ways.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cust_sp s LEFT JOIN cust c ON c.psid = s.psid "
                                         "WHERE c.客户名称 IS NULL OR c.客户名称 <> s.客户名称"))
                  .toInt(),
              0);
    EXPECT_GE(db().scalar(QStringLiteral("SELECT count(*) FROM cust_sp")).toInt(), 30);
    // The program can add a customer after the generated ones.
    db().exec(QStringLiteral("INSERT INTO cust (fatherid, 客户名称) VALUES (0, '新客户')"));
    // Key 31 shows that the engine's key counter was moved past the 30 generated customers.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '新客户'")).toInt(), 31);
}

TEST_P(Generated, ReferenceDataIsFilled)
{
    const int staff = db().scalar(QStringLiteral("SELECT count(*) FROM ygzl")).toInt();
    EXPECT_GE(staff, 10);
    EXPECT_LE(staff, 20);
    const int accounts = db().scalar(QStringLiteral("SELECT count(*) FROM yxzl")).toInt();
    EXPECT_GE(accounts, 3);
    EXPECT_LE(accounts, 5);
    // Exactly one seller row, with a name and the monthly day-numbering setting.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM 销货单位")).toInt(), 1);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT 中文名称 FROM 销货单位")).toString().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 月天格式 FROM 销货单位")).toString(), QStringLiteral("每月从1开始"));
    // Receipts and expenses go to accounts that exist.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM ywsk WHERE 收入帐户 NOT IN (SELECT 开户银行 FROM yxzl)")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM zcdjM WHERE 支出帐户 NOT IN (SELECT 开户银行 FROM yxzl)")).toInt(), 0);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM sp")).toInt(), 200);
    // Material codes are unique.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(DISTINCT 商品编号) FROM sp")).toInt(),
              db().scalar(QStringLiteral("SELECT count(*) FROM sp")).toInt());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM purD WHERE 单据编号 NOT IN (SELECT 单据编号 FROM purM)")).toInt(), 0);
    // Some purchase numbers carry the JH prefix.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM purM WHERE 单据编号 LIKE 'JH%'")).toInt(), 0);
    // The daily summary sees the orders.
    EXPECT_NEAR(number(db(), QStringLiteral("SELECT SUM(销售金额) FROM xshz")),
                number(db(), QStringLiteral("SELECT SUM(总金额) FROM shd WHERE 状态 IS NULL OR 状态 <> '已作废'")), 0.01);
}

// Every order's way to its state is in the history, as is each receipt and posted expense.
TEST_P(Generated, TheHistoryTellsEachOrdersWayToItsState)
{
    const auto count = [&](const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); };
    // Each order has at least one 新增 entry keyed by its order number.
    EXPECT_EQ(count("SELECT count(DISTINCT object_key) FROM history WHERE object_kind = '业务单' AND action "
                    "= '新增'"),
              count("SELECT count(*) FROM shd"));
    // Every order whose state is set and is not 未打印 has a 状态 entry whose new value equals its
    // current state.
    EXPECT_EQ(count("SELECT count(*) FROM shd WHERE 状态 IS NOT NULL AND 状态 <> '未打印' AND NOT EXISTS ("
                    "SELECT 1 FROM history h WHERE h.object_kind = '业务单' AND h.object_key = shd.送货单号 "
                    "AND h.action = '状态' AND h.new_value = shd.状态)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM history WHERE object_kind = '收款单' AND action = '新增'"),
              count("SELECT count(*) FROM ywsk"));
    EXPECT_EQ(count("SELECT count(*) FROM history WHERE object_kind = '支出' AND action = '过账'"),
              count("SELECT count(*) FROM zcdjM"));
    // Every history row has a user, a workstation and a time.
    EXPECT_EQ(count("SELECT count(*) FROM history WHERE user_name IS NULL OR workstation IS NULL OR "
                    "changed_at IS NULL"),
              0);
}

INSTANTIATE_ENGINES(Generated);

TEST(Generator, SameSeedGivesSameDataAndAnotherSeedOther)
{
    // Three separate SQLite databases: two filled with the same seed and one with another.
    auto first = TestDb::make(Engine::SQLite);
    auto again = TestDb::make(Engine::SQLite);
    auto other = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(first && again && other);
    generateData(first->db(), smallShop(7));
    generateData(again->db(), smallShop(7));
    generateData(other->db(), smallShop(8));
    const QByteArray a = digest(first->db());
    EXPECT_EQ(a, digest(again->db()));
    // A different seed must change at least one value.
    EXPECT_NE(a, digest(other->db()));

    // The commit size only changes how the rows travel, not what they are.
    GeneratorOptions oneCommit = smallShop(7);
    // At 1000 per commit, all 200 orders go into one transaction; the digest must not change.
    oneCommit.ordersPerCommit = 1000;
    auto single = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(single);
    generateData(single->db(), oneCommit);
    EXPECT_EQ(a, digest(single->db()));
}

// Sets the process's time zone for one test.
class TimeZoneGuard
{
public:
    // Both the old value and whether TZ was set are kept, so an unset variable is not restored as
    // an empty one.
    explicit TimeZoneGuard(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again; without it the change would have no effect.
        tzset();
    }
    ~TimeZoneGuard()
    {
        // Puts back the old value, or removes TZ if it was not set before.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(Generator, PostgreSqlGetsTheSameDataAsSQLite)
{
    auto pg = TestDb::make(Engine::PostgreSQL);
    if (!pg)
        GTEST_SKIP() << "PostgreSQL test server not configured (SIGNSHOP_TEST_PG)";
    // A workstation need not share the server's time zone; date-times must not move.
    const QString serverZone = pg->db().scalar(QStringLiteral("SHOW TimeZone")).toString();
    // The workstation gets a zone other than the server's: New York if the server is on Shanghai,
    // otherwise Shanghai. Date-times that shifted on the way through the local zone would then
    // change the PostgreSQL digest.
    TimeZoneGuard zone(serverZone == QLatin1String("Asia/Shanghai") ? "America/New_York" : "Asia/Shanghai");
    auto lite = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(lite);
    generateData(pg->db(), smallShop(7));
    generateData(lite->db(), smallShop(7));
    // Same seed on both engines, so the digests must match byte for byte.
    EXPECT_EQ(digest(pg->db()), digest(lite->db()));
}

TEST(Generator, MonthlyNumbers)
{
    const struct
    {
        const char *prefix;
        int year, month, seq;
        const char *expected;
    } cases[] = {
        {"", 2025, 3, 1, "2025030001"},        {"", 2025, 12, 9999, "2025129999"},
        {"", 2025, 12, 10000, "20251210000"},  {"JH", 2024, 1, 42, "JH2024010042"},
        {"JH", 2024, 1, 12345, "JH20240112345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(monthlyNumber(QString::fromUtf8(c.prefix), c.year, c.month, c.seq), QString::fromUtf8(c.expected));
}

TEST(Generator, EveryMaterialNameHasPinyinInitials)
{
    // Latin letters pass through unchanged, so "LED模组" gives LED followed by two initials.
    EXPECT_EQ(Vocab::pinyinInitials(QStringLiteral("亚克力板")), QStringLiteral("YKLB"));
    EXPECT_EQ(Vocab::pinyinInitials(QStringLiteral("LED模组")), QStringLiteral("LEDMZ"));
    for (const Vocab::MaterialFamily &f : Vocab::materialFamilies()) {
        const QString code = Vocab::pinyinInitials(f.name);
        EXPECT_FALSE(code.contains(QLatin1Char('?'))) << f.name.toStdString() << " -> " << code.toStdString();
        // One initial per character, so the code is as long as the name and contains no '?'.
        EXPECT_EQ(code.size(), f.name.size()) << f.name.toStdString();
    }
}

TEST(Generator, RefusesAnEmptyShop)
{
    auto t = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(t);
    GeneratorOptions o = smallShop(1);
    // Zero customers must throw DbError.
    o.customers = 0;
    EXPECT_THROW(generateData(t->db(), o), DbError);
}

} // namespace
