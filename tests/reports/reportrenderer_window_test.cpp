/*
 * Exercises the report engine from an XML layout through prepared pages, rendered images and
 * exported PDF text. Most tests load a layout string with loadReport, bind datasets built by
 * numbered or inline, call prepare, and then find placed objects by name with placed to check
 * their rects in millimetres and their evaluated text. The pixel tests render at 254 dpi, which is
 * 10 pixels per millimetre, and scan the image with horizontalRules or inkColumns to locate frame
 * lines and glyphs. The barcode tests paint straight into a QImage, and a last test checks field
 * lookup in datasets.
 */
#include "reports/barcode.h"
#include "reports/reporttesting.h"

#include <QPainter>
#include <QTemporaryDir>

namespace {

// Builds a dataset of `rows` rows over three columns, where row i holds 项目i, i * 10.5 and i. Row 3
// is therefore 项目3, 31.5, 3, and the amounts of rows 1 to n sum to 10.5 * n(n+1)/2. With zero rows
// it has the columns but no rows.
ReportDataset numbered(int rows)
{
    ReportDataset set({QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("数量")}, {});
    for (int i = 1; i <= rows; ++i)
        set.appendRow({QStringLiteral("项目%1").arg(i), i * 10.5, i});
    return set;
}

// A table of one framed cell per row, 10 mm high, from 20 mm below the paper's top.
const char *kPadded = R"(<report>
  <page width="100" height="200" left="10" top="20" right="10" bottom="10"/>
  <band kind="data" dataset="rows" height="10" padTo="%1">
    <text name="cell" x="0" y="0" width="80" height="10" frame="all">[rows."名称"]</text>
  </band>
</report>)";

struct Padding
{
    // Data rows bound to the band.
    int rows;
    // Value put into the band's padTo attribute; 0 is the case with no padding.
    int padTo;
    // Cells expected on the page: rows rounded up to a multiple of padTo, so 7 rows with padTo 5
    // give 10.
    int printed;
};

class PadToMultiple : public ::testing::TestWithParam<Padding>
{
};

TEST_P(PadToMultiple, AddsBlankFramedRowsUpToAMultiple)
{
    const Padding c = GetParam();
    // arg fills %1, the padTo attribute of the data band.
    Report report = loadReport(QString::fromUtf8(kPadded).arg(c.padTo));
    report.bindDataset(QStringLiteral("rows"), numbered(c.rows));
    const PreparedReport prepared = report.prepare();
    // Every case fits one page: at most 15 cells of 10 mm, starting at 20 mm, end at 170 mm, above
    // the 190 mm limit set by the bottom margin.
    ASSERT_EQ(prepared.pages.size(), 1);
    const QList<ReportObject> cells = placed(prepared.pages[0], QStringLiteral("cell"));
    ASSERT_EQ(cells.size(), c.printed);
    for (int i = 0; i < cells.size(); ++i) {
        // No band sits above the data band, so cell i starts at the 20 mm top margin plus 10 mm
        // per row.
        EXPECT_DOUBLE_EQ(cells[i].rect.top(), 20 + 10 * i);
        EXPECT_EQ(cells[i].frames, FrameAll);
        // Padding cells keep the frame but print empty text.
        EXPECT_EQ(cells[i].text, i < c.rows ? QStringLiteral("项目%1").arg(i + 1) : QString());
    }
}

// 7 rows pad to 10, an exact multiple stays at 5, a single row pads to 5, and 11 rows pad to 15.
// padTo 0 adds nothing, and zero rows get no padding either.
INSTANTIATE_TEST_SUITE_P(Cases, PadToMultiple,
                         ::testing::Values(Padding{7, 5, 10}, Padding{5, 5, 5}, Padding{1, 5, 5},
                                           Padding{11, 5, 15}, Padding{3, 0, 3}, Padding{0, 5, 0}));

// Rows of dark pixels crossing a vertical line of the image: each rule counts once.
QList<int> horizontalRules(const QImage &image, int x)
{
    QList<int> rules;
    bool inRule = false;
    for (int y = 0; y < image.height(); ++y) {
        // A grey value below 128 counts as dark; lighter antialiased edge pixels do not.
        const bool dark = qGray(image.pixel(x, y)) < 128;
        // Only the first dark pixel of a run is recorded, so a line several pixels thick gives one
        // entry.
        if (dark && !inRule)
            rules << y;
        inRule = dark;
    }
    return rules;
}

