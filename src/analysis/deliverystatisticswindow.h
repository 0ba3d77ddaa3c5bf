#pragma once

#include "analysis/analysisstore.h"
#include "ui/listwindow.h"

class AppContext;
class TotalsChart;
class TotalsWorker;

// 送货统计报表: what was delivered (finished goods marked 已送货), grouped as the report menu's
// entry says (by customer, plate, salesman, each with or without the month, or by month):
// per group the orders, finished goods, quantity and amount, with footers, the export, the
// print and a chart of the groups beside the list, all following the date range and the
// customer box.
class DeliveryStatisticsWindow : public ListWindow
{
    Q_OBJECT

public:
    DeliveryStatisticsWindow(AppContext &ctx, AnalysisStore::DeliveryGrouping grouping,
                             QWidget *parent = nullptr);
    ~DeliveryStatisticsWindow() override;

    AnalysisStore::DeliveryGrouping grouping() const { return m_grouping; }
    TotalsChart *chart() const { return m_chart; }
    // "送货统计报表(客户、月份)" and so on: the window's caption.
    static QString caption(AnalysisStore::DeliveryGrouping grouping);

    static constexpr int kChartGroups = 12;

private:
    void updateChart();
    void showChart(quint64 number, const QList<QVariantList> &rows, const QString &error);
    QString print();

    AppContext &m_ctx;
    AnalysisStore::DeliveryGrouping m_grouping;
    TotalsChart *m_chart;
    TotalsWorker *m_chartReader;
    quint64 m_chartNumber = 0;
};
