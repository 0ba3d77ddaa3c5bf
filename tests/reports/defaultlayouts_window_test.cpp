/*
 * Checks the shipped report layouts, both the stored formats and the .fr3 files, against the
 * windows that print them. A table of LayoutRule values lists, for each layout, which datasets its
 * bands and field references may read and which named objects must or must not exist. The first
 * test parses every shipped layout against that table and requires a rule for every layout. The
 * printing tests seed the database or build in-memory datasets, fill named objects as the windows
 * do, export a PDF and search the extracted text, and check page counts and object geometry from
 * prepare(). The last tests cover ensureLayoutFiles, which writes missing layout files into a
 * folder, keeps files already there, and reports a folder it cannot write into.
 */
#include "db/defaultlayouts.h"

#include "app/capitals.h"
#include "app/companystore.h"
#include "db/schema.h"
#include "reports/reporttesting.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace {

// Every literal in this file passes through here, so the source bytes are decoded as UTF-8 and the
// Chinese names compare equal to the strings the schema and layouts use.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Schema::table is dereferenced without a check, so the table must exist in the schema. The names
// come back in the order the columns are defined.
QStringList columnsOf(const char *table)
{
    QStringList names;
    for (const ColumnDef &c : Schema::table(u(table))->columns)
        names << c.name;
    return names;
}

// Keeps the names of a that b also has, compared case-insensitively, in a's order and with a's
// spelling. For example, a = {ID, 名称} and b = {id} gives {ID}.
QStringList common(const QStringList &a, const QStringList &b)
{
    QStringList both;
    for (const QString &name : a)
        if (b.contains(name, Qt::CaseInsensitive))
            both << name;
    return both;
}

// The datasets each printing window binds, with the fields they carry. The contract serves the
// customer record and working list at entry and the saved order and its lines at reprint, so it
// may use only what both carry.
std::map<QString, QStringList> datasetFields()
{
    // The entry and reprint datasets are the intersection of two tables' columns. tmbdst and
    // zcylbbdst take every column of one table. The other datasets list exactly the fields the
    // tests below bind, so a layout field outside these lists fails the first test.
    return {
        {u("xhbdbst"), common(columnsOf("cust"), columnsOf("shd"))},
        {u("sdbst"), common(columnsOf("cust_sp"), columnsOf("shdsp"))},
        {u("prndbdst"), QStringList{u("客户名称"), u("客户地址"), u("联系电话"), u("业务单号"), u("成品名称"),
                                    u("内容"), u("规格型号"), u("要求"), u("单位"), u("数量"), u("备注")}},
        {u("dzdbdst"), QStringList{u("日期2"), u("客户名称"), u("送货地址"), u("联系电话"), u("名称"),
                                   u("内容"), u("规格型号"), u("数量"), u("单位"), u("售价"), u("金额"),
                                   u("备注"), u("状态"), u("送货单号"), u("本单已收"), u("本单欠款")}},
        {u("ysbdst"), QStringList{u("客户名称"), u("已收款"), u("应收款"), u("尚欠金额")}},
        {u("jhbdst"), QStringList{u("日期"), u("单据编号"), u("供应商"), u("仓库名称"), u("工号"),
                                  u("商品编号"), u("名称"), u("规格型号"), u("单位"), u("数量"), u("进价"),
                                  u("折扣"), u("金额"), u("类别"), u("产地"), u("备注")}},
        {u("ssylbbdst"), QStringList{u("日期"), u("客户名称"), u("金额"), u("已核销"), u("收入帐户"),
                                     u("收款人"), u("备注")}},
        {u("zcylbbdst"), columnsOf("zcdjM")},
        {u("yjmxbbdst"), QStringList{u("日期"), u("客户名称"), u("业务单号"), u("总金额"), u("已收金额"),
                                     u("应收金额"), u("业务员"), u("备注")}},
        {u("yjhzbbdst"), QStringList{u("日期"), u("销售金额"), u("已收款"), u("应收金额"), u("应付金额"),
                                     u("现付金额"), u("当日利润")}},
        {u("szylbbdst"), QStringList{u("日期"), u("实收金额"), u("收款人"), u("支出金额"), u("支出人")}},
        {u("tmbdst"), columnsOf("sp")},
    };
}

// There is one rule per shipped layout. An empty datasets list means no band or field reference
// may name any dataset. Empty object lists require nothing.
struct LayoutRule
{
    const char *layout;   // stored format or file name
    QStringList datasets; // the only datasets it may read
    QStringList texts;    // text objects the window fills
    QStringList pictures; // picture objects the window fills
    QStringList absent;   // objects it must not have
};

