#include "db/schema.h"
#include "orders/orderrecords.h"
#include "production/finishedgoodsstore.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QUuid>

#include <ctime>

namespace {

class SchemaTest : public EngineTest
{
};

TEST_P(SchemaTest, NewDatabaseHoldsEveryTableAndColumn)
{
    EXPECT_TRUE(Schema::verify(db()).isEmpty()) << Schema::verify(db()).join(QLatin1Char('\n')).toStdString();
    const QStringList expected = {
        QStringLiteral("cust"),  QStringLiteral("cust_sp"), QStringLiteral("shd"),      QStringLiteral("shdsp"),
        QStringLiteral("cp"),    QStringLiteral("zzcl"),    QStringLiteral("sp"),       QStringLiteral("purM"),
        QStringLiteral("purD"),  QStringLiteral("ywsk"),    QStringLiteral("zcdj"),     QStringLiteral("zcdjM"),
        QStringLiteral("销货单位"), QStringLiteral("usertable"), QStringLiteral("bktime"), QStringLiteral("djno"),
        QStringLiteral("bbmc"),  QStringLiteral("客户属性"), QStringLiteral("cldw"),     QStringLiteral("ygzl"),
        QStringLiteral("yxzl"),  QStringLiteral("zp"),      QStringLiteral("setlm"),    QStringLiteral("zzd"),
        QStringLiteral("zzdsp")};
    for (const QString &t : expected)
        EXPECT_TRUE(db().tableExists(t)) << t.toStdString();
    // Every table can be edited row by row through its key.
    for (const TableDef &t : Schema::tables())
        EXPECT_TRUE(db().columns(t.name).contains(db().dialect().foldedName(t.key), Qt::CaseInsensitive))
            << t.name.toStdString();
}

TEST_P(SchemaTest, NewDatabaseHasInitialRows)
{
    SqlQuery users(db(), QStringLiteral("SELECT 用户, 密码, 权限 FROM usertable ORDER BY 用户"));
    users.exec();
    QStringList names;
    while (users.next()) {
        names << users.value(0).toString() + QLatin1Char(':') + users.value(2).toString();
        EXPECT_TRUE(users.value(1).isNull());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("A:管理"), QStringLiteral("B:")})) << "A can give rights from the start";

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM 销货单位")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 月天格式 FROM 销货单位")).toString(), QStringLiteral("每月从1开始"));
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT 是否删除 FROM 销货单位")).toBool());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM djno")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM setlm")).toInt(), 1);
    EXPECT_EQ(Schema::storedVersion(db()), Schema::currentVersion());
}

TEST_P(SchemaTest, OrderAndPurchaseNumbersAreUnique)
{
    const QString insert = QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES (:n, '甲')");
    db().exec(insert, {{QStringLiteral("n"), QStringLiteral("2026120001")}});
    EXPECT_THROW(db().exec(insert, {{QStringLiteral("n"), QStringLiteral("2026120001")}}), DbError);
    db().exec(QStringLiteral("INSERT INTO purM (单据编号) VALUES ('JH2026120001')"));
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO purM (单据编号) VALUES ('JH2026120001')")), DbError);
}