TEST(ReportPadding, SevenRowsPaddedToFivePaintTenFramedRows)
{
    Report report = loadReport(QString::fromUtf8(kPadded).arg(5));
    report.bindDataset(QStringLiteral("rows"), numbered(7));
    // 10 pixels per mm; look along x = 85 mm, right of any text but inside the cells.
    const QList<QImage> pages = report.renderToImages(254);
    ASSERT_EQ(pages.size(), 1);
    // The cells run from x = 10 mm to 90 mm, so column 850 crosses every frame.
    const QList<int> rules = horizontalRules(pages[0], 850);
    ASSERT_EQ(rules.size(), 11) << "10 framed rows share 11 rules";
    for (int i = 0; i < rules.size(); ++i)
        EXPECT_NEAR(rules[i], 200 + 100 * i, 2);
}

// Page header, data header, rows, data footer, page footer on a short page.
const char *kLong = R"(<report name="长清单">
  <page width="148" height="105" left="10" top="10" right="10" bottom="10"/>
  <band kind="reportTitle" height="10">
    <text name="title" x="0" y="0" width="128" height="10" size="14" align="center">长清单</text>
  </band>
  <band kind="pageHeader" height="6">
    <text name="ph" x="0" y="0" width="128" height="6">页眉 [Page#]</text>
  </band>
  <band kind="dataHeader" height="6">
    <text name="dh" x="0" y="0" width="128" height="6" frame="all">名称 金额</text>
  </band>
  <band kind="data" dataset="rows" height="6">
    <text name="row" x="0" y="0" width="64" height="6" frame="all">[Line#] [rows."名称"]</text>
    <text name="amount" x="64" y="0" width="64" height="6" frame="all" format="0.00">[rows."金额"]</text>
  </band>
  <band kind="dataFooter" height="6">
    <text name="total" x="0" y="0" width="128" height="6" format=",#.00">合计 [SUM(&lt;rows."金额"&gt;)]</text>
  </band>
  <band kind="pageFooter" height="8">
    <text name="pf" x="0" y="2" width="128" height="6" format="0.00">第 [Page#] 页 共 [TotalPages#] 页 本页 [SUM(&lt;rows."金额"&gt;, Page)]</text>
  </band>
  <band kind="summary" height="6">
    <text name="end" x="0" y="0" width="128" height="6">[rows."名称"] 止</text>
  </band>
</report>)";

TEST(ReportPageBreaks, LongDataBreaksPagesAndRepeatsBothHeaders)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    report.bindDataset(QStringLiteral("rows"), numbered(35));
    const PreparedReport prepared = report.prepare();
    // Rows end 87 mm from the top, above the page footer: page 1 holds title, headers and 9
    // rows, the others headers and 10 rows; 35 rows take 4 pages, the footer and summary fit
    // under the last 6.
    ASSERT_EQ(prepared.pages.size(), 4);
    int nextLine = 1;
    double total = 0;
    for (int p = 0; p < prepared.pages.size(); ++p) {
        const PreparedPage &page = prepared.pages[p];
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(placed(page, QStringLiteral("title")).size(), p == 0 ? 1 : 0);
        const QList<ReportObject> ph = placed(page, QStringLiteral("ph"));
        const QList<ReportObject> dh = placed(page, QStringLiteral("dh"));
        ASSERT_EQ(ph.size(), 1);
        ASSERT_EQ(dh.size(), 1);
        EXPECT_EQ(ph[0].text, QStringLiteral("页眉 %1").arg(p + 1));
        // On page 1 the page header sits under the 10 mm title, at 20 mm; on later pages it starts
        // at the 10 mm top margin.
        EXPECT_DOUBLE_EQ(ph[0].rect.top(), p == 0 ? 20 : 10);
        // The data header follows directly under the page header, so it repeats on every page that
        // holds rows.
        EXPECT_DOUBLE_EQ(dh[0].rect.top(), ph[0].rect.bottom());

        const QList<ReportObject> rows = placed(page, QStringLiteral("row"));
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_DOUBLE_EQ(rows[0].rect.top(), dh[0].rect.bottom());
        double pageSum = 0;
        for (const ReportObject &row : rows) {
            EXPECT_EQ(row.text, QStringLiteral("%1 项目%1").arg(nextLine));
            // The 105 mm paper, less the 10 mm bottom margin and the 8 mm page footer, leaves 87
            // mm; 1e-9 absorbs floating error.
            EXPECT_LE(row.rect.bottom(), 105 - 10 - 8 + 1e-9) << "rows stay above the page footer";
            // Running per-page sum; rows 1 to 9 on page 1 give 10.5 * 45 = 472.5.
            pageSum += nextLine * 10.5;
            ++nextLine;
        }
        total += pageSum;
        const QList<ReportObject> pf = placed(page, QStringLiteral("pf"));
        ASSERT_EQ(pf.size(), 1);
        // The page footer band starts at 87 mm and its text sits 2 mm lower, at 89 mm.
        EXPECT_DOUBLE_EQ(pf[0].rect.top(), 105 - 10 - 8 + 2);
        // The Page-scoped SUM covers only this page's rows, formatted 0.00, and TotalPages#
        // already reads 4 on page 1.
        EXPECT_EQ(pf[0].text, QStringLiteral("第 %1 页 共 4 页 本页 %2").arg(p + 1).arg(pageSum, 0, 'f', 2));
    }
    // Each of the 35 rows printed exactly once and in order across the pages.
    EXPECT_EQ(nextLine, 36);
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("row")).size(), 9);
    const QList<ReportObject> totals = placed(prepared.pages[3], QStringLiteral("total"));
    ASSERT_EQ(totals.size(), 1);
    // 10.5 * (1 + … + 35) = 10.5 * 630 = 6615, which the ,#.00 format prints with a thousands
    // separator.
    EXPECT_EQ(totals[0].text, QStringLiteral("合计 6,615.00"));
    EXPECT_DOUBLE_EQ(total, 6615);
    const QList<ReportObject> end = placed(prepared.pages[3], QStringLiteral("end"));
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(end[0].text, QStringLiteral("项目35 止")) << "after its band a dataset stays on its last row";
}