// Splits on single spaces and drops empty parts, so repeated spaces add no empty names and an
// empty string yields an empty list.
QStringList names(const char *spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The body objects must exist on all four cheque forms. The stub objects must exist on the two gsx
// forms and must be absent from the two wcg forms, per the rules below and the cheque test.
const QStringList kChequeBody = names("yxmc fkh cprzh skr yt yyd mmd ddd jedx jexx mm");
const QStringList kChequeStub = names("cgyx fjxx1 fjxx2 fjxx3 yyx mmx ddx cskr cyt zg hj cje");

QList<LayoutRule> layoutRules()
{
    // There are 60 label slots with five objects each, giving 300 names from barcode1 through
    // mc60. The label layout must contain every one of them.
    QStringList labels;
    for (int i = 1; i <= 60; ++i)
        for (const char *prefix : {"barcode", "sj", "je", "y", "mc"})
            labels << u(prefix) + QString::number(i);
    // The contract has two entries with the same rule, one for the stored format and one for the
    // .fr3 file, because the first test also requires the two to be byte-identical.
    return {
        {"制作合同",
         names("xhbdbst sdbst"),
         names("gsmc gsdz dhcz shrq jhrq kdr shdno dxje"),
         names("gsbz"),
         {}},
        {"制作合同.fr3",
         names("xhbdbst sdbst"),
         names("gsmc gsdz dhcz shrq jhrq kdr shdno dxje"),
         names("gsbz"),
         {}},
        {"送货单", names("prndbdst"), names("gsmc gsdz dhcz zdry shrq"), names("gsbz"), {}},
        {"收据", {}, names("gsmc shrq skbh kfmc skr dz dh dxje xxje bz"), names("gsbz"), {}},
        {"对账单", names("dzdbdst ysbdst"), names("gsmc gsdz dhcz gsqq"), names("gsbz"), {}},
        {"jhdzd", names("jhbdst"), {}, {}, {}},
        {"实收一览表", names("ssylbbdst"), {}, {}, {}},
        {"支出一览表", names("zcylbbdst"), {}, {}, {}},
        {"业绩明细表", names("yjmxbbdst"), {}, {}, {}},
        {"业绩汇总表", names("yjhzbbdst"), {}, {}, {}},
        {"收支一览表", names("szylbbdst"), {}, {}, {}},
        {"sptm.fr3", names("tmbdst"), labels, {}, {}},
        {"gsxjhd.fr3", {}, kChequeBody + kChequeStub, {}, {}},
        {"gsxjzd.fr3", {}, kChequeBody + kChequeStub, {}, {}},
        {"wcgzphd.fr3", {}, kChequeBody, {}, kChequeStub},
        {"wcgzpzd.fr3", {}, kChequeBody, {}, kChequeStub},
    };
}

// Names ending in .fr3 come from the built-in files. Any other name is looked up by exact match
// among the stored formats. An unknown name returns an empty array, which the first test rejects
// with ASSERT_FALSE.
QByteArray shippedLayout(const QString &name)
{
    if (name.endsWith(QStringLiteral(".fr3")))
        return defaultLayoutFile(name);
    for (const auto &[format, layout] : defaultStoredFormats())
        if (format == name)
            return layout;
    return {};
}

// This is the order the bbmc table of a new database must list its formats in, and the order the
// engine test loads them.
const QStringList kFormatOrder =
    names("制作合同 送货单 收据 对账单 jhdzd 实收一览表 支出一览表 业绩明细表 业绩汇总表 收支一览表");

// A layout fails if it reads a dataset or field outside its rule, if it lacks a required object,
// if it holds a forbidden one, or if it has no rule at all.
TEST(DefaultLayouts, EveryLayoutParsesAndReadsOnlyItsOwnDatasetsAndFields)
{
    // Holds the union of file names and stored-format names. After sorting, it must equal the
    // covered rule names, so a rule naming a layout that is not shipped also fails.
    QStringList shipped = defaultLayoutFileNames();
    for (const auto &[format, layout] : defaultStoredFormats())
        shipped << format;
    QStringList covered;
    const std::map<QString, QStringList> fields = datasetFields();
    // [ds."field"], also inside SUM(<...>).
    const QRegularExpression reference(QStringLiteral(R"(([A-Za-z_]\w*)\."([^"]*)\")"));

    for (const LayoutRule &rule : layoutRules()) {
        const QString name = u(rule.layout);
        SCOPED_TRACE(name.toStdString());
        covered << name;
        ReportLayout layout;
        QString error;
        const QByteArray xml = shippedLayout(name);
        // ASSERT returns from the whole test body, so a missing or unparsable layout stops the
        // checks of every later rule as well.
        ASSERT_FALSE(xml.isEmpty());
        ASSERT_TRUE(layout.readXml(xml, &error)) << error.toStdString();
        EXPECT_FALSE(layout.isEmpty());

        for (const ReportBand &band : layout.bands) {
            // Bands with no dataset, such as page headers and titles, are not restricted.
            if (!band.dataset.isEmpty()) {
                EXPECT_TRUE(rule.datasets.contains(band.dataset))
                    << "band over " << band.dataset.toStdString();
            }
            for (const ReportObject &o : band.objects) {
                if (o.kind == ReportObjectKind::Text) {
                    // An empty family means the text object sets no font of its own.
                    EXPECT_EQ(o.font.family, QString()) << "every text prints in the default Chinese font";
                }
                // Every reference in the object's text is checked, not just the first.
                auto it = reference.globalMatch(o.text);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    const QString dataset = m.captured(1);
                    EXPECT_TRUE(rule.datasets.contains(dataset)) << m.captured(0).toStdString();
                    const auto known = fields.find(dataset);
                    // Datasets missing from the field map still had to pass the dataset check
                    // above, but their field names go unchecked.
                    if (known != fields.end()) {
                        EXPECT_TRUE(known->second.contains(m.captured(2), Qt::CaseInsensitive))
                            << m.captured(0).toStdString() << " is not a field of " << dataset.toStdString();
                    }
                }
            }
        }
        for (const QString &object : rule.texts) {
            const ReportObject *o = layout.findObject(object);
            ASSERT_NE(o, nullptr) << object.toStdString();
            // A required text name may also be a barcode object, as the barcode slots of the label
            // sheet are.
            EXPECT_TRUE(o->kind == ReportObjectKind::Text || o->kind == ReportObjectKind::Barcode)
                << object.toStdString();
        }
        for (const QString &object : rule.pictures) {
            const ReportObject *o = layout.findObject(object);
            ASSERT_NE(o, nullptr) << object.toStdString();
            EXPECT_EQ(o->kind, ReportObjectKind::Picture) << object.toStdString();
        }
        // Only the two wcg cheque forms list absent objects, namely the stub fields.
        for (const QString &object : rule.absent)
            EXPECT_EQ(layout.findObject(object), nullptr) << object.toStdString();
    }
    shipped.sort();
    covered.sort();
    EXPECT_EQ(covered, shipped) << "every shipped layout has its rule";
    // The contract chosen from the format list and the contract .fr3 file must be the same bytes.
    EXPECT_EQ(defaultLayoutFile(u("制作合同.fr3")), shippedLayout(u("制作合同")))
        << "the format chooser prints the same contract";
}

// This test runs once for each engine INSTANTIATE_ENGINES supplies. db() comes from EngineTest.
class NewDatabaseFormats : public EngineTest
{
};

TEST_P(NewDatabaseFormats, HoldsEveryFormatInListOrderAndLoadStoredFormatFindsIt)
{
    // Ordering by 编号 must reproduce kFormatOrder exactly. Any missing, extra or reordered row
    // fails.
    SqlQuery rows(db(), QStringLiteral("SELECT 报表名称 FROM bbmc ORDER BY 编号"));
    rows.exec();
    QStringList listed;
    while (rows.next())
        listed << rows.value(0).toString();
    EXPECT_EQ(listed, kFormatOrder);

    for (const QString &name : kFormatOrder) {
        SCOPED_TRACE(name.toStdString());
        Report report;
        // A format loaded through the database must equal the layout parsed straight from the
        // shipped bytes, so the stored copy is not altered on the way in or out.
        ASSERT_TRUE(LoadStoredFormat(db(), report, name));
        EXPECT_TRUE(report.errorString().isEmpty()) << report.errorString().toStdString();
        ReportLayout shipped;
        ASSERT_TRUE(shipped.readXml(shippedLayout(name)));
        EXPECT_EQ(report.layout(), shipped);
    }
}

INSTANTIATE_ENGINES(NewDatabaseFormats);

// ---- rendering with sample data -------------------------------------------------------------

QByteArray logoPng()
{
    // Draws a 200×160 transparent image with a filled circle and one character in the layout's
    // default font, then encodes it as PNG in memory. p.end() must come before save so that
    // painting has finished. The bytes feed the gsbz picture objects.
    QImage logo(200, 160, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 90, 170));
    p.drawEllipse(QRectF(20, 0, 160, 160));
    p.setPen(Qt::white);
    QFont font(ReportLayout::defaultFontFamily());
    font.setPixelSize(96);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(20, 0, 160, 160), Qt::AlignCenter, QStringLiteral("鑫"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return bytes;
}

// The field keys are column names of the company record. The tests below expect these values, such
// as the company name and the combined phone and fax line, to appear on paper after
// fillCompanyObjects.
CompanyRecord company()
{
    CompanyRecord c;
    c.fields.insert(u("中文名称"), u("鑫源广告标识制作有限公司"));
    c.fields.insert(u("公司地址"), u("佛山市禅城区季华五路 36 号"));
    c.fields.insert(u("公司电话"), u("0757-83201234"));
    c.fields.insert(u("公司传真"), u("0757-83201235"));
    c.fields.insert(u("公司QQ"), u("800123456"));
    c.logo = logoPng();
    return c;
}

// Zips field names with each row positionally. row.value(i) returns an invalid QVariant past the
// row's end, so a short row leaves its trailing fields null. For example, fields {a, b} with row
// {1} gives {a: 1, b: invalid}.
QList<QVariantMap> rows(const QStringList &fields, const QList<QVariantList> &values)
{
    QList<QVariantMap> out;
    for (const QVariantList &row : values) {
        QVariantMap map;
        for (int i = 0; i < fields.size(); ++i)
            map.insert(fields[i], row.value(i));
        out << map;
    }
    return out;
}

ReportDataset dataset(const char *fields, const QList<QVariantList> &values)
{
    return ReportDataset::fromMaps(rows(names(fields), values));
}

// All sample dates share one fixed year and month, so callers pass only the day and the expected
// texts spell out that same month and day.
QDate day(int d)
{
    return QDate(2024, 3, d);
}

// One printing: what the window binds and fills, and what the paper must show.
struct Printing
{
    const char *layout;
    std::function<void(Report &)> fill;
    QStringList expected;
    int pages = 1;
};

class DefaultLayoutPrints : public GuiTest
{
protected:
    // Uses the same split as shippedLayout: .fr3 names load the built-in file bytes, and other
    // names load the stored format from the fixture database. A failed load is an EXPECT, so the
    // test continues and its later checks report the consequences.
    Report load(const QString &name)
    {
        Report report;
        if (name.endsWith(QStringLiteral(".fr3")))
            EXPECT_TRUE(report.loadFromBytes(defaultLayoutFile(name)));
        else
            EXPECT_TRUE(LoadStoredFormat(db(), report, name));
        return report;
    }

    // Writes the PDF into m_out and returns the extracted text. The page count comes from a
    // separate prepare() call rather than from the PDF.
    QString print(Report &report, const QString &fileName, int *pages = nullptr)
    {
        const QString path = m_out.filePath(fileName + QStringLiteral(".pdf"));
        EXPECT_TRUE(report.exportPdf(path)) << report.errorString().toStdString();
        if (pages)
            *pages = int(report.prepare().pages.size());
        return pdfText(path);
    }

    void expectAll(const QString &text, const QStringList &expected)
    {
        // squeezed is applied to both the extracted text and each expected string, so both sides
        // are normalised the same way before the substring test. The failure message shows the raw
        // text.
        const QString flat = squeezed(text);
        for (const QString &e : expected)
            EXPECT_TRUE(flat.contains(squeezed(e))) << e.toStdString() << "\n" << text.toStdString();
    }

    // The working list and customer record of one order, as the order window binds them.
    void addCustomer()
    {
        // Inserts the customer record and four working-list lines for that customer.
        CustomerBuilder(db())
            .name("佛山市南海区金海岸酒店")
            .salesman("王小明")
            .set("送货地址", "佛山市南海区桂城海八路 18 号")
            .set("联系电话", "0757-86301888")
            .set("联系人", "李经理")
            .set("手机", "13800138000")
            .set("传真", "0757-86301889")
            .set("发货方式", "送货上门")
            .set("付款方式", "月结")
            .set("备注", "招牌需夜间安装")
            .insert();
        const QStringList fields = names("客户名称 名称 内容 规格型号 要求 单位 数量 售价 金额 备注");
        const QString customer = u("佛山市南海区金海岸酒店");
        // The fourth line has no quantity and no 散数, so the entry query's (数量 > 0 OR 散数 > 0)
        // filter drops it. The contract test relies on this.
        const QList<QVariantList> lines = {
            {customer, u("不锈钢钛金字"), u("“金海岸大酒店”门头招牌字，共 5 个字，背面加固定脚"),
             u("80×80cm"), u("镜面钛金，现场安装"), u("个"), 5, 680.0, 3400.0, u("加急")},
            {customer, u("亚克力发光字"), u("大堂形象墙 LOGO"), u("120×60cm"), u("LED 白光"), u("套"), 1,
             1850.0, 1850.0, QVariant()},
            {customer, u("写真喷绘"), u("宴会厅海报"), u("A1"), u("背胶覆亮膜"), u("张"), 12, 12.5, 150.0,
             QVariant()},
            {customer, u("空着的一行"), u("本次不做"), QVariant(), QVariant(), u("块"), QVariant(), 90.0,
             QVariant(), QVariant()},
        };
        for (const QVariantList &line : lines) {
            WorkingItemBuilder item(db());
            for (int i = 0; i < fields.size(); ++i)
                item.set(fields[i], line[i]);
            item.insert();
        }
    }

    void bindOrderEntry(Report &report)
    {
        // Both queries filter by the same named parameter :n.
        const QVariantMap name{{QStringLiteral("n"), u("佛山市南海区金海岸酒店")}};
        report.bindDataset(u("xhbdbst"),
                           ReportDataset::fromQuery(db(), u("SELECT * FROM cust WHERE 客户名称 = :n"), name));
        // ORDER BY id prints the lines in insertion order.
        report.bindDataset(u("sdbst"),
                           ReportDataset::fromQuery(db(),
                                                    u("SELECT * FROM cust_sp WHERE 客户名称 = :n AND "
                                                      "(数量 > 0 OR 散数 > 0) ORDER BY id"),
                                                    name));
    }

    // The PDFs go into this temporary folder, which is removed with the fixture.
    QTemporaryDir m_out;
};

const QString kCustomer = u("佛山市南海区金海岸酒店");

// Only the three lines with quantities print. Their 金额 values sum to 3400 + 1850 + 150 = 5400,
// which is the amount passed to AmountInCapitals below and the total expected on paper.
TEST_F(DefaultLayoutPrints, ContractAtOrderEntryShowsHeaderLinesAndTheTotalInCapitals)
{
    addCustomer();
    Report report = load(u("制作合同"));
    bindOrderEntry(report);
    fillCompanyObjects(report, company());
    report.setText(u("shrq"), u("2024年03月15日"));
    report.setText(u("jhrq"), u("2024-03-22"));
    report.setText(u("kdr"), u("张会计"));
    report.setText(u("shdno"), u("20240315-003"));
    report.setText(u("dxje"), u("人民币") + AmountInCapitals(5400));
    int pages = 0;
    const QString text = print(report, u("制作合同"), &pages);
    EXPECT_EQ(pages, 1);
    expectAll(text, {u("鑫源广告标识制作有限公司"),
                     u("佛山市禅城区季华五路 36 号"),
                     u("电话: 0757-83201234 传真: 0757-83201235"),
                     u("制 作 合 同"),
                     kCustomer,
                     u("佛山市南海区桂城海八路 18 号"),
                     u("李经理"),
                     u("0757-86301888"),
                     u("王小明"),
                     u("月结"),
                     u("送货上门"),
                     u("招牌需夜间安装"),
                     u("20240315-003"),
                     u("2024年03月15日"),
                     u("2024-03-22"),
                     u("不锈钢钛金字"),
                     u("镜面钛金"),
                     u("80×80cm"),
                     u("680.00"),
                     u("3,400.00"),
                     u("1,850.00"),
                     u("12.50"),
                     u("5,400.00"),
                     u("人民币伍仟肆佰圆整"),
                     u("开单人："),
                     u("张会计"),
                     u("第 1 页  共 1 页")});
    // The squeezed text must not contain the fourth line's name.
    EXPECT_FALSE(squeezed(text).contains(u("空着的一行"))) << "only the ordered lines print";
    // Quantities 5 + 1 + 12 in the total row.
    EXPECT_TRUE(text.contains(QRegularExpression(u(R"(合\s+计\s+18\s)")))) << text.toStdString();
}

// A reprint binds the saved order from shd and its lines from shdsp instead of the customer record
// and working list. That is why the field map allows only the columns the two pairs share.
TEST_F(DefaultLayoutPrints, ContractReprintReadsTheSavedOrder)
{
    // The single line of 4 at 240 gives the 960 total and the capitals already stored on the
    // order.
    OrderBuilder(db())
        .number("20240301-001")
        .customer("顺德美的商务酒店")
        .salesman("陈大文")
        .set("送货地址", "佛山市顺德区北滘镇工业大道 1 号")
        .set("联系电话", "0757-26606666")
        .set("联系人", "周小姐")
        .set("发货方式", "自提")
        .set("付款方式", "现金")
        .set("备注", "")
        .set("日期", "2024年03月01日")
        .set("交货日期", "2024-03-08")
        .total(960)
        .set("大写金额", "人民币玖佰陆拾圆整")
        .state("未打印")
        .line("铝合金指示牌", 4, 240,
              {{"id", 7}, {"客户名称", "顺德美的商务酒店"}, {"内容", "楼层索引"}, {"规格型号", "60×90cm"}, {"单位", "块"}})
        .insert();
    Report report = load(u("制作合同"));
    report.bindDataset(
        u("xhbdbst"), ReportDataset::fromQuery(db(), u("SELECT * FROM shd WHERE 送货单号 = '20240301-001'")));
    report.bindDataset(u("sdbst"),
                       ReportDataset::fromQuery(db(), u("SELECT * FROM shdsp WHERE 送货单号 = '20240301-001' "
                                                        "ORDER BY id")));
    fillCompanyObjects(report, company());
    report.setText(u("shrq"), u("2024年03月01日"));
    report.setText(u("jhrq"), u("2024-03-08"));
    report.setText(u("shdno"), u("20240301-001"));
    report.setText(u("dxje"), u("人民币玖佰陆拾圆整"));
    expectAll(print(report, u("制作合同-重印")),
              {u("顺德美的商务酒店"), u("佛山市顺德区北滘镇工业大道 1 号"), u("周小姐"), u("陈大文"),
               u("铝合金指示牌"), u("240.00"), u("960.00"), u("人民币玖佰陆拾圆整"), u("20240301-001")});
}

// Seven products are bound and the table is padded to the next multiple of five, so ten numbered
// rows print. The padded rows must stay framed and joined to the rows above them.
TEST_F(DefaultLayoutPrints, DeliveryNoteFillsTheTableWithFramedBlankRowsToAMultipleOfFive)
{
    const char *fields = "客户名称 客户地址 联系电话 业务单号 成品名称 内容 规格型号 要求 单位 数量 备注";
    QList<QVariantList> products;
    for (int i = 1; i <= 7; ++i)
        products << QVariantList{kCustomer,
                                 u("佛山市南海区桂城海八路 18 号"),
                                 u("0757-86301888"),
                                 u("20240315-003"),
                                 u("成品%1号灯箱").arg(i),
                                 u("双面喷绘灯箱"),
                                 u("100×50cm"),
                                 u("铝型材边框"),
                                 u("个"),
                                 i,
                                 i == 2 ? u("易碎") : QString()};
    Report report = load(u("送货单"));
    report.bindDataset(u("prndbdst"), dataset(fields, products));
    fillCompanyObjects(report, company());
    report.setText(u("zdry"), u("张会计"));
    report.setText(u("shrq"), u("2024-03-20"));

    const PreparedReport prepared = report.prepare();
    // The ten-row table must fit on a single page of this form.
    ASSERT_EQ(prepared.pages.size(), 1) << "ten rows fit on the half-height form";
    const QList<ReportObject> numbers = placed(prepared.pages[0], u("xh"));
    ASSERT_EQ(numbers.size(), 10);
    for (int i = 0; i < numbers.size(); ++i) {
        // Rows 0 to 6 carry the numbers 1 to 7, and rows 7 to 9 are blank but framed.
        EXPECT_EQ(numbers[i].text, i < 7 ? QString::number(i + 1) : QString()) << i;
        EXPECT_EQ(numbers[i].frames, int(FrameAll)) << i;
        if (i > 0) {
            // Each row's top meets the previous row's bottom within 1e-6, so the frames leave no
            // gaps.
            EXPECT_NEAR(numbers[i].rect.top(), numbers[i - 1].rect.bottom(), 1e-6) << "rows join at " << i;
        }
    }
    // The blank rows carry every cell of a row, framed, so the table closes.
    int framedCells = 0;
    // Counts fully framed objects at or below the first blank row.
    for (const ReportObject &o : prepared.pages[0].items)
        if (o.frames == FrameAll && o.rect.top() >= numbers[7].rect.top() - 1e-6)
            ++framedCells;
    // Three blank rows of 8 cells each gives 24.
    EXPECT_EQ(framedCells, 3 * 8);

    expectAll(print(report, u("送货单")),
              {u("鑫源广告标识制作有限公司"), u("送 货 单"), kCustomer, u("佛山市南海区桂城海八路 18 号"),
               u("0757-86301888"), u("业务单号:"), u("20240315-003"), u("2024-03-20"), u("序号"),
               u("产品名称"), u("规格型号"), u("要求"), u("单位"), u("备注"), u("成品7号灯箱"),
               u("铝型材边框"), u("易碎"), u("张会计"),
               u("备注: 请于收货时确认所交数量；若有产品不符或质量问题，请于3日内书面知会本公司；")});
}

// Each entry loads one stored format, applies its fill, prints it, and checks the page count and
// the expected texts, including the totals computed from the bound rows.
TEST_F(DefaultLayoutPrints, EveryFormatPrintsItsTitleDataAndTotals)
{
    const QList<Printing> printings = {
        {"收据",
         [](Report &r) {
             r.setText(u("gsmc"), u("鑫源广告标识制作有限公司收款收据"));
             r.setText(u("shrq"), u("2024年03月18日"));
             r.setText(u("skbh"), u("No:00000015"));
             r.setText(u("kfmc"), kCustomer);
             r.setText(u("skr"), u("张会计"));
             r.setText(u("dz"), u("地址:佛山市禅城区季华五路 36 号"));
             r.setText(u("dh"), u("电话:0757-83201234"));
             r.setPicture(u("gsbz"), logoPng());
             // AmountInCapitals(1234.5) must read 壹仟贰佰叁拾肆圆伍角整 after the 人民币 prefix, as listed in
             // the expected texts.
             r.setText(u("dxje"), u("人民币") + AmountInCapitals(1234.5));
             r.setText(u("xxje"), u("￥1,234.50"));
             r.setText(u("bz"), u("门头招牌首期款"));
         },
         {u("鑫源广告标识制作有限公司收款收据"), u("2024年03月18日"), u("No:00000015"), kCustomer,
          u("人民币壹仟贰佰叁拾肆圆伍角整"), u("￥1,234.50"), u("门头招牌首期款"), u("张会计"),
          u("地址:佛山市禅城区季华五路 36 号"), u("电话:0757-83201234"), u("备注"), u("金额(大写)"),
          u("(小写)"), u("现金"), u("支票"), u("其它"), u("收款单位(盖章)"), u("经手人：")}},
        {"对账单",
         [](Report &r) {
             // The 金额 values 3400 and 150 sum to the expected 3,550.00. The ysbdst row supplies
             // the received 1,000.00 and the 2,550.00 still owed.
             const char *fields = "日期2 客户名称 送货地址 联系电话 名称 内容 规格型号 数量 单位 售价 金额 "
                                  "备注 状态 本单已收 本单欠款";
             r.bindDataset(
                 u("dzdbdst"),
                 dataset(fields, {{day(2), kCustomer, u("佛山市南海区桂城海八路 18 号"), u("0757-86301888"),
                                   u("不锈钢钛金字"), u("门头招牌字"), u("80×80cm"), 5, u("个"), 680.0,
                                   3400.0, QVariant(), u("已打印"), 850.0, 2550.0},
                                  {day(9), kCustomer, u("佛山市南海区桂城海八路 18 号"), u("0757-86301888"),
                                   u("写真喷绘"), u("宴会厅海报"), u("A1"), 12, u("张"), 12.5, 150.0,
                                   u("加急"), u("已收款"), 150.0, 0.0}}));
             r.bindDataset(u("ysbdst"),
                           dataset("客户名称 已收款 应收款 尚欠金额", {{kCustomer, 1000.0, 3550.0, 2550.0}}));
             fillCompanyObjects(r, company());
             r.setText(u("gsqq"), u("800123456"));
         },
         {u("客户对账单"), u("鑫源广告标识制作有限公司"), u("800123456"), kCustomer, u("0757-86301888"),
          u("2024-03-02"), u("2024-03-09"), u("不锈钢钛金字"), u("3,400.00"), u("12.50"), u("所列业务单金额"),
          u("3,550.00"), u("1,000.00"), u("本单已收"), u("850.00"), u("尚欠金额"), u("2,550.00"),
          u("第 1 页  共 1 页")}},
        {"jhdzd",
         [](Report &r) {
             // The rows are bound out of date order. Their 金额 values sum to 2700 + 403.75 =
             // 3103.75 and their quantities to 20 + 500 = 520. The 0.85 price must keep its two
             // decimals.
             const char *fields = "日期 单据编号 供应商 仓库名称 工号 商品编号 名称 规格型号 单位 数量 进价 "
                                  "折扣 金额 类别 产地 备注";
             r.bindDataset(
                 u("jhbdst"),
                 dataset(fields, {{day(5), u("JH2403-0002"), u("广州华美亚克力板材厂"), u("主仓库"), u("A"),
                                   u("YKL-3MM"), u("亚克力板"), u("3mm 1.22×2.44m"), u("张"), 20, 135.0, 100,
                                   2700.0, u("板材"), u("广州"), QVariant()},
                                  {day(1), u("JH2403-0001"), u("佛山明亮 LED 灯饰"), u("主仓库"), u("A"),
                                   u("LED-5730"), u("LED 模组"), u("5730 三灯"), u("条"), 500, 0.85, 95,
                                   403.75, u("灯饰"), u("中山"), u("含税")}}));
         },
         {u("物 料 采 购 对 账 单"), u("JH2403-0002"), u("广州华美亚克力板材厂"), u("亚克力板"),
          u("LED 模组"), u("0.85"), u("2,700.00"), u("403.75"), u("3,103.75"), u("520"),
          u("第 1 页  共 1 页")}},
        {"实收一览表",
         [](Report &r) {
             // The dates are QDateTime at midnight, yet the expected text shows a plain date, so
             // the layout must print only the date part. The amounts sum to 3000 + 960 = 3960.
             r.bindDataset(u("ssylbbdst"),
                           dataset("日期 客户名称 金额 已核销 收入帐户 收款人 备注",
                                   {{QDateTime(day(3), QTime(0, 0)), kCustomer, 3000.0, 3000.0,
                                     u("工行禅城支行"), u("张会计"), u("首期款")},
                                    {QDateTime(day(12), QTime(0, 0)), u("顺德美的商务酒店"), 960.0,
                                     QVariant(), u("现金"), u("李出纳"), QVariant()}}));
         },
         {u("实 收 一 览 表"), u("2024-03-03"), u("工行禅城支行"), u("3,000.00"), u("960.00"), u("3,960.00"),
          u("首期款"), u("收款帐户"), u("已核销"), u("第 1 页  共 1 页")}},
        {"支出一览表",
         [](Report &r) {
             // The bound fields are every column of zcdjM, which the field map allows for this
             // dataset. The two 金额 values sum to 2700 + 800 = 3500.
             r.bindDataset(
                 u("zcylbbdst"),
                 dataset("编号 支出类型 日期 供应商 支出项目 数量 单位 单价 金额 已付金额 支出帐户 支出人 "
                         "备注 审核",
                         {{1, u("已付款"), day(4), u("广州华美亚克力板材厂"), u("亚克力板"), 20, u("张"),
                           135.0, 2700.0, 2700.0, u("工行禅城支行"), u("王小明"), QVariant(), u("已审核")},
                          {2, u("未付款"), day(6), u("佛山安装队"), u("高空安装费"), 1, u("次"), 800.0, 800.0,
                           0.0, QVariant(), u("王小明"), u("夜间施工"), QVariant()}}));
         },
         {u("支 出 一 览 表"), u("登记日期"), u("高空安装费"), u("2,700.00"), u("3,500.00"), u("夜间施工"),
          u("经手人"), u("第 1 页  共 1 页")}},
        {"业绩明细表",
         [](Report &r) {
             // The 总金额 values sum to 960 + 5400 = 6360 and the 应收金额 values to 960 + 2400 = 3360.
             // The null 已收金额 leaves the 3,000.00 total unchanged.
             r.bindDataset(u("yjmxbbdst"),
                           dataset("日期 客户名称 业务单号 总金额 已收金额 应收金额 业务员 备注",
                                   {{day(1), u("顺德美的商务酒店"), u("20240301-001"), 960.0, QVariant(),
                                     960.0, u("陈大文"), QVariant()},
                                    {day(15), kCustomer, u("20240315-003"), 5400.0, 3000.0, 2400.0,
                                     u("王小明"), u("分期")}}));
         },
         {u("业 绩 明 细 表"), u("20240315-003"), u("5,400.00"), u("6,360.00"), u("3,000.00"), u("3,360.00"),
          u("应收款"), u("第 1 页  共 1 页")}},
        {"业绩汇总表",
         [](Report &r) {
             // The sales sum to 5400 + 960 = 6360 and the profits to 4600 + 960 = 5560. The second
             // row's null values must not break the totals.
             r.bindDataset(u("yjhzbbdst"),
                           dataset("日期 销售金额 已收款 应收金额 应付金额 现付金额 当日利润",
                                   {{day(15), 5400.0, 3000.0, 2400.0, 800.0, 0.0, 4600.0},
                                    {day(1), 960.0, QVariant(), 960.0, QVariant(), QVariant(), 960.0}}));
         },
         {u("业 绩 汇 总 表"), u("2024-03-15"), u("6,360.00"), u("5,560.00"), u("当日利润"), u("已付金额"),
          u("第 1 页  共 1 页")}},
        {"收支一览表",
         [](Report &r) {
             // The 实收金额 values sum to 12345.5 + 3000 = 15345.5. The null 支出 fields of the second
             // row leave 800.00 as the expense total.
             r.bindDataset(u("szylbbdst"), dataset("日期 实收金额 收款人 支出金额 支出人",
                                                   {{day(12), 12345.5, u("张会计"), 800.0, u("王小明")},
                                                    {day(3), 3000.0, u("李出纳"), QVariant(), QVariant()}}));
         },
         {u("收 支 经 手 人 一 览 表"), u("12,345.50"), u("15,345.50"), u("800.00"), u("王小明"),
          u("第 1 页  共 1 页")}},
    };
    for (const Printing &printing : printings) {
        SCOPED_TRACE(printing.layout);
        Report report = load(u(printing.layout));
        printing.fill(report);
        int pages = 0;
        const QString text = print(report, u(printing.layout), &pages);
        EXPECT_EQ(pages, printing.pages);
        expectAll(text, printing.expected);
    }
}

// Eighty receipts overflow one page. Every page must repeat the column headings and number itself
// as page p of the page count, and only the last page carries the final row and the totals.
TEST_F(DefaultLayoutPrints, ListsRunOnWithTheirHeaderAndNumberTheirPages)
{
    QList<QVariantList> receipts;
    // The day expression 1 + i % 28 keeps each date between the 1st and the 28th of the fixed
    // month.
    for (int i = 1; i <= 80; ++i)
        receipts << QVariantList{QDateTime(day(1 + i % 28), QTime(0, 0)),
                                 u("客户%1").arg(i),
                                 100.0,
                                 50.0,
                                 u("现金"),
                                 u("张会计"),
                                 QVariant()};
    Report report = load(u("实收一览表"));
    report.bindDataset(u("ssylbbdst"), dataset("日期 客户名称 金额 已核销 收入帐户 收款人 备注", receipts));
    int pages = 0;
    const QString text = print(report, u("实收一览表-多页"), &pages);
    ASSERT_GE(pages, 2);
    // The check expects the extracted text to hold one form-feed-separated part per page. The next
    // assertion requires at least as many parts as prepared pages.
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        expectAll(pageTexts[p],
                  {u("收款日期"), u("客户名称"), u("第 %1 页  共 %2 页").arg(p + 1).arg(pages)});
    }
    // Eighty rows of 100 and 50 give totals of 8,000.00 and 4,000.00.
    expectAll(pageTexts[pages - 1], {u("客户80"), u("8,000.00"), u("4,000.00")});
}

// For each count, every slot above it is hidden. Each of the five objects of a slot must then be
// placed once if its number is at most the count and not at all otherwise. With 60, nothing is
// hidden.
TEST_F(DefaultLayoutPrints, LabelSheetShowsOnlyTheSlotsUpToTheCount)
{
    for (int count : {1, 7, 60}) {
        SCOPED_TRACE(count);
        Report report = load(u("sptm.fr3"));
        report.bindDataset(u("tmbdst"),
                           dataset("编号 商品编号 名称 规格型号 单位 售价",
                                   {{12, u("6901234567892"), u("PVC雪弗板"), u("3mm"), u("张"), 25.5}}));
        // As the label window hides them.
        for (int i = count + 1; i <= 60; ++i)
            for (const char *prefix : {"barcode", "sj", "je", "y", "mc"})
                report.hideObject(u(prefix) + QString::number(i));
        const PreparedReport prepared = report.prepare();
        ASSERT_EQ(prepared.pages.size(), 1);
        for (int i = 1; i <= 60; ++i)
            for (const char *prefix : {"barcode", "sj", "je", "y", "mc"})
                EXPECT_EQ(placed(prepared.pages[0], u(prefix) + QString::number(i)).size(),
                          i <= count ? 1 : 0)
                    << prefix << i;
        const QString text = squeezed(print(report, QStringLiteral("sptm-%1").arg(count)));
        // The single bound product is printed in every visible slot, so its name and price each
        // occur exactly count times.
        EXPECT_EQ(text.count(u("PVC雪弗板")), count) << text.toStdString();
        EXPECT_EQ(text.count(u("25.50")), count) << text.toStdString();
    }
}

// The gsx forms carry a stub and the wcg forms do not. Every value must print on the forms that
// have its object, and no stub value may appear on the others.
TEST_F(DefaultLayoutPrints, ChequesPrintEveryFieldAndTheAmountOneCharacterPerBox)
{
    const QStringList files = names("gsxjhd.fr3 gsxjzd.fr3 wcgzphd.fr3 wcgzpzd.fr3");
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        Report report = load(file);
        const bool stub = !file.startsWith(u("wcg"));
        const QSizeF form = report.layout().page.pageSize();
        // Forms with a stub are 240 wide and the others 170, and all four are 80 high.
        EXPECT_NEAR(form.width(), stub ? 240 : 170, 1e-9) << "the form lies across whichever way it is fed";
        EXPECT_NEAR(form.height(), 80, 1e-9);
        const std::map<QString, QString> values = {
            {u("yxmc"), u("中国工商银行")},
            {u("fkh"), u("工行禅城支行")},
            {u("cprzh"), u("2013012309200012345")},
            {u("skr"), u("广州华美亚克力板材厂")},
            {u("yt"), u("货款")},
            {u("yyd"), u("贰零贰肆")},
            {u("mmd"), u("零叁")},
            {u("ddd"), u("壹拾伍")},
            {u("jedx"), AmountInCapitals(12345.67)},
            {u("jexx"), u("￥1234567")},
            {u("mm"), u("8866")},
            {u("cgyx"), u("工商银行存根")},
            {u("fjxx1"), u("三月货款")},
            {u("fjxx2"), u("发票 0012")},
            {u("fjxx3"), u("附言")},
            {u("yyx"), u("2024")},
            {u("mmx"), u("03")},
            {u("ddx"), u("15")},
            {u("cskr"), u("华美板材厂")},
            {u("cyt"), u("付货款")},
            {u("zg"), u("陈总")},
            {u("hj"), u("张会计")},
            {u("cje"), u("￥12345.67")},
        };
        // setText returns whether the layout has the named object, so it must be false only for
        // stub objects on the wcg forms.
        for (const auto &[object, value] : values)
            EXPECT_EQ(report.setText(object, value), stub || !kChequeStub.contains(object))
                << object.toStdString();

        const PreparedReport prepared = report.prepare();
        ASSERT_EQ(prepared.pages.size(), 1);
        const QList<ReportObject> amount = placed(prepared.pages[0], u("jexx"));
        ASSERT_EQ(amount.size(), 1);
        // The small-writing amount is spread one character per box by a positive charSpacing and
        // aligned right. Its width must hold twelve spacings, one for ￥ and eleven for the digits.
        // For example, a spacing of 4 needs a width of at least 48.
        EXPECT_GT(amount[0].charSpacing, 0) << "one digit per printed box";
        EXPECT_TRUE(amount[0].alignment.testFlag(Qt::AlignRight)) << "the last digit lands in the box of 分";
        EXPECT_GE(amount[0].rect.width(), 12 * amount[0].charSpacing - 1e-9)
            << "room for ￥ and eleven digits";
        // Every placed item must lie within the form's left, right and bottom edges. The top edge
        // is not checked.
        for (const ReportObject &o : prepared.pages[0].items) {
            EXPECT_GE(o.rect.left(), -1e-9) << o.name.toStdString();
            EXPECT_LE(o.rect.right(), form.width() + 1e-9) << o.name.toStdString();
            EXPECT_LE(o.rect.bottom(), form.height() + 1e-9) << o.name.toStdString();
        }

        // The value texts are compared after squeezing, so a value appears exactly when its object
        // exists on that form.
        const QString text = squeezed(print(report, file));
        for (const auto &[object, value] : values)
            EXPECT_EQ(text.contains(squeezed(value)), stub || !kChequeStub.contains(object))
                << object.toStdString();
    }
}

