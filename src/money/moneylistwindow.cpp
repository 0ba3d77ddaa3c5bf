/*
 * Builds one list window for each MoneyLists member: a ListPage over the member's query with the
 * columns from columnsOf, commands to search, print through a stored format and export to Excel,
 * and, for receipts, expenses and the summary, a chart beside the list. After each list reading
 * (listShown), updateChart builds a chart statement and hands it to a TotalsWorker under a new
 * number. showChart drops any answer whose number is not the latest, then draws the summary's
 * three lines or the per-period bars. m_grouping is written in updateChart and read in
 * showTotalsChart; because stale answers are dropped, the bars use the grouping of the request
 * they answer.
 */
#include "money/moneylistwindow.h"

#include "app/appcontext.h"
#include "app/userdate.h"
#include "db/database.h"
#include "export/exportgrid.h"
#include "list/totalsworker.h"
#include "money/cents.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"
#include "ui/filterpanel.h"
#include "ui/pickbox.h"
#include "ui/totalschart.h"
#include "ui/uiservices.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Colours for the summary's payable and paid columns (kFuchsia) and its profit column (kYellow).
const QColor kFuchsia(255, 0, 255);
const QColor kYellow(255, 255, 0);

// Columns given two strings pair the stored column name with a second label. The detail, summary
// and handler lists are made all read-only; receipts and expenses are not.
QList<GridColumn> columnsOf(MoneyLists::Member member)
{
    using M = MoneyLists::Member;
    const QColor green = DataGrid::moneyGreen();
    switch (member) {
    case M::Receipts:
        return Columns()
            .text(str("日期"), str("收款日期")).text(str("客户名称")).text(str("收入帐户")).footer(str("合计"))
            .money(str("金额")).sum().money(str("已核销")).sum().text(str("收款人")).text(str("备注"));
    case M::Expenses:
        return Columns()
            .text(str("日期"), str("登记日期")).text(str("支出项目")).footer(str("合计")).text(str("数量")).sum()
            .text(str("单位")).money(str("单价")).money(str("金额")).sum().money(str("已付金额")).sum()
            .text(str("备注")).text(str("供应商")).text(str("支出人"), str("经手人")).text(str("支出帐户"));
    case M::PerformanceDetail:
        return Columns()
            .text(str("日期"), str("登记日期")).text(str("客户名称")).text(str("业务单号")).footer(str("合计"))
            .money(str("总金额"), str("金额")).sum().money(str("已收金额"), str("已收款")).sum()
            .money(str("应收金额"), str("应收款")).sum().text(str("业务员")).text(str("备注")).allReadOnly();
    case M::PerformanceSummary:
        return Columns()
            .text(str("日期")).footer(str("合计"))
            .money(str("销售金额")).sum().color(green).money(str("已收款"), str("已收金额")).sum().color(green)
            .money(str("应收金额")).sum().color(green)
            .money(str("应付金额")).sum().color(kFuchsia).money(str("现付金额"), str("已付金额")).sum().color(kFuchsia)
            .money(str("当日利润")).sum().color(kYellow).allReadOnly();
    case M::Handlers:
        return Columns()
            .text(str("日期")).footer(str("合计"))
            .text(str("实收金额")).format(str("###,###,###.##")).sum().text(str("收款人"), str("经手人"))
            .text(str("支出金额")).format(str("###,###,###.##")).sum().text(str("支出人"), str("经手人"))
            .allReadOnly();
    }
    // Reached only for a member missing from the switch; such a window gets no columns.
    return {};
}

// Chart values are drawn in yuan, converted from the cents the totals and summary days carry.
qreal yuan(qint64 cents)
{
    return Cents::amount(cents);
}

} // namespace

