/*
 * Builds the profit window: a list page over AnalysisStore's profit query, a note counting lines
 * that add no profit, and two charts stacked beside the list (profit per month and the top
 * customers). Each time the page shows a list, updateCharts bumps one shared request number and
 * asks two background TotalsWorkers, one per chart, with statements wrapped around the listed
 * statement. Each show method draws its answer only if it carries the latest number, so charts
 * never show an earlier filter. "保存图表" saves the container holding both charts as one picture.
 */
#include "analysis/profitwindow.h"

#include "analysis/analysisstore.h"
#include "app/appcontext.h"
#include "db/database.h"
#include "db/rowset.h"
#include "list/totalsworker.h"
#include "money/cents.h"
#include "ui/datagrid.h"
#include "ui/totalschart.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ProfitWindow::ProfitWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("利润统计"), str("Tlrform"), nullptr, {}, str("关闭 &X")}, parent), m_ctx(ctx)
{
    // Both charts sit in one parentless container with no margins; that container is what goes
    // beside the list and what "保存图表" saves.
    m_charts = new QWidget;
    m_charts->setObjectName(str("charts"));
    m_months = new TotalsChart(str("每月利润图"));
    m_months->setObjectName(str("monthChart"));
    m_customers = new TotalsChart(str("利润最多的十个客户图"));
    m_customers->setObjectName(str("customerChart"));
    auto *charts = new QVBoxLayout(m_charts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(m_months);
    charts->addWidget(m_customers);
    m_charts->setMinimumWidth(420);

    ListPage::Declaration d;
    d.objectName = str("ProfitPage");
    d.searches = {{AnalysisStore::profitQuery(), false}};
    // Six filter boxes per row.
    d.filterColumns = 6;
    d.listHint = str("不选择条件则查询所有出货利润，查询条件可以按要求增减，不要的查询条件清空即可。");
    d.listObjectName = str("lrgrid");
    d.listAccessibleName = str("利润");
    d.columns = Columns()
                    .text("日期2", "日期").text("送货单号").text("客户名称").text("送货车牌").text("业务员").text("状态")
                    .text("商品编号").text("名称").footer(str("合计:")).text("数量").sum().money("售价")
                    .text("折扣", "折扣%").money("进价").money("利润").sum()
                    .allReadOnly();
    // A million lines are counted and summed without holding the first rows up.
    d.totalsInBackground = true;
    // Empty until both dates or a box are given, or "确定 &T" is pressed.
    d.searchOnOpen = false;
    d.actions = {ListAction::windowCommand("确定 &T", "BitBtn1",
                         [this] {
                             // Index 0 is the single search declared above.
                             page()->runSearch(0);
                             return QString();
                         }),
                 ListAction::exportList(str("导出 &Excel"), str("BitBtn2"), str("利润统计")),
                 ListAction::windowCommand("保存图表", "saveChart",
                         [this] { return TotalsChart::saveAsPng(m_charts, m_ctx.ui(), this, str("利润统计")); })};
    d.besideList = m_charts;
    // The note's statement comes from AnalysisStore::linesWithoutProfitStatement applied to the
    // listed statement; its count fills %1.
    d.note = ListPage::Declaration::Note{&AnalysisStore::linesWithoutProfitStatement,
                                         str("%1 行未指定物料或物料没有进价，未计利润。")};
    setPage(new ListPage(ctx, d));

    // The charts follow every reading of the list; only the answer to the latest one is drawn.
    m_monthReader = new TotalsWorker;
    // Each chart has its own reader, so the two readings run side by side.
    m_customerReader = new TotalsWorker;
    connect(m_monthReader, &TotalsWorker::rowsFinished, this, &ProfitWindow::showMonths);
    connect(m_customerReader, &TotalsWorker::rowsFinished, this, &ProfitWindow::showCustomers);
    connect(page(), &ListPage::listShown, this, &ProfitWindow::updateCharts);
}

ProfitWindow::~ProfitWindow()
{
    // Both readers were created without a parent, so they are deleted here.
    delete m_monthReader;
    delete m_customerReader;
}

void ProfitWindow::updateCharts()
{
    Database &db = m_ctx.db();
    const ListStatement &listed = page()->statement();
    // One number is shared by both requests: a chart whose answer belongs to an earlier reading is
    // dropped even if the other chart's answer for it already arrived.
    ++m_chartNumber;
    const ListStatement months = AnalysisStore::profitPerMonthStatement(db.dialect(), listed);
    m_monthReader->requestRows(m_chartNumber, db.target(), months.select, months.params);
    // kTopCustomers (10) matches the chart's title 十个客户.
    const ListStatement customers = AnalysisStore::mostProfitableCustomersStatement(db.dialect(), listed, kTopCustomers);
    m_customerReader->requestRows(m_chartNumber, db.target(), customers.select, customers.params);
}

void ProfitWindow::showMonths(quint64 number, const QList<QVariantList> &rows, const QString &error)
{
    // A late answer for an earlier reading is ignored.
    if (number != m_chartNumber)
        return;
    QStringList months;
    QList<qreal> perMonth;
    for (const ListTotals::PeriodTotal &t : ListTotals::periodTotals(RowSet{{}, rows})) {
        // The month's label in "yy/MM" form, e.g. November 2026 gives "26/11".
        months << t.period.toString(str("yy/MM"));
        perMonth << Cents::amount(t.cents);
    }
    // On a failure the title carries the database's message.
    m_months->showBars(error.isEmpty() ? str("每月利润") : str("每月利润未能读出：") + error, str("利润"), months, perMonth);
}

void ProfitWindow::showCustomers(quint64 number, const QList<QVariantList> &rows, const QString &error)
{
    if (number != m_chartNumber)
        return;
    // Lying bars are drawn from the bottom up: the largest goes last, to stand on top.
    QList<ListTotals::GroupTotal> best = ListTotals::groupTotals(RowSet{{}, rows});
    // The rows arrive largest first; reversing puts the largest last, as the comment above says.
    std::reverse(best.begin(), best.end());
    QStringList customers;
    QList<qreal> perCustomer;
    for (const ListTotals::GroupTotal &t : best) {
        customers << t.group;
        perCustomer << Cents::amount(t.cents);
    }
    m_customers->showBars(error.isEmpty() ? str("利润最多的客户") : str("利润最多的客户未能读出：") + error, str("利润"),
                          customers, perCustomer, Qt::Horizontal);
}