TEST(ReportPageBreaks, HeaderIsNotLeftAloneAtThePageBottomAndFooterMovesOn)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    // 9 rows fill page 1 exactly: the data footer and summary go to page 2 with the page header
    // but without the data header.
    report.bindDataset(QStringLiteral("rows"), numbered(9));
    PreparedReport prepared = report.prepare();
    // On page 1 the ninth row ends at 86 mm, and the 6 mm data footer would end at 92 mm, past the
    // 87 mm footer line.
    ASSERT_EQ(prepared.pages.size(), 2);
    EXPECT_EQ(placed(prepared.pages[1], QStringLiteral("dh")).size(), 0);
    ASSERT_EQ(placed(prepared.pages[1], QStringLiteral("total")).size(), 1);
    // On page 2 the page header fills 10 to 16 mm, so the data footer lands at 16 mm with no data
    // header between them.
    EXPECT_DOUBLE_EQ(placed(prepared.pages[1], QStringLiteral("total"))[0].rect.top(), 16);

    // Under a title 65 mm high the data header and its first row no longer fit: they move on
    // together.
    report.layout().bands[0].height = 65;
    // The title now runs from 10 to 75 mm, the page header to 81, the data header to 87, and the
    // first row would reach 93.
    prepared = report.prepare();
    ASSERT_GE(prepared.pages.size(), 2);
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("dh")).size(), 0);
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("row")).size(), 0);
    EXPECT_EQ(placed(prepared.pages[1], QStringLiteral("dh")).size(), 1);
}

TEST(ReportPageBreaks, BandTallerThanThePagePrintsOnceInsteadOfLooping)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    // bands[3] is the data band, after title, page header and data header in XML order; 500 mm far
    // exceeds the 85 mm between the margins.
    report.layout().bands[3].height = 500;
    report.bindDataset(QStringLiteral("rows"), numbered(3));
    const PreparedReport prepared = report.prepare();
    // The title alone, one row on each of three pages under the repeated headers, then the
    // footer and summary.
    ASSERT_EQ(prepared.pages.size(), 5);
    // Pages 2 to 4 each hold one oversized row under the repeated data header.
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(placed(prepared.pages[p], QStringLiteral("dh")).size(), 1);
        ASSERT_EQ(placed(prepared.pages[p], QStringLiteral("row")).size(), 1);
        EXPECT_EQ(placed(prepared.pages[p], QStringLiteral("row"))[0].text,
                  QStringLiteral("%1 项目%1").arg(p));
    }
    EXPECT_EQ(placed(prepared.pages[4], QStringLiteral("total")).size(), 1);
}

