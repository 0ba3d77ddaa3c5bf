/*
 * Shows a customer's statement on a list page built from the statement lines query. Whenever the
 * customer filter changes, the item filter's choices are reloaded for that customer. Printing
 * reruns the search, then gives a report two datasets: the listed lines, and one money row for the
 * typed customer. The report is shown in the stored statement format. Exporting reruns the search
 * and sends the list to Excel, so both follow the filters as they now stand.
 */
#include "money/statementwindow.h"

#include "app/appcontext.h"
#include "app/companystore.h"
#include "db/database.h"
#include "export/exportgrid.h"
#include "money/statementstore.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "rules/staterules.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

StatementWindow::StatementWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("客户对账单"), str("TkhdzdForm"), nullptr, {}, str("关闭 &X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("StatementPage");
    d.searches = {{StatementStore::linesQuery(), false}};
    d.filterColumns = 4;
    d.listObjectName = str("dzdgrid");
    d.listAccessibleName = str("对账单");
    d.columns = Columns()
                    .text("日期2", "日期")
                    .text("客户名称")
                    .text("名称", "项目")
                    .text("内容")
                    .text("规格型号")
                    .footer("合计")
                    .text("数量")
                    .sum()
                    .text("单位")
                    .money("售价")
                    .money("金额")
                    .sum()
                    .text("备注")
                    .money("本单已收")
                    .sum()
                    .money("本单欠款")
                    .sum();
    // Lines of orders not yet paid stand out, an order without a state included.
    d.rowColors = RowColors{str("状态"), {}, 0xFF00FF, {States::paid}};
    d.totalsInBackground = true;
    // Empty until a customer or a range is asked for.
    d.searchOnOpen = false;
    // 确定 reruns the page's one declared search, index 0; it has nothing to report, so it returns
    // an empty string.
    d.actions = {ListAction::windowCommand("确定 &T", "BitBtn1",
                         [this] {
                             page()->runSearch(0);
                             return QString();
                         }),
                 ListAction::windowCommand("打印对账单&P", "BitBtn2", [this] { return print(); }),
                 ListAction::windowCommand("导出Excel", "BitBtn3", [this] { return exportLines(); })};
    setPage(new ListPage(ctx, d));

    // The item list follows the customer.
    connect(page()->filters(), &FilterPanel::changed, this, [this](const QString &name) {
        // Only a change of the customer filter reloads the items; other filters leave the item
        // choices as they are.
        if (name != str("khedit"))
            return;
        m_ctx.attempt(this, [this] {
            // The item choices become the distinct non-empty item names on the orders of the
            // customer as now typed, looked up by the trimmed name.
            page()->filters()->control<PickBox>(str("xmedit"))->setValues(StatementStore(m_ctx.db()).itemNames(customer()));
        });
    });
}

QString StatementWindow::customer() const
{
    // Blanks around the typed name are dropped, so a name of spaces alone counts as empty and
    // print refuses it.
    return page()->filters()->values().value(str("khedit")).toString().trimmed();
}

QString StatementWindow::print()
{
    const QString name = customer();
    if (name.isEmpty())
        return str("客户名称不能为空！");
    // Rerunning the search first makes the printed lines and the money row come from the filters
    // as they stand, not from an older search.
    page()->runSearch(0);
    Database &db = m_ctx.db();
    StatementStore store(db);
    const ListStatement &lines = page()->statement();
    Report report;
    report.bindDataset(str("dzdbdst"), ReportDataset(store.lineRows(lines)));
    // The money row is worked out for the typed customer. Its unallocated receipts are all of that
    // customer's, while billed, received and owed cover only the orders the listed lines belong
    // to.
    report.bindDataset(str("ysbdst"), ReportDataset(store.receivedRow(name, lines)));
    // No statement format: nothing is printed.
    if (!LoadStoredFormat(db, report, str("对账单")))
        return {};
    const CompanyRecord &company = m_ctx.company();
    fillCompanyObjects(report, company);
    report.setText(str("gsqq"), company.text(str("公司QQ")));
    report.setFileTitle(str("对账单 %1 %2").arg(name, m_ctx.today().toString(str("yyyy-MM-dd"))));
    ShowReport(report, this, m_ctx.ui());
    return {};
}

QString StatementWindow::exportLines()
{
    page()->runSearch(0);
    DataGrid *list = page()->list();
    // The suggested file name comes from the first listed row's customer, as in "<customer>对账单".
    // With no rows, or a blank name on that row, no name is suggested.
    const QString first = list->rowCount() > 0 ? list->value(0, str("客户名称")).toString() : QString();
    DataGridExportSource source(*list);
    ExportGridToExcel(source, first.isEmpty() ? QString() : first + str("对账单"), m_ctx.ui(), this);
    return {};
}
