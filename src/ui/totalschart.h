#pragma once

#include <QChartView>
#include <QList>
#include <QStringList>

class UiServices;

// A chart of totals beside a list: one bar per category (a day, a month, a customer), drawn
// anew each time the list's filter changes. Bars stand upright, or lie (long names read along
// them); negative totals hang below the zero line.
// (No Q_OBJECT: the moc's file would need Qt Charts' headers in every file of the library.)
class TotalsChart : public QChartView
{
public:
    explicit TotalsChart(const QString &accessibleName, QWidget *parent = nullptr);

    // Replaces whatever the chart showed.
    void showBars(const QString &title, const QString &seriesName, const QStringList &categories,
                  const QList<qreal> &values, Qt::Orientation orientation = Qt::Vertical);
    // The categories and values shown now (what a reader of the chart sees).
    QStringList categories() const { return m_categories; }
    QList<qreal> values() const { return m_values; }

    // Removes every series and axis of a chart.
    static void clear(QChart *chart);
    // Asks where to save `widget` (a chart, or several side by side) as a PNG picture and saves
    // it; the refusal to show when it could not be written, empty otherwise.
    static QString saveAsPng(QWidget *widget, UiServices &ui, QWidget *parent, const QString &suggestedName);

private:
    QStringList m_categories;
    QList<qreal> m_values;
};