// Expressions of every kind in one text each, in a title band above a data band over "rows".
PreparedPage expressions(const QList<std::pair<QString, QString>> &textsAndFormats, ReportData data)
{
    ReportLayout layout;
    ReportBand title;
    title.kind = BandKind::ReportTitle;
    for (int i = 0; i < textsAndFormats.size(); ++i) {
        ReportObject o;
        o.name = QStringLiteral("e%1").arg(i);
        // Each text gets its own 5 mm strip, so the items come out in case order.
        o.rect = QRectF(0, i * 5, 100, 5);
        o.text = textsAndFormats[i].first;
        o.format = textsAndFormats[i].second;
        title.objects << o;
    }
    layout.bands << title;
    // The layout has only this title band; value(0) returns an empty page if none was prepared,
    // and the caller's size assertion then reports it.
    return ReportRenderer::prepare(layout, data).pages.value(0);
}

TEST(ReportExpressions, FieldsVariablesSumsAndFormats)
{
    ReportData data;
    // Bound as Rows but referred to below as rows and ROWS: dataset names match ignoring case.
    data.bindDataset(QStringLiteral("Rows"), numbered(3));
    data.bindDataset(QStringLiteral("cust"),
                     ReportDataset::fromMaps({{{QStringLiteral("客户名称"), QStringLiteral("天河装饰")},
                                               {QStringLiteral("khbh"), QStringLiteral("K001")}}}));
    data.setVariable(QStringLiteral("KDR"), QStringLiteral("张三"));
    data.setVariable(QStringLiteral("je"), 1234.5);
    // A fixed clock gives [Date] and [Time] a known value.
    data.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("客户：[cust.\"客户名称\"]"), {}},
        {QStringLiteral("[CUST.KHBH]/[rows.名称]"), {}},
        {QStringLiteral("[ kdr ]"), {}},
        {QStringLiteral("￥[je]"), QStringLiteral(",#.00")},
        {QStringLiteral("[SUM(<rows.\"金额\">)] / [sum(<ROWS.\"数量\">)]"), QStringLiteral("0.00")},
        {QStringLiteral("[SUM(rows.\"金额\")]"), {}},
        {QStringLiteral(
             "[nosuch] [nosuch.field] [rows.\"nosuch\"] [SUM(<rows.\"nosuch\">)] [SUM(<x.y>, Week)]|"),
         {}},
        {QStringLiteral("[Date] [Time]"), {}},
        {QStringLiteral("[Date]"), QStringLiteral("yyyy年MM月dd日")},
        {QStringLiteral("a [b"), {}},
        {QStringLiteral("[Page#]/[TotalPages#] [Line#]|"), {}},
        {QStringLiteral("[SUM(<rows.\"金额\">) - je + 10]"), QStringLiteral("0.00")},
        {QStringLiteral("[je - nosuch]|[rows.\"名称\" - 1]|[je-1]"), {}},
    };
    const PreparedPage page = expressions(cases, data);
    // The amounts over all three rows sum to 10.5 + 21 + 31.5 = 63 and the quantities to 6.
    // Unknown names, unknown fields and the Week SUM over <x.y> each print empty, leaving four
    // spaces before '|'. An unclosed bracket stays literal, and Line# is empty outside a data
    // band. 63 - 1234.5 + 10 gives -1161.50. An unresolved operand, a text operand, and je-1
    // written without spaces all print empty.
    const QStringList expected = {
        QStringLiteral("客户：天河装饰"), QStringLiteral("K001/项目1"),
        QStringLiteral("张三"),           QStringLiteral("￥1,234.50"),
        QStringLiteral("63.00 / 6.00"),   QStringLiteral("63"),
        QStringLiteral("    |"),          QStringLiteral("2024-03-05 09:07"),
        QStringLiteral("2024年03月05日"), QStringLiteral("a [b"),
        QStringLiteral("1/1 |"),          QStringLiteral("-1161.50"),
        QStringLiteral("||"),
    };
    // Items follow case order because each object sits 5 mm below the one before.
    ASSERT_EQ(page.items.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(page.items[i].text, expected[i]) << cases[i].first.toStdString();
}

