#include "db/database.h"
#include "purchasing/purchasestore.h"
#include "support/builders.h"
#include "support/faultinjection.h"
#include "support/testdb.h"

#include <chrono>
#include <cmath>
#include <latch>
#include <thread>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QDate kToday(2026, 12, 13);

// Materials: A001 铝板 with 10 in stock, B002 灯箱布 (pinyin DXB) with no stock recorded,
// A0010 whose code contains A001.
class PurchaseStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        db().exec(u("INSERT INTO sp (商品编号, 名称, 单位, 进价, 库存, 拼音码) VALUES ('A001', '铝板', '张', "
                    "35.5, 10, 'LB')"));
        db().exec(u("INSERT INTO sp (商品编号, 名称, 单位, 进价, 拼音码) VALUES ('B002', '灯箱布', '米', "
                    "12.8, 'DXB')"));
        db().exec(
            u("INSERT INTO sp (商品编号, 名称, 单位, 进价, 库存) VALUES ('A0010', '铝板厚', '张', 50, 0)"));
    }
    PurchaseStore store()
    {
        return PurchaseStore(db(), [] { return kToday; });
    }
    QString document(const char *supplier = "华南建材")
    {
        PurchaseHeader h;
        h.supplier = u(supplier);
        h.warehouse = u("一号仓");
        h.operatorName = u("A");
        return store().create(h);
    }
    void line(const QString &number, const char *code, const QVariant &quantity, const QVariant &price = 2.0,
              const char *name = "铝板")
    {
        db().exec(
            u("INSERT INTO purD (单据编号, 商品编号, 名称, 数量, 进价, 金额) VALUES (:d, :c, :n, :q, :p, 0)"),
            {{u("d"), number}, {u("c"), u(code)}, {u("n"), u(name)}, {u("q"), quantity}, {u("p"), price}});
    }
    // PostgreSQL: whether, within ten seconds, another connection waits for a row lock.
    bool anotherWaitsForALock()
    {
        for (int i = 0; i < 1000; ++i) {
            if (db().scalar(u("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND wait_event_type = 'Lock'"))
                    .toInt() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    QVariant stock(const char *code)
    {
        return db().scalar(u("SELECT 库存 FROM sp WHERE 商品编号 = :c"), {{u("c"), u(code)}});
    }
    QString state(const QString &number)
    {
        return db().scalar(u("SELECT 状态 FROM purM WHERE 单据编号 = :d"), {{u("d"), number}}).toString();
    }
    // The document's lines as "code×quantity=amount", in entry order.
    QStringList lines(const QString &number)
    {
        SqlQuery q(db(), u("SELECT 商品编号, 数量, 金额 FROM purD WHERE 单据编号 = :d ORDER BY ID"));
        q.bind(u("d"), number).exec();
        QStringList out;
        while (q.next())
            out << u("%1×%2=%3")
                       .arg(q.value(0).toString())
                       .arg(q.value(1).toDouble())
                       .arg(q.value(2).toDouble());
        return out;
    }

    const QStringList kTables = {u("purM"), u("purD"), u("sp"), u("djno")};
};

TEST_P(PurchaseStoreTest, NumbersRunPerMonthAndACopyTakesTheNextWithTheLines)
{
    const QString first = document();
    EXPECT_EQ(first, u("JH2026120001"));
    line(first, "A001", 2);
    line(first, "B002", -1.5, 3);
    const QString copy = store().copy(first, u("B"));
    EXPECT_EQ(copy, u("JH2026120002"));
    EXPECT_EQ(lines(copy), lines(first));
    const std::optional<PurchaseHeader> h = store().header(copy);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->supplier, u("华南建材"));
    EXPECT_EQ(h->warehouse, u("一号仓"));
    EXPECT_EQ(h->operatorName, u("B"));
    EXPECT_EQ(h->day, kToday);
    EXPECT_FALSE(h->posted());
    // A posted document is copied as well: that starts its correction.
    ASSERT_EQ(store().post(first), QString());
    EXPECT_EQ(store().copy(first, u("A")), u("JH2026120003"));
}

TEST_P(PurchaseStoreTest, PostingAddsEveryLineToStockOnceAndMakesUnknownMaterials)
{
    const QString number = document();
    line(number, "A001", 2.5);
    line(number, "A001", 0.1);                 // the same material on two lines
    line(number, "B002", 3);                   // no stock recorded counts as 0
    line(number, "N900", 4, 7.25, "不锈钢字"); // no such material yet
    EXPECT_EQ(store().post(number), QString());
    EXPECT_EQ(state(number), u("已过账"));
    EXPECT_EQ(stock("A001").toDouble(), 12.6);
    EXPECT_EQ(stock("B002").toDouble(), 3);
    EXPECT_EQ(stock("N900").toDouble(), 4);
    EXPECT_EQ(db().scalar(u("SELECT 名称 FROM sp WHERE 商品编号 = 'N900'")).toString(), u("不锈钢字"));
    EXPECT_EQ(db().scalar(u("SELECT 拼音码 FROM sp WHERE 商品编号 = 'N900'")).toString(), u("BXGZ"));
    // Posting leaves a known material's prices alone.
    EXPECT_EQ(db().scalar(u("SELECT 进价 FROM sp WHERE 商品编号 = 'A001'")).toDouble(), 35.5);

    // Posting again, here or from another workstation that still shows it open, adds nothing.
    const QStringList before = tableSnapshot(db(), kTables);
    EXPECT_EQ(store().post(number), u("此进货单已经过账,不能再过账!"));
    std::unique_ptr<Database> other = m_test->reopen();
    EXPECT_EQ(PurchaseStore(*other, [] { return kToday; }).post(number), u("此进货单已经过账,不能再过账!"));
    EXPECT_EQ(tableSnapshot(db(), kTables), before);

    // A document without lines is posted and moves nothing.
    const QString empty = document();
    const QStringList materials = tableSnapshot(db(), {u("sp")});
    EXPECT_EQ(store().post(empty), QString());
    EXPECT_EQ(state(empty), u("已过账"));
    EXPECT_EQ(tableSnapshot(db(), {u("sp")}), materials);
}

// Two workstations pressing 过账 on one document at the same moment: one posts, the other is
// told, and the stock rises once.
TEST_P(PurchaseStoreTest, TwoWorkstationsPostingAtOnceAddTheStockOnce)
{
    const QString number = document();
    line(number, "A001", 2.5);
    line(number, "B002", 4);
    const ConnectionSpec target = m_test->target();
    std::latch ready(2);
    QString answers[2];
    auto workstation = [&](int i) {
        std::unique_ptr<Database> own = Database::open(target);
        ready.arrive_and_wait();
        answers[i] = PurchaseStore(*own, [] { return kToday; }).post(number);
    };
    std::thread first(workstation, 0), second(workstation, 1);
    first.join();
    second.join();
    QStringList told{answers[0], answers[1]};
    told.sort();
    EXPECT_EQ(told, (QStringList{QString(), u("此进货单已经过账,不能再过账!")}));
    EXPECT_EQ(stock("A001").toDouble(), 12.5);
    EXPECT_EQ(stock("B002").toDouble(), 4);
    EXPECT_EQ(state(number), u("已过账"));
}

// Two workstations post documents that both bring a code no material has yet. The first makes
// the material; the other, which looked a moment before that was stored, puts its quantity
// into that material instead of making a second one of the same code.
TEST_P(PurchaseStoreTest, TwoPostingsThatBothMakeANewMaterialMakeItOnce)
{
    const QString mine = document(), theirs = document("东方建材");
    line(mine, "N900", 4, 7.25, "不锈钢字");
    line(theirs, "N900", 6, 7.25, "不锈钢字");
    std::unique_ptr<Database> own = m_test->reopen();
    Transaction held(*own);
    ASSERT_EQ(PurchaseStore(*own, [] { return kToday; }).post(mine), QString());

    const ConnectionSpec target = m_test->target();
    QString told = u("not run");
    std::thread other([&] {
        std::unique_ptr<Database> their = Database::open(target);
        try {
            told = PurchaseStore(*their, [] { return kToday; }).post(theirs);
        } catch (const DbError &e) {
            told = e.message();
        }
    });
    if (GetParam() == Engine::PostgreSQL) {
        // Their new material waits for ours to be stored or not.
        EXPECT_TRUE(anotherWaitsForALock());
    }
    held.commit();
    other.join();
    EXPECT_EQ(told, QString());
    EXPECT_EQ(db().scalar(u("SELECT count(*) FROM sp WHERE 商品编号 = 'N900'")).toInt(), 1);
    EXPECT_EQ(stock("N900").toDouble(), 10);
}

// Two postings that share materials, their lines in opposite orders. Another workstation holds
// A001 when theirs starts; ours then takes B002. Had theirs taken B002 first (its first line),
// each would wait for the other.
TEST_P(PurchaseStoreTest, PostingsThatShareMaterialsInOppositeOrdersBothGoThrough)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time";
    const QString theirs = document("东方建材");
    line(theirs, "B002", 6);
    line(theirs, "A001", 1);
    std::unique_ptr<Database> own = m_test->reopen();
    Transaction held(*own);
    own->exec(u("UPDATE sp SET 库存 = 库存 + 100 WHERE 商品编号 = 'A001'"));

    const ConnectionSpec target = m_test->target();
    QString told = u("not run");
    std::thread other([&] {
        std::unique_ptr<Database> their = Database::open(target);
        try {
            // Inside a transaction of its own a posting is not run again: what is seen is the
            // order the rows are taken in, not the retry.
            Transaction whole(*their);
            told = PurchaseStore(*their, [] { return kToday; }).post(theirs);
            whole.commit();
        } catch (const DbError &e) {
            told = e.message();
        }
    });
    EXPECT_TRUE(anotherWaitsForALock());
    EXPECT_NO_THROW(own->exec(u("UPDATE sp SET 库存 = COALESCE(库存, 0) + 100 WHERE 商品编号 = 'B002'")));
    held.commit();
    other.join();
    EXPECT_EQ(told, QString());
    EXPECT_EQ(stock("A001").toDouble(), 111);
    EXPECT_EQ(stock("B002").toDouble(), 106);
}

