#include "db/database.h"
#include "list/querysource.h"
#include "list/tablesource.h"
#include "materials/materialstore.h"
#include "money/expensestore.h"
#include "money/receiptstore.h"
#include "production/finishedgoodsstore.h"
#include "rules/staterules.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <memory>

// A row open in an edit row while another workstation changes it: the save is refused with the
// rule's message (or says the row changed), nothing is overwritten, and the row then shows
// what the table holds.
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class RowGuardTest : public EngineTest
{
protected:
    std::unique_ptr<TableSource> open(const TableRows &rows)
    {
        auto source = std::make_unique<TableSource>(db(), rows.table, rows.where, rows.params, rows.orderBy);
        source->load();
        return source;
    }
    int field(const TableSource &source, const char *name) { return source.fields().indexOf(u(name)); }
};

TEST_P(RowGuardTest, AStateChangedElsewhereIsRefusedWithTheRulesMessage)
{
    struct Case
    {
        const char *what;
        std::function<TableRows()> row; // made in state "open"
        const char *column;             // the user types into it
        QVariant typed;
        const char *elsewhere; // another workstation's statement (:k the row's key)
        const char *message;
        const char *stateColumn;
        const char *stateNow;
    };
    const Case cases[] = {
        {"receipt approved",
         [&] {
             return ReceiptStore::receiptRows(ReceiptBuilder(db()).customer(u("甲")).amount(10).insert());
         },
         "金额", 5, "UPDATE ywsk SET 状态 = '已审核' WHERE 编号 = :k", "收款记录已审核,不能再修改！", "状态",
         "已审核"},
        {"expense approved",
         [&] {
             return ExpenseStore::bookRows(insertRow(db(), u("zcdjM"), {{u("金额"), 120}}));
         },
         "金额", 12, "UPDATE zcdjM SET 审核 = '已审核' WHERE 编号 = :k", "支出记录已审核,不能再修改", "审核",
         "已审核"},
        {"product delivered",
         [&] {
             return FinishedGoodsStore::productRows(insertRow(db(), u("cp"), {{u("成品名称"), u("灯箱")}}));
         },
         "数量", 3, "UPDATE cp SET 送货 = '已送货' WHERE rid = :k", "成品已送货，不能再修改", "送货",
         "已送货"},
    };
    auto other = m_test->reopen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto source = open(c.row());
        ASSERT_EQ(source->rowCount(), 1);
        const QVariant before = source->value(0, field(*source, c.column));
        ASSERT_TRUE(source->setValue(0, field(*source, c.column), c.typed));
        other->exec(u(c.elsewhere), {{u("k"), source->key(0)}});
        try {
            source->write({0});
            ADD_FAILURE() << "saved over the other workstation's change";
        } catch (const RowRefused &refused) {
            EXPECT_EQ(refused.message(), u(c.message));
        }
        EXPECT_EQ(source->value(0, field(*source, c.stateColumn)).toString(), u(c.stateNow))
            << "shows the row as it is";
        EXPECT_DOUBLE_EQ(source->value(0, field(*source, c.column)).toDouble(), before.toDouble());
        EXPECT_FALSE(source->isPending(0));
        const TableDef &t = source->table();
        EXPECT_DOUBLE_EQ(
            db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(u(c.column), t.name, t.key),
                        {{u("k"), source->key(0)}})
                .toDouble(),
            before.toDouble());
    }
}

TEST_P(RowGuardTest, AColumnChangedElsewhereIsNotOverwrittenAndOthersStillSave)
{
    const int id = MaterialBuilder(db()).code(u("M1")).name(u("灯箱布")).set(u("库存"), 10).insert();
    auto other = m_test->reopen();

    // Another workstation posts stock meanwhile: a change of the name still saves, stock kept.
    auto mine = open(MaterialStore::materialRows(id));
    ASSERT_TRUE(mine->setValue(0, field(*mine, "名称"), u("灯箱布（白）")));
    other->exec(u("UPDATE sp SET 库存 = 15 WHERE 编号 = :k"), {{u("k"), id}});
    mine->write({0});
    EXPECT_EQ(db().scalar(u("SELECT 库存 FROM sp WHERE 编号 = :k"), {{u("k"), id}}).toDouble(), 15.0);
    EXPECT_EQ(mine->value(0, field(*mine, "库存")).toDouble(), 15.0);

    // Both change the name: the second save is refused and shows the first one's name.
    ASSERT_TRUE(mine->setValue(0, field(*mine, "名称"), u("我的名字")));
    other->exec(u("UPDATE sp SET 名称 = '他的名字' WHERE 编号 = :k"), {{u("k"), id}});
    try {
        mine->write({0});
        ADD_FAILURE() << "overwrote the other workstation's name";
    } catch (const RowRefused &refused) {
        EXPECT_EQ(refused.message(), StateRules::changedMeanwhile());
    }
    EXPECT_EQ(mine->value(0, field(*mine, "名称")).toString(), u("他的名字"));
    EXPECT_EQ(db().scalar(u("SELECT 名称 FROM sp WHERE 编号 = :k"), {{u("k"), id}}).toString(),
              u("他的名字"));
}