// A material's code is unique in a new database and in one upgraded to it. An older database
// whose materials already share codes still opens with every row, names the shared codes, and
// takes the unique index once they are no longer shared. Materials without a code may be many.
TEST_P(SchemaTest, MaterialCodesAreUniqueAndAnOlderDatabaseThatSharesThemStillOpens)
{
    const QString insert = QStringLiteral("INSERT INTO sp (商品编号, 名称) VALUES (:c, '料')");
    auto add = [&](Database &db, const QVariant &code) { db.exec(insert, {{QStringLiteral("c"), code}}); };
    add(db(), QStringLiteral("A001"));
    EXPECT_THROW(add(db(), QStringLiteral("A001")), DbError);

    const TableDef &sp = *Schema::table(QStringLiteral("sp"));
    const UniqueColumn &code = sp.unique.constFirst();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "codes shared" : "codes not shared");
        db().exec(QStringLiteral("DELETE FROM sp"));
        makeMaterialCodesShareable(db());
        for (const char *c : {"A001", "B002"})
            add(db(), QString::fromUtf8(c));
        if (shared)
            for (const char *c : {"A001", "B002", "B002"})
                add(db(), QString::fromUtf8(c));
        add(db(), QVariant(QMetaType(QMetaType::QString)));
        add(db(), QVariant(QMetaType(QMetaType::QString)));
        db().exec(QStringLiteral("DROP TABLE history"));
        db().exec(QStringLiteral("UPDATE schema_info SET version = 6"));

        std::unique_ptr<Database> upgraded = m_test->reopen();
        EXPECT_EQ(Schema::storedVersion(*upgraded), Schema::currentVersion());
        EXPECT_EQ(upgraded->scalar(QStringLiteral("SELECT count(*) FROM sp")).toInt(), shared ? 7 : 4);
        EXPECT_EQ(Schema::holdsUnique(*upgraded, sp, code), !shared);
        EXPECT_EQ(Schema::sharedValues(*upgraded, sp, code),
                  shared ? QStringList({QStringLiteral("A001"), QStringLiteral("B002")}) : QStringList());
        if (shared) {
            upgraded->exec(
                QStringLiteral("DELETE FROM sp WHERE 商品编号 = 'B002' AND 编号 > (SELECT MIN(编号) FROM sp "
                               "WHERE 商品编号 = 'B002')"));
            EXPECT_FALSE(Schema::makeUnique(*upgraded, sp, code)) << "A001 is still shared";
            upgraded->exec(
                QStringLiteral("UPDATE sp SET 商品编号 = 'A002' WHERE 编号 = (SELECT MAX(编号) FROM sp "
                               "WHERE 商品编号 = 'A001')"));
            EXPECT_TRUE(Schema::makeUnique(*upgraded, sp, code));
        }
        EXPECT_THROW(add(*upgraded, QStringLiteral("B002")), DbError);
    }
}

TEST_P(SchemaTest, ValuesRoundTripAlikeOnBothEngines)
{
    // The shop's clock runs in its own zone, not the server's: a stored time is the wall-clock time.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    const QDateTime when(QDate(2026, 3, 1), QTime(14, 5, 9));
    db().exec(QStringLiteral("INSERT INTO shd (送货单号, 日期2, 总金额, 选择, 备注) VALUES ('X1', :d, :m, :b, :t)"),
              {{QStringLiteral("d"), when},
               {QStringLiteral("m"), 1234.56},
               {QStringLiteral("b"), true},
               {QStringLiteral("t"), QStringLiteral("门头招牌 LED")}});
    SqlQuery q(db(), QStringLiteral("SELECT 日期2, 总金额, 选择, 备注, 已收金额 FROM shd WHERE 送货单号 = 'X1'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime(), when);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1234.56);
    EXPECT_TRUE(q.value(2).toBool());
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("门头招牌 LED"));
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 日期2 = '2026-03-01 14:05:09'")).toInt(), 1);
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();

    // A date range bound as days finds the row on both engines; ticks compare with a bound bool.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE %1 >= :f AND %1 <= :t AND 选择 = :b")
                              .arg(db().dialect().dayOf(QStringLiteral("日期2"))),
                          {{QStringLiteral("f"), QDate(2026, 3, 1)},
                           {QStringLiteral("t"), QDate(2026, 3, 1)},
                           {QStringLiteral("b"), true}})
                  .toInt(),
              1);
    // Searching ignores case on both engines.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE ") +
                              db().dialect().like(QStringLiteral("备注"), QStringLiteral("p")),
                          {{QStringLiteral("p"), QStringLiteral("%led%")}})
                  .toInt(),
              1);
}

