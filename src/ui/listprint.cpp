/*
 * Turns a DataGrid into a one-off Report and shows its preview. PrintList takes the grid's visible
 * non-tick columns in screen order and copies every row's values into a dataset with plain field
 * names. It then lays out five bands: title, column header, data, summary and page footer. Each
 * column gets a share of the printable width in proportion to its on-screen width.
 */
#include "ui/listprint.h"

#include "reports/report.h"
#include "reports/reportdata.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// The dataset's name, used both by the cell and sum expressions and by bindDataset(), so all three
// must agree.
const QString kDataset = QStringLiteral("list");

// Makes a text object from a rectangle in report units. By default it is 9 pt, not bold, and
// left-aligned and vertically centred.
ReportObject textObject(const QString &text, const QRectF &rect, double size = 9, bool bold = false,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    ReportObject o;
    o.kind = ReportObjectKind::Text;
    o.text = text;
    o.rect = rect;
    o.font.sizePt = size;
    o.font.bold = bold;
    o.alignment = align;
    return o;
}

} // namespace

QString PrintList(DataGrid &grid, const ListReportTexts &texts, UiServices &ui, QWidget *parent)
{
    // The columns as the screen shows them: in their visual order, hidden ones and ticks left out.
    const QList<GridColumn> all = grid.columns();
    QList<GridColumn> shown;
    QList<int> widths;
    int pixels = 0;
    // visibleFields() gives the visual order, and the inner loop finds each field's index in
    // columns(). That index is then used for the view's columnWidth(). Tick columns are skipped.
    for (const QString &field : grid.visibleFields()) {
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).field != field || all.at(i).checkBox)
                continue;
            shown << all.at(i);
            // Widths under 40 px are raised to 40, so a squeezed column still gets a readable
            // share of the page.
            widths << qMax(40, grid.view()->columnWidth(i));
            pixels += widths.last();
        }
    }
    // With no printable column, no report is built and the empty string means no refusal.
    if (shown.isEmpty())
        return {};

    // Field names of the dataset are plain, whatever the columns are called.
    QStringList fields;
    for (int i = 0; i < shown.size(); ++i)
        fields << QStringLiteral("c%1").arg(i);
    QList<QVariantList> rows;
    grid.forEachRow([&](const QSqlRecord &row) {
        QVariantList values;
        for (const GridColumn &c : std::as_const(shown))
            values << row.value(c.field);
        rows << values;
        return true;
    });

    Report report;
    ReportLayout &layout = report.layout();
    layout.name = texts.title;
    // The orientation is set before the usable width is read, so a landscape page spreads the
    // columns over its wider width.
    if (pixels > 900)
        layout.page.orientation = QPageLayout::Landscape;
    const double width =
        layout.page.pageSize().width() - layout.page.margins.left() - layout.page.margins.right();

    // The height 22 is the three stacked lines: 7 + 9 + 6.
    ReportBand title{BandKind::ReportTitle, 22, {}, 0, false, {}};
    title.objects << textObject(texts.company, QRectF(0, 0, width, 7), 11, false, Qt::AlignCenter)
                  << textObject(texts.title, QRectF(0, 7, width, 9), 15, true, Qt::AlignCenter)
                  << textObject(texts.period, QRectF(0, 16, width, 6), 9, false, Qt::AlignCenter);
    ReportBand header{BandKind::DataHeader, 7, {}, 0, false, {}};
    ReportBand data{BandKind::Data, 6, kDataset, 0, false, {}};
    ReportBand summary{BandKind::Summary, 7, {}, 0, false, {}};
    double x = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const GridColumn &c = shown.at(i);
        // For example, widths of 100 and 300 px (pixels = 400) on a 190-unit page give 47.5 and
        // 142.5.
        const double w = width * widths.at(i) / pixels;
        // A column is right-aligned as a number if it has a display format or a sum footer.
        const bool number = !c.format.isEmpty() || c.footer == GridColumn::Footer::Sum;
        const Qt::Alignment align = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        ReportObject head =
            textObject(c.title.isEmpty() ? c.field : c.title, QRectF(x, 0, w, 7), 9, true, Qt::AlignCenter);
        head.frames = FrameAll;
        head.fill = QColor(230, 230, 230);
        // Column titles are printed as they are, not read as bracketed expressions.
        head.expressions = false;
        header.objects << head;
        ReportObject cell = textObject(QStringLiteral("[%1.%2]").arg(kDataset, fields.at(i)),
                                       QRectF(x, 0, w, 6), 9, false, align);
        cell.format = c.format;
        cell.frames = FrameAll;
        cell.padding = 1;
        data.objects << cell;
        if (c.footer == GridColumn::Footer::Sum) {
            // Sums the whole dataset column, not only one page.
            ReportObject sum = textObject(QStringLiteral("[SUM(<%1.\"%2\">)]").arg(kDataset, fields.at(i)),
                                          QRectF(x, 0, w, 7), 9, true, align);
            sum.format = c.format;
            sum.padding = 1;
            summary.objects << sum;
        } else if (c.footer == GridColumn::Footer::Text) {
            ReportObject text =
                textObject(c.footerText, QRectF(x, 0, w, 7), 9, true, Qt::AlignRight | Qt::AlignVCenter);
            // The footer text is printed literally, like the titles.
            text.expressions = false;
            summary.objects << text;
        }
        x += w;
    }
    ReportBand footer{BandKind::PageFooter, 6, {}, 0, false, {}};
    footer.objects << textObject(QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"), QRectF(0, 0, width, 6),
                                 8, false, Qt::AlignRight | Qt::AlignVCenter);
    layout.bands = {title, header, data, summary, footer};
    report.bindDataset(kDataset, ReportDataset(fields, rows));
    report.setFileTitle(texts.title);
    ShowReport(report, parent, ui);
    return {};
}
