/*
 * Checks that a report layout survives writing to XML and reading back, that hand-written XML
 * fills in defaults, that objects are found by name without regard to letter case, that damaged
 * XML is refused, and how formatReportValue prints values under format strings. fullLayout builds
 * one layout with every band and object kind and many attributes set away from their defaults. The
 * round-trip, lookup and damaged-input tests all start from it, and the damaged cases compare
 * against a fresh call to show a failed read changed nothing. Two parameterised suites run tables
 * of damaged XML and value/format pairs through one test body each.
 */
#include "reports/reportdata.h"
#include "reports/reportlayout.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Encodes a 3×2 red image as PNG bytes, so the picture object carries real image data. The
// round-trip test calls this again and compares bytes, so it relies on the encoding coming out the
// same on each call.
QByteArray tinyPng()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every band kind and object kind, every attribute away from its default.
ReportLayout fullLayout()
{
    ReportLayout layout;
    layout.name = QStringLiteral("全部属性");
    // Fractional sizes and a zero bottom margin check that non-round numbers and zeros come back
    // exactly after writing and reading.
    layout.page.paperSize = QSizeF(241, 139.7);
    layout.page.orientation = QPageLayout::Landscape;
    layout.page.margins = QMarginsF(12.5, 8, 6.35, 0);

    // Bands are appended in this order, so their indices are fixed: 0 ReportTitle, 1 PageHeader, 3
    // Data, 4 DataFooter and 6 Summary. The objects below are added by those indices.
    const BandKind kinds[] = {BandKind::ReportTitle, BandKind::PageHeader, BandKind::DataHeader,
                              BandKind::Data,        BandKind::DataFooter, BandKind::PageFooter,
                              BandKind::Summary};
    for (BandKind kind : kinds) {
        ReportBand band;
        band.kind = kind;
        band.height = 7.25;
        // Only the Data band gets a dataset, padTo and canGrow, so those attributes are exercised
        // on the band kind that the hand-written test also reads them from.
        if (kind == BandKind::Data) {
            band.dataset = QStringLiteral("sdbst");
            band.padTo = 5;
            band.canGrow = true;
        }
        layout.bands << band;
    }

    ReportObject text;
    text.name = QStringLiteral("jexx");
    text.rect = QRectF(10.1, 0.3, 55.55, 6);
    // Leading and trailing spaces, XML markup characters, quotes, a newline and a bracketed field
    // are all in one string. The round trip must keep the whitespace and escape the markup, and
    // the test compares this text again on its own after reading.
    text.text = QStringLiteral("  金额 <&> \"引号\"\n第二行 [sdbst.\"金额\"] ");
    // The hand-written test expects expressions to be true when the attribute is absent, so false
    // here is away from the default.
    text.expressions = false;
    text.format = QStringLiteral(",#.00");
    // Uses a family name and a 10.5 pt size, where the hand-written test expects an empty family
    // and 10 pt when nothing is given, with all three flags set.
    text.font = ReportFont{QStringLiteral("Noto Sans CJK SC"), 10.5, true, true, true};
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.wordWrap = true;
    text.charSpacing = 5.08;
    text.padding = 0;
    text.frames = FrameLeft | FrameBottom;
    text.lineWidth = 0.5;
    text.color = QColor(0x12, 0x34, 0x56);
    text.fill = QColor(0xee, 0xee, 0xee);
    text.visible = false;
    layout.bands[3].objects << text;

    ReportObject picture;
    picture.kind = ReportObjectKind::Picture;
    picture.name = QStringLiteral("gsbz");
    picture.rect = QRectF(0, 0, 20, 18);
    picture.picture = tinyPng();
    picture.keepAspect = false;
    picture.frames = FrameAll;
    layout.bands[0].objects << picture;

    ReportObject barcode;
    barcode.kind = ReportObjectKind::Barcode;
    barcode.name = QStringLiteral("tm");
    barcode.rect = QRectF(1, 2, 40, 15);
    barcode.symbology = BarcodeSymbology::Ean13;
    barcode.showText = false;
    barcode.text = QStringLiteral("[spqry.\"条码\"]");
    layout.bands[1].objects << barcode;

    ReportObject line;
    line.kind = ReportObjectKind::Line;
    // The line has zero height and lies at y 7.25, the band's own height, so it is a horizontal
    // rule along the band's bottom edge.
    line.rect = QRectF(0, 7.25, 180, 0);
    line.lineWidth = 0.8;
    layout.bands[4].objects << line;

    ReportObject rect;
    rect.kind = ReportObjectKind::Rectangle;
    rect.name = QStringLiteral("box");
    rect.rect = QRectF(100, 1, 4, 4);
    rect.fill = QColor(Qt::black);
    layout.bands[6].objects << rect;
    return layout;
}

