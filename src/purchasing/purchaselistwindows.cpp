/*
 * Two list windows over PurchaseReports queries. The stock-alarm window declares two searches,
 * below the lower limit and above the upper limit, and runs neither on open. Each button runs one
 * of them, shows only the limit column that applies, and sets a bold title; the export refuses
 * while that title is still empty. The purchase statement window has a filter panel and column
 * totals. Its confirm, export and print commands each rerun the search first, so the output
 * follows the current filters, and every show refreshes the material drop-down.
 */
#include "purchasing/purchaselistwindows.h"

#include "app/appcontext.h"
#include "export/exportgrid.h"
#include "purchasing/purchasereports.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"
#include "ui/filterpanel.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QLabel>

namespace {

// Turns the UTF-8 literals of this file into QString.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kLowerLimit = str("库存下限");
const QString kUpperLimit = str("库存上限");

} // namespace

StockAlarmWindow::StockAlarmWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("库存报警查询"), str("TkcbjForm"), nullptr, {}}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("kcbjPage");
    // Search 0 lists materials below the lower limit and search 1 those above the upper limit;
    // showAlarm picks by this index.
    d.searches = {{PurchaseReports::stockAlarmQuery(true), false},
                  {PurchaseReports::stockAlarmQuery(false), false}};
    // The list stays empty until one of the two buttons is pressed.
    d.searchOnOpen = false;
    d.listObjectName = str("bjgrid");
    d.listAccessibleName = str("库存报警");
    d.columns = Columns()
                    .text("商品编号")
                    .text("名称")
                    .width(140)
                    .text("单位")
                    .text("库存")
                    .text("库存下限")
                    .text("库存上限")
                    .text("售价")
                    .text("进价")
                    .text("折扣", "折扣(%)")
                    .text("规格型号")
                    .text("类别")
                    .text("产地");
    d.editTable = str("sp");
    const QString bar = str("alarm");
    d.bars = {{bar, QString()}};
    d.actions = {ListAction::windowCommand(
                     "低于下限&D", "belowButton", [this] { return showAlarm(true); }, bar),
                 ListAction::windowCommand(
                     "高于上限&C", "aboveButton", [this] { return showAlarm(false); }, bar),
                 ListAction::windowCommand(
                     "导出&Excel ", "exportButton", [this] { return exportList(); }, bar)};
    setPage(new ListPage(ctx, d));
    m_title = new QLabel;
    m_title->setObjectName(str("ptype"));
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    // The label starts empty, and listTitle reads it, so exportList can tell that nothing has been
    // listed yet.
    page()->addToBar(bar, m_title);
}

QString StockAlarmWindow::listTitle() const
{
    return m_title->text();
}

QString StockAlarmWindow::showAlarm(bool belowLower)
{
    // Below the lower limit shows 库存下限 and hides 库存上限; above the upper limit does the reverse.
    page()->runSearch(belowLower ? 0 : 1);
    page()->list()->setColumnVisible(kLowerLimit, belowLower);
    page()->list()->setColumnVisible(kUpperLimit, !belowLower);
    m_title->setText(belowLower ? str("低于库存下限产品") : str("高于库存上限产品"));
    return {};
}

QString StockAlarmWindow::exportList()
{
    // An empty title means neither button has been pressed, so there is no list to export.
    if (listTitle().isEmpty())
        return str("请先按“低于下限”或“高于上限”列出物料，再导出。");
    DataGridExportSource source(*page()->list());
    // The list title also serves as the export's title.
    ExportGridToExcel(source, listTitle(), m_ctx.ui(), this);
    return {};
}

PurchaseStatementWindow::PurchaseStatementWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("物料采购对账报表"), str("TjhdzForm"), nullptr, {}}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("jhdzPage");
    d.searches = {{PurchaseReports::statementQuery(), true}};
    // The filter panel lays out its inputs in four columns.
    d.filterColumns = 4;
    d.listObjectName = str("tjgrid");
    d.listAccessibleName = str("物料采购对账");
    d.columns = Columns()
                    .text("日期")
                    .text("单据编号")
                    .text("供应商")
                    .width(140)
                    .text("仓库名称")
                    .text("工号", "操作员")
                    .text("商品编号")
                    .text("名称")
                    .width(140)
                    .text("规格型号")
                    .text("单位")
                    .footer("合计：")
                    .text("数量")
                    .sum()
                    .text("进价")
                    .text("折扣")
                    .text("金额")
                    .sum()
                    .format("0.00")
                    .text("类别")
                    .text("产地")
                    .text("备注")
                    .allReadOnly();
    d.totalsInBackground = true;
    d.searchOnOpen = false;
    d.actions = {ListAction::windowCommand("确定 &T", "BitBtn1",
                         [this] {
                             // The search runs only from here, from export and from print, because
                             // searchOnOpen is off.
                             page()->runSearch(0);
                             return QString();
                         }),
                 ListAction::windowCommand("导出Excel", "BitBtn3", [this] { return exportList(); }),
                 ListAction::windowCommand("打印对账单&P", "BitBtn2", [this] { return print(); })};
    setPage(new ListPage(ctx, d));
}

void PurchaseStatementWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // Unlike the production window, this refresh runs on every show, so materials stored since the
    // last show appear in hpedit.
    m_ctx.attempt(this, [this] {
        page()
            ->filters()
            ->control<PickBox>(str("hpedit"))
            ->setValues(PurchaseReports(m_ctx.db()).statementItems());
    });
}

QString PurchaseStatementWindow::print()
{
    // Rerun first, so the printed rows are those of the current filters even if they were changed
    // without pressing 确定.
    page()->runSearch(0);
    Database &db = m_ctx.db();
    Report report;
    // The rows are read again from the listed statement in the list's own order.
    report.bindDataset(str("jhbdst"), ReportDataset(PurchaseReports(db).rows(page()->statement())));
    // Without the stored format nothing is printed.
    if (!LoadStoredFormat(db, report, str("jhdzd")))
        return {};
    fillCompanyObjects(report, m_ctx.company());
    // A PDF is offered as the statement of the day, not under the stored format's short name.
    report.setFileTitle(str("物料采购对账单 %1").arg(m_ctx.today().toString(str("yyyy-MM-dd"))));
    ShowReport(report, this, m_ctx.ui());
    return {};
}

QString PurchaseStatementWindow::exportList()
{
    // Rerun first, so the exported grid matches the current filters.
    page()->runSearch(0);
    DataGridExportSource source(*page()->list());
    ExportGridToExcel(source, str("进货对账表"), m_ctx.ui(), this);
    return {};
}
