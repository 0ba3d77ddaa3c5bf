#include "db/database.h"
#include "list/querysource.h"
#include "materials/materialstore.h"
#include "support/testdb.h"

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Two materials: a light-box cloth with its pinyin code and an aluminium sheet.
class MaterialStoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        cloth = material("6901234567892", "灯箱布", "DXB");
        sheet = material("LB-02", "铝板", {});
    }
    qlonglong material(const char *code, const char *name, const QString &pinyin)
    {
        return db()
            .scalar(u("INSERT INTO sp (商品编号, 名称, 拼音码, 类别) VALUES (:c, :n, :p, '板材') RETURNING 编号"),
                    {{u("c"), u(code)}, {u("n"), u(name)}, {u("p"), pinyin.isEmpty() ? QVariant() : QVariant(pinyin)}})
            .toLongLong();
    }
    QStringList found(const QString &text)
    {
        const ListStatement s = MaterialStore::materialsQuery().statement(db().dialect(), {{u("locedit"), text}});
        QStringList names;
        SqlQuery q(db(), s.select + u(" ORDER BY ") + s.orderBy);
        q.bind(s.params).exec();
        while (q.next())
            names << q.value(u("名称")).toString();
        return names;
    }
    int count() { return db().scalar(u("SELECT COUNT(*) FROM sp")).toInt(); }

    qlonglong cloth = 0, sheet = 0;
};

TEST_P(MaterialStoreTest, FindsByCodeNamePinyinAndCategoryIgnoringCase)
{
    const struct
    {
        const char *typed;
        QStringList names;
    } cases[] = {
        {"690123", {u("灯箱布")}},             // part of a barcode
        {"铝", {u("铝板")}},                   // part of a name
        {"dxb", {u("灯箱布")}},                // pinyin initials, typed in lower case
        {"lb-0", {u("铝板")}},                 // code, other case
        {"板材", {u("灯箱布"), u("铝板")}},    // category, in running-number order
        {"", {u("灯箱布"), u("铝板")}},
        {"不存在", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(u(c.typed)), c.names) << c.typed;
}

TEST_P(MaterialStoreTest, QuickAddStoresANewCodeAndRefusesOneThatIsPartOfAMaterial)
{
    MaterialStore store(db());
    const QVariant id = store.quickAdd(u("A001"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(db().scalar(u("SELECT 商品编号 FROM sp WHERE 编号 = :id"), {{u("id"), id}}).toString(), u("A001"));

    // Already there: the same code, part of a barcode, part of a name, a pinyin code.
    for (const char *known : {"A001", "a001", "1234567", "箱布", "DX"}) {
        EXPECT_TRUE(store.quickAdd(u(known)).isNull()) << known;
    }
    EXPECT_EQ(count(), 3);
}

TEST_P(MaterialStoreTest, PictureIsStoredReadAndRemovedAndDeleteTakesTheRow)
{
    MaterialStore store(db());
    const QByteArray png("\x89PNG\r\n\x1a\n-some-bytes-\0-with-a-nul", 31);
    store.setPicture(cloth, png);
    EXPECT_EQ(store.picture(cloth), png);
    EXPECT_TRUE(store.picture(sheet).isEmpty());
    store.setPicture(cloth, {});
    EXPECT_TRUE(db().scalar(u("SELECT 商品图标 FROM sp WHERE 编号 = :id"), {{u("id"), cloth}}).isNull());

    store.remove(sheet);
    EXPECT_EQ(found({}), QStringList{u("灯箱布")});
}

TEST_P(MaterialStoreTest, WhatALineTypesOrScansStandsForTheMaterialsItNames)
{
    db().exec(u("UPDATE sp SET 五笔码 = 'OTAS', 规格型号 = '3.2m', 单位 = '米', 进价 = 8.5 WHERE 编号 = :id"),
              {{u("id"), cloth}});
    // A code that is also the start of a longer one: scanned, it is that material alone.
    material("LB", "铝板边条", {});
    const struct
    {
        const char *typed;
        QStringList codes;
    } cases[] = {
        {"6901234567892", {u("6901234567892")}}, // a scanned barcode
        {" LB-02 ", {u("LB-02")}},               // a code, blanks around it
        {"LB", {u("LB")}},                       // a whole code beats the longer codes it begins
        {"灯箱", {u("6901234567892")}},          // part of a name
        {"dxb", {u("6901234567892")}},           // pinyin initials
        {"otas", {u("6901234567892")}},          // wubi code
        {"铝板", {u("LB-02"), u("LB")}},         // several: by running number
        {"不存在", {}},
        {"", {}},
    };
    MaterialStore store(db());
    for (const auto &c : cases) {
        QStringList codes;
        for (const FoundMaterial &m : store.find(u(c.typed)))
            codes << m.code;
        EXPECT_EQ(codes, c.codes) << c.typed;
    }
    const QList<FoundMaterial> one = store.find(u("dxb"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().name, u("灯箱布"));
    EXPECT_EQ(one.first().model, u("3.2m"));
    EXPECT_EQ(one.first().unit, u("米"));
    EXPECT_DOUBLE_EQ(one.first().price.toDouble(), 8.5);
}

TEST_P(MaterialStoreTest, PurchaseHoldsAMaterialOnlyOnItsOwnDocument)
{
    db().exec(u("INSERT INTO purD (单据编号, 商品编号) VALUES ('JH001', 'LB-02')"));
    MaterialStore store(db());
    EXPECT_TRUE(store.purchaseHoldsMaterial(u("JH001"), u("LB-02")));
    EXPECT_FALSE(store.purchaseHoldsMaterial(u("JH002"), u("LB-02")));
    EXPECT_FALSE(store.purchaseHoldsMaterial(u("JH001"), u("6901234567892")));
}

INSTANTIATE_ENGINES(MaterialStoreTest);

} // namespace
