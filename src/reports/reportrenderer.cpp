/*
 * Turns a report layout and its data into prepared pages of positioned objects, and paints those
 * pages on any paint device. Builder walks the layout's bands in order (title, page header, each
 * data group's header, rows and footer, then summary), placing objects in mm from the paper's
 * top-left corner. It starts a new page whenever a band would pass the limit above the page
 * footer, and records which data rows land on each page. Evaluator replaces bracketed expressions
 * only after every page exists, so page numbers, total pages and per-page sums are known.
 * pageImage, writePdf and print all draw through paintPage, which scales mm by the device's
 * logical DPI.
 */
#include "reports/reportrenderer.h"

#include "reports/barcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>
#include <optional>

namespace {

constexpr double kMmPerInch = 25.4;
// Tolerance for the fit test and for matching a cell's bottom to its band's bottom, so float
// rounding does not push a band that exactly fills the space onto a new page.
constexpr double kEpsilon = 0.001; // mm

// Where a placed object stands in the data when its text is worked out.
struct Context
{
    // A dataset missing here is read at row 0 by the evaluator.
    QHash<QString, int> rows; // dataset (lower case) -> current row
    // 1-based number of the current data row; 0 outside a data row, where Line# prints nothing.
    int line = 0;
    // 0-based index of the page the object was placed on; Page# adds 1.
    int page = 0;
};

// A copy of a layout object with its rect already moved to page mm, plus the data position at the
// moment it was placed.
struct Placed
{
    ReportObject object;
    Context context;
    // Set for padding rows after the real data; their text is emptied when the pages are
    // evaluated.
    bool blank = false;
};

// A data band with the data header that came before it in the layout and the data footer that
// followed it.
struct DataGroup
{
    const ReportBand *header = nullptr;
    const ReportBand *data = nullptr;
    const ReportBand *footer = nullptr;
};

// The default family is always listed as a fallback, and is listed alone when the object names no
// family or names the default itself.
QFont makeFont(const ReportFont &f)
{
    QFont font;
    const QString fallback = ReportLayout::defaultFontFamily();
    font.setFamilies(f.family.isEmpty() || f.family == fallback ? QStringList{fallback}
                                                                : QStringList{f.family, fallback});
    font.setPointSizeF(f.sizePt);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // The same line breaks on screen, on paper and in a PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Drawing and measuring both use these flags, so a measured height matches the painted text.
int textFlags(const ReportObject &o)
{
    int flags = int(o.alignment);
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Text expressions of one object, worked out once the pages are known.
class Evaluator
{
public:
    // rowsOnPage is indexed by page, then by lower-case dataset name, giving the rows printed on
    // that page; SUM(..., Page) reads it.
    Evaluator(const ReportData &data, const QList<QHash<QString, QList<int>>> &rowsOnPage, int totalPages)
        : m_data(data), m_rowsOnPage(rowsOnPage), m_totalPages(totalPages)
    {
    }

    // Each [...] is replaced by the value of its trimmed contents. From an unmatched '[' or ']'
    // on, the text is kept verbatim: "Sum: [a.b] yuan" becomes "Sum: " + value + " yuan", while
    // "Sum: [a.b" stays as it is.
    QString text(const ReportObject &o, const Context &ctx) const
    {
        if (!o.expressions)
            return o.text;
        QString out;
        qsizetype pos = 0;
        while (pos < o.text.size()) {
            const qsizetype open = o.text.indexOf(QLatin1Char('['), pos);
            if (open < 0)
                break;
            const qsizetype close = o.text.indexOf(QLatin1Char(']'), open + 1);
            if (close < 0)
                break;
            out += o.text.mid(pos, open - pos);
            out += evaluate(o.text.mid(open + 1, close - open - 1).trimmed(), o.format, ctx);
            pos = close + 1;
        }
        out += o.text.mid(pos);
        return out;
    }

private:
    struct FieldRef
    {
        QString dataset;
        QString field;
    };

    // Splits at the first dot, after removing optional <...> and quotes around the field:
    // <Orders."Unit price"> gives dataset "Orders" and field "Unit price". "a.b.c" gives dataset
    // "a" and field "b.c". No dot, or a dot at position 0, gives no reference.
    static std::optional<FieldRef> fieldRef(QString ref)
    {
        ref = ref.trimmed();
        if (ref.startsWith(QLatin1Char('<')) && ref.endsWith(QLatin1Char('>')))
            ref = ref.mid(1, ref.size() - 2).trimmed();
        const qsizetype dot = ref.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            return std::nullopt;
        QString field = ref.mid(dot + 1).trimmed();
        if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        return FieldRef{ref.left(dot).trimmed(), field};
    }

    // Splits "a - b + c" at signs with blanks around them that stand outside <...>, quotes and
    // parentheses; one term with sign +1 when there is no such sign.
    static QList<std::pair<int, QString>> terms(const QString &expr)
    {
        // "<a.x> - <a.y> + 2" gives {+1,"<a.x>"}, {-1,"<a.y>"}, {+1,"2"}, and each sign applies to
        // the term after it. "<a.x>-<a.y>" stays one term because the minus has no blanks around
        // it, and a minus inside <...> never splits because depth is above 0 there.
        QList<std::pair<int, QString>> parts;
        int depth = 0;
        bool quoted = false;
        int sign = 1;
        qsizetype start = 0;
        for (qsizetype i = 0; i < expr.size(); ++i) {
            const QChar c = expr.at(i);
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char('(') || c == QLatin1Char('<')))
                ++depth;
            else if (!quoted && (c == QLatin1Char(')') || c == QLatin1Char('>')))
                --depth;
            else if (!quoted && depth == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && i > 0 &&
                     i + 1 < expr.size() && expr.at(i - 1) == QLatin1Char(' ') && expr.at(i + 1) == QLatin1Char(' ')) {
                parts.append({sign, expr.mid(start, i - start).trimmed()});
                sign = c == QLatin1Char('-') ? -1 : 1;
                start = i + 1;
            }
        }
        parts.append({sign, expr.mid(start).trimmed()});
        return parts;
    }

    // A term is tried as a literal number, then as SUM(...), then as a field, then as a variable.
    // A missing dataset, an unknown variable or non-numeric text gives no value, which empties the
    // whole arithmetic expression.
    std::optional<double> number(const QString &term, const Context &ctx) const
    {
        bool ok = false;
        double v = term.toDouble(&ok);
        if (ok)
            return v;
        QVariant value;
        if (term.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && term.endsWith(QLatin1Char(')'))) {
            const auto total = sumOf(term.mid(4, term.size() - 5), ctx);
            if (!total)
                return std::nullopt;
            return *total;
        }
        if (const auto ref = fieldRef(term)) {
            const ReportDataset *set = m_data.dataset(ref->dataset);
            if (set)
                value = set->value(ctx.rows.value(ref->dataset.toLower(), 0), ref->field);
        } else {
            value = m_data.variable(term);
        }
        // An empty amount (nothing received yet) counts as 0.
        if (value.isNull() || value.toString().trimmed().isEmpty())
            return value.isValid() ? std::optional<double>(0.0) : std::nullopt;
        v = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }

    // Arithmetic is tried first, and any term without a number makes the result empty. The
    // built-in names, SUM, fields and variables are checked in that order. Variables come before
    // Date and Time, so a variable with one of those names hides the clock. Anything unrecognised
    // prints as an empty string.
    QString evaluate(const QString &expr, const QString &format, const Context &ctx) const
    {
        const auto parts = terms(expr);
        if (parts.size() > 1) {
            double total = 0;
            for (const auto &[sign, term] : parts) {
                const auto v = number(term, ctx);
                if (!v)
                    return {};
                total += sign * *v;
            }
            return formatReportValue(total, format);
        }
        if (expr.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
            return ctx.line > 0 ? QString::number(ctx.line) : QString();
        if (expr.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return QString::number(ctx.page + 1);
        if (expr.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0)
            return QString::number(m_totalPages);
        // The argument is everything between "SUM(" and the last ")": "SUM(<d.x>, Page)" passes
        // "<d.x>, Page".
        if (expr.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && expr.endsWith(QLatin1Char(')')))
            return sum(expr.mid(4, expr.size() - 5), format, ctx);
        if (const auto ref = fieldRef(expr)) {
            const ReportDataset *set = m_data.dataset(ref->dataset);
            if (!set)
                return {};
            return formatReportValue(set->value(ctx.rows.value(ref->dataset.toLower(), 0), ref->field),
                                     format);
        }
        const QVariant variable = m_data.variable(expr);
        if (variable.isValid())
            return formatReportValue(variable, format);
        if (expr.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return formatReportValue(m_data.now().date(), format);
        if (expr.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
            return formatReportValue(m_data.now().time(),
                                     format.isEmpty() ? QStringLiteral("hh:mm") : format);
        return {};
    }

    QString sum(const QString &args, const QString &format, const Context &ctx) const
    {
        const auto total = sumOf(args, ctx);
        return total ? formatReportValue(*total, format) : QString();
    }

    // The comma is searched for only after the last '>', so a comma inside <...> is not taken for
    // the scope separator. The only scope accepted is "Page"; any other scope, an unknown dataset
    // or an unknown field gives no value. Cells that are not numbers add 0.
    std::optional<double> sumOf(const QString &args, const Context &ctx) const
    {
        QString ref = args;
        bool pageOnly = false;
        const qsizetype close = args.lastIndexOf(QLatin1Char('>'));
        const qsizetype comma = args.indexOf(QLatin1Char(','), close < 0 ? 0 : close);
        if (comma >= 0) {
            ref = args.left(comma);
            const QString scope = args.mid(comma + 1).trimmed();
            if (scope.compare(QLatin1String("Page"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            pageOnly = true;
        }
        const auto field = fieldRef(ref);
        if (!field)
            return std::nullopt;
        const ReportDataset *set = m_data.dataset(field->dataset);
        if (!set || set->fieldIndex(field->field) < 0)
            return std::nullopt;
        double total = 0;
        auto add = [&](int row) {
            const QVariant v = set->value(row, field->field);
            total += v.toString().trimmed().toDouble();
        };
        // With rows 0–29 placed on page 0 and rows 30–44 on page 1, the page sum on page 1 adds
        // rows 30 to 44 only.
        if (pageOnly) {
            for (int row : m_rowsOnPage.value(ctx.page).value(field->dataset.toLower()))
                add(row);
        } else {
            // The whole-report sum covers every row of the dataset, whichever page it lands on.
            for (int row = 0; row < set->rowCount(); ++row)
                add(row);
        }
        return total;
    }

    const ReportData &m_data;
    const QList<QHash<QString, QList<int>>> &m_rowsOnPage;
    int m_totalPages;
};

// Measures text in mm the way it will be painted.
class Measurer
{
public:
    // A 1×1 image whose logical DPI comes from its dots per meter; at 1200 dpi, metrics are fine
    // enough that measured heights match what a printer lays out.
    Measurer() : m_device(1, 1, QImage::Format_RGB32)
    {
        m_device.setDotsPerMeterX(int(std::lround(kDpi / kMmPerInch * 1000)));
        m_device.setDotsPerMeterY(int(std::lround(kDpi / kMmPerInch * 1000)));
    }

    // The width inside the padding is converted to pixels and the text is laid out in a box 1e7 px
    // tall, with vertical alignment stripped, so only wrapping limits it. For example, 472 px of
    // text at about 47.24 px/mm gives 10 mm, plus the padding on both sides.
    double textHeight(const ReportObject &o, const QString &text) const
    {
        const double pxPerMm = m_device.logicalDpiY() / kMmPerInch;
        const double width =
            std::max(0.0, o.rect.width() - 2 * o.padding) * m_device.logicalDpiX() / kMmPerInch;
        const QFontMetricsF metrics(makeFont(o.font), &m_device);
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, width, 1e7), textFlags(o) & ~Qt::AlignVertical_Mask, text);
        return bounds.height() / pxPerMm + 2 * o.padding;
    }

private:
    static constexpr double kDpi = 1200;
    QImage m_device;
};

class Builder
{
public:
    // Only the first title, page header, page footer and summary count. A data header waits for
    // the next data band, and a second header before that band replaces it. A data footer joins
    // the latest group that has none; one before any data band is dropped.
    Builder(const ReportLayout &layout, const ReportData &data) : m_layout(layout), m_data(data)
    {
        const ReportBand *pendingHeader = nullptr;
        for (const ReportBand &band : layout.bands) {
            switch (band.kind) {
            case BandKind::ReportTitle:
                m_title = m_title ? m_title : &band;
                break;
            case BandKind::PageHeader:
                m_pageHeader = m_pageHeader ? m_pageHeader : &band;
                break;
            case BandKind::PageFooter:
                m_pageFooter = m_pageFooter ? m_pageFooter : &band;
                break;
            case BandKind::Summary:
                m_summary = m_summary ? m_summary : &band;
                break;
            case BandKind::DataHeader:
                pendingHeader = &band;
                break;
            case BandKind::Data:
                m_groups << DataGroup{pendingHeader, &band, nullptr};
                pendingHeader = nullptr;
                break;
            case BandKind::DataFooter:
                if (!m_groups.isEmpty() && !m_groups.last().footer)
                    m_groups.last().footer = &band;
                break;
            }
        }
    }

    PreparedReport build()
    {
        const QSizeF paper = m_layout.page.pageSize();
        const QMarginsF &m = m_layout.page.margins;
        // The bottom of the body area. An A4 page 297 mm tall with a 10 mm bottom margin and an 8
        // mm footer gives 279.
        m_limit = paper.height() - m.bottom() - (m_pageFooter ? m_pageFooter->height : 0);

        // The title goes on the first page only, and the page header is placed below it.
        startPage();
        if (m_title) {
            place(*m_title);
            // The title does not come back, so a band that does not fit under it moves on.
            m_pageHasContent = true;
        }
        if (m_pageHeader)
            place(*m_pageHeader);

        for (const DataGroup &group : std::as_const(m_groups))
            buildGroup(group);
        if (m_summary)
            placeFitting(*m_summary);

        PreparedReport report;
        report.page = m_layout.page;
        report.name = m_layout.name;
        // Evaluation waits until here so that TotalPages# and page sums see the final page count
        // and rows.
        const Evaluator evaluator(m_data, m_rowsOnPage, int(m_pages.size()));
        for (const QList<Placed> &placedPage : std::as_const(m_pages)) {
            PreparedPage page;
            for (const Placed &p : placedPage) {
                ReportObject o = p.object;
                // Only text and barcode objects carry text to evaluate; padding rows get empty
                // text.
                if (o.kind == ReportObjectKind::Text || o.kind == ReportObjectKind::Barcode)
                    o.text = p.blank ? QString() : evaluator.text(o, p.context);
                // Cleared so the prepared text is final and any later pass returns it unchanged.
                o.expressions = false;
                page.items << o;
            }
            report.pages << page;
        }
        return report;
    }

private:
    void startPage()
    {
        // The page is appended before the footer is placed, so the footer's context points at the
        // new page.
        m_pages.append(QList<Placed>());
        m_rowsOnPage.append(QHash<QString, QList<int>>());
        if (m_pageFooter) {
            // The footer sits at the limit on every page, including the first, before any body
            // band is placed.
            m_y = m_limit;
            place(*m_pageFooter);
        }
        m_y = m_layout.page.margins.top();
        m_pageHasContent = false;
    }

    // Called when a data run breaks, the group header is repeated under the page header; footers
    // and the summary pass no header.
    void newPage(const ReportBand *repeatHeader)
    {
        startPage();
        if (m_pageHeader)
            place(*m_pageHeader);
        if (repeatHeader)
            place(*repeatHeader);
    }

    // A band that fits on no page still prints once on a page of its own, instead of pushing
    // pages out for ever.
    bool fits(double height) const { return m_y + height <= m_limit + kEpsilon || !m_pageHasContent; }

    // Copies the current row of each dataset and the line number, with the last page's index.
    Context context() const { return Context{m_current, m_line, int(m_pages.size()) - 1}; }

    // The height of one printing of the band: its own, or more when word-wrapped text needs it.
    double heightOf(const ReportBand &band, bool blank) const
    {
        if (!band.canGrow || blank)
            return band.height;
        double height = band.height;
        // Pages are still being built here, so a page sum in a growing cell sees only the rows
        // placed on this page so far.
        const Evaluator evaluator(m_data, m_rowsOnPage, 99);
        const Context ctx = context();
        for (const ReportObject &o : band.objects) {
            // Only visible, word-wrapped text without character spacing can make a band taller. An
            // object at y=1 that measures 9 mm raises a 6 mm band to 10 mm.
            if (!o.visible || o.kind != ReportObjectKind::Text || !o.wordWrap || o.charSpacing > 0)
                continue;
            height = std::max(height, o.rect.y() + m_measurer.textHeight(o, evaluator.text(o, ctx)));
        }
        return height;
    }

    // A negative height means the height is measured here. Padding rows skip pictures and barcodes
    // but keep text boxes, lines and rectangles, so empty table rows still show their cells.
    void place(const ReportBand &band, bool blank = false, double height = -1)
    {
        if (height < 0)
            height = heightOf(band, blank);
        const double grow = height - band.height;
        const double left = m_layout.page.margins.left();
        for (const ReportObject &o : band.objects) {
            if (!o.visible)
                continue;
            if (blank && (o.kind == ReportObjectKind::Picture || o.kind == ReportObjectKind::Barcode))
                continue;
            Placed p{o, context(), blank};
            // Cells reaching the band's bottom grow with it, so the frames of a table row close.
            if (grow > 0 && std::fabs(o.rect.bottom() - band.height) < kEpsilon)
                p.object.rect.setHeight(o.rect.height() + grow);
            // Band objects are relative to the band, so they are shifted by the left margin and
            // the current y.
            p.object.rect.translate(left, m_y);
            m_pages.last() << p;
        }
        m_y += height;
    }

    // Used for data footers and the summary: they move to a fresh page with no data header
    // repeated, and mark the page as holding content.
    void placeFitting(const ReportBand &band)
    {
        const double height = heightOf(band, false);
        if (!fits(height))
            newPage(nullptr);
        place(band, false, height);
        m_pageHasContent = true;
    }

    // Padding rounds the row count up to a multiple of padTo with blank rows: 7 rows with padTo 5
    // give 10, and rows 7 to 9 are blank. With no dataset or no rows the total is 0, so the header
    // and footer are skipped as well.
    void buildGroup(const DataGroup &group)
    {
        const ReportBand &data = *group.data;
        const ReportDataset *set = m_data.dataset(data.dataset);
        const QString key = data.dataset.toLower();
        const int rows = set ? set->rowCount() : 0;
        int total = rows;
        if (data.padTo > 0 && total % data.padTo != 0)
            total += data.padTo - total % data.padTo;
        if (total == 0)
            return;

        // The row stays set after the loop, so the group footer and the summary read fields from
        // the last real row.
        m_current.insert(key, 0);
        m_line = 0;
        if (group.header) {
            // A header never stays alone at the bottom of a page.
            m_line = rows > 0 ? 1 : 0;
            const double first = heightOf(data, rows == 0);
            m_line = 0;
            if (!fits(heightOf(*group.header, false) + first))
                newPage(nullptr);
            place(*group.header);
        }
        for (int row = 0; row < total; ++row) {
            const bool blank = row >= rows;
            // Blank rows keep the last real row's context; their text is emptied anyway.
            if (!blank) {
                m_current.insert(key, row);
                m_line = row + 1;
            }
            const double height = heightOf(data, blank);
            if (!fits(height))
                newPage(group.header);
            place(data, blank, height);
            m_pageHasContent = true;
            // Blank rows are never recorded, so page sums ignore them.
            if (!blank)
                m_rowsOnPage.last()[key] << row;
        }
        if (group.footer)
            placeFitting(*group.footer);
    }

    const ReportLayout &m_layout;
    const ReportData &m_data;
    const ReportBand *m_title = nullptr;
    const ReportBand *m_pageHeader = nullptr;
    const ReportBand *m_pageFooter = nullptr;
    const ReportBand *m_summary = nullptr;
    QList<DataGroup> m_groups;
    Measurer m_measurer;

    QList<QList<Placed>> m_pages;
    QList<QHash<QString, QList<int>>> m_rowsOnPage;
    QHash<QString, int> m_current;
    int m_line = 0;
    double m_y = 0;
    double m_limit = 0;
    bool m_pageHasContent = false;
};

// Converts mm to device units on each axis.
struct Scale
{
    double x;
    double y;
    QRectF rect(const QRectF &mm) const
    {
        return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y);
    }
    QPointF point(const QPointF &mm) const { return QPointF(mm.x() * x, mm.y() * y); }
};

QPen linePen(const ReportObject &o, const Scale &s)
{
    // Never thinner than a device pixel, or thin rules vanish on screen.
    QPen pen(o.color, std::max(o.lineWidth * s.x, 1.0));
    // Square caps and miter joins let the sides of a frame overlap at the corners.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// FrameAll, as an exact value, is drawn as one rectangle; any other combination draws its sides
// one by one.
void paintFrames(QPainter &p, const ReportObject &o, const QRectF &r, const Scale &s)
{
    if (o.frames == FrameNone || o.lineWidth <= 0)
        return;
    p.setPen(linePen(o, s));
    p.setBrush(Qt::NoBrush);
    if (o.frames == FrameAll) {
        p.drawRect(r);
        return;
    }
    if (o.frames & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frames & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.frames & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.frames & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// One character per box of `charSpacing` mm, for forms with a printed box per digit. The boxes
// start at the left edge, end at the right edge or sit centred, as the alignment says.
void paintSpacedText(QPainter &p, const ReportObject &o, const QRectF &r, const Scale &s)
{
    QStringList characters;
    // Split by code point, so a character outside the BMP still takes a single box.
    for (char32_t c : o.text.toUcs4())
        characters << QString::fromUcs4(&c, 1);
    // At 300 dpi, six characters in 5 mm boxes make cells of about 59 px and a row of about 354
    // px.
    const double cell = o.charSpacing * s.x;
    const double width = cell * double(characters.size());
    double x = r.left();
    if (o.alignment & Qt::AlignRight)
        x = r.right() - width;
    else if (o.alignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    const int vertical = int(o.alignment & Qt::AlignVertical_Mask);
    for (const QString &c : std::as_const(characters)) {
        // The glyph is not clipped, so one wider than its box still shows whole.
        p.drawText(QRectF(x, r.top(), cell, r.height()), Qt::AlignHCenter | vertical | Qt::TextDontClip, c);
        x += cell;
    }
}

void paintText(QPainter &p, const ReportObject &o, const QRectF &r, const Scale &s)
{
    if (o.text.isEmpty())
        return;
    // The font and pen are set before the branch, so spaced text uses them too.
    QFont font = makeFont(o.font);
    p.setFont(font);
    p.setPen(o.color);
    if (o.charSpacing > 0) {
        paintSpacedText(p, o, r, s);
        return;
    }
    const QRectF inner = r.adjusted(o.padding * s.x, o.padding * s.y, -o.padding * s.x, -o.padding * s.y);
    if (!o.wordWrap && inner.width() > 0) {
        // A line that does not fit its box is set smaller rather than cut: a figure that
        // lost its first digits reads as another figure.
        const QFontMetricsF metrics(font, p.device());
        double widest = 0;
        for (const QString &line : o.text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        if (widest > inner.width()) {
            // A widest line of 220 px in a 200 px box scales the size by 200/220 × 0.98, so 10 pt
            // becomes about 8.91 pt; the size never drops below half.
            font.setPointSizeF(qMax(font.pointSizeF() * inner.width() / widest * 0.98, font.pointSizeF() / 2));
            p.setFont(font);
        }
    }
    p.save();
    // The clip reaches one device unit past the box so glyph edges on the border stay; save and
    // restore keep it from limiting later items.
    p.setClipRect(r.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    p.drawText(inner, textFlags(o), o.text);
    p.restore();
}

void paintPicture(QPainter &p, const ReportObject &o, const QRectF &r)
{
    QImage image;
    // Data that does not decode draws nothing; the caller still paints the fill and frames.
    if (o.picture.isEmpty() || !image.loadFromData(o.picture) || image.isNull())
        return;
    QRectF target = r;
    if (o.keepAspect) {
        // A 200×100 image in a 50×50 box becomes 50×25, centred with 12.5 above and below.
        const QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    p.drawImage(target, image);
}

// Fill comes first, then content, then frames, so frames lie on top.
void paintItem(QPainter &p, const ReportObject &o, const Scale &s)
{
    const QRectF r = s.rect(o.rect);
    switch (o.kind) {
    case ReportObjectKind::Text:
        if (o.fill.isValid())
            p.fillRect(r, o.fill);
        paintText(p, o, r, s);
        paintFrames(p, o, r, s);
        break;
    case ReportObjectKind::Picture:
        if (o.fill.isValid())
            p.fillRect(r, o.fill);
        paintPicture(p, o, r);
        paintFrames(p, o, r, s);
        break;
    case ReportObjectKind::Barcode:
        if (o.fill.isValid())
            p.fillRect(r, o.fill);
        // Data the symbology refuses still prints, as text, so nothing silently goes missing.
        if (!o.text.isEmpty() && !paintBarcode(p, r, o.symbology, o.text, o.showText)) {
            ReportObject fallback = o;
            fallback.alignment = Qt::AlignCenter;
            fallback.wordWrap = true;
            paintText(p, fallback, r, s);
        }
        paintFrames(p, o, r, s);
        break;
    case ReportObjectKind::Line:
        if (o.lineWidth > 0) {
            p.setPen(linePen(o, s));
            // The line runs corner to corner of the rect, so a rect of zero height gives a
            // horizontal line.
            p.drawLine(s.point(o.rect.topLeft()), s.point(o.rect.bottomRight()));
        }
        break;
    case ReportObjectKind::Rectangle:
        p.setPen(o.lineWidth > 0 ? linePen(o, s) : QPen(Qt::NoPen));
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        break;
    }
}

} // namespace

PreparedReport ReportRenderer::prepare(const ReportLayout &layout, const ReportData &data)
{
    return Builder(layout, data).build();
}

// A painter with no device draws nothing. The scale comes from the device's logical DPI, so the
// same prepared page fits an image, a PDF or a printer.
void ReportRenderer::paintPage(QPainter &painter, const PreparedPage &page)
{
    QPaintDevice *device = painter.device();
    if (!device)
        return;
    const Scale scale{device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch};
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const ReportObject &item : page.items)
        paintItem(painter, item, scale);
    painter.restore();
}

QImage ReportRenderer::pageImage(const PreparedReport &report, int pageIndex, double dpi)
{
    const QSizeF mm = report.page.pageSize();
    // A 210 mm wide page at 96 dpi gives 210 × 96 / 25.4 ≈ 793.7, so 794 px.
    QImage image(QSize(int(std::lround(mm.width() * dpi / kMmPerInch)),
                       int(std::lround(mm.height() * dpi / kMmPerInch))),
                 QImage::Format_RGB32);
    // Setting dots per meter makes the image's logical DPI equal dpi, which paintPage uses for its
    // scale.
    image.setDotsPerMeterX(int(std::lround(dpi / kMmPerInch * 1000)));
    image.setDotsPerMeterY(int(std::lround(dpi / kMmPerInch * 1000)));
    image.fill(Qt::white);
    // An index out of range returns a blank white page.
    if (pageIndex >= 0 && pageIndex < report.pages.size()) {
        QPainter painter(&image);
        paintPage(painter, report.pages[pageIndex]);
    }
    return image;
}

QPageLayout ReportRenderer::deviceLayout(const ReportPageSetup &page)
{
    // ExactMatch keeps a custom paper size instead of snapping it to a standard one. The margins
    // are zero and full-page mode is set, so the device origin is the paper's corner.
    const QPageSize size(page.paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, page.orientation, QMarginsF(), QPageLayout::Millimeter, QMarginsF());
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

bool ReportRenderer::writePdf(const PreparedReport &report, const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setPageLayout(deviceLayout(report.page));
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("signshop"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1").arg(path);
        return false;
    }
    for (int i = 0; i < report.pages.size(); ++i) {
        // A new page is started only between pages, never before the first one.
        if (i > 0)
            writer.newPage();
        paintPage(painter, report.pages[i]);
    }
    painter.end();
    return true;
}

bool ReportRenderer::print(const PreparedReport &report, QPrinter &printer, int currentPage, QString *error)
{
    // Positions are measured from the paper's edge: pre-printed forms need exactly that.
    printer.setPageLayout(deviceLayout(report.page));
    printer.setFullPage(true);
    int first = 0;
    int last = int(report.pages.size()) - 1;
    // The dialog's range is 1-based and is converted to 0-based, with the end held to the last
    // page; a start past the end prints nothing. Any other range prints every page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = std::clamp(currentPage, 0, last);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("无法开始打印，请检查打印机");
        return false;
    }
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        paintPage(painter, report.pages[i]);
    }
    painter.end();
    return true;
}
