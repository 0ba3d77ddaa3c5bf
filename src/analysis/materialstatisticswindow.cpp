#include "analysis/materialstatisticswindow.h"

#include "analysis/analysisstore.h"
#include "app/appcontext.h"
#include "export/exportgrid.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"

#include <QLabel>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

MaterialStatisticsWindow::MaterialStatisticsWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("制作物料统计"), str("Ttj_Form"), nullptr, {}, str("关闭 &X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("MaterialStatisticsPage");
    d.searches = {{AnalysisStore::materialStatisticsQuery(), false}};
    d.filterColumns = 4;
    // The two boxes match a whole value, as they always did; without this line a part of a name
    // finding nothing looks like a broken filter.
    d.listHint = str("业务单号、物料名称按整个值查找；查找其中一部分请加 %，如 %灯箱%。");
    d.listObjectName = str("tjgrid");
    d.listAccessibleName = str("物料统计");
    d.columns = Columns()
                    .text("日期").text("业务单号").text("商品编号", "物料编号").text("名称", "物料名称").text("规格型号")
                    .text("单位").footer(str("合计")).text("数量").sum().text("进价").format(str("0.00"))
                    .text("金额").format(str("0.00")).sum().text("备注").text("制作人1").text("制作人2").text("制作人3")
                    .text("制作人4").text("制作人5")
                    .allReadOnly();
    // Years of registrations are counted and summed without holding the list up.
    d.totalsInBackground = true;
    // Empty until both dates or a box are given, or "确定 &T" is pressed.
    d.searchOnOpen = false;
    d.actions = {ListAction::windowCommand("确定 &T", "BitBtn1",
                         [this] {
                             page()->runSearch(0);
                             return QString();
                         }),
                 ListAction::windowCommand("导出Excel", "BitBtn2", [this] { return exportList(); })};
    setPage(new ListPage(ctx, d));

    // Which report-menu entry opened the window; kept, not shown.
    m_reportKind = new QLabel(this);
    m_reportKind->setObjectName(str("Ptype"));
    m_reportKind->hide();
}

void MaterialStatisticsWindow::setReportKind(const QString &kind)
{
    m_reportKind->setText(kind);
}

QString MaterialStatisticsWindow::reportKind() const
{
    return m_reportKind->text();
}

QString MaterialStatisticsWindow::exportList()
{
    // What the filter finds now, as the export's title says it.
    page()->runSearch(0);
    DataGridExportSource source(*page()->list());
    ExportGridToExcel(source, str("物 料 统 计 表"), m_ctx.ui(), this);
    return {};
}
