/*
 * Checks a production contract report from layout to PDF. The layout is loaded from the XML text
 * kContract and bound to two datasets: a one-row customer dataset and a three-row line dataset. It
 * is then filled with a company record and named texts, and either exported to PDF or prepared in
 * memory. One test reads the PDF text back and looks for each part's Chinese text, another runs
 * pdffonts to check the fonts are embedded, and the last inspects where the prepared page placed
 * the numbered rows. Each test gets a fresh report and a fresh temporary folder from the fixture.
 */
#include "app/capitals.h"
#include "app/companystore.h"
#include "reports/reporttesting.h"
#include "reports/storedformats.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A production contract as the shop prints it: company header, customer block, a framed line
// table padded to five rows, totals with the amount in capitals, terms and signatures.
const char *kContract = R"(<report name="制作合同">
  <page width="210" height="297" left="15" top="12" right="15" bottom="12"/>
  <band kind="reportTitle" height="50">
    <picture name="gsbz" x="0" y="0" width="22" height="18"/>
    <text name="gsmc" x="25" y="1" width="130" height="9" size="16" bold="true" align="center">公司名称</text>
    <text name="gsdz" x="25" y="10" width="130" height="5" size="9" align="center"/>
    <text name="dhcz" x="25" y="15" width="130" height="5" size="9" align="center"/>
    <line x="0" y="21.5" width="180" height="0" lineWidth="0.5"/>
    <text x="0" y="23" width="180" height="10" size="18" bold="true" align="center">制 作 合 同</text>
    <text x="0" y="34" width="115" height="5.5">客户名称：[xhbdbst."客户名称"]</text>
    <text x="120" y="34" width="20" height="5.5">合同编号：</text>
    <text name="shdno" x="140" y="34" width="40" height="5.5"/>
    <text x="0" y="39.5" width="115" height="5.5">联系人：[xhbdbst."联系人"]    电话：[xhbdbst."联系电话"]</text>
    <text x="120" y="39.5" width="20" height="5.5">接单日期：</text>
    <text name="shrq" x="140" y="39.5" width="40" height="5.5"/>
    <text x="0" y="45" width="115" height="5">送货地址：[xhbdbst.送货地址]</text>
    <text x="120" y="45" width="20" height="5">交货日期：</text>
    <text name="jhrq" x="140" y="45" width="40" height="5"/>
  </band>
  <band kind="dataHeader" height="8">
    <text x="0" y="0" width="10" height="8" bold="true" align="center" frame="all" fill="#eeeeee">序号</text>
    <text x="10" y="0" width="34" height="8" bold="true" align="center" frame="all" fill="#eeeeee">名称</text>
    <text x="44" y="0" width="36" height="8" bold="true" align="center" frame="all" fill="#eeeeee">内容</text>
    <text x="80" y="0" width="24" height="8" bold="true" align="center" frame="all" fill="#eeeeee">规格型号</text>
    <text x="104" y="0" width="12" height="8" bold="true" align="center" frame="all" fill="#eeeeee">单位</text>
    <text x="116" y="0" width="14" height="8" bold="true" align="center" frame="all" fill="#eeeeee">数量</text>
    <text x="130" y="0" width="18" height="8" bold="true" align="center" frame="all" fill="#eeeeee">单价</text>
    <text x="148" y="0" width="18" height="8" bold="true" align="center" frame="all" fill="#eeeeee">金额</text>
    <text x="166" y="0" width="14" height="8" bold="true" align="center" frame="all" fill="#eeeeee">备注</text>
  </band>
  <band kind="data" height="7" dataset="sdbst" padTo="5" canGrow="true">
    <text name="xh" x="0" y="0" width="10" height="7" align="center" frame="all">[Line#]</text>
    <text x="10" y="0" width="34" height="7" wordWrap="true" frame="all">[sdbst."名称"]</text>
    <text x="44" y="0" width="36" height="7" size="9" wordWrap="true" frame="all">[sdbst."内容"]</text>
    <text x="80" y="0" width="24" height="7" align="center" frame="all">[sdbst."规格型号"]</text>
    <text x="104" y="0" width="12" height="7" align="center" frame="all">[sdbst."单位"]</text>
    <text x="116" y="0" width="14" height="7" align="right" padding="1" frame="all">[sdbst."数量"]</text>
    <text x="130" y="0" width="18" height="7" align="right" padding="1" format="0.00" frame="all">[sdbst."售价"]</text>
    <text x="148" y="0" width="18" height="7" align="right" padding="1" format=",#.00" frame="all">[sdbst."金额"]</text>
    <text x="166" y="0" width="14" height="7" size="9" wordWrap="true" frame="all">[sdbst."备注"]</text>
  </band>
  <band kind="dataFooter" height="16">
    <text x="0" y="0" width="116" height="8" bold="true" align="center" frame="all">合    计</text>
    <text x="116" y="0" width="14" height="8" align="right" padding="1" frame="all">[SUM(&lt;sdbst."数量"&gt;)]</text>
    <text x="130" y="0" width="18" height="8" frame="all"/>
    <text x="148" y="0" width="18" height="8" bold="true" align="right" padding="1" format=",#.00" frame="all">[SUM(&lt;sdbst."金额"&gt;)]</text>
    <text x="166" y="0" width="14" height="8" frame="all"/>
    <text x="0" y="8" width="24" height="8" align="center" frame="all">金额大写</text>
    <text name="dxje" x="24" y="8" width="156" height="8" bold="true" frame="all"/>
  </band>
  <band kind="summary" height="40">
    <text x="0" y="3" width="180" height="15" size="9" wordWrap="true" valign="top">说明：1. 请核对以上制作内容、规格和数量，确认无误后签字；2. 交货时请当面验收，如有质量问题请于3日内书面提出；3. 本合同一式两份，双方各执一份，签字后生效。</text>
    <text x="0" y="24" width="16" height="6">开单人：</text>
    <text name="kdr" x="16" y="24" width="40" height="6"/>
    <text x="100" y="24" width="22" height="6">客户签字：</text>
    <line x="122" y="30" width="58" height="0"/>
  </band>
  <band kind="pageFooter" height="8">
    <text x="0" y="2" width="180" height="6" size="9" align="center">第 [Page#] 页  共 [TotalPages#] 页</text>
  </band>
</report>)";

// Draws a red rounded square with a white character in the report's default font and returns it
// PNG-encoded, so the header picture gets real image data without needing a file.
QByteArray logoPng()
{
    QImage logo(240, 200, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(10, 10, 220, 180), 30, 30);
    p.setPen(Qt::white);
    QFont font(ReportLayout::defaultFontFamily());
    font.setPixelSize(120);
    font.setBold(true);
    p.setFont(font);
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("明"));
    // Painting ends before the image is saved, so the painter is finished with it.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return bytes;
}

