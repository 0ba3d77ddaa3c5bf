/*
 * Converts a ReportLayout to and from its XML text, and implements the page-setup and lookup
 * helpers declared for the layout types. Small name tables map enum and flag values to attribute
 * text in both directions. Writer walks page, bands and objects in order, leaving out any object
 * attribute equal to a default-constructed ReportObject. Reader walks the same tree, checks each
 * attribute name against a known list, parses values with the same defaults as fallbacks, and
 * keeps only the first error with its position. readXml fills a fresh layout and moves it into
 * *this only when the whole document was read.
 */
#include "reports/reportlayout.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace {

// Links an attribute text to an integer enum or flag value; each table of these serves writing
// (value to name) and reading (name to value).
struct Named
{
    const char *name;
    int value;
};

// The first entry matters beyond its own value, because nameOf falls back to it for a value no
// entry holds.
const Named kBandKinds[] = {
    {"reportTitle", int(BandKind::ReportTitle)}, {"pageHeader", int(BandKind::PageHeader)},
    {"dataHeader", int(BandKind::DataHeader)},   {"data", int(BandKind::Data)},
    {"dataFooter", int(BandKind::DataFooter)},   {"pageFooter", int(BandKind::PageFooter)},
    {"summary", int(BandKind::Summary)},
};

const Named kObjectKinds[] = {
    {"text", int(ReportObjectKind::Text)},       {"picture", int(ReportObjectKind::Picture)},
    {"barcode", int(ReportObjectKind::Barcode)}, {"line", int(ReportObjectKind::Line)},
    {"rect", int(ReportObjectKind::Rectangle)},
};

const Named kSymbologies[] = {
    {"code128", int(BarcodeSymbology::Code128)},
    {"ean13", int(BarcodeSymbology::Ean13)},
    {"qr", int(BarcodeSymbology::QrCode)},
};

// Values are Qt alignment flags; the writer masks out the horizontal or vertical part before
// looking one up here.
const Named kHAlign[] = {
    {"left", Qt::AlignLeft},
    {"center", Qt::AlignHCenter},
    {"right", Qt::AlignRight},
    {"justify", Qt::AlignJustify},
};