// When the engine gives a posting up for another workstation's, it is run once more; given up
// again, the user is told in Chinese and nothing has moved.
TEST_P(PurchaseStoreTest, APostingGivenUpForAnotherIsRunOnceMore)
{
    const QString number = document();
    line(number, "A001", 2);
    line(number, "B002", 3);
    const QStringList tables{u("sp"), u("purM"), u("purD")};
    const QStringList before = tableSnapshot(db(), tables);
    {
        FaultInjection conflicts(db(), 4, DbError::Kind::Conflict, 2);
        try {
            store().post(number);
            ADD_FAILURE() << "posted through two conflicts";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.conflict());
            EXPECT_TRUE(e.message().contains(u("另一台电脑正在同时修改同样的数据")))
                << e.message().toStdString();
        }
        EXPECT_EQ(conflicts.firings(), 2);
        EXPECT_EQ(tableSnapshot(db(), tables), before);
        EXPECT_EQ(db().transactionDepth(), 0);
    }
    {
        FaultInjection conflict(db(), 4, DbError::Kind::Conflict, 1);
        EXPECT_EQ(store().post(number), QString());
        EXPECT_EQ(conflict.firings(), 1);
    }
    EXPECT_EQ(stock("A001").toDouble(), 12);
    EXPECT_EQ(stock("B002").toDouble(), 3);
    EXPECT_EQ(state(number), u("已过账"));
}

