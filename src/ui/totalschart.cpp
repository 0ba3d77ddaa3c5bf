/*
 * Draws one bar series with a category axis and a value axis into the view's chart, after removing
 * all the chart held before. It keeps the categories and values it was given so they can be read
 * back. The value range always includes zero, so negative totals extend below the zero line.
 * saveAsPng asks for a file through UiServices and saves a grab of any widget.
 */
#include "ui/totalschart.h"

#include "ui/uiservices.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QPixmap>
#include <QValueAxis>

TotalsChart::TotalsChart(const QString &accessibleName, QWidget *parent) : QChartView(new QChart, parent)
{
    setAccessibleName(accessibleName);
    setRenderHint(QPainter::Antialiasing);
}

void TotalsChart::clear(QChart *chart)
{
    // removeAllSeries deletes the series; removeAxis only detaches an axis, so each axis is
    // deleted here.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

void TotalsChart::showBars(const QString &title, const QString &seriesName, const QStringList &categories,
                           const QList<qreal> &values, Qt::Orientation orientation)
{
    // Stored first, so categories() and values() report this call's data.
    m_categories = categories;
    m_values = values;
    QChart *c = chart();
    clear(c);
    c->setTitle(title);
    c->legend()->hide();
    auto *set = new QBarSet(seriesName);
    // Both start at zero, so the axis always spans zero: values 5 and 8 give 0..8, and values −3
    // and 4 give −3..4.
    qreal low = 0;
    qreal high = 0;
    for (qreal v : values) {
        *set << v;
        low = qMin(low, v);
        high = qMax(high, v);
    }
    QAbstractBarSeries *series = nullptr;
    if (orientation == Qt::Vertical)
        series = new QBarSeries;
    else
        series = new QHorizontalBarSeries;
    series->append(set);
    c->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    QFont small = names->labelsFont();
    // Category labels are drawn at 80 % of their default point size.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    names->setLabelsFont(small);
    auto *amounts = new QValueAxis;
    // Empty or all-zero values leave high equal to low; an equal range is widened, so 0 and 0
    // become 0..1. applyNiceNumbers then rounds the ends to tick-friendly values.
    amounts->setRange(low, high > low ? high : low + 1);
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    if (orientation == Qt::Vertical) {
        // Upright labels fit under narrow bars.
        names->setLabelsAngle(-90);
        c->addAxis(names, Qt::AlignBottom);
        c->addAxis(amounts, Qt::AlignLeft);
    } else {
        c->addAxis(names, Qt::AlignLeft);
        c->addAxis(amounts, Qt::AlignBottom);
    }
    series->attachAxis(names);
    series->attachAxis(amounts);
}

QString TotalsChart::saveAsPng(QWidget *widget, UiServices &ui, QWidget *parent, const QString &suggestedName)
{
    const QString path =
        ui.saveFileName(parent, QStringLiteral("保存图表"), suggestedName + QStringLiteral(".png"), QStringLiteral("PNG 图片 (*.png)"));
    // A cancelled file dialog returns empty, just as success does.
    if (path.isEmpty())
        return {};
    // grab renders the widget as shown into a pixmap; a failed write returns the text to show.
    if (!widget->grab().save(path, "PNG"))
        return QStringLiteral("图表未能保存，请换一个文件夹再试。");
    return {};
}
