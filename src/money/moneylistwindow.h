#pragma once

#include "money/moneylists.h"
#include "ui/listwindow.h"

#include "list/listtotals.h"

#include <QList>
#include <QVariantList>

class AppContext;
class QChartView;
class TotalsChart;
class TotalsWorker;

// One window of the money lists and summaries: the date range and boxes of its member, the
// list with its footers, "确定 &T", the print through the member's stored format and the
// export. The receipts and expenses lists show their totals per day or month in a small
// chart, the daily summary its sales, receipts and profit per day in a chart that can be
// saved as a picture. Every chart follows the list's filter.
class MoneyListWindow : public ListWindow
{
    Q_OBJECT

public:
    MoneyListWindow(AppContext &ctx, MoneyLists::Member member, QWidget *parent = nullptr);
    ~MoneyListWindow() override;

    MoneyLists::Member member() const { return m_def.member; }
    // The chart beside the list, drawn once a reader in the background has summed what the
    // list shows; null for a member without one.
    QChartView *chartView() const;
    // Whether the chart waits for the sums of the latest reading of the list.
    bool chartPending() const { return m_chartReader && m_chartShown != m_chartNumber; }

private:
    QString print();
    QString exportList();
    QString saveChart();
    void updateChart();
    void showChart(quint64 number, const QList<QVariantList> &rows, const QString &error);
    void showSummaryChart(const QList<MoneyLists::SummaryDay> &days);
    void showTotalsChart(const QList<MoneyLists::Point> &points);

    AppContext &m_ctx;
    MoneyLists::Definition m_def;
    TotalsChart *m_chartView = nullptr;
    TotalsWorker *m_chartReader = nullptr;
    quint64 m_chartNumber = 0;
    quint64 m_chartShown = 0;
    MoneyLists::Grouping m_grouping = MoneyLists::Grouping::Month; // of the bars asked for last
};