// Writes the layout, reads it back and writes it again. Identical bytes show that nothing read was
// lost or reordered, and operator== checks the fields themselves. On failure the XML is printed so
// the differing attribute can be seen.
TEST(ReportLayoutXml, WriteReadWriteGivesTheSameXmlAndTheSameLayout)
{
    const ReportLayout original = fullLayout();
    const QByteArray first = original.toXml();
    ReportLayout read;
    QString error;
    // ASSERT stops the test on a failed read, so the indexing into bands below never runs on an
    // empty layout.
    ASSERT_TRUE(read.readXml(first, &error)) << error.toStdString();
    EXPECT_EQ(read.toXml(), first);
    EXPECT_TRUE(read == original) << first.toStdString();
    EXPECT_EQ(read.bands[3].objects[0].text, original.bands[3].objects[0].text);
    EXPECT_EQ(read.bands[0].objects[0].picture, tinyPng());
}

TEST(ReportLayoutXml, HandWrittenLayoutReadsWithDefaults)
{
    const char *xml = R"(<report name="送货单">
      <page width="210" height="140" orientation="landscape" left="10" top="10" right="10" bottom="8"/>
      <band kind="data" dataset="prndbdst" height="7" padTo="5">
        <text x="12" y="0" width="60" height="7" frame="left bottom" align="right" valign="top">[prndbdst."成品名称"]</text>
        <barcode name="tm" x="0" y="0" width="30" height="7" type="qr">ABC</barcode>
        <line x="0" y="7" width="190" height="0"/>
      </band>
    </report>)";
    ReportLayout layout;
    QString error;
    ASSERT_TRUE(layout.readXml(xml, &error)) << error.toStdString();
    EXPECT_EQ(layout.name, QStringLiteral("送货单"));
    // pageSize() swaps the paper's width and height under landscape, so a 210×140 sheet in
    // landscape is expected back as 140×210.
    EXPECT_EQ(layout.page.pageSize(), QSizeF(140, 210));
    EXPECT_EQ(layout.page.margins, QMarginsF(10, 10, 10, 8));
    ASSERT_EQ(layout.bands.size(), 1);
    const ReportBand &band = layout.bands[0];
    EXPECT_EQ(band.kind, BandKind::Data);
    EXPECT_EQ(band.dataset, QStringLiteral("prndbdst"));
    EXPECT_EQ(band.padTo, 5);
    ASSERT_EQ(band.objects.size(), 3);
    const ReportObject &text = band.objects[0];
    EXPECT_EQ(text.kind, ReportObjectKind::Text);
    EXPECT_EQ(text.rect, QRectF(12, 0, 60, 7));
    EXPECT_EQ(text.frames, FrameLeft | FrameBottom);
    EXPECT_EQ(text.alignment, Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(text.text, QStringLiteral("[prndbdst.\"成品名称\"]"));
    // The text element gave no expressions, size or family attributes, so these three checks show
    // the defaults: expressions on, 10 pt, and an empty family.
    EXPECT_TRUE(text.expressions);
    EXPECT_EQ(text.font.sizePt, 10);
    EXPECT_TRUE(text.font.family.isEmpty());
    EXPECT_EQ(band.objects[1].symbology, BarcodeSymbology::QrCode);
    EXPECT_EQ(band.objects[1].text, QStringLiteral("ABC"));
    EXPECT_EQ(band.objects[2].kind, ReportObjectKind::Line);
}