// The daily summaries: voided orders are no sales, receipts and posted expenses count by day,
// and the handler list has one row per day and person.
TEST_P(SchemaTest, DailyViewsAggregateByDay)
{
    auto order = [&](const char *no, QDateTime when, double total, QVariant state) {
        OrderBuilder(db()).number(no).set("日期2", when).total(total).set("状态", state).insert();
    };
    const QDate d1(2026, 3, 1), d2(2026, 3, 2), d3(2026, 3, 3);
    order("D1", QDateTime(d1, QTime(10, 0)), 100, QStringLiteral("已打印"));
    order("D2", QDateTime(d1, QTime(15, 30)), 50, QVariant());
    order("D3", QDateTime(d2, QTime(9, 0)), 70, QStringLiteral("已作废"));
    auto receipt = [&](QDate day, double amount, const char *who) {
        ReceiptBuilder(db()).date(QDateTime(day, QTime(11, 0))).customer("甲").amount(amount).set("收款人", who).insert();
    };
    receipt(d1, 80, "张三");
    receipt(d3, 30, "李四");
    auto expense = [&](QDate day, double amount, double paid, const char *who) {
        db().exec(QStringLiteral("INSERT INTO zcdjM (日期, 金额, 已付金额, 支出人) VALUES (:d, :a, :p, :w)"),
                  {{QStringLiteral("d"), QDateTime(day, QTime(16, 0))},
                   {QStringLiteral("a"), amount},
                   {QStringLiteral("p"), paid},
                   {QStringLiteral("w"), QString::fromUtf8(who)}});
    };
    expense(d3, 40, 25, "张三");
    expense(d3, 10, 10, "李四");

    // The performance summary's statement, as the report window runs it.
    SqlQuery summary(db(), QStringLiteral(
        "SELECT szrq.日期, xshz.销售金额, skhz.已收款, xshz.销售金额 - COALESCE(skhz.已收款, 0) AS 应收金额, "
        "zchz.应付金额, zchz.现付金额, COALESCE(xshz.销售金额, 0) - COALESCE(zchz.应付金额, 0) AS 当日利润 "
        "FROM ((szrq LEFT JOIN xshz ON szrq.日期 = xshz.日期) LEFT JOIN zchz ON szrq.日期 = zchz.日期) "
        "LEFT JOIN skhz ON szrq.日期 = skhz.日期 WHERE (1=1) AND szrq.日期 >= :fd AND szrq.日期 <= :td "
        "ORDER BY szrq.日期 DESC"));
    summary.bind(QStringLiteral("fd"), d1).bind(QStringLiteral("td"), d3).exec();
    ASSERT_TRUE(summary.next());
    EXPECT_EQ(summary.value(0).toDate(), d3);
    EXPECT_TRUE(summary.value(1).isNull());
    EXPECT_DOUBLE_EQ(summary.value(2).toDouble(), 30);
    EXPECT_DOUBLE_EQ(summary.value(4).toDouble(), 50);
    EXPECT_DOUBLE_EQ(summary.value(5).toDouble(), 35);
    EXPECT_DOUBLE_EQ(summary.value(6).toDouble(), -50);
    ASSERT_TRUE(summary.next());
    EXPECT_EQ(summary.value(0).toDate(), d1);
    EXPECT_DOUBLE_EQ(summary.value(1).toDouble(), 150);
    EXPECT_DOUBLE_EQ(summary.value(3).toDouble(), 70);
    EXPECT_DOUBLE_EQ(summary.value(6).toDouble(), 150);
    EXPECT_FALSE(summary.next()) << "a day with only a voided order is not listed";

    SqlQuery handlers(db(), QStringLiteral("SELECT 日期, 实收金额, 收款人, 支出金额, 支出人 FROM skzc "
                                           "ORDER BY 日期, 支出金额"));
    handlers.exec();
    struct Row
    {
        QDate day;
        QVariant in;
        QString receiver;
        QVariant out;
        QString payer;
    };
    const QList<Row> expected = {{d1, 80.0, QStringLiteral("张三"), QVariant(), QString()},
                                 {d3, 30.0, QStringLiteral("李四"), 10.0, QStringLiteral("李四")},
                                 {d3, QVariant(), QString(), 25.0, QStringLiteral("张三")}};
    for (const Row &r : expected) {
        ASSERT_TRUE(handlers.next());
        EXPECT_EQ(handlers.value(0).toDate(), r.day);
        EXPECT_EQ(handlers.value(1).isNull(), r.in.isNull());
        EXPECT_DOUBLE_EQ(handlers.value(1).toDouble(), r.in.toDouble());
        EXPECT_EQ(handlers.value(2).toString(), r.receiver);
        EXPECT_EQ(handlers.value(3).isNull(), r.out.isNull());
        EXPECT_DOUBLE_EQ(handlers.value(3).toDouble(), r.out.toDouble());
        EXPECT_EQ(handlers.value(4).toString(), r.payer);
    }
    EXPECT_FALSE(handlers.next());
}

