#pragma once

#include "ui/listwindow.h"

class AppContext;
class TotalsChart;

// 利润统计: every order line with its profit, filtered by order date, customer, plate, state
// and salesman, with the totals of quantity and profit and the export. Beside the list, the
// profit per month and the ten customers with the largest profit, following the filter; "保存图表"
// saves both as one PNG picture.
class ProfitWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ProfitWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The two charts, drawn when the event loop is next free after the list was read.
    TotalsChart *monthChart() const { return m_months; }
    TotalsChart *customerChart() const { return m_customers; }

    static constexpr int kTopCustomers = 10;

private:
    void updateCharts();

    AppContext &m_ctx;
    QWidget *m_charts;
    TotalsChart *m_months;
    TotalsChart *m_customers;
    bool m_chartsPending = false;
};