// Supplies the fields the company texts in the header come from; the first test expects phone and
// fax to reach the page joined on one line.
CompanyRecord company()
{
    CompanyRecord c;
    c.fields.insert(QStringLiteral("中文名称"), QStringLiteral("明辉广告标识制作有限公司"));
    c.fields.insert(QStringLiteral("公司地址"), QStringLiteral("广州市白云区广园中路 88 号"));
    c.fields.insert(QStringLiteral("公司电话"), QStringLiteral("020-86001234"));
    c.fields.insert(QStringLiteral("公司传真"), QStringLiteral("020-86001235"));
    c.logo = logoPng();
    return c;
}

// Three lines whose amounts add up to 1020 + 1500 + 125 = 2645, the total shown in the footer and
// the number passed in capitals in SetUp.
ReportDataset lines()
{
    const QStringList fields = {QStringLiteral("名称"), QStringLiteral("内容"), QStringLiteral("规格型号"),
                                QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("售价"),
                                QStringLiteral("金额"), QStringLiteral("备注")};
    // Each row gives its values in the order of fields; the first row's content is long enough to
    // wrap in its 36-wide cell.
    return ReportDataset(
        fields,
        {
            {QStringLiteral("不锈钢钛金字"),
             QStringLiteral("公司名称招牌字，高 30cm，共 12 个字，背面加固定脚，现场安装"),
             QStringLiteral("30cm"), QStringLiteral("个"), 12, 85.0, 1020.0, QString()},
            {QStringLiteral("亚克力发光字"), QStringLiteral("门头招牌，LED 白光"), QStringLiteral("60x60cm"),
             QStringLiteral("套"), 1, 1500.0, 1500.0, QStringLiteral("加急")},
            {QStringLiteral("写真喷绘"), QStringLiteral("室内海报"), QStringLiteral("A1"),
             QStringLiteral("张"), 10, 12.5, 125.0, QString()},
        });
}

class ContractPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report = loadReport(QString::fromUtf8(kContract));
        // xhbdbst feeds the bracketed customer fields in the title band, and sdbst feeds the data
        // band, one band per row.
        report.bindDataset(
            QStringLiteral("xhbdbst"),
            ReportDataset::fromMaps(
                {{{QStringLiteral("客户名称"), QStringLiteral("广州市天河装饰工程有限公司")},
                  {QStringLiteral("联系人"), QStringLiteral("陈先生")},
                  {QStringLiteral("联系电话"), QStringLiteral("020-87654321")},
                  {QStringLiteral("送货地址"), QStringLiteral("广州市天河区中山大道西 123 号")}}}));
        report.bindDataset(QStringLiteral("sdbst"), lines());
        // The first test's expectations show the company name, address and phone/fax reaching the
        // page through this call.
        fillCompanyObjects(report, company());
        report.setText(QStringLiteral("shrq"), QStringLiteral("2024年03月15日"));
        report.setText(QStringLiteral("jhrq"), QStringLiteral("2024年03月22日"));
        report.setText(QStringLiteral("kdr"), QStringLiteral("张三"));
        report.setText(QStringLiteral("shdno"), QStringLiteral("HT20240315001"));
        // 2645 is the sum of the three line amounts, so the capitals agree with the footer total.
        report.setText(QStringLiteral("dxje"), QStringLiteral("人民币") + AmountInCapitals(2645));
        // If the temporary folder could not be made, the test stops before any PDF is written.
        ASSERT_TRUE(dir.isValid());
    }

    QString pdfPath() const { return dir.filePath(QStringLiteral("contract.pdf")); }

    Report report;
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ContractPdfTest, PdfCarriesTheChineseTextOfEveryPart)
{
    ASSERT_TRUE(report.exportPdf(pdfPath())) << report.errorString().toStdString();
    const QString text = pdfText(pdfPath());
    // The page text and each expected string both go through squeezed, so they are compared in the
    // same form.
    const QString flat = squeezed(text);
    for (const char *expected :
         {"明辉广告标识制作有限公司", "广州市白云区广园中路 88 号", "电话: 020-86001234 传真: 020-86001235",
          "制 作 合 同", "广州市天河装饰工程有限公司", "HT20240315001", "2024年03月22日", "不锈钢钛金字",
          "亚克力发光字", "2,645.00", "人民币贰仟陆佰肆拾伍圆整", "1,500.00", "12.50", "开单人：", "张三",
          "第 1 页  共 1 页"}) {
        // On failure the whole extracted text is printed, showing what was actually found.
        EXPECT_TRUE(flat.contains(squeezed(QString::fromUtf8(expected)))) << expected << "\n"
                                                                          << text.toStdString();
    }
    // The sum of the quantities: 12 + 1 + 10.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("合\\s+计\\s+23\\b")))) << text.toStdString();
}

TEST_F(ContractPdfTest, PdfEmbedsTheChineseFont)
{
    ASSERT_TRUE(report.exportPdf(pdfPath()));
    QProcess fonts;
    // pdffonts must be on the path; the wait allows up to 30 s.
    fonts.start(QStringLiteral("pdffonts"), {pdfPath()});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString listing = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("WenQuanYi"), Qt::CaseInsensitive)) << listing.toStdString();
    // mid(2) skips the header line and the dashed rule under it.
    for (const QString &line : listing.split(QLatin1Char('\n')).mid(2)) {
        if (line.trimmed().isEmpty())
            continue;
        // Columns: name type encoding emb sub uni object-id; "emb" must be yes for every font.
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << line.toStdString();
        // Counted from the end because the type column can hold spaces; the object id takes two
        // fields, so emb is fifth from the end.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
}

TEST_F(ContractPdfTest, LineTableIsPaddedToFiveRowsAndTheLongContentGrowsItsRow)
{
    const PreparedReport prepared = report.prepare();
    // Even with its padding, the line table fits on one page.
    ASSERT_EQ(prepared.pages.size(), 1);
    const QList<ReportObject> numbers = placed(prepared.pages[0], QStringLiteral("xh"));
    // Three data rows plus two padding rows make the five that padTo asks for.
    ASSERT_EQ(numbers.size(), 5);
    EXPECT_EQ(numbers[0].text, QStringLiteral("1"));
    EXPECT_EQ(numbers[2].text, QStringLiteral("3"));
    // Padding rows carry no serial number.
    EXPECT_EQ(numbers[3].text, QString());
    // The first line's content wraps onto a second line, so its row is taller than the others,
    // and the next row starts where it ends.
    EXPECT_GT(numbers[0].rect.height(), 7.5);
    // A row that does not wrap keeps the band's height of 7.
    EXPECT_DOUBLE_EQ(numbers[1].rect.height(), 7);
    // Each row starts where the row above it ends, within 1e-9.
    EXPECT_NEAR(numbers[1].rect.top(), numbers[0].rect.bottom(), 1e-9);
}

} // namespace
