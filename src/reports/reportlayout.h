#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A report layout: one page setup and a list of bands holding objects, all measures in mm.
// It is stored as a small XML document, written by the designer or by hand:
//
//   <report name="送货单">
//     <page width="210" height="140" left="10" top="10" right="10" bottom="8"/>
//     <band kind="reportTitle" height="20">
//       <text name="gsmc" x="0" y="0" width="190" height="9" size="16" bold="true" align="center"/>
//       <picture name="gsbz" x="0" y="0" width="18" height="18"/>
//     </band>
//     <band kind="dataHeader" height="7">
//       <text x="0" y="0" width="12" height="7" frame="all" align="center">序号</text>
//     </band>
//     <band kind="data" dataset="prndbdst" height="7" padTo="5">
//       <text x="0" y="0" width="12" height="7" frame="all" align="center">[Line#]</text>
//       <text x="12" y="0" width="60" height="7" frame="all">[prndbdst."成品名称"]</text>
//     </band>
//     <band kind="dataFooter" height="7">
//       <text x="0" y="0" width="72" height="7" format=",#.00">合计: [SUM(&lt;prndbdst."数量"&gt;)]</text>
//     </band>
//   </report>
//
// <page>: width and height of the paper as it is fed (portrait), orientation "portrait" or
// "landscape" (turns the paper), margins left/top/right/bottom. Band kinds: reportTitle (top of
// the first page), pageHeader and pageFooter (every page), data (once per row of its dataset,
// padTo="N" adds blank framed rows up to a multiple of N), dataHeader (belongs to the next data
// band, repeated after a page break), dataFooter (belongs to the previous data band) and summary
// (after the last data). canGrow="true" lets a band grow with word-wrapped text; objects that
// reach its bottom grow with it so table frames stay closed.
// Objects: text, picture, barcode, line and rect, each with name, x, y, width and height
// relative to its band (x from the left margin). A line runs from (x, y) to (x+width,
// y+height). Other attributes, written only when not default: font (family, default
// "WenQuanYi Micro Hei"), size (pt), bold, italic, underline, align (left|center|right|justify),
// valign (top|center|bottom, default center), wordWrap, format (display format of the values:
// "0.00", ",#.00", "yyyy-MM-dd"), charSpacing (mm per character box, for pre-printed forms),
// padding (mm inside the box, default 0.5), frame ("all" or some of "left top right bottom"),
// lineWidth (mm), color and fill ("#rrggbb"), expressions="false" (text printed as it is),
// visible, keepAspect (pictures), type (barcodes: code128, ean13, qr) and showText.
// A text's content and a barcode's data are the element's text; a picture's is base64.
// The expressions a text may hold are described in reportrenderer.h.

enum class BandKind
{
    ReportTitle,
    PageHeader,
    DataHeader,
    Data,
    DataFooter,
    PageFooter,
    Summary,
};

enum class ReportObjectKind
{
    Text,
    Picture,
    Barcode,
    Line,
    Rectangle,
};

enum class BarcodeSymbology
{
    Code128,
    Ean13,
    QrCode,
};

enum FrameSide
{
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15,
};

struct ReportFont
{
    QString family; // empty: the default family
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont &) const = default;
};

struct ReportObject
{
    ReportObjectKind kind = ReportObjectKind::Text;
    QString name;
    QRectF rect; // mm; relative to the band while in a layout, to the paper in a prepared page
    bool visible = true;

    // Text: the content with [..] expressions. Barcode: the data, also with expressions.
    QString text;
    bool expressions = true;
    QString format;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    double charSpacing = 0; // mm per character box; 0 keeps the font's own spacing
    double padding = 0.5;

    int frames = FrameNone;
    double lineWidth = 0.2; // frames, lines and rectangles
    QColor color = Qt::black;
    QColor fill; // invalid: transparent

    QByteArray picture; // encoded image as stored (PNG, JPEG, ...)
    bool keepAspect = true;

    BarcodeSymbology symbology = BarcodeSymbology::Code128;
    bool showText = true;

    bool operator==(const ReportObject &) const = default;
};

struct ReportBand
{
    BandKind kind = BandKind::Data;
    double height = 10;
    QString dataset; // data bands
    int padTo = 0;   // data bands: blank rows up to a multiple of this
    bool canGrow = false;
    QList<ReportObject> objects;

    bool operator==(const ReportBand &) const = default;
};

struct ReportPageSetup
{
    QSizeF paperSize{210, 297}; // as fed, before orientation
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};

    // The page as printed on: the paper turned by the orientation.
    QSizeF pageSize() const;
    QPageLayout pageLayout() const;
    void setPageLayout(const QPageLayout &layout);

    bool operator==(const ReportPageSetup &) const = default;
};

class ReportLayout
{
public:
    // Used when a layout names no font, and as the fallback for Chinese text.
    static QString defaultFontFamily();

    QString name;
    ReportPageSetup page;
    QList<ReportBand> bands;

    bool isEmpty() const { return bands.isEmpty(); }
    // Finds an object by name in any band, ignoring letter case; nullptr when there is none.
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;

    // Reads a layout; on damaged or unknown content returns false with a message the caller
    // can show, and leaves this layout unchanged.
    bool readXml(const QByteArray &xml, QString *error = nullptr);
    QByteArray toXml() const;

    bool operator==(const ReportLayout &) const = default;
};