// An older database may have two materials under one code: a posting adds to one of them (the
// first made), not to each.
TEST_P(PurchaseStoreTest, ACodeTwoMaterialsShareInAnOlderDatabaseTakesThePostingOnce)
{
    makeMaterialCodesShareable(db());
    db().exec(u("INSERT INTO sp (商品编号, 名称, 库存) VALUES ('A001', '铝板（旧）', 3)"));
    const QString number = document();
    line(number, "A001", 5);
    ASSERT_EQ(store().post(number), QString());
    SqlQuery q(db(), u("SELECT 库存 FROM sp WHERE 商品编号 = 'A001' ORDER BY 编号"));
    q.exec();
    QList<double> stocks;
    while (q.next())
        stocks << q.value(0).toDouble();
    EXPECT_EQ(stocks, (QList<double>{15, 3}));
}

TEST_P(PurchaseStoreTest, ANegativeCorrectionBringsTheStockBackExactly)
{
    const QString number = document();
    line(number, "A001", 0.1);
    line(number, "A001", 0.2);
    line(number, "B002", 1.0005);
    ASSERT_EQ(store().post(number), QString());
    EXPECT_EQ(stock("A001").toDouble(), 10.3);
    const QString correction = store().copy(number, u("A"));
    db().exec(u("UPDATE purD SET 数量 = -数量 WHERE 单据编号 = :d"), {{u("d"), correction}});
    ASSERT_EQ(store().post(correction), QString());
    EXPECT_EQ(stock("A001").toDouble(), 10);
    EXPECT_EQ(stock("B002").toDouble(), 0);
}

