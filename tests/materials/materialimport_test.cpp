#include "db/database.h"
#include "export/gridworkbook.h"
#include "import/workbookreader.h"
#include "materials/materialimportlayout.h"
#include "materials/materialimportsample.h"
#include "materials/materialstore.h"
#include "support/faultinjection.h"
#include "support/testdb.h"
#include "support/workbooks.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using Workbooks::Form;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const Form kForms[] = {Form::SharedStrings, Form::InlineStrings, Form::Xls};

// ---- reading ------------------------------------------------------------------------------

TEST(WorkbookReaderTest, ReadsTheFirstSheetAlikeInEveryForm)
{
    QTemporaryDir dir;
    const QList<QPair<int, QVariantList>> expected = {
        {1,
         {u("物料编号/条码"), u("名称"), u("单位"), u("进价"), u("售价"), u("拼音码"), u("盘点日期备注"),
          u("颜色")}},
        {2, {6901234567892.0, u("灯箱布"), u("平方米"), 8.5, 15.0, QVariant(), QDate(2026, 11, 30), u("白")}},
        {3, {u("LB-02"), u("铝板"), u("张"), u("45"), 70.0, u("LB")}},
        {4, {u("LB-02"), u("铝板二"), u("张"), 1.0, 2.0}},
        {5, {u("OLD-1"), u("旧料"), u("张"), 1.0, 2.0}},
        {6, {u("YK-3"), QVariant(), u("张"), 1.0, 2.0}},
        {7, {u("PVC-10"), u("PVC发泡板"), u("张"), u("abc"), 60.0}},
        // row 8 is empty and left out
        {9, {u(" ACR-1 "), u("亚克力板"), u("张"), u("1,234.5"), QVariant(), QVariant(), u("年底盘点")}},
    };
    for (const Form form : kForms) {
        SCOPED_TRACE(Workbooks::formName(form));
        const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(form, dir.path()));
        ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
        ASSERT_EQ(sheet.rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(sheet.rows.at(i).number, expected.at(i).first);
            const QVariantList &cells = sheet.rows.at(i).cells;
            const QVariantList &want = expected.at(i).second;
            ASSERT_EQ(cells.size(), want.size()) << "row " << expected.at(i).first;
            for (int c = 0; c < want.size(); ++c) {
                EXPECT_EQ(cells.at(c).typeId(), want.at(c).typeId())
                    << "row " << expected.at(i).first << " col " << c;
                EXPECT_EQ(cells.at(c), want.at(c)) << "row " << expected.at(i).first << " col " << c;
            }
        }
    }
}

TEST(WorkbookReaderTest, RefusesWhatIsNoWorkbookWithAMessage)
{
    QTemporaryDir dir;
    const QString xlsx = Workbooks::materials(Form::SharedStrings, dir.path());
    QFile whole(xlsx);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile xlsFile(Workbooks::materials(Form::Xls, dir.path()));
    ASSERT_TRUE(xlsFile.open(QIODevice::ReadOnly));
    const QByteArray xls = xlsFile.readAll();

    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"text.xlsx", "物料编号,名称\nA1,灯箱布\n"},
        {"empty.xlsx", {}},
        {"cut.xlsx", bytes.left(bytes.size() / 2)},
        {"cut.xls", xls.left(xls.size() / 2)},
        {"zip-without-workbook.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0')},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(u(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        const Sheet sheet = WorkbookReader::firstSheet(path);
        EXPECT_FALSE(sheet.error.isEmpty()) << c.name;
        EXPECT_TRUE(sheet.rows.isEmpty()) << c.name;
    }
    EXPECT_FALSE(WorkbookReader::firstSheet(dir.filePath(u("missing.xlsx"))).error.isEmpty());
}

// ---- the layout -----------------------------------------------------------------------------

Sheet sheetOf(const QList<QVariantList> &rows)
{
    Sheet s;
    for (int i = 0; i < rows.size(); ++i)
        s.rows << SheetRow{i + 1, rows.at(i)};
    return s;
}