TEST(ReportLayoutXml, FindObjectIgnoresLetterCase)
{
    ReportLayout layout = fullLayout();
    ASSERT_NE(layout.findObject(QStringLiteral("JEXX")), nullptr);
    EXPECT_EQ(layout.findObject(QStringLiteral("JEXX"))->name, QStringLiteral("jexx"));
    EXPECT_EQ(layout.findObject(QStringLiteral("GsBz"))->kind, ReportObjectKind::Picture);
    EXPECT_EQ(layout.findObject(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(layout.findObject(QString()), nullptr); // unnamed objects are not found by an empty name

    // Changing an object of a copy leaves the original alone.
    ReportLayout copy = layout;
    // findObject returns a writable pointer into the copy's own objects. The two checks below show
    // the copy does not share object storage with layout.
    copy.findObject(QStringLiteral("jexx"))->text = QStringLiteral("改过");
    EXPECT_NE(layout.findObject(QStringLiteral("jexx"))->text, QStringLiteral("改过"));
    EXPECT_EQ(copy.findObject(QStringLiteral("jexx"))->text, QStringLiteral("改过"));
}

// what becomes the generated test name, and xml is the input that readXml must refuse.
struct Damaged
{
    const char *what;
    const char *xml;
};

class DamagedLayout : public ::testing::TestWithParam<Damaged>
{
};

// Reads into a fully populated layout, so a partial read would show as a difference from a fresh
// fullLayout(). The message must start with a fixed prefix and contain 行, so it names where in the
// text the fault lies.
TEST_P(DamagedLayout, IsRefusedWithAMessageAndLeavesTheLayoutAlone)
{
    ReportLayout layout = fullLayout();
    QString error;
    EXPECT_FALSE(layout.readXml(GetParam().xml, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("报表格式已损坏"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("行"))) << error.toStdString();
    EXPECT_TRUE(layout == fullLayout());
}

// The cases cover input that is not well-formed XML, a wrong root element, unknown elements and
// attributes, unparsable numbers and names, a child element inside text, and values out of range
// such as a zero font size or a negative padTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLayout,
    ::testing::Values(
        Damaged{"empty", ""}, Damaged{"not xml", "PK\x03\x04 binary"},
        Damaged{"cut off",
                "<report><page width=\"210\" height=\"297\"/><band kind=\"data\" height=\"7\"><text x=\"1\""},
        Damaged{"other root", "<TfrxReport Version=\"4.0\"/>"},
        Damaged{"unknown element",
                "<report><band kind=\"data\" height=\"7\"><memo x=\"1\"/></band></report>"},
        Damaged{"unknown attribute",
                "<report><band kind=\"data\" height=\"7\"><text x=\"1\" colour=\"red\"/></band></report>"},
        Damaged{"bad number", "<report><band kind=\"data\" height=\"7mm\"/></report>"},
        Damaged{"bad band kind", "<report><band kind=\"detail\" height=\"7\"/></report>"},
        Damaged{"band without kind", "<report><band height=\"7\"/></report>"},
        Damaged{"bad alignment",
                "<report><band kind=\"data\" height=\"7\"><text align=\"middle\"/></band></report>"},
        Damaged{"bad frame",
                "<report><band kind=\"data\" height=\"7\"><text frame=\"left centre\"/></band></report>"},
        Damaged{"bad barcode type",
                "<report><band kind=\"data\" height=\"7\"><barcode type=\"pdf417\"/></band></report>"},
        Damaged{"element inside text",
                "<report><band kind=\"data\" height=\"7\"><text><b>x</b></text></band></report>"},
        Damaged{"zero font size",
                "<report><band kind=\"data\" height=\"7\"><text size=\"0\"/></band></report>"},
        Damaged{"negative padTo", "<report><band kind=\"data\" height=\"7\" padTo=\"-5\"/></report>"}),
    [](const ::testing::TestParamInfo<Damaged> &info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // byte becomes '_', turning "not xml" into "not_xml". The unsigned char cast keeps isalnum
        // defined for bytes above 127.
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

struct Formatted
{
    QVariant value;
    const char *format;
    const char *expected;
};

class ReportValueFormat : public ::testing::TestWithParam<Formatted>
{
};

TEST_P(ReportValueFormat, PrintsAsTheLayoutAsks)
{
    const Formatted &c = GetParam();
    // The streamed text after the check prints the value and format of a failing case, since the
    // generated names are only indices.
    EXPECT_EQ(formatReportValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
        << c.value.toString().toStdString() << " under \"" << c.format << "\"";
}

// Worked cases: ",#.00" prints 0.5 as ".50" with no leading digit, and "0.00" rounds 2.675 up to
// "2.68" and prints -0.001 as "0.00" with no sign. Sections split by ';' serve positive, negative
// and zero values, so 0 under "0.00;-0.00;" prints nothing and -3 under "0.00;(0.00)" prints
// "(3.00)". Numeric strings are formatted like numbers, other strings pass through unchanged. An
// empty format prints the shortest form, and null or invalid values print empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportValueFormat,
    ::testing::Values(
        Formatted{1234.5, "0.00", "1234.50"}, Formatted{1234.5, ",#.00", "1,234.50"},
        Formatted{0.5, ",#.00", ".50"}, Formatted{1234567.891, "###,###,###.##", "1,234,567.89"},
        Formatted{1234.5, "###,###,###.##", "1,234.5"}, Formatted{1000000, "#,##0.00", "1,000,000.00"},
        Formatted{2.675, "0.00", "2.68"}, Formatted{-1234.5, ",#.00", "-1,234.50"},
        Formatted{-0.001, "0.00", "0.00"}, Formatted{12345.678, "0", "12346"}, Formatted{7, "000", "007"},
        Formatted{123.45, "￥,#.00", "￥123.45"}, Formatted{12.5, "0.00元", "12.50元"},
        Formatted{0, "0.00;-0.00;", ""}, Formatted{-3, "0.00;(0.00)", "(3.00)"},
        Formatted{QStringLiteral("1234.5"), ",#.00", "1,234.50"},
        Formatted{QStringLiteral("020-8765"), "0.00", "020-8765"}, Formatted{12.5, "", "12.5"},
        Formatted{3.0, "", "3"}, Formatted{qlonglong(42), "", "42"},
        Formatted{QDate(2024, 3, 5), "yyyy-MM-dd", "2024-03-05"},
        Formatted{QDate(2024, 3, 5), "", "2024-03-05"},
        Formatted{QDate(2024, 3, 5), "yyyy年MM月dd日", "2024年03月05日"},
        Formatted{QDateTime(QDate(2024, 3, 5), QTime(14, 30)), "yyyy-MM-dd hh:mm", "2024-03-05 14:30"},
        Formatted{QStringLiteral("2024-03-05"), "yyyy年M月d日", "2024年3月5日"},
        Formatted{QStringLiteral("2024-03-05 08:09:10"), "MM/dd hh:mm", "03/05 08:09"},
        Formatted{QStringLiteral("2024年03月05日"), "yyyy-MM-dd", "2024年03月05日"},
        Formatted{QVariant(), "0.00", ""}, Formatted{QVariant(QMetaType(QMetaType::Double)), "0.00", ""},
        Formatted{QStringLiteral("文字"), "", "文字"}));

} // namespace
