/*
 * Builds the delivery statistics window for one grouping: a list page running AnalysisStore's
 * delivery statistics query with summed footers, and a bar chart beside it. Each time the page
 * shows a list, updateChart builds a chart statement from the page's current statement and hands
 * it to a background TotalsWorker under a new request number. showChart draws only the answer
 * whose number is the latest one. "确定", printing and the chart follow the page's filter; printing
 * reruns the search first.
 */
#include "analysis/deliverystatisticswindow.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "db/rowset.h"
#include "list/listtotals.h"
#include "list/totalsworker.h"
#include "money/cents.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listprint.h"
#include "ui/totalschart.h"

#include <algorithm>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each grouping has one caption, used for the frame, the chart title, the list's accessible name,
// the export, the printout and the saved chart's name; the empty fallback is reached only by a
// value outside the enum.
QString DeliveryStatisticsWindow::caption(AnalysisStore::DeliveryGrouping grouping)
{
    using G = AnalysisStore::DeliveryGrouping;
    switch (grouping) {
    case G::CustomerMonth:
        return str("送货统计报表(客户、月份)");
    case G::Customer:
        return str("送货统计报表(客户)");
    case G::PlateMonth:
        return str("送货统计报表(车牌、月份)");
    case G::Plate:
        return str("送货统计报表(车牌)");
    case G::SalesmanMonth:
        return str("送货统计报表(业务员、月份)");
    case G::Salesman:
        return str("送货统计报表(业务员)");
    case G::Month:
        return str("送货统计报表(月份)");
    }
    return {};
}

DeliveryStatisticsWindow::DeliveryStatisticsWindow(AppContext &ctx, AnalysisStore::DeliveryGrouping grouping,
                                                   QWidget *parent)
    : ListWindow(Frame{caption(grouping), str("TshtjForm"), nullptr, {}, str("关闭 &X")}, parent), m_ctx(ctx),
      m_grouping(grouping)
{
    // The chart's title is the caption with 图 appended, e.g. "送货统计报表(客户)图".
    m_chart = new TotalsChart(caption(grouping) + str("图"));
    m_chart->setObjectName(str("groupChart"));
    m_chart->setMinimumWidth(380);

    ListPage::Declaration d;
    d.objectName = str("DeliveryStatisticsPage");
    d.searches = {{AnalysisStore::deliveryStatisticsQuery(ctx.db().dialect(), grouping), false}};
    d.filterColumns = 4;
    d.listHint = str("按送货日期统计已送货的成品；一张业务单按它最后送货的日期计入，金额是业务单的总金额。");
    d.listObjectName = str("tjgrid");
    d.listAccessibleName = caption(grouping);
    Columns columns;
    // The group columns come first, one per name the grouping gives: Month gives one,
    // CustomerMonth gives two, so the summed columns shift right with the grouping.
    const QStringList groups = AnalysisStore::deliveryGroupColumns(grouping);
    for (const QString &c : groups)
        columns.text(c);
    columns.footer(str("合计"))
        .text("送货单数")
        .sum()
        .text("成品件数")
        .sum()
        .text("数量")
        .sum()
        .money("金额")
        .sum();
    d.columns = columns.allReadOnly();
    // The footers' sums are worked out off the screen's thread, so a long range does not hold up
    // the first rows.
    d.totalsInBackground = true;
    d.actions = {ListAction::windowCommand("确定 &T", "BitBtn1",
                                           [this] {
                                               // Index 0 is the only search declared in d.searches.
                                               page()->runSearch(0);
                                               return QString();
                                           }),
                 ListAction::exportList(str("导出Excel"), str("BitBtn2"), caption(grouping)),
                 ListAction::windowCommand("打印 &P", "printButton", [this] { return print(); }),
                 ListAction::windowCommand("保存图表", "saveChart", [this] {
                     // Saves only the chart widget, named by this window's caption.
                     return TotalsChart::saveAsPng(m_chart, m_ctx.ui(), this, caption(m_grouping));
                 })};
    d.besideList = m_chart;
    setPage(new ListPage(ctx, d));

    // The reader has no parent; the destructor deletes it.
    m_chartReader = new TotalsWorker;
    connect(m_chartReader, &TotalsWorker::rowsFinished, this, &DeliveryStatisticsWindow::showChart);
    // Every reading of the list, whatever started it, asks the chart anew, so the chart always
    // follows the filter shown.
    connect(page(), &ListPage::listShown, this, &DeliveryStatisticsWindow::updateChart);
}

DeliveryStatisticsWindow::~DeliveryStatisticsWindow()
{
    delete m_chartReader;
}

void DeliveryStatisticsWindow::updateChart()
{
    Database &db = m_ctx.db();
    // The chart statement wraps the statement the page listed, so it sees the same filter;
    // kChartGroups (12) caps every grouping but Month.
    const ListStatement s =
        AnalysisStore::deliveryChartStatement(db.dialect(), page()->statement(), m_grouping, kChartGroups);
    // The pre-increment gives each request a new number; showChart compares against it to drop
    // late answers.
    m_chartReader->requestRows(++m_chartNumber, db.target(), s.select, s.params);
}

void DeliveryStatisticsWindow::showChart(quint64 number, const QList<QVariantList> &rows,
                                         const QString &error)
{
    // E.g. the list is read twice quickly, asking 1 then 2; if answer 1 arrives after 2 was asked,
    // it is dropped here and only answer 2 is drawn.
    if (number != m_chartNumber)
        return;
    // groupTotals reads the rows as (group, cents) pairs; the column names are left empty.
    QList<ListTotals::GroupTotal> groups = ListTotals::groupTotals(RowSet{{}, rows});
    // Month rows come oldest first and stay in that order as upright bars; other groupings come
    // largest first and are reversed for lying bars.
    const bool months = m_grouping == AnalysisStore::DeliveryGrouping::Month;
    // Lying bars are drawn from the bottom up: the largest goes last, to stand on top.
    if (!months)
        std::reverse(groups.begin(), groups.end());
    QStringList names;
    QList<qreal> amounts;
    for (const ListTotals::GroupTotal &g : groups) {
        names << g.group;
        amounts << Cents::amount(g.cents);
    }
    // E.g. "送货金额最多的12组" for a grouping other than Month.
    const QString title = months ? str("每月送货金额") : str("送货金额最多的%1组").arg(kChartGroups);
    // On a failure the title carries the database's message, and whatever rows arrived (possibly
    // none) are still drawn.
    m_chart->showBars(error.isEmpty() ? title : title + str("未能读出：") + error, str("金额"), names,
                      amounts, months ? Qt::Vertical : Qt::Horizontal);
}

QString DeliveryStatisticsWindow::print()
{
    // The search reruns first so the printout holds what the filter finds now, not an older
    // reading.
    page()->runSearch(0);
    const QVariantMap values = page()->filters()->values();
    const QString from = values.value(str("fedit")).toString(), to = values.value(str("tedit")).toString();
    // Only both dates name a range; one date alone prints 全部日期, as the query uses the dates only
    // in pairs.
    const QString period =
        !from.isEmpty() && !to.isEmpty() ? str("送货日期：%1 至 %2").arg(from, to) : str("全部日期");
    // PrintList's returned text becomes the command's result.
    return PrintList(*page()->list(),
                     ListReportTexts{m_ctx.company().text(str("中文名称")), caption(m_grouping), period},
                     m_ctx.ui(), this);
}