TEST(ReportObjects, MissingObjectsAreSkippedAndSetTextsPrintAsTheyAre)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    report.bindDataset(QStringLiteral("rows"), numbered(2));
    // Unknown names make setText, setPicture and hideObject return false, and the report still
    // prepares as usual.
    EXPECT_FALSE(report.setText(QStringLiteral("gsmc"), QStringLiteral("公司")));
    EXPECT_FALSE(report.setPicture(QStringLiteral("gsbz"), QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(report.hideObject(QStringLiteral("nosuch")));
    EXPECT_FALSE(report.setPicture(QStringLiteral("title"), QImage(4, 4, QImage::Format_RGB32)))
        << "a text object takes no picture";
    // Name lookup ignores case, so TITLE finds title. The set text prints literally: neither the
    // bracketed words nor Page# are evaluated.
    EXPECT_TRUE(report.setText(QStringLiteral("TITLE"), QStringLiteral("备注 [不是表达式] [Page#]")));
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1);
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("title")).value(0).text,
              QStringLiteral("备注 [不是表达式] [Page#]"));
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("row")).size(), 2);
}

TEST(ReportObjects, HiddenObjectsDoNotPrint)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    report.bindDataset(QStringLiteral("rows"), numbered(2));
    ASSERT_TRUE(report.setText(QStringLiteral("title"), QStringLiteral("机密标题")));
    ASSERT_TRUE(report.hideObject(QStringLiteral("title")));
    // AMOUNT matches the object amount ignoring case.
    ASSERT_TRUE(report.hideObject(QStringLiteral("AMOUNT")));
    const PreparedReport prepared = report.prepare();
    EXPECT_TRUE(placed(prepared.pages[0], QStringLiteral("title")).isEmpty());
    EXPECT_TRUE(placed(prepared.pages[0], QStringLiteral("amount")).isEmpty());
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("row")).size(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hidden.pdf"));
    ASSERT_TRUE(report.exportPdf(path));
    const QString text = squeezed(pdfText(path));
    EXPECT_FALSE(text.contains(QStringLiteral("机密标题"))) << text.toStdString();
    // 21.00 is row 2's amount, 2 * 10.5, so its absence shows that the hidden column stayed out of
    // the PDF.
    EXPECT_FALSE(text.contains(QStringLiteral("21.00"))) << text.toStdString();
    // squeezed turns row 2's text "2 项目2" into 2项目2, independent of how pdftotext spaces Chinese
    // text.
    EXPECT_TRUE(text.contains(QStringLiteral("2项目2"))) << text.toStdString();
}

TEST(ReportObjects, UnboundDatasetPrintsNoRowsAndNoError)
{
    Report report = loadReport(QString::fromUtf8(kLong));
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1);
    EXPECT_TRUE(placed(prepared.pages[0], QStringLiteral("row")).isEmpty());
    // With no rows to head, the data header is left out as well.
    EXPECT_TRUE(placed(prepared.pages[0], QStringLiteral("dh")).isEmpty());
    // The summary's field reference resolves to empty, which leaves only the space before 止.
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("end")).value(0).text, QStringLiteral(" 止"));
}

// Horizontal centres, in pixels, of the runs of columns holding ink.
QList<double> inkColumns(const QImage &image)
{
    QList<double> centres;
    int start = -1;
    // x runs one past the last column, where no ink is found, so a run touching the right edge
    // still gets closed.
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        // Scanning a column stops at its first inked pixel.
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 160;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            // Centre of the columns start to x - 1; a run over columns 110 to 119 closes at x =
            // 120 and gives 114.5.
            centres << (start + x - 1) / 2.0;
            start = -1;
        }
    }
    return centres;
}