const Named kVAlign[] = {{"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};

// Single bits that combine into an object's frames value, e.g. left and bottom give 1 | 8 = 9.
const Named kSides[] = {
    {"left", FrameLeft}, {"top", FrameTop}, {"right", FrameRight}, {"bottom", FrameBottom}};

// Linear search by value. A value matching no entry gets the first entry's name, e.g. a horizontal
// alignment part of 0 is written as "left".
template <size_t N> QString nameOf(const Named (&table)[N], int value)
{
    for (const Named &n : table)
        if (n.value == value)
            return QString::fromLatin1(n.name);
    return QString::fromLatin1(table[0].name);
}

// Exact, case-sensitive comparison; nullopt lets each caller report the unknown name in its own
// way.
template <size_t N> std::optional<int> valueOf(const Named (&table)[N], QStringView name)
{
    for (const Named &n : table)
        if (name == QLatin1String(n.name))
            return n.value;
    return std::nullopt;
}

// Three decimals are finer than any printer places a line; the text form is stable under a
// read and a second write.
QString number(double v)
{
    // The 'f' format always yields a decimal point, so stripping zeros stops there: 12.5 gives
    // "12.500" then "12.5", 100 gives "100.000" then "100." then "100", and -0.0004 rounds to
    // "-0.000", ends as "-0" and becomes "0".
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// FrameAll is written as "all"; any other set lists side names in kSides order joined by spaces,
// e.g. 5 gives "left right". FrameNone would give an empty string, but writeObject never writes
// that case.
QString framesText(int frames)
{
    if (frames == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    for (const Named &side : kSides)
        if (frames & side.value)
            parts << QString::fromLatin1(side.name);
    return parts.join(QLatin1Char(' '));
}

// Streams XML into the caller's byte array; auto-formatting indents nested elements.
class Writer
{
public:
    explicit Writer(QByteArray *out) : m_xml(out) { m_xml.setAutoFormatting(true); }

    void write(const ReportLayout &layout)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("report"));
        // An empty name is omitted; the reader takes a missing name as an empty string, so it
        // reads back equal.
        if (!layout.name.isEmpty())
            m_xml.writeAttribute(QStringLiteral("name"), layout.name);
        // The page element comes before the bands, and the reader accepts only one page element.
        writePage(layout.page);
        for (const ReportBand &band : layout.bands)
            writeBand(band);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    void attr(const char *name, const QString &value)
    {
        m_xml.writeAttribute(QString::fromLatin1(name), value);
    }
    // Numbers pass through number(), so they have at most three decimals and no trailing zeros.
    void num(const char *name, double value) { attr(name, number(value)); }
    void flag(const char *name, bool value)
    {
        attr(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // Sizes and margins are all written; orientation only for landscape, since the reader takes a
    // missing orientation as portrait.
    void writePage(const ReportPageSetup &page)
    {
        m_xml.writeStartElement(QStringLiteral("page"));
        num("width", page.paperSize.width());
        num("height", page.paperSize.height());
        if (page.orientation == QPageLayout::Landscape)
            attr("orientation", QStringLiteral("landscape"));
        num("left", page.margins.left());
        num("top", page.margins.top());
        num("right", page.margins.right());
        num("bottom", page.margins.bottom());
        m_xml.writeEndElement();
    }

    // kind is written every time because the reader rejects a band without it; padTo and canGrow
    // only when set.
    void writeBand(const ReportBand &band)
    {
        m_xml.writeStartElement(QStringLiteral("band"));
        attr("kind", nameOf(kBandKinds, int(band.kind)));
        num("height", band.height);
        if (!band.dataset.isEmpty())
            attr("dataset", band.dataset);
        if (band.padTo > 0)
            attr("padTo", QString::number(band.padTo));
        if (band.canGrow)
            flag("canGrow", true);
        for (const ReportObject &object : band.objects)
            writeObject(object);
        m_xml.writeEndElement();
    }

    void writeObject(const ReportObject &o)
    {
        // The reader uses the same default-constructed object for its fallbacks, so every omitted
        // attribute reads back as the value it had.
        const ReportObject d; // defaults are left out
        // The element name carries the kind; the reader derives the kind from it, not from an
        // attribute.
        m_xml.writeStartElement(nameOf(kObjectKinds, int(o.kind)));
        if (!o.name.isEmpty())
            attr("name", o.name);
        num("x", o.rect.x());
        num("y", o.rect.y());
        num("width", o.rect.width());
        num("height", o.rect.height());
        // Font attributes are written only for text and barcode objects, as only those carry text.
        const bool textual = o.kind == ReportObjectKind::Text || o.kind == ReportObjectKind::Barcode;
        if (textual) {
            if (!o.font.family.isEmpty())
                attr("font", o.font.family);
            if (o.font.sizePt != d.font.sizePt)
                num("size", o.font.sizePt);
            if (o.font.bold)
                flag("bold", true);
            if (o.font.italic)
                flag("italic", true);
            if (o.font.underline)
                flag("underline", true);
        }
        if (o.kind == ReportObjectKind::Text) {
            // Alignment is split into its horizontal and vertical parts, and each is written by
            // name only when it differs from the default's part.
            const int h = int(o.alignment & Qt::AlignHorizontal_Mask);
            const int v = int(o.alignment & Qt::AlignVertical_Mask);
            if (h != int(d.alignment & Qt::AlignHorizontal_Mask))
                attr("align", nameOf(kHAlign, h));
            if (v != int(d.alignment & Qt::AlignVertical_Mask))
                attr("valign", nameOf(kVAlign, v));
            if (o.wordWrap)
                flag("wordWrap", true);
            if (!o.format.isEmpty())
                attr("format", o.format);
            if (o.charSpacing != d.charSpacing)
                num("charSpacing", o.charSpacing);
            if (o.padding != d.padding)
                num("padding", o.padding);
        }
        // The symbology is written even when it is the default one.
        if (o.kind == ReportObjectKind::Barcode) {
            attr("type", nameOf(kSymbologies, int(o.symbology)));
            if (!o.showText)
                flag("showText", false);
        }
        if (o.kind == ReportObjectKind::Picture && !o.keepAspect)
            flag("keepAspect", false);
        if (o.frames != FrameNone)
            attr("frame", framesText(o.frames));
        if (o.lineWidth != d.lineWidth)
            num("lineWidth", o.lineWidth);
        // QColor::name() gives "#rrggbb", so only the colour's red, green and blue reach the file.
        if (o.color != d.color)
            attr("color", o.color.name());
        // An invalid fill means no fill and is left out.
        if (o.fill.isValid())
            attr("fill", o.fill.name());
        if (textual && !o.expressions)
            flag("expressions", false);
        if (!o.visible)
            flag("visible", false);
        // The content goes out as element text: the text for text and barcode objects, base64 for
        // pictures; lines and rectangles have none.
        if (textual && !o.text.isEmpty())
            m_xml.writeCharacters(o.text);
        if (o.kind == ReportObjectKind::Picture && !o.picture.isEmpty())
            m_xml.writeCharacters(QString::fromLatin1(o.picture.toBase64()));
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
};

// Parses XML from a byte array into a layout. m_error holds the first failure only; every step
// checks ok() and stops after it.
class Reader
{
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml) {}

    bool read(ReportLayout *layout)
    {
        // False here means an empty document or a parse error before the root; finish() records
        // the parser's message when fail() found none.
        if (!m_xml.readNextStartElement()) {
            fail(QStringLiteral("没有报表内容"));
            return finish();
        }
        if (m_xml.name() != QLatin1String("report")) {
            fail(QStringLiteral("根元素应为 <report>，而不是 <%1>").arg(m_xml.name()));
            return finish();
        }
        const QXmlStreamAttributes attrs = m_xml.attributes();
        // Any attribute other than name on the root is an error.
        checkAttributes(attrs, {"name"});
        layout->name = attrs.value(QLatin1String("name")).toString();
        bool pageSeen = false;
        // Child elements are handled until the first error; a band is appended even when it
        // failed, which matters little since read then returns false and readXml discards the
        // result.
        while (ok() && m_xml.readNextStartElement()) {
            // A second page element falls through to unexpected().
            if (m_xml.name() == QLatin1String("page") && !pageSeen) {
                pageSeen = true;
                readPage(&layout->page);
            } else if (m_xml.name() == QLatin1String("band")) {
                ReportBand band;
                readBand(&band);
                layout->bands << band;
            } else {
                unexpected();
            }
        }
        return finish();
    }

    QString error() const { return m_error; }

private:
    // Combines this reader's own message with the XML parser's error state.
    bool ok() const { return m_error.isEmpty() && !m_xml.hasError(); }

    // Only the first message is kept, prefixed with the reader's current line and column.
    void fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("第 %1 行第 %2 列：%3")
                          .arg(m_xml.lineNumber())
                          .arg(m_xml.columnNumber())
                          .arg(message);
    }

    // Turns a parser error into a message if nothing failed before; the result is true only when
    // no error of either kind occurred.
    bool finish()
    {
        if (m_error.isEmpty() && m_xml.hasError())
            fail(m_xml.errorString());
        return m_error.isEmpty();
    }

    void unexpected() { fail(QStringLiteral("不认识的元素 <%1>").arg(m_xml.name())); }

    // Each attribute name is compared with every known name; because fail keeps the first message,
    // only the first unknown attribute is reported.
    void checkAttributes(const QXmlStreamAttributes &attrs, std::initializer_list<const char *> known)
    {
        for (const QXmlStreamAttribute &a : attrs) {
            bool found = false;
            for (const char *k : known)
                found = found || a.name() == QLatin1String(k);
            if (!found)
                fail(QStringLiteral("<%1> 不认识属性 %2").arg(m_xml.name(), a.name()));
        }
    }

    double num(const QXmlStreamAttributes &attrs, const char *name, double fallback)
    {
        const QStringView text = attrs.value(QLatin1String(name));
        if (text.isNull())
            return fallback;
        bool good = false;
        const double v = text.toDouble(&good);
        if (!good || !std::isfinite(v)) {
            fail(QStringLiteral("属性 %1 应为数字：\"%2\"").arg(QLatin1String(name), text));
            return fallback;
        }
        return v;
    }

    // Only "true", "1", "false" and "0" are accepted; anything else fails and returns the
    // fallback.
    bool flag(const QXmlStreamAttributes &attrs, const char *name, bool fallback)
    {
        const QStringView text = attrs.value(QLatin1String(name));
        if (text.isNull())
            return fallback;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        fail(QStringLiteral("属性 %1 应为 true 或 false：\"%2\"").arg(QLatin1String(name), text));
        return fallback;
    }

    // Maps the attribute text through the table; an unknown name fails and the fallback is
    // returned.
    template <size_t N>
    int choice(const QXmlStreamAttributes &attrs, const char *name, const Named (&table)[N], int fallback)
    {
        const QStringView text = attrs.value(QLatin1String(name));
        if (text.isNull())
            return fallback;
        if (const auto v = valueOf(table, text))
            return *v;
        fail(QStringLiteral("属性 %1 的值 \"%2\" 不认识").arg(QLatin1String(name), text));
        return fallback;
    }

    // Text QColor::fromString cannot parse fails and yields the fallback.
    QColor color(const QXmlStreamAttributes &attrs, const char *name, const QColor &fallback)
    {
        const QStringView text = attrs.value(QLatin1String(name));
        if (text.isNull())
            return fallback;
        const QColor c = QColor::fromString(text);
        if (!c.isValid())
            fail(QStringLiteral("属性 %1 应为颜色 #rrggbb：\"%2\"").arg(QLatin1String(name), text));
        return c.isValid() ? c : fallback;
    }

    // The fallbacks 210 by 297 and 10 mm margins match ReportPageSetup's defaults.
    void readPage(ReportPageSetup *page)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        checkAttributes(a, {"width", "height", "orientation", "left", "top", "right", "bottom"});
        page->paperSize = QSizeF(num(a, "width", 210), num(a, "height", 297));
        const QStringView orientation = a.value(QLatin1String("orientation"));
        // An unknown orientation fails and leaves the page's orientation as it was.
        if (orientation == QLatin1String("landscape"))
            page->orientation = QPageLayout::Landscape;
        else if (orientation.isNull() || orientation == QLatin1String("portrait"))
            page->orientation = QPageLayout::Portrait;
        else
            fail(QStringLiteral("属性 orientation 应为 portrait 或 landscape"));
        page->margins =
            QMarginsF(num(a, "left", 10), num(a, "top", 10), num(a, "right", 10), num(a, "bottom", 10));
        // The margins are not range-checked here.
        if (page->paperSize.width() <= 0 || page->paperSize.height() <= 0)
            fail(QStringLiteral("纸张尺寸必须大于零"));
        // Page must be empty: if a child element follows it is an error, otherwise this call moves
        // the reader past the page's end tag, so the outer loop resumes at the next sibling.
        if (ok() && m_xml.readNextStartElement())
            unexpected();
    }

    // Reads a band's attributes, then each child element as an object until the band's end tag.
    void readBand(ReportBand *band)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        checkAttributes(a, {"kind", "height", "dataset", "padTo", "canGrow"});
        // A missing kind fails here; choice then yields Data, but the error is already recorded.
        if (a.value(QLatin1String("kind")).isNull())
            fail(QStringLiteral("<band> 缺少属性 kind"));
        band->kind = BandKind(choice(a, "kind", kBandKinds, int(BandKind::Data)));
        band->height = num(a, "height", 10);
        band->dataset = a.value(QLatin1String("dataset")).toString();
        // padTo is parsed as a number and truncated, so "5.9" becomes 5; negatives are caught
        // below.
        band->padTo = int(num(a, "padTo", 0));
        band->canGrow = flag(a, "canGrow", false);
        if (band->height < 0 || band->padTo < 0)
            fail(QStringLiteral("<band> 的 height 和 padTo 不能为负数"));
        // readObject reads through each object's end tag, so the next call finds the next sibling
        // object.
        while (ok() && m_xml.readNextStartElement()) {
            const auto kind = valueOf(kObjectKinds, m_xml.name());
            if (!kind) {
                // The loop would otherwise go on reading inside the unknown element.
                unexpected();
                break;
            }
            ReportObject object;
            object.kind = ReportObjectKind(*kind);
            readObject(&object);
            band->objects << object;
        }
    }

    void readObject(ReportObject *o)
    {
        // Same defaults as the writer's, so omitted attributes round-trip.
        const ReportObject d;
        const QXmlStreamAttributes a = m_xml.attributes();
        // All object kinds share one attribute list, so e.g. keepAspect on a text object is
        // accepted and stored.
        checkAttributes(a, {"name",      "x",      "y",        "width",       "height",
                            "font",      "size",   "bold",     "italic",      "underline",
                            "align",     "valign", "wordWrap", "format",      "charSpacing",
                            "padding",   "type",   "showText", "keepAspect",  "frame",
                            "lineWidth", "color",  "fill",     "expressions", "visible"});
        o->name = a.value(QLatin1String("name")).toString();
        // Missing coordinates and sizes read as 0; they are not checked for sign.
        o->rect = QRectF(num(a, "x", 0), num(a, "y", 0), num(a, "width", 0), num(a, "height", 0));
        o->font.family = a.value(QLatin1String("font")).toString();
        // The size falls back to the default, and zero or negative sizes fail.
        o->font.sizePt = num(a, "size", d.font.sizePt);
        if (o->font.sizePt <= 0)
            fail(QStringLiteral("字号必须大于零"));
        o->font.bold = flag(a, "bold", false);
        o->font.italic = flag(a, "italic", false);
        o->font.underline = flag(a, "underline", false);
        const int h = choice(a, "align", kHAlign, int(d.alignment & Qt::AlignHorizontal_Mask));
        const int v = choice(a, "valign", kVAlign, int(d.alignment & Qt::AlignVertical_Mask));
        // A missing align or valign keeps the default's part for that direction only.
        o->alignment = Qt::Alignment(h | v);
        o->wordWrap = flag(a, "wordWrap", false);
        o->format = a.value(QLatin1String("format")).toString();
        o->charSpacing = num(a, "charSpacing", 0);
        o->padding = num(a, "padding", d.padding);
        o->symbology = BarcodeSymbology(choice(a, "type", kSymbologies, int(d.symbology)));
        o->showText = flag(a, "showText", true);
        o->keepAspect = flag(a, "keepAspect", true);
        o->frames = readFrames(a.value(QLatin1String("frame")));
        o->lineWidth = num(a, "lineWidth", d.lineWidth);
        o->color = color(a, "color", d.color);
        o->fill = color(a, "fill", QColor());
        o->expressions = flag(a, "expressions", true);
        o->visible = flag(a, "visible", true);
        // After an error the content is not read; the band and report loops stop on the same
        // error.
        if (!ok())
            return;
        // Reads the text up to this element's end tag; a child element inside an object sets a
        // parser error, which ok() and finish() pick up.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (o->kind == ReportObjectKind::Picture) {
            // Surrounding whitespace, such as hand indentation, is removed before decoding; empty
            // content gives an empty picture.
            const auto decoded = QByteArray::fromBase64Encoding(content.trimmed().toLatin1());
            if (!decoded)
                fail(QStringLiteral("图片内容不是 base64"));
            o->picture = *decoded;
        } else if (o->kind == ReportObjectKind::Text || o->kind == ReportObjectKind::Barcode) {
            // Text is kept exactly as written, with no trimming; lines and rectangles ignore their
            // content.
            o->text = content;
        }
    }

    // Absent gives FrameNone and "all" gives FrameAll; otherwise space-separated side names are
    // OR-ed, e.g. "left  bottom" gives 9 and a repeated name changes nothing. An empty value gives
    // FrameNone.
    int readFrames(QStringView text)
    {
        if (text.isNull())
            return FrameNone;
        if (text.trimmed() == QLatin1String("all"))
            return FrameAll;
        int frames = FrameNone;
        for (QStringView part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto side = valueOf(kSides, part);
            if (!side)
                fail(QStringLiteral("属性 frame 的值 \"%1\" 不认识").arg(part));
            else
                frames |= *side;
        }
        return frames;
    }

    QXmlStreamReader m_xml;
    QString m_error;
};

} // namespace

