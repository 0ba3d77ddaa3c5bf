/*
 * Draws a one-row footer under a QTableView, one cell per model column, lined up with the
 * horizontal header's sections. The constructor connects header resizes, moves and count changes,
 * horizontal scrolling and the model's footerChanged and modelReset signals to update(). Each
 * repaint therefore rebuilds the cell rectangles from the header and the texts from
 * GridModel::footerValue.
 */
#include "ui/gridfooter.h"

#include "list/gridformat.h"
#include "ui/gridmodel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

GridFooter::GridFooter(QTableView *view, GridModel *model, QWidget *parent)
    : QWidget(parent), m_view(view), m_model(model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHeaderView *header = view->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(model, &GridModel::footerChanged, this, repaint);
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
}

QSize GridFooter::sizeHint() const
{
    return {100, m_view->verticalHeader()->defaultSectionSize() + 2};
}

int GridFooter::viewportLeft() const
{
    // Both origins are mapped into the window and then subtracted, so the result holds even when
    // the footer and the viewport have different parents. For example, a viewport at window x 30
    // and a footer at x 10 give 20.
    return m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // An out-of-range or hidden column gets an empty rect, and paintEvent skips empty rects.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // sectionViewportPosition already accounts for moved sections and horizontal scrolling, so
    // only the viewport offset is added.
    return {viewportLeft() + header->sectionViewportPosition(column), 0, header->sectionSize(column),
            height()};
}

QString GridFooter::cellText(int column) const
{
    const QVariant value = m_model->footerValue(column);
    // Strings, such as Text footers, are shown as they are. Other values, such as sums, use the
    // column's format. A null sum formats to empty, and its cell is then left blank.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return GridFormat::display(value, m_model->columns().value(column).format);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.button());
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);

    const int left = viewportLeft();
    const int right = left + m_view->viewport()->width();
    // Clipping to the viewport's span stops a partly scrolled cell from being drawn past the
    // viewport's edges.
    p.setClipRect(QRect(left, 0, right - left, height()));
    const QList<GridColumn> &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty() || cell.right() < left || cell.left() > right)
            continue;
        if (columns.at(c).color.isValid())
            p.fillRect(cell.adjusted(0, 1, 0, 0), columns.at(c).color);
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = cellText(c);
        if (text.isEmpty())
            continue;
        const bool sum = columns.at(c).footer == GridColumn::Footer::Sum;
        p.setPen(pal.color(QPalette::ButtonText));
        // Sums are right-aligned like numbers. The text is inset four pixels on each side and
        // elided to fit.
        p.drawText(cell.adjusted(4, 1, -4, 0), Qt::AlignVCenter | (sum ? Qt::AlignRight : Qt::AlignLeft),
                   fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 8));
    }
}