// A line wider than its box is set smaller, whole, inside the box's padding; a line that fits
// keeps its size.
TEST(ReportText, ALineWiderThanItsBoxIsSetSmallerInsteadOfCut)
{
    // Page margins of 10 mm; a box from 10 mm with 1 mm padding.
    auto rendered = [](const char *text, int width) {
        // %2 is the box width in mm and %1 the text; right alignment puts the text against the
        // right padding.
        const QString xml =
            QStringLiteral(R"(<report><page width="100" height="20" left="10" top="5" right="10" bottom="5"/>
            <band kind="reportTitle" height="10">
              <text name="n" x="0" y="0" width="%2" height="8" size="10" padding="1" align="right">%1</text>
            </band></report>)")
                .arg(QString::fromUtf8(text))
                .arg(width);
        Report report = loadReport(xml);
        const QList<QImage> pages = report.renderToImages(254); // 10 px per mm
        return pages.isEmpty() ? QList<double>() : inkColumns(pages[0]);
    };
    const char *figure = "1,234,567,890.00";
    // In 80 mm the figure keeps full size, and its count of ink runs is the reference that shows
    // no character was lost.
    const QList<double> whole = rendered(figure, 80);
    const QList<double> squeezed = rendered(figure, 20);
    ASSERT_FALSE(squeezed.isEmpty());
    EXPECT_EQ(squeezed.size(), whole.size()) << "characters were cut off";
    // A 20 mm box starting at the 10 mm margin, with 1 mm padding, leaves 11 to 29 mm, or 110 to
    // 290 pixels, for every ink run.
    EXPECT_GE(squeezed.first(), 110);
    EXPECT_LE(squeezed.last(), 290);

    // "8.00" fits a 20 mm box: set as in a wide box, right-aligned at the padding.
    const QList<double> fits = rendered("8.00", 20), roomy = rendered("8.00", 80);
    ASSERT_EQ(fits.size(), roomy.size());
    // An equal span within 1 pixel shows the font was not shrunk for text that fits.
    EXPECT_NEAR(fits.last() - fits.first(), roomy.last() - roomy.first(), 1);
}

struct Spacing
{
    const char *align;
    // Expected centre of the first character, in mm from the paper's left edge.
    double firstCentreMm;
};

class CharacterSpacing : public ::testing::TestWithParam<Spacing>
{
};

TEST_P(CharacterSpacing, PutsEachCharacterInTheCentreOfItsBox)
{
    // A 60 mm box from x = 10 mm, boxes of 7 mm: left starts at 10, right ends at 70,
    // centre starts at 40 - 17.5.
    const QString xml =
        QStringLiteral(R"(<report><page width="80" height="20" left="10" top="5" right="10" bottom="5"/>
        <band kind="reportTitle" height="10">
          <text name="jexx" x="0" y="0" width="60" height="10" size="12" charSpacing="7" align="%1">8888</text>
        </band></report>)")
            .arg(QString::fromLatin1(GetParam().align));
    Report report = loadReport(xml);
    const QList<QImage> pages = report.renderToImages(254); // 10 px per mm
    ASSERT_EQ(pages.size(), 1);
    const QList<double> centres = inkColumns(pages[0]);
    // Each 8 forms one run of inked columns, so four runs mean four separately placed characters.
    ASSERT_EQ(centres.size(), 4);
    // Four 7 mm boxes span 28 mm. Left alignment runs 10 to 38 mm (first centre 13.5), right runs
    // 42 to 70 (45.5), and centred runs 26 to 54 (29.5). Each later centre is 7 mm further on, and
    // pixels / 10 gives mm.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(centres[i] / 10.0, GetParam().firstCentreMm + 7 * i, 0.3) << "character " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterSpacing,
                         ::testing::Values(Spacing{"left", 13.5}, Spacing{"right", 45.5},
                                           Spacing{"center", 29.5}));

struct Symbol
{
    BarcodeSymbology symbology;
    const char *data;
    // Whether paintBarcode must accept the data and draw.
    bool valid;
};

class BarcodePainting : public ::testing::TestWithParam<Symbol>
{
};