TEST_P(SchemaTest, CreateRefusesExistingDatabase)
{
    EXPECT_THROW(Database::create(m_test->target()), DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM usertable")).toInt(), 2);
}

TEST_P(SchemaTest, DistinctTextsHopThroughAnIndexAndAgreeWithAPlainDistinct)
{
    ASSERT_TRUE(Schema::leadsIndex(QStringLiteral("shdsp"), QStringLiteral("名称")));
    ASSERT_FALSE(Schema::leadsIndex(QStringLiteral("shd"), QStringLiteral("业务员")));
    const QVariantList names{QStringLiteral("灯箱"), QStringLiteral("招牌"), QStringLiteral("灯箱"), QVariant(),
                             QString(""), QStringLiteral("Apple"), QStringLiteral("apple"), QStringLiteral("展板")};
    for (const QVariant &name : names) {
        OrderLineBuilder(db()).order("1").set("名称", name).insert();
        OrderBuilder(db()).number(QUuid::createUuid().toString()).set("业务员", name).insert();
    }
    auto plain = [&](const QString &table, const QString &column) {
        QStringList values;
        SqlQuery q(db(), QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY %2").arg(table, column));
        q.exec();
        while (q.next())
            if (!q.value(0).toString().isEmpty())
                values << q.value(0).toString();
        return values;
    };
    const QStringList hopped = db().distinctTexts(QStringLiteral("shdsp"), QStringLiteral("名称"));
    EXPECT_EQ(hopped.size(), 5);
    EXPECT_EQ(hopped, plain(QStringLiteral("shdsp"), QStringLiteral("名称")));
    EXPECT_EQ(db().distinctTexts(QStringLiteral("shd"), QStringLiteral("业务员")), hopped);
    EXPECT_TRUE(db().distinctTexts(QStringLiteral("cust"), QStringLiteral("客户名称")).isEmpty());
    // Several columns at once: the indexed one hops, the others share one pass.
    const QList<QStringList> lists = db().distinctTexts(
        QStringLiteral("shd"), QStringList{QStringLiteral("业务员"), QStringLiteral("客户名称"), QStringLiteral("联系人")});
    ASSERT_EQ(lists.size(), 3);
    QStringList sorted = hopped;
    sorted.sort();
    EXPECT_EQ(lists[0], sorted);
    EXPECT_TRUE(lists[1].isEmpty());
    EXPECT_TRUE(lists[2].isEmpty());
    EXPECT_THROW(db().distinctTexts(QStringLiteral("shd"), QStringLiteral("1; DROP TABLE shd")), DbError);
}

TEST_P(SchemaTest, ADatabaseOfTheFirstVersionGainsTheTickTableAndTheFinishedGoodsIndexWhenOpened)
{
    db().exec(QStringLiteral("DROP TABLE hxmx"));
    db().exec(QStringLiteral("DROP TABLE list_ticks"));
    db().exec(QStringLiteral("DROP INDEX ix_cp_26"));
    db().exec(QStringLiteral("DROP INDEX ix_shd_27"));
    db().exec(QStringLiteral("DROP TABLE history"));
    db().exec(QStringLiteral("UPDATE schema_info SET version = 1"));
    std::unique_ptr<Database> upgraded = m_test->reopen();
    EXPECT_EQ(Schema::storedVersion(*upgraded), Schema::currentVersion());
    EXPECT_TRUE(upgraded->tableExists(QStringLiteral("list_ticks")));
    const QString tick = QStringLiteral("INSERT INTO list_ticks (owner, tbl, row_key) VALUES ('s', 'shd', 'N1')");
    upgraded->exec(tick);
    EXPECT_THROW(upgraded->exec(tick), DbError) << "a row is ticked once per owner, as in a new database";
    for (const char *index : {"ix_cp_26 ON cp", "ix_shd_27 ON shd"})
        EXPECT_THROW(upgraded->exec(QStringLiteral("CREATE INDEX %1 (客户名称)").arg(QString::fromUtf8(index))), DbError)
            << index << ": the upgrade made the index a new database has";
}

TEST_P(SchemaTest, AnOlderDatabaseGetsTheTextIndexOverItsRowsWhenOpened)
{
    OrderBuilder(db()).number(QStringLiteral("N1")).customer(QStringLiteral("Apple灯箱Shop")).insert();
    if (GetParam() == Engine::SQLite) {
        for (const char *trigger : {"ai", "ad", "au"})
            db().exec(QStringLiteral("DROP TRIGGER shd_text_%1").arg(QString::fromUtf8(trigger)));
        db().exec(QStringLiteral("DROP TABLE shd_text"));
    } else {
        db().exec(QStringLiteral("DROP INDEX ix_shd_text"));
    }
    db().exec(QStringLiteral("DROP TABLE hxmx"));
    db().exec(QStringLiteral("DROP TABLE history"));
    db().exec(QStringLiteral("UPDATE schema_info SET version = 3"));
    const TextIndexDef &index = *Schema::textIndex(QStringLiteral("shd"));
    ASSERT_FALSE(Schema::hasTextIndex(db(), index));
    std::unique_ptr<Database> upgraded = m_test->reopen();
    EXPECT_TRUE(Schema::hasTextIndex(*upgraded, index));
    const ListStatement s = orderRecordsQuery().statement(upgraded->dialect(), {{QStringLiteral("smartSearch"), QStringLiteral("灯箱s")}});
    EXPECT_EQ(s.select.contains(QStringLiteral("MATCH")), GetParam() == Engine::SQLite);
    EXPECT_EQ(upgraded->scalar(s.countSql(), s.params).toInt(), 1) << "rows stored before the upgrade are in the index";
}

TEST_P(SchemaTest, AVersion7DatabaseGetsTheLongListsTextIndexesOverTheirRows)
{
    insertRow(db(), QStringLiteral("cp"),
              {{QStringLiteral("业务单号"), QStringLiteral("N1")},
               {QStringLiteral("成品名称"), QStringLiteral("亚克力灯箱")}});
    for (const char *table : {"shdsp", "cp", "zzcl", "ywsk"}) {
        const QString t = QString::fromUtf8(table);
        if (GetParam() == Engine::SQLite) {
            for (const char *trigger : {"ai", "ad", "au"})
                db().exec(QStringLiteral("DROP TRIGGER %1_text_%2").arg(t, QString::fromUtf8(trigger)));
            db().exec(QStringLiteral("DROP TABLE %1_text").arg(t));
        } else {
            db().exec(QStringLiteral("DROP INDEX ix_%1_text").arg(t));
        }
        ASSERT_FALSE(Schema::hasTextIndex(db(), *Schema::textIndex(t))) << table;
    }
    db().exec(QStringLiteral("UPDATE schema_info SET version = 7"));
    std::unique_ptr<Database> upgraded = m_test->reopen();
    EXPECT_EQ(Schema::storedVersion(*upgraded), Schema::currentVersion());
    for (const TextIndexDef &index : Schema::textIndexes())
        EXPECT_TRUE(Schema::hasTextIndex(*upgraded, index)) << index.table.toStdString();
    const ListStatement s = FinishedGoodsStore::goodsQuery().statement(
        upgraded->dialect(), {{QStringLiteral("cploc"), QStringLiteral("克力灯")}});
    EXPECT_EQ(s.select.contains(QStringLiteral("MATCH")), GetParam() == Engine::SQLite);
    EXPECT_EQ(upgraded->scalar(s.countSql(), s.params).toInt(), 1)
        << "rows stored before the upgrade are in the index";
}

TEST_P(SchemaTest, AVersion5DatabaseGainsTheWriteOffPairsAndWhatEachDayStillOwes)
{
    OrderBuilder(db())
        .number(QStringLiteral("N1"))
        .customer(QStringLiteral("甲"))
        .total(100)
        .set(QStringLiteral("已收金额"), 30)
        .date(QDate(2026, 11, 2))
        .insert();
    OrderBuilder(db())
        .number(QStringLiteral("N2"))
        .customer(QStringLiteral("甲"))
        .total(50)
        .state(QStringLiteral("已作废"))
        .date(QDate(2026, 11, 2))
        .insert();
    db().exec(QStringLiteral("DROP TABLE hxmx"));
    db().exec(QStringLiteral("DROP VIEW szrq"));
    db().exec(QStringLiteral("DROP VIEW xshz"));
    db().exec(QStringLiteral("CREATE VIEW xshz AS SELECT 日期2 AS 日期, 总金额 AS 销售金额 FROM shd"));
    db().exec(QStringLiteral("CREATE VIEW szrq AS SELECT 日期 FROM xshz"));
    db().exec(QStringLiteral("DROP TABLE history"));
    db().exec(QStringLiteral("UPDATE schema_info SET version = 5"));
    std::unique_ptr<Database> upgraded = m_test->reopen();
    EXPECT_EQ(Schema::storedVersion(*upgraded), Schema::currentVersion());
    EXPECT_TRUE(upgraded->tableExists(QStringLiteral("hxmx")));
    EXPECT_EQ(upgraded->scalar(QStringLiteral("SELECT 销售金额 FROM xshz")).toDouble(), 100.0);
    EXPECT_EQ(upgraded->scalar(QStringLiteral("SELECT 应收金额 FROM xshz")).toDouble(), 70.0);
    EXPECT_EQ(upgraded->scalar(QStringLiteral("SELECT count(*) FROM szrq")).toInt(), 1);
}

// The history comes with schema version 8: an older database gets the table, and the three
// indexes it is read by (record, time, user and time) under the names a new database has.
TEST_P(SchemaTest, AVersion7DatabaseGainsTheHistoryAndItsIndexesWhenOpened)
{
    db().exec(QStringLiteral("DROP TABLE history"));
    db().exec(QStringLiteral("UPDATE schema_info SET version = 7"));
    ASSERT_FALSE(Schema::verify(db()).isEmpty());
    std::unique_ptr<Database> upgraded = m_test->reopen();
    EXPECT_EQ(Schema::storedVersion(*upgraded), Schema::currentVersion());
    EXPECT_TRUE(Schema::verify(*upgraded).isEmpty());
    for (const char *index : {"ix_history_29", "ix_history_30", "ix_history_31"})
        EXPECT_THROW(upgraded->exec(
                         QStringLiteral("CREATE INDEX %1 ON history (action)").arg(QString::fromUtf8(index))),
                     DbError)
            << index << ": the upgrade made the index a new database has";
    for (const char *column : {"object_kind", "changed_at", "user_name"})
        EXPECT_TRUE(Schema::leadsIndex(QStringLiteral("history"), QString::fromUtf8(column))) << column;
}

// A click on a column title of the order book reads its first page through an index on either
// engine, both ways, empty values first going up: no statement sorts the whole book.
TEST_P(SchemaTest, TheOrderBookSortsByAColumnTitleThroughAnIndex)
{
    const bool pg = GetParam() == Engine::PostgreSQL;
    // A few rows make any plan cheap: scanning the table whole is ruled out, sorting is not.
    if (pg)
        db().exec(QStringLiteral("SET enable_seqscan = off"));
    const ListStatement s = orderRecordsQuery().statement(db().dialect(), {});
    for (const char *name : {"送货单号", "日期", "客户名称", "状态", "总金额"}) {
        const QString column = QString::fromUtf8(name);
        for (const bool up : {true, false}) {
            QString order = QStringLiteral("t.%1 %2").arg(column, up ? QStringLiteral("ASC NULLS FIRST")
                                                                     : QStringLiteral("DESC NULLS LAST"));
            if (column != QStringLiteral("送货单号"))
                order += up ? QStringLiteral(", t.送货单号") : QStringLiteral(", t.送货单号 DESC");
            const QString sql =
                QStringLiteral("SELECT * FROM (%1) AS t ORDER BY %2 LIMIT 256").arg(s.select, order);
            SqlQuery q(db(), (pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
            q.bind(s.params).exec();
            QStringList plan;
            while (q.next())
                plan << q.value(pg ? 0 : 3).toString();
            static const QRegularExpression wholeSort(QStringLiteral("^\\s*(->\\s+)?Sort\\s+\\("));
            for (const QString &step : plan) {
                EXPECT_NE(step.toStdString(), "USE TEMP B-TREE FOR ORDER BY")
                    << name << (up ? " up" : " down") << ": " << plan.join(QLatin1Char('\n')).toStdString();
                EXPECT_FALSE(wholeSort.match(step).hasMatch())
                    << name << (up ? " up" : " down") << ": " << plan.join(QLatin1Char('\n')).toStdString();
            }
        }
    }
    if (pg)
        db().exec(QStringLiteral("RESET enable_seqscan"));
}

INSTANTIATE_ENGINES(SchemaTest);

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Bad data folders are reported, and nothing in them is created, changed or overwritten.
TEST(OpenDatabase, RefusesBadFilesWithoutTouchingThem)
{
    QTemporaryDir dir;
    const ConnectionSpec target = ConnectionSpec::sqlite(dir.path());

    try {
        Database::open(target);
        FAIL() << "opened a missing database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("找不到数据库文件")));
    }
    EXPECT_FALSE(QFile::exists(target.sqliteFile)) << "a missing database must not be created";

    {
        QFile f(target.sqliteFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Standard Jet DB\0\0\0 not an sqlite file", 37).repeated(200));
    }
    const QByteArray before = fileHash(target.sqliteFile);
    try {
        Database::open(target);
        FAIL() << "opened a foreign file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("不是本软件的数据库"))) << e.message().toStdString();
    }
    EXPECT_EQ(fileHash(target.sqliteFile), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(OpenDatabase, NamesMissingTablesAndColumns)
{
    QTemporaryDir dir;
    const ConnectionSpec target = ConnectionSpec::sqlite(dir.path());
    {
        auto db = Database::create(target);
        db->exec(QStringLiteral("DROP TABLE cldw"));
        db->exec(QStringLiteral("ALTER TABLE shd DROP COLUMN 质检员"));
    }
    const QByteArray before = fileHash(target.sqliteFile);
    try {
        Database::open(target);
        FAIL() << "opened an incomplete database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("数据表 cldw"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("质检员"))) << e.message().toStdString();
    }
    EXPECT_EQ(fileHash(target.sqliteFile), before);
}

TEST(OpenDatabase, ReportsUnreachableServer)
{
    ConnectionSpec target;
    QString error;
    ASSERT_TRUE(ConnectionSpec::fromUrl(QStringLiteral("postgresql://shop@127.0.0.1:1/signs"), &target, &error));
    try {
        Database::open(target);
        FAIL() << "connected to a closed port";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("无法连接数据库服务器 postgresql://shop@127.0.0.1:1/signs")))
            << e.message().toStdString();
    }
}

TEST(OpenDatabase, RefusesEmptyServerDatabase)
{
    ConnectionSpec target;
    QString name;
    if (!TestDb::emptyTarget(Engine::PostgreSQL, &target, &name))
        GTEST_SKIP() << "PostgreSQL test server not configured";
    try {
        Database::open(target);
        ADD_FAILURE() << "opened an empty database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("数据表 shd"))) << e.message().toStdString();
    }
    dropPgDatabase(name);
}

} // namespace