// ---- the layout files of the data folder ------------------------------------------------

TEST(DefaultLayoutFiles, EnsureWritesWhatIsMissingAndLeavesTheShopsFilesAlone)
{
    // The first call into an empty folder must write all six built-in files byte for byte, and
    // each written file must load as a report.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(ensureLayoutFiles(dir.path(), &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QStringList expected = names("sptm.fr3 gsxjhd.fr3 gsxjzd.fr3 wcgzphd.fr3 wcgzpzd.fr3 制作合同.fr3");
    // defaultLayoutFileNames must list exactly these six names in this order.
    EXPECT_EQ(defaultLayoutFileNames(), expected);
    for (const QString &name : expected) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), defaultLayoutFile(name));
        Report report;
        EXPECT_TRUE(report.loadFromFile(file.fileName())) << report.errorString().toStdString();
    }

    const QString changed = QDir(dir.path()).filePath(u("gsxjhd.fr3"));
    // A layout the shop has changed must survive a second call unchanged, while a deleted layout
    // is written again from the built-in bytes.
    const QByteArray shopsLayout = "<report name=\"我们自己调好的支票\"/>";
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(shopsLayout);
    }
    const QString removed = QDir(dir.path()).filePath(u("sptm.fr3"));
    ASSERT_TRUE(QFile::remove(removed));

    ASSERT_TRUE(ensureLayoutFiles(dir.path(), &error)) << error.toStdString();
    QFile kept(changed);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), shopsLayout);
    QFile restored(removed);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), defaultLayoutFile(u("sptm.fr3")));
}

TEST(DefaultLayoutFiles, EnsureReportsAFolderItCannotWriteInto)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The target folder is never created, so writing into it fails.
    const QString missing = QDir(dir.path()).filePath(u("没有这个文件夹"));
    QString error;
    EXPECT_FALSE(ensureLayoutFiles(missing, &error));
    // The call must return false and name the file it could not write, here sptm.fr3.
    EXPECT_TRUE(error.contains(u("sptm.fr3"))) << error.toStdString();
}

} // namespace
