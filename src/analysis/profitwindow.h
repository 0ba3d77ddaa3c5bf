#pragma once

#include "ui/listwindow.h"

class AppContext;
class TotalsChart;
class TotalsWorker;

// 利润统计: every order line with its profit, filtered by order date, customer, plate, state
// and salesman, with the totals of quantity and profit and the export. Beside the list, the
// profit per month and the ten customers with the largest profit, following the filter; "保存图表"
// saves both as one PNG picture.
class ProfitWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ProfitWindow(AppContext &ctx, QWidget *parent = nullptr);

    ~ProfitWindow() override;

    // The two charts, each read in the background (over its own connection) after the list was
    // read, so that a million lines never hold the window up.
    TotalsChart *monthChart() const { return m_months; }
    TotalsChart *customerChart() const { return m_customers; }

    static constexpr int kTopCustomers = 10;

private:
    void updateCharts();
    void showMonths(quint64 number, const QList<QVariantList> &rows, const QString &error);
    void showCustomers(quint64 number, const QList<QVariantList> &rows, const QString &error);

    AppContext &m_ctx;
    QWidget *m_charts;
    TotalsChart *m_months;
    TotalsChart *m_customers;
    TotalsWorker *m_monthReader;
    TotalsWorker *m_customerReader;
    quint64 m_chartNumber = 0;
};