// Landscape swaps the paper's sides, e.g. 210 by 297 becomes 297 by 210.
QSizeF ReportPageSetup::pageSize() const
{
    return orientation == QPageLayout::Landscape ? paperSize.transposed() : paperSize;
}

// ExactMatch keeps the paper size as given instead of snapping it to a nearby standard size; the
// minimum margins are zero.
QPageLayout ReportPageSetup::pageLayout() const
{
    const QPageSize size(paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, orientation, margins, QPageLayout::Millimeter, QMarginsF());
}

// The inverse of pageLayout, reading size and margins in millimetres.
void ReportPageSetup::setPageLayout(const QPageLayout &layout)
{
    paperSize = layout.pageSize().size(QPageSize::Millimeter);
    orientation = layout.orientation();
    margins = layout.margins(QPageLayout::Millimeter);
}

// Returns one fixed family name.
QString ReportLayout::defaultFontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

// An empty name never matches, so unnamed objects can't be found; when names repeat ignoring case,
// the first one in band order is returned.
ReportObject *ReportLayout::findObject(const QString &name)
{
    // Non-const iteration detaches shared lists, so a copy of the layout stays untouched.
    if (name.isEmpty())
        return nullptr;
    for (ReportBand &band : bands)
        for (ReportObject &object : band.objects)
            if (object.name.compare(name, Qt::CaseInsensitive) == 0)
                return &object;
    return nullptr;
}

// Same search as the non-const overload, without detaching the lists.
const ReportObject *ReportLayout::findObject(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const ReportBand &band : bands)
        for (const ReportObject &object : band.objects)
            if (object.name.compare(name, Qt::CaseInsensitive) == 0)
                return &object;
    return nullptr;
}

// Reads into a temporary so a failure leaves this layout unchanged; the reader's message is
// wrapped in a general one.
bool ReportLayout::readXml(const QByteArray &xml, QString *error)
{
    ReportLayout read;
    Reader reader(xml);
    if (!reader.read(&read)) {
        if (error)
            *error = QStringLiteral("报表格式已损坏（%1）").arg(reader.error());
        return false;
    }
    *this = std::move(read);
    return true;
}

// Writer appends the document to the empty array.
QByteArray ReportLayout::toXml() const
{
    QByteArray out;
    Writer(&out).write(*this);
    return out;
}