// A material's code is what other tables find it by: a row written through the list kit needs
// one, and never another material's, told in words, also in an older database whose materials
// already share codes (where the database does not hold them unique). A material that shared
// its code before keeps it while its other columns change.
TEST_P(RowGuardTest, AMaterialNeedsACodeAndNeverTakesAnotherMaterials)
{
    const QString taken = u("物料编号“%1”已存在，不能重复，请换一个编号。");
    const QString empty = u("物料编号/条码不能为空。");
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older database" : "new database");
        db().exec(u("DELETE FROM sp"));
        if (older)
            makeMaterialCodesShareable(db());
        const int sheet = MaterialBuilder(db()).code(u("A001")).name(u("铝板")).insert();
        MaterialBuilder(db()).code(u("B002")).name(u("灯箱布")).insert();
        const int twin = older ? MaterialBuilder(db()).code(u("B002")).name(u("灯箱布旧")).insert() : 0;
        auto codes = [&] {
            QStringList list;
            SqlQuery q(db(), u("SELECT 商品编号 FROM sp ORDER BY 编号"));
            q.exec();
            while (q.next())
                list << q.value(0).toString();
            return list;
        };
        const QStringList before = codes();

        const struct
        {
            const char *what;
            int id; // 0: a new material
            const char *column;
            QString typed;
            QString refusal;
        } cases[] = {
            {"new with a stored code", 0, "商品编号", u("A001"), taken.arg(u("A001"))},
            {"new without a code", 0, "名称", u("钢板"), empty},
            {"code changed to another's", sheet, "商品编号", u("B002"), taken.arg(u("B002"))},
            {"code emptied", sheet, "商品编号", u("  "), empty},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            auto source = open(MaterialStore::materialRows(c.id ? QVariant(c.id) : QVariant()));
            const int row = c.id ? 0 : source->append({});
            ASSERT_TRUE(source->setValue(row, field(*source, c.column), c.typed));
            QString refusal;
            try {
                source->write({row});
            } catch (const DbError &e) {
                refusal = e.message();
            }
            EXPECT_EQ(refusal.toStdString(), c.refusal.toStdString());
            EXPECT_EQ(codes().join(u("|")).toStdString(), before.join(u("|")).toStdString());
            EXPECT_TRUE(source->isPending(row)) << "the typed value stays for correcting";
        }

        auto source = open(MaterialStore::materialRows(sheet));
        ASSERT_TRUE(source->setValue(0, field(*source, "商品编号"), u("A002")));
        source->write({0});
        if (older) {
            auto shared = open(MaterialStore::materialRows(twin));
            ASSERT_TRUE(shared->setValue(0, field(*shared, "名称"), u("灯箱布（旧）")));
            shared->write({0});
            EXPECT_EQ(db().scalar(u("SELECT 名称 FROM sp WHERE 编号 = :k"), {{u("k"), twin}}).toString(),
                      u("灯箱布（旧）"));
        }
    }
}

TEST_P(RowGuardTest, AmountsGoInToTheCentAndFootersAddWhatTheRowsShow)
{
    const int no = ReceiptBuilder(db()).customer(u("甲")).amount(1).insert();
    auto source = open(ReceiptStore::receiptRows(no));
    ASSERT_TRUE(source->setValue(0, field(*source, "金额"), u("10.005")));
    source->write({0});
    EXPECT_EQ(db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :k"), {{u("k"), no}}).toDouble(), 10.0)
        << "halves to the even cent, as a new receipt";
    ASSERT_TRUE(source->setValue(0, field(*source, "金额"), 10.015));
    source->write({0});
    EXPECT_EQ(db().scalar(u("SELECT 金额 FROM ywsk WHERE 编号 = :k"), {{u("k"), no}}).toDouble(), 10.02);

    // Amounts stored before with more places: each row shows 5.00, so the footer says 10.00,
    // whether the sum is taken from the first page or in the database.
    for (int i = 0; i < 2; ++i)
        db().exec(u("INSERT INTO zcdjM (金额) VALUES (4.995)"));
    for (int rows : {1, 400}) {
        SCOPED_TRACE(rows);
        for (int i = 2; i < rows; ++i)
            db().exec(u("INSERT INTO zcdjM (金额) VALUES (0)"));
        QuerySource q(db(), u("SELECT 编号, 金额 FROM zcdjM"), {}, u("编号"), u("编号"));
        q.setSumFields({u("金额")});
        q.setCentFields({u("金额")});
        q.open();
        EXPECT_EQ(q.sums({1}).value(0).toDouble(), 10.0);
    }
}

// Every money column takes what is typed as the receipt entry reads it: rounded to its places
// (cents, or a price's four), halves to even, so that a money column (NUMERIC on PostgreSQL)
// and a number column hold the same on both engines; an exponent or a 20-digit number is no
// amount in any of them.
TEST_P(RowGuardTest, EveryMoneyColumnReadsWhatIsTypedAsTheEntryDoes)
{
    const int id = insertRow(db(), u("cust_sp"), {{u("客户名称"), u("甲")}});
    auto source = open(TableRows{u("cust_sp"), u("id = :id"), {{u("id"), id}}, {}});
    const struct
    {
        const char *column;
        const char *typed;
        double stored;
        const char *refusal; // nullptr: stored
    } cases[] = {
        {"税额", "0.005", 0.0, nullptr}, // money, to the cent
        {"税额", "2.675", 2.68, nullptr},
        {"金额", "10.015", 10.02, nullptr},       // a number column kept to the cent
        {"散数单价", "1.23445", 1.2344, nullptr}, // a price: four places
        {"散数单价", "1e5", 0, "散数单价必须是数字（例如 1234.50），请重新输入！"},
        {"金额", "12345678901234567890", 0, "金额太大，最多 15 位整数，请检查后重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        QString why;
        const bool took = source->setValue(0, field(*source, c.column), u(c.typed), nullptr, &why);
        EXPECT_EQ(why.toStdString(), c.refusal ? std::string(c.refusal) : std::string());
        if (!took)
            continue;
        source->write({0});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM cust_sp WHERE id = :id").arg(u(c.column)),
                              {{u("id"), id}})
                      .toDouble(),
                  c.stored);
    }
}

INSTANTIATE_ENGINES(RowGuardTest);

} // namespace