// The definition is built from literals, so building it three times here yields the same values;
// m_def keeps one copy for the commands.
MoneyListWindow::MoneyListWindow(AppContext &ctx, MoneyLists::Member member, QWidget *parent)
    : ListWindow(Frame{MoneyLists::definition(member).caption, MoneyLists::definition(member).formName, nullptr, {},
                       str("关闭 &X")},
                 parent),
      m_ctx(ctx), m_def(MoneyLists::definition(member))
{
    using M = MoneyLists::Member;
    ListPage::Declaration d;
    d.objectName = m_def.formName + str("Page");
    d.searches = {{m_def.query, m_def.keyRepeats}};
    d.filterColumns = 4;
    d.listObjectName = str("hgrid");
    d.listAccessibleName = m_def.caption;
    d.columns = columnsOf(member);
    d.editTable = m_def.editTable;
    // The count and sums of a long range (the summary aggregates whole tables) do not hold the
    // list up.
    d.totalsInBackground = true;
    // Empty until a range or a box is given, or "确定 &T" is pressed.
    d.searchOnOpen = false;
    // Each window command takes a caption, an object name and a function whose returned text is
    // empty on success.
    d.actions = {ListAction::windowCommand(str("确定 &T"), "BitBtn1",
                         [this] {
                             page()->runSearch(0);
                             return QString();
                         }),
                 ListAction::windowCommand(m_def.printCaption, "BitBtn2", [this] { return print(); }),
                 ListAction::windowCommand(str("导出Excel"), "BitBtn3", [this] { return exportList(); })};
    if (member == M::PerformanceSummary)
        d.actions << ListAction::windowCommand(str("保存图表"), "saveChart", [this] { return saveChart(); });
    // Only these three members get a chart view; for the other two no chart and no reader are
    // created.
    if (member == M::Receipts || member == M::Expenses || member == M::PerformanceSummary) {
        m_chartView = new TotalsChart(member == M::PerformanceSummary ? str("每日销售、收款和利润图") : str("金额合计图"));
        m_chartView->setObjectName(str("chart"));
        m_chartView->setMinimumWidth(member == M::PerformanceSummary ? 420 : 380);
        d.besideList = m_chartView;
    }
    setPage(new ListPage(ctx, d));
    if (member == M::PerformanceSummary || member == M::Handlers)
        page()->list()->setAlternateRowColor(DataGrid::moneyGreen());

    // The chart's sums are read in the background after every reading of the list, so the
    // rows never wait for them; only the answer to the latest reading is drawn.
    if (m_chartView) {
        // The reader has no Qt parent and is deleted in the destructor.
        m_chartReader = new TotalsWorker;
        connect(m_chartReader, &TotalsWorker::rowsFinished, this, &MoneyListWindow::showChart);
        connect(page(), &ListPage::listShown, this, &MoneyListWindow::updateChart);
    }
    // The expense items offered follow the supplier in box 1.
    if (member == M::Expenses)
        connect(page()->filters(), &FilterPanel::changed, this, [this](const QString &name) {
            // Only a change in the supplier box (skh) refills the expense-item box (shp); changes
            // to other boxes are ignored.
            if (name != str("skh"))
                return;
            const QString supplier = page()->filters()->values().value(str("skh")).toString();
            // supplier is captured by value, so the read uses the box's value at the moment of the
            // change.
            m_ctx.attempt(this, [this, supplier] {
                page()->filters()->control<PickBox>(str("shp"))->setValues(MoneyLists(m_ctx.db()).expenseItems(supplier));
            });
        });
}

MoneyListWindow::~MoneyListWindow()
{
    // Deleted explicitly because it was created without a parent.
    delete m_chartReader;
}

QChartView *MoneyListWindow::chartView() const
{
    return m_chartView;
}

QString MoneyListWindow::print()
{
    // Printing and exporting re-run the search first, so they cover the current box values;
    // printing reads the rows again in the statement's order.
    page()->runSearch(0);
    Database &db = m_ctx.db();
    Report report;
    report.bindDataset(m_def.reportDataset, ReportDataset(MoneyLists(db).rows(page()->statement())));
    // No format stored under the list's name: nothing is printed.
    if (!LoadStoredFormat(db, report, m_def.storedFormat))
        return {};
    ShowReport(report, this, m_ctx.ui());
    return {};
}

QString MoneyListWindow::exportList()
{
    // The export takes the grid as shown, with its columns and titles.
    page()->runSearch(0);
    DataGridExportSource source(*page()->list());
    ExportGridToExcel(source, m_def.exportTitle, m_ctx.ui(), this);
    return {};
}

QString MoneyListWindow::saveChart()
{
    return TotalsChart::saveAsPng(m_chartView, m_ctx.ui(), this, m_def.caption);
}

void MoneyListWindow::updateChart()
{
    Database &db = m_ctx.db();
    ListStatement chartStatement;
    // The summary charts its own days; the other lists chart the sum of 金额 per day or month of 日期.
    if (m_def.member == MoneyLists::Member::PerformanceSummary) {
        chartStatement = MoneyLists::summaryDaysStatement(page()->statement());
    } else {
        const QVariantMap values = page()->filters()->values();
        const auto from = parseUserDate(values.value(str("fedit")).toString());
        const auto to = parseUserDate(values.value(str("tedit")).toString());
        // If either date box does not parse, the bars are grouped by month.
        m_grouping = from && to ? MoneyLists::groupingFor(*from, *to) : MoneyLists::Grouping::Month;
        chartStatement = ListTotals::perPeriodStatement(db.dialect(), page()->statement(), str("日期"),
                                                        str("金额"), m_grouping);
    }
    // The number rises before each request, so it names this reading among any still running.
    m_chartReader->requestRows(++m_chartNumber, db.target(), chartStatement.select, chartStatement.params);
}