TEST(MaterialImportLayoutTest, FindsTheTitleRowByItsTitlesInAnyOrderAndForm)
{
    const struct
    {
        QList<QVariantList> rows;
        int titleRow; // index, -1 for none
        QString price;
        QStringList ignored;
    } cases[] = {
        // the standard titles, in another order, with a column the layout has not
        {{{u("进价"), u("名称"), u("物料编号/条码"), u("颜色")}, {8.5, u("灯箱布"), u("A1")}},
         0,
         u("8.5"),
         {u("颜色")}},
        // full-width brackets and blanks, older titles
        {{{u(" 商品编号 "), u("商品名称"), u("折扣（％）")}, {u("A1"), u("灯箱布")}}, 0, {}, {}},
        // as the list's export writes it: its title above the title row
        {{{QVariant(), QVariant(), u("货品资料")},
          {u("物料编号/条码"), u("名称"), u("进价"), u("成本均价")},
          {u("A1"), u("灯箱布"), 3.0}},
         1,
         u("3"),
         {u("成本均价")}},
        // no name column, or no titles at all
        {{{u("物料编号/条码"), u("进价")}, {u("A1"), 8.5}}, -1, {}, {}},
        {{{u("A1"), u("灯箱布")}}, -1, {}, {}},
    };
    for (const auto &c : cases) {
        const Sheet sheet = sheetOf(c.rows);
        const MaterialImportLayout::Header h = MaterialImportLayout::findHeader(sheet);
        EXPECT_EQ(h.rowIndex, c.titleRow) << c.rows.first().first().toString().toStdString();
        if (h.rowIndex < 0)
            continue;
        EXPECT_EQ(h.ignored, c.ignored);
        const MaterialImportLayout::Row r = MaterialImportLayout::read(h, sheet.rows.at(h.rowIndex + 1));
        EXPECT_EQ(r.values.value(u("商品编号")).toString(), u("A1"));
        EXPECT_EQ(r.values.value(u("名称")).toString(), u("灯箱布"));
        EXPECT_EQ(r.values.value(u("进价")).isNull() ? QString()
                                                     : MaterialImportLayout::text(r.values.value(u("进价"))),
                  c.price);
        EXPECT_TRUE(r.refusal.isEmpty());
    }
}

TEST(MaterialImportLayoutTest, ReadsNumbersAndTextsOfCells)
{
    const Sheet sheet = sheetOf({{u("物料编号/条码"), u("名称"), u("进价")}});
    const MaterialImportLayout::Header h = MaterialImportLayout::findHeader(sheet);
    const struct
    {
        QVariant code;
        QVariant price;
        QString storedCode;
        QVariant storedPrice;
        QString refusal;
    } cases[] = {
        {6901234567892.0,
         u(" 12.5 "),
         u("6901234567892"),
         12.5,
         {}},                                    // a barcode typed as a number keeps its digits
        {u("A1"), u("１２"), u("A1"), 12.0, {}}, // full-width digits
        {u("A1"), u("-1,234,567.25"), u("A1"), -1234567.25, {}},
        {u("A1"), u("1,23"), u("A1"), {}, u("进价不是数字：“1,23”")},
        {u("A1"), u("12元"), u("A1"), {}, u("进价不是数字：“12元”")},
        {u("A1"), u("inf"), u("A1"), {}, u("进价不是数字：“inf”")},
        {u("A1"), QDate(2026, 1, 2), u("A1"), {}, u("进价不是数字：“2026-01-02”")},
        {0.1 + 0.2, QVariant(), u("0.3"), {}, {}},
    };
    for (const auto &c : cases) {
        const MaterialImportLayout::Row r =
            MaterialImportLayout::read(h, SheetRow{2, {c.code, u("灯箱布"), c.price}});
        EXPECT_EQ(r.values.value(u("商品编号")).toString(), c.storedCode);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(r.values.value(u("进价")), c.storedPrice) << c.price.toString().toStdString();
        }
        EXPECT_EQ(r.refusal, c.refusal) << c.price.toString().toStdString();
    }
}

// ---- the import ------------------------------------------------------------------------------

class MaterialImportTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        db().exec(u("INSERT INTO sp (商品编号, 名称) VALUES ('OLD-1', '旧料')"));
    }
    QStringList stored()
    {
        QStringList rows;
        SqlQuery q(db(),
                   u("SELECT 商品编号, 名称, 单位, 进价, 售价, 拼音码, 盘点日期备注 FROM sp ORDER BY 编号"));
        q.exec();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i)
                cells << (q.value(i).isNull() ? u("-") : MaterialImportLayout::text(q.value(i)));
            rows << cells.join(u("|"));
        }
        return rows;
    }
    QTemporaryDir dir;
};

TEST_P(MaterialImportTest, AddsTheGoodRowsAndRefusesTheBadOnesWithRowAndReason)
{
    const QStringList before = stored();
    for (const Form form : kForms) {
        SCOPED_TRACE(Workbooks::formName(form));
        const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(form, dir.path()));
        ASSERT_TRUE(sheet.error.isEmpty());
        QList<QPair<int, int>> reports;
        const MaterialImportResult r = MaterialStore(db()).importSheet(sheet, [&](int done, int total) {
            reports << qMakePair(done, total);
            return true;
        });
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_EQ(r.added, 3);
        EXPECT_EQ(r.ignoredTitles, QStringList{u("颜色")});
        QStringList refused;
        for (const auto &x : r.refused)
            refused << QString::number(x.row) + u(": ") + x.reason;
        EXPECT_EQ(refused, (QStringList{u("4: 物料编号“LB-02”与第 3 行重复"), u("5: 物料编号“OLD-1”已存在"),
                                        u("6: 名称为空"), u("7: 进价不是数字：“abc”")}));
        const QStringList added = {u("6901234567892|灯箱布|平方米|8.5|15|DXB|2026-11-30"),
                                   u("LB-02|铝板|张|45|70|LB|-"),
                                   u("ACR-1|亚克力板|张|1234.5|-|YKLB|年底盘点")};
        EXPECT_EQ(stored(), before + added);
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), qMakePair(7, 7));
        db().exec(u("DELETE FROM sp WHERE 商品编号 <> 'OLD-1'"));
    }
}

TEST_P(MaterialImportTest, CancellingStoresNothing)
{
    const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(Form::SharedStrings, dir.path()));
    const QStringList before = stored();
    // Cancelled at once, and after every row went in.
    for (const bool atEnd : {false, true}) {
        const MaterialImportResult r = MaterialStore(db()).importSheet(
            sheet, [&](int done, int total) { return atEnd ? done < total : false; });
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(stored(), before) << atEnd;
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

TEST_P(MaterialImportTest, ASheetWithoutTitlesOrAValueTooLongForItsColumn)
{
    const MaterialImportResult none = MaterialStore(db()).importSheet(sheetOf({{u("A1"), u("灯箱布")}}));
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_EQ(none.added, 0);

    const MaterialImportResult r =
        MaterialStore(db()).importSheet(sheetOf({{u("物料编号/条码"), u("名称"), u("单位")},
                                                 {u("A1"), QString(101, QChar(0x706F)), u("米")},
                                                 {u("A2"), u("灯箱布"), QString(51, QLatin1Char('m'))},
                                                 {u("A1"), u("铝板"), u("张")}}));
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_EQ(r.refused.at(0).row, 2);
    EXPECT_TRUE(r.refused.at(0).reason.contains(u("名称最多 100 个字")))
        << r.refused.at(0).reason.toStdString();
    EXPECT_EQ(r.refused.at(1).row, 3);
    EXPECT_TRUE(r.refused.at(1).reason.contains(u("单位最多 50 个字")))
        << r.refused.at(1).reason.toStdString();
    // A refused row does not hold its code: a later row may bring it.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(stored().last(), u("A1|铝板|张|-|-|LB|-"));
}

TEST_P(MaterialImportTest, AFailureHalfwayLeavesTheMaterialsAsTheyWere)
{
    const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(Form::Xls, dir.path()));
    EXPECT_GT(
        expectAtomic(db(), {u("sp")}, [&] { return MaterialStore(db()).importSheet(sheet).added == 3; }), 0);
}

