/*
 * Checks MaterialUsageStore against each database engine. SetUp seeds two materials into sp. The
 * tests then register usages through add, change and remove, and read back the stock column of sp
 * and the row count of zzcl. They also cover the pre-save questions (stockAfter, orderExists),
 * material lookup and choices, and the filters of the list query built by usageQuery. A plain TEST
 * covers the static number helpers. The usage, stock and listed helpers build a registration, read
 * one material's stock and run the list query.
 */
#include "db/database.h"
#include "materials/materialusagestore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

namespace {

// Converts UTF-8 literals, so the Chinese SQL, column names and values reach Qt intact.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Two materials: A001 with 1 in stock, B002 with no stock recorded (NULL).
class MaterialUsageStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When EngineTest::SetUp leaves m_test unset, no rows are seeded.
        if (!m_test)
            return;
        db().exec(u("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 进价, 库存) VALUES ('A001', '铝板', '1.2mm', '张', 35.5, 1)"));
        db().exec(u("INSERT INTO sp (商品编号, 名称, 单位) VALUES ('B002', '灯箱布', '米')"));
    }
    // Every registration built here has the same day and price, and three maker slots with the
    // middle one empty; only the code, quantity and order vary.
    MaterialUsage usage(const char *code, std::optional<double> quantity, const char *order = "S001")
    {
        MaterialUsage m;
        m.day = QDate(2026, 12, 13);
        m.order = u(order);
        m.code = u(code);
        m.name = u("铝板");
        m.quantity = quantity;
        m.price = 2.0;
        m.makers = {u("张三"), {}, u("李四")};
        return m;
    }
    QVariant stock(const char *code)
    {
        return db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = :c"), {{u("c"), u(code)}});
    }
    // Runs the store's list query with the given filter values and its own ORDER BY, and returns
    // each row's order number in list order.
    QStringList listed(const QVariantMap &values)
    {
        const ListStatement s = MaterialUsageStore::usageQuery().statement(db().dialect(), values);
        SqlQuery q(db(), s.select + u(" ORDER BY ") + s.orderBy);
        q.bind(s.params).exec();
        QStringList orders;
        while (q.next())
            orders << q.value(u("业务单号")).toString();
        return orders;
    }

    // The tables whose contents expectAtomic compares.
    const QStringList kTables = {u("zzcl"), u("sp")};
};

TEST_P(MaterialUsageStoreTest, AddTakesTheQuantityOutOfTheMaterialsStock)
{
    MaterialUsageStore store(db());
    const QVariant rid = store.add(usage("A001", 0.25));
    EXPECT_DOUBLE_EQ(stock("A001").toDouble(), 0.75);
    const std::optional<MaterialUsage> stored = store.usage(rid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->day, QDate(2026, 12, 13));
    EXPECT_EQ(stored->quantity, 0.25);
    // Three makers were given, but five slots come back, the missing ones empty.
    EXPECT_EQ(stored->makers, (QStringList{u("张三"), {}, u("李四"), {}, {}}));

    store.add(usage("B002", 3)); // no stock recorded counts as 0; stock may go below zero
    EXPECT_DOUBLE_EQ(stock("B002").toDouble(), -3);
    store.add(usage("A001", std::nullopt)); // without a quantity the stock stays
    store.add(usage("X999", 5));            // a code of no material changes no stock
    EXPECT_DOUBLE_EQ(stock("A001").toDouble(), 0.75);
    // Four rows exist, because rows are stored even when no stock moves (no quantity, or an
    // unknown code).
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM zzcl")).toInt(), 4);
}

TEST_P(MaterialUsageStoreTest, StockStaysExactOverRepeatedDecimalUses)
{
    MaterialUsageStore store(db());
    store.add(usage("A001", 0.1));
    store.add(usage("A001", 0.2));
    // 1 - 0.1 - 0.2 in binary floating point is 0.7000000000000001.
    EXPECT_EQ(stock("A001").toDouble(), 0.7);
    for (int i = 0; i < 7; ++i)
        store.add(usage("A001", 0.1));
    // 0.7 minus seven further uses of 0.1 must land exactly on zero.
    EXPECT_EQ(stock("A001").toDouble(), 0.0);
}

TEST_P(MaterialUsageStoreTest, DeleteAndChangeGiveTheStockBackAndTakeItAgain)
{
    MaterialUsageStore store(db());
    const QVariant first = store.add(usage("A001", 0.4));
    const QVariant none = store.add(usage("A001", std::nullopt));
    // 1 − 0.4 = 0.6; the registration without a quantity moved nothing.
    EXPECT_EQ(stock("A001").toDouble(), 0.6);

    // Moved to the other material with another quantity: A001 gets its 0.4 back, B002 gives 2.
    ASSERT_TRUE(store.change(first, usage("B002", 2)));
    EXPECT_EQ(stock("A001").toDouble(), 1.0);
    EXPECT_EQ(stock("B002").toDouble(), -2.0);

    ASSERT_TRUE(store.remove(first));
    // Removing the moved row gives B002 its 2 back: −2 + 2 = 0.
    EXPECT_EQ(stock("B002").toDouble(), 0.0);
    ASSERT_TRUE(store.remove(none));
    EXPECT_EQ(stock("A001").toDouble(), 1.0);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM zzcl")).toInt(), 0);
    // A second remove of the same row, and a change of it, both return false and leave the stock
    // as it was.
    EXPECT_FALSE(store.remove(first)) << "a row deleted meanwhile";
    EXPECT_FALSE(store.change(first, usage("A001", 1)));
    EXPECT_EQ(stock("A001").toDouble(), 1.0);
}

