#pragma once

#include "money/moneylists.h"
#include "ui/listwindow.h"

class AppContext;
class QChartView;
class TotalsChart;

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

    MoneyLists::Member member() const { return m_def.member; }
    // The chart beside the list, drawn when the event loop is next free after the list was
    // read; null for a member without one.
    QChartView *chartView() const;

private:
    QString print();
    QString exportList();
    QString saveChart();
    void updateChart();
    void showSummaryChart();
    void showTotalsChart();

    AppContext &m_ctx;
    MoneyLists::Definition m_def;
    TotalsChart *m_chartView = nullptr;
    bool m_chartPending = false;
};