void MoneyListWindow::showChart(quint64 number, const QList<QVariantList> &rows, const QString &error)
{
    // Answers to older readings are dropped, so only the latest list is ever drawn.
    if (number != m_chartNumber)
        return;
    m_chartShown = number;
    // On a read error the old series are removed and the title shows the error text.
    if (!error.isEmpty()) {
        TotalsChart::clear(m_chartView->chart());
        m_chartView->chart()->setTitle(str("图表未能读出：") + error);
        return;
    }
    // The rows come without column names; summaryDays and periodTotals read them by position.
    if (m_def.member == MoneyLists::Member::PerformanceSummary)
        showSummaryChart(MoneyLists::summaryDays(RowSet{{}, rows}));
    else
        showTotalsChart(ListTotals::periodTotals(RowSet{{}, rows}));
}

void MoneyListWindow::showSummaryChart(const QList<MoneyLists::SummaryDay> &days)
{
    QChart *chart = m_chartView->chart();
    TotalsChart::clear(chart);
    chart->setTitle(m_def.caption);

    auto *sales = new QLineSeries;
    sales->setName(str("销售金额"));
    auto *received = new QLineSeries;
    received->setName(str("已收款"));
    auto *profit = new QLineSeries;
    profit->setName(str("当日利润"));
    // low and high start at 0, so the y range always includes zero: days of 50 and 200 yuan give 0
    // to 200.
    qreal low = 0;
    qreal high = 0;
    for (const MoneyLists::SummaryDay &day : days) {
        // QDateTimeAxis places points by milliseconds since the epoch, here taken at midnight of
        // each day.
        const qreal at = QDateTime(day.day, QTime(0, 0)).toMSecsSinceEpoch();
        sales->append(at, yuan(day.sales));
        received->append(at, yuan(day.received));
        profit->append(at, yuan(day.profit));
        for (qint64 v : {day.sales, day.received, day.profit}) {
            low = qMin(low, yuan(v));
            high = qMax(high, yuan(v));
        }
    }
    auto *x = new QDateTimeAxis;
    // More than 92 days are labelled by month.
    x->setFormat(days.size() > 92 ? str("yyyy-MM") : str("MM-dd"));
    if (!days.isEmpty()) {
        // The days come newest first; a single day still gets a visible span, and a short range
        // a tick on every day, so each point sits on its own date.
        QDate first = days.first().day;
        QDate last = first;
        for (const MoneyLists::SummaryDay &day : days) {
            first = qMin(first, day.day);
            last = qMax(last, day.day);
        }
        // Example: days from the 3rd to the 5th give a range from the 2nd to the 6th; daysTo is 2,
        // so 5 ticks, one per day. A span of 11 days gives 13 and falls back to 8 ticks.
        x->setRange(QDateTime(first.addDays(-1), QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0)));
        const qint64 ticks = first.daysTo(last) + 3;
        x->setTickCount(ticks <= 12 ? int(ticks) : 8);
    }
    auto *y = new QValueAxis;
    // When every value is zero, high equals low and the range becomes 0 to 1, so the axis still
    // has a height.
    y->setRange(low, high > low ? high : low + 1);
    y->applyNiceNumbers();
    y->setLabelFormat(str("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *series : {sales, received, profit}) {
        // Point markers are shown only for up to 62 days, where they stay apart.
        series->setPointsVisible(days.size() <= 62);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void MoneyListWindow::showTotalsChart(const QList<MoneyLists::Point> &points)
{
    const MoneyLists::Grouping grouping = m_grouping;
    QStringList categories;
    QList<qreal> amounts;
    for (const MoneyLists::Point &p : points) {
        // Day bars are labelled month-day; month bars two-digit year and month.
        categories << p.period.toString(grouping == MoneyLists::Grouping::Day ? str("MM-dd") : str("yy/MM"));
        amounts << yuan(p.cents);
    }
    m_chartView->showBars(grouping == MoneyLists::Grouping::Day ? str("每日金额合计") : str("每月金额合计"), str("金额"),
                          categories, amounts);
}