TEST_P(BarcodePainting, DrawsInsideItsBoxOrRefuses)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A 300 × 200 pixel box with 50 pixels of white all round, so any ink outside it can be
    // detected.
    const QRect box(50, 50, 300, 200);
    QString error;
    bool painted = false;
    {
        // The painter is scoped so that painting has ended before the pixels are read.
        QPainter painter(&image);
        painted = paintBarcode(painter, box, GetParam().symbology, QString::fromUtf8(GetParam().data), true,
                               &error);
    }
    ASSERT_EQ(painted, GetParam().valid) << error.toStdString();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++(box.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside);
    EXPECT_EQ(outside, 0);
    if (GetParam().valid) {
        // A drawn code must darken more than a tenth of the box, which is 6000 pixels.
        EXPECT_GT(inside, box.width() * box.height() / 10);
    } else {
        EXPECT_FALSE(error.isEmpty());
        // A refused code must report an error and leave the image white.
        EXPECT_EQ(inside, 0);
    }
}

// EAN-13 accepts 12 digits, and 13 digits ending in 7, the check digit of 590123412345. It refuses
// the same digits ending in 8, and any letters. Code 128 refuses empty data, and the QR case
// carries non-ASCII text.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodePainting,
                         ::testing::Values(Symbol{BarcodeSymbology::Ean13, "590123412345", true},
                                           Symbol{BarcodeSymbology::Ean13, "5901234123457", true},
                                           Symbol{BarcodeSymbology::Ean13, "5901234123458", false},
                                           Symbol{BarcodeSymbology::Ean13, "ABC123", false},
                                           Symbol{BarcodeSymbology::Code128, "SP-00123", true},
                                           Symbol{BarcodeSymbology::Code128, "", false},
                                           Symbol{BarcodeSymbology::QrCode, "https://example.com/单号/123",
                                                  true}));

TEST(BarcodeObjects, PrintFromDataAndFallBackToTextForRefusedData)
{
    const QString xml =
        QStringLiteral(R"(<report><page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
        <band kind="data" dataset="sp" height="25">
          <barcode name="ean" x="0" y="0" width="40" height="20" type="ean13">[sp."条码"]</barcode>
          <barcode name="qr" x="45" y="0" width="20" height="20" type="qr">[sp."商品编号"]</barcode>
        </band></report>)");
    Report report = loadReport(xml);
    report.bindDataset(QStringLiteral("sp"),
                       ReportDataset({QStringLiteral("条码"), QStringLiteral("商品编号")},
                                     {{QStringLiteral("6901234567892"), QStringLiteral("SP001")},
                                      {QStringLiteral("69012345X"), QStringLiteral("SP002")}}));
    const PreparedReport prepared = report.prepare();
    // Two dataset rows repeat the data band twice, and each repetition places one ean.
    ASSERT_EQ(placed(prepared.pages[0], QStringLiteral("ean")).size(), 2);
    // The refused EAN-13 data 69012345X stays as the object's text, so it prints as text.
    EXPECT_EQ(placed(prepared.pages[0], QStringLiteral("ean"))[1].text, QStringLiteral("69012345X"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barcodes.pdf"));
    ASSERT_TRUE(report.exportPdf(path));
    const QString text = squeezed(pdfText(path));
    EXPECT_TRUE(text.contains(QStringLiteral("69012345X")))
        << "refused data prints as text: " << text.toStdString();
    // A run of the valid code's digits is used, so the check holds however pdftotext groups the
    // digits printed under the bars.
    EXPECT_TRUE(text.contains(QStringLiteral("901234")))
        << "the EAN's digits print under it: " << text.toStdString();
}

TEST(ReportDatasets, FromQueryReadsEveryRowAndFieldsIgnoreCase)
{
    ReportDataset set({QStringLiteral("Name")}, {{QStringLiteral("a")}});
    EXPECT_EQ(set.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("a"));
    // Row 1 doesn't exist, so the result is an invalid QVariant rather than an error.
    EXPECT_FALSE(set.value(1, QStringLiteral("name")).isValid());
    EXPECT_FALSE(set.value(0, QStringLiteral("other")).isValid());
    const ReportDataset maps = ReportDataset::fromMaps(
        {{{QStringLiteral("a"), 1}}, {{QStringLiteral("b"), 2}, {QStringLiteral("a"), 3}}});
    // fromMaps collects field names in first-seen order across all rows.
    EXPECT_EQ(maps.fields(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(maps.value(1, QStringLiteral("a")).toInt(), 3);
    // A key absent from a row reads as invalid.
    EXPECT_FALSE(maps.value(0, QStringLiteral("b")).isValid());
}

} // namespace