TEST_P(MaterialUsageStoreTest, ARegistrationAndItsStockChangeAreDoneWholeOrNotAtAll)
{
    MaterialUsageStore store(db());
    QVariant rid;
    // Each action runs through expectAtomic over both tables, whose result must be above 1; the
    // stock the completed action leaves is then checked: 1 − 0.5 = 0.5.
    EXPECT_GT(expectAtomic(db(), kTables, [&] { rid = store.add(usage("A001", 0.5)); return true; }), 1);
    EXPECT_EQ(stock("A001").toDouble(), 0.5);
    EXPECT_GT(expectAtomic(db(), kTables, [&] { return store.change(rid, usage("B002", 1)); }), 1);
    // The change returns A001's 0.5 (back to 1) and takes 1 from B002 (down to −1).
    EXPECT_EQ(stock("A001").toDouble(), 1.0);
    EXPECT_EQ(stock("B002").toDouble(), -1.0);
    EXPECT_GT(expectAtomic(db(), kTables, [&] { return store.remove(rid); }), 1);
    EXPECT_EQ(stock("B002").toDouble(), 0.0);
}

// What the window asks about before it stores: the stock a registration leaves (a change gives
// its own quantity back first, to its own material only) and whether its order exists.
TEST_P(MaterialUsageStoreTest, TellsTheStockARegistrationLeavesAndWhetherItsOrderExists)
{
    MaterialUsageStore store(db());
    const QVariant half = store.add(usage("A001", 0.5)); // A001 now 0.5
    const QVariant owed = store.add(usage("B002", 2));   // B002 now -2
    // available is the stored stock plus the replaced row's quantity when that row is on the same
    // material; after = available − quantity. Example: half on A001 gives 0.5 + 0.5 = 1, and 1 −
    // 1.5 = −0.5. negative is expected only where after is below zero and also below the stock now
    // stored. So the owed case, leaving −2 where −2 already is, is false.
    const struct
    {
        const char *what;
        const char *code;
        double quantity;
        QVariant replacing;
        double available;
        double after;
        bool negative;
    } cases[] = {
        {"within the stock", "A001", 0.4, {}, 0.5, 0.1, false},
        {"all of it", "A001", 0.5, {}, 0.5, 0, false},
        {"more than there is", "A001", 0.7, {}, 0.5, -0.2, true},
        {"a change that takes more", "A001", 1.5, half, 1, -0.5, true},
        {"a change within its own quantity back", "A001", 1, half, 1, 0, false},
        {"a change to another material", "B002", 0.1, half, -2, -2.1, true},
        {"below zero already, no more taken", "B002", 2, owed, 0, -2, false},
        {"giving back", "B002", -1, {}, -2, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StockAfterUse> s = store.stockAfter(u(c.code), c.quantity, c.replacing);
        ASSERT_TRUE(s);
        EXPECT_DOUBLE_EQ(s->available, c.available);
        EXPECT_DOUBLE_EQ(s->after, c.after);
        EXPECT_EQ(s->goesNegative(), c.negative);
    }
    // material reads as code and name joined by a space.
    EXPECT_EQ(store.stockAfter(u("A001"), 0, {})->material, u("A001 铝板"));
    EXPECT_FALSE(store.stockAfter(u("X999"), 1, {})) << "no material of that code";

    db().exec(u("INSERT INTO shd (送货单号, 客户名称) VALUES ('S001', '甲')"));
    EXPECT_TRUE(store.orderExists(u("S001")));
    EXPECT_FALSE(store.orderExists(u("S999")));
}

// An older database may have two materials under one code: a registration takes from one of
// them (the first made), and its deletion gives back to the same one.
TEST_P(MaterialUsageStoreTest, ACodeTwoMaterialsShareInAnOlderDatabaseMovesOneStock)
{
    // Lets sp hold a second A001 row; the one seeded in SetUp is the first made, so it sorts first
    // by 编号.
    makeMaterialCodesShareable(db());
    db().exec(u("INSERT INTO sp (商品编号, 名称, 库存) VALUES ('A001', '铝板（旧）', 3)"));
    auto stocks = [&] {
        QList<double> list;
        SqlQuery q(db(), u("SELECT 库存 FROM sp WHERE 商品编号 = 'A001' ORDER BY 编号"));
        q.exec();
        while (q.next())
            list << q.value(0).toDouble();
        return list;
    };
    MaterialUsageStore store(db());
    const QVariant rid = store.add(usage("A001", 0.25));
    EXPECT_EQ(stocks(), (QList<double>{0.75, 3}));
    // stockAfter reads the same first row: 0.75 − 1 = −0.25, not the other row's 3.
    EXPECT_DOUBLE_EQ(store.stockAfter(u("A001"), 1)->after, -0.25);
    ASSERT_TRUE(store.remove(rid));
    EXPECT_EQ(stocks(), (QList<double>{1, 3}));
}

TEST_P(MaterialUsageStoreTest, LookupFindsByCodeAndNameJoined)
{
    MaterialUsageStore store(db());
    const struct
    {
        const char *typed;
        const char *code; // empty: nothing found
    } cases[] = {{"A001铝板", "A001"}, {"1铝", "A001"}, {"灯箱", "B002"}, {"b00", "B002"}, {"", "A001"}, {"钢", ""}};
    for (const auto &c : cases) {
        const std::optional<MaterialFacts> f = store.lookup(u(c.typed));
        EXPECT_EQ(f ? f->code : QString(), u(c.code)) << c.typed;
    }
    const MaterialFacts a = *store.lookup(u("A001"));
    EXPECT_EQ(a.name.toString(), u("铝板"));
    EXPECT_EQ(a.unit.toString(), u("张"));
    EXPECT_DOUBLE_EQ(a.price.toDouble(), 35.5);
    // B002 was seeded without a purchase price, so the price stays null rather than 0.
    EXPECT_TRUE(store.lookup(u("B002"))->price.isNull());
    EXPECT_EQ(store.materialChoices(), (QStringList{u("A001铝板"), u("B002灯箱布")}));
}

TEST_P(MaterialUsageStoreTest, SearchNarrowsByDateOrderMaterialAndAnyWorker)
{
    MaterialUsageStore store(db());
    MaterialUsage a = usage("A001", 1, "S001");
    MaterialUsage b = usage("B002", 1, "S002");
    b.day = QDate(2026, 11, 1);
    b.name = u("灯箱布");
    b.makers = {{}, {}, {}, {}, u("王五")};
    store.add(a);
    store.add(b);
    // S001 (dated 2026-12-13) lists before S002 (2026-11-01).
    EXPECT_EQ(listed({}), (QStringList{u("S001"), u("S002")})) << "newest first";
    // FD and TD bound the day inclusively; the next line shows that FD alone sets no date limit.
    EXPECT_EQ(listed({{u("FD"), QDate(2026, 11, 1)}, {u("TD"), QDate(2026, 11, 30)}}), QStringList{u("S002")});
    EXPECT_EQ(listed({{u("FD"), QDate(2026, 11, 1)}}), (QStringList{u("S001"), u("S002")})) << "one bound: no limit";
    EXPECT_EQ(listed({{u("sywdh"), u("001")}}), QStringList{u("S001")});
    EXPECT_EQ(listed({{u("swlbh"), u("b0")}}), QStringList{u("S002")});
    EXPECT_EQ(listed({{u("swlmc"), u("灯箱")}}), QStringList{u("S002")});
    // szzr matches a worker in any of the five maker slots.
    EXPECT_EQ(listed({{u("szzr"), u("王五")}}), QStringList{u("S002")}) << "the fifth worker";
    EXPECT_EQ(listed({{u("szzr"), u("李四")}}), QStringList{u("S001")}) << "the third worker";
}

TEST(MaterialUsageNumbers, TypedNumbersAndAmounts)
{
    // Only plain decimal text with optional surrounding spaces parses; a decimal comma, several
    // points, nan, inf and a trailing unit all give nullopt.
    const struct
    {
        const char *typed;
        std::optional<double> value;
    } cases[] = {{"12", 12.0},       {" 0.5 ", 0.5},       {"-3", -3.0},         {"", std::nullopt},
                 {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1.2.3", std::nullopt}, {"nan", std::nullopt},
                 {"inf", std::nullopt}, {"12元", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(MaterialUsageStore::typedNumber(QString::fromUtf8(c.typed)), c.value) << c.typed;
    // amountOf rounds to two places: 3 × 35.5 = 106.5, and 0.333 × 3 = 0.999 becomes 1.00. 1.005
    // becomes 1.01 even though its double lies just below 1.005.
    EXPECT_EQ(MaterialUsageStore::amountOf(3, 35.5), 106.5);
    EXPECT_EQ(MaterialUsageStore::amountOf(0.333, 3), 1.0);
    EXPECT_EQ(MaterialUsageStore::amountOf(1.005, 1), 1.01) << "half away from zero on the decimal value";
}

// Runs every TEST_P of the fixture once per database engine.
INSTANTIATE_ENGINES(MaterialUsageStoreTest);

} // namespace