TEST_P(PurchaseStoreTest, PostingIsWholeOrNothing)
{
    const QString number = document();
    line(number, "A001", 2);
    line(number, "N900", 4);
    line(number, "B002", 1);
    // Each statement in turn fails, the one after the first line's stock change among them.
    ASSERT_GT(expectAtomic(db(), kTables, [&] { return store().post(number).isEmpty(); }), 0);
    EXPECT_EQ(stock("A001").toDouble(), 12);
    EXPECT_EQ(stock("N900").toDouble(), 4);
    EXPECT_EQ(state(number), u("已过账"));
}

TEST_P(PurchaseStoreTest, PostedDocumentsRefuseChangesAndDeletion)
{
    const QString number = document();
    line(number, "A001", 1);
    ASSERT_EQ(store().post(number), QString());
    const QStringList before = tableSnapshot(db(), kTables);

    EXPECT_EQ(store().remove(number), u("进货单已过账，不能删除！"));
    EXPECT_EQ(store().scan(number, u("B002")), PurchaseStore::Scan::Posted);
    EXPECT_EQ(store().addMaterial(number, {u("B002"), u("灯箱布"), {}, {}, {}, {}, 12.8}),
              PurchaseStore::Scan::Posted);
    PurchaseHeader h = *store().header(number);
    h.supplier = u("别家");
    try {
        store().saveHeader(h);
        ADD_FAILURE() << "a posted header was changed";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), PurchaseStore::kPostedNoChange);
    }
    for (const QString &refusal : {PurchaseStore::kPostedNoAdd, PurchaseStore::kPostedNoLineDelete}) {
        Transaction t(db());
        try {
            store().requireOpen(number, refusal);
            ADD_FAILURE() << "a posted document was open";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), refusal);
        }
    }
    EXPECT_EQ(tableSnapshot(db(), kTables), before);

    // An open one is deleted with its lines.
    const QString open = document();
    line(open, "A001", 1);
    EXPECT_EQ(store().remove(open), QString());
    EXPECT_FALSE(store().header(open));
    EXPECT_TRUE(lines(open).isEmpty());
    EXPECT_EQ(store().post(open), PurchaseStore::kGone);
}

TEST_P(PurchaseStoreTest, ALineWithoutCodeStopsThePostingBeforeAnythingMoves)
{
    const QString number = document();
    line(number, "A001", 1);
    line(number, "", 1);
    const QStringList before = tableSnapshot(db(), kTables);
    EXPECT_EQ(store().post(number), u("第2行货品没有商品编号，请填写商品编号或删除这一行，再过账。"));
    EXPECT_EQ(tableSnapshot(db(), kTables), before);
}