TEST_P(MaterialImportTest, TheListsExportAndTheShippedSampleImport)
{
    // The list exported from one database goes into another, costs and running numbers aside.
    struct Listed : ExportSource
    {
        QList<ExportColumn> columns() const override
        {
            QList<ExportColumn> c;
            for (const char *title :
                 {"物料编号/条码", "名称", "规格型号", "折扣(%)", "进价", "成本均价", "商品说明"})
                c << ExportColumn{u(title)};
            return c;
        }
        qint64 rowCountHint() const override { return 2; }
        void forEachRow(const std::function<bool(const QVariantList &)> &fn) const override
        {
            fn({u("6901234567892"), u("灯箱布"), u("3.2m"), 5.0, 8.5, 7.9, u("外打灯箱用")}) &&
                fn({u("00123"), u("铝板"), QVariant(), QVariant(), u("1,234.50"), QVariant(), QVariant()});
        }
    };
    const QString exported = dir.filePath(u("export.xlsx"));
    ASSERT_EQ(writeGridWorkbook(Listed(), u("货品资料"), exported).status,
              GridWorkbookResult::Status::Written);
    MaterialImportResult r = MaterialStore(db()).importSheet(WorkbookReader::firstSheet(exported));
    EXPECT_EQ(r.added, 2);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(r.ignoredTitles, QStringList{u("成本均价")});
    EXPECT_EQ(db().scalar(u(
                  "SELECT 备注 FROM sp WHERE 商品编号 = '6901234567892' AND 折扣 = 5 AND 规格型号 = '3.2m'")),
              QVariant(u("外打灯箱用")));
    EXPECT_EQ(db().scalar(u("SELECT 进价 FROM sp WHERE 商品编号 = '00123'")).toDouble(), 1234.5);

    // The sample shipped with the program is what the writer makes, and imports whole.
    const QString sample = dir.filePath(u("sample.xlsx"));
    ASSERT_TRUE(MaterialImportSample::write(sample));
    QFile shipped(QStringLiteral(SIGNSHOP_SOURCE_DIR "/docs/物料导入格式.xlsx")), written(sample);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(shipped.readAll(), written.readAll())
        << "rewrite it: build/bin/signshop-importsample docs/物料导入格式.xlsx";
    const Sheet sheet = WorkbookReader::firstSheet(shipped.fileName());
    db().exec(u("DELETE FROM sp"));
    r = MaterialStore(db()).importSheet(sheet);
    EXPECT_EQ(r.added, int(sheet.rows.size()) - 1);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_TRUE(r.ignoredTitles.isEmpty());
    EXPECT_EQ(MaterialImportLayout::findHeader(sheet).columnAt.size(),
              MaterialImportLayout::columns().size());
}

// Measured when large data is at hand (SIGNSHOP_RECORDS_DATA, as for the other timings); the
// database is the test's own, so both engines are measured alike.
TEST_P(MaterialImportTest, TimeOfTenThousandMaterials)
{
    if (qEnvironmentVariableIsEmpty("SIGNSHOP_RECORDS_DATA"))
        GTEST_SKIP() << "timings only with SIGNSHOP_RECORDS_DATA";
    const QString path = dir.filePath(u("many.xlsx"));
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 10000, u("M-")));
    QElapsedTimer timer;
    timer.start();
    const Sheet sheet = WorkbookReader::firstSheet(path);
    const qint64 read = timer.restart();
    const MaterialImportResult r = MaterialStore(db()).importSheet(sheet, [](int, int) { return true; });
    const qint64 imported = timer.elapsed();
    EXPECT_EQ(r.added, 10000);
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM sp")).toInt(), 10001);
    std::printf("[   TIME   ] 10000 materials: workbook read in %lld ms, imported in %lld ms\n",
                static_cast<long long>(read), static_cast<long long>(imported));
}

INSTANTIATE_ENGINES(MaterialImportTest);

} // namespace