TEST_P(PurchaseStoreTest, TheItemBoxFindsAMaterialOrKeepsTheCode)
{
    const QString number = document();
    struct Case
    {
        const char *typed;
        PurchaseStore::Scan outcome;
        const char *lines; // the document's lines after it
    };
    const Case cases[] = {
        {"A001", PurchaseStore::Scan::Added, "A001×1=35.5"},                  // exact code beats A0010
        {" A001 ", PurchaseStore::Scan::Added, "A001×2=71"},                  // scanned again: one line, 2
        {"dxb", PurchaseStore::Scan::Added, "A001×2=71|B002×1=12.8"},         // pinyin, any case
        {"铝板", PurchaseStore::Scan::Several, "A001×2=71|B002×1=12.8"},      // two materials: the picker
        {"X77", PurchaseStore::Scan::Added, "A001×2=71|B002×1=12.8|X77×1=0"}, // no material: the code stays
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store().scan(number, u(c.typed)), c.outcome) << c.typed;
        EXPECT_EQ(lines(number).join(u("|")), u(c.lines)) << c.typed;
    }
    EXPECT_EQ(store().addMaterial(number, {u("A0010"), u("铝板厚"), {}, {}, u("张"), {}, 50}),
              PurchaseStore::Scan::Added);
    EXPECT_EQ(lines(number).last(), u("A0010×1=50"));
}

TEST_P(PurchaseStoreTest, HeaderChangesAreStoredWhileOpen)
{
    const QString number = document();
    PurchaseHeader h = *store().header(number);
    h.supplier = u("新供应商");
    h.warehouse = u("二号仓");
    h.day = QDate(2026, 11, 30);
    store().saveHeader(h);
    const PurchaseHeader stored = *store().header(number);
    EXPECT_EQ(stored.supplier, u("新供应商"));
    EXPECT_EQ(stored.warehouse, u("二号仓"));
    EXPECT_EQ(stored.day, QDate(2026, 11, 30));
    EXPECT_EQ(store().suppliers(), (QStringList{u("新供应商")}));
    EXPECT_EQ(store().warehouses(), (QStringList{u("二号仓")}));
}

TEST_P(PurchaseStoreTest, TheBrowseFindSearchesEveryHeaderColumn)
{
    const QString a = document("华南建材");
    const QString b = document("东方灯饰");
    store().post(b);
    auto found = [&](const char *text) {
        const ListStatement s =
            PurchaseStore::documentsQuery().statement(db().dialect(), {{u("jhloc"), u(text)}});
        SqlQuery q(db(), s.select + u(" ORDER BY ") + s.orderBy);
        q.bind(s.params).exec();
        QStringList out;
        while (q.next())
            out << q.value(u("单据编号")).toString();
        return out;
    };
    EXPECT_EQ(found(""), (QStringList{b, a}));
    EXPECT_EQ(found("东方"), (QStringList{b}));
    EXPECT_EQ(found("已过"), (QStringList{b}));
    EXPECT_EQ(found("2026-12-13"), (QStringList{b, a}));
    EXPECT_EQ(found("0001"), (QStringList{a}));
}

INSTANTIATE_ENGINES(PurchaseStoreTest);

// 金额 of a line, to the cent with halves to even, worked out in decimal.
TEST(PurchaseLineAmount, FollowsQuantityPriceAndDiscount)
{
    struct Case
    {
        QVariant quantity, price, discount;
        double amount;
    };
    const QVariant none;
    const Case cases[] = {
        {2, 3.5, none, 7},
        {2, 3.5, 90, 6.3},
        {none, 3.5, none, 0},
        {2, none, 90, 0},
        {1, 1.005, none, 1.0},
        {1, 1.015, none, 1.02},
        {-2, 3.333, none, -6.67},
        {3, 0.1, none, 0.3},
        {0.1, 0.2, none, 0.02},
        {u("4"), u("2.5000"), u("50"), 5},
        {10000000, 10000000, 100, 1e14},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PurchaseStore::lineAmount(c.quantity, c.price, c.discount), c.amount)
            << c.quantity.toString().toStdString() << " × " << c.price.toString().toStdString();
}

} // namespace
