#pragma once

#include <QString>

#include <functional>

class Database;
class QWidget;
class Report;
class UiServices;
struct CompanyRecord;

// A printing window, in short:
//   report.bindDataset(QStringLiteral("sdbst"), ReportDataset(OrderStore(db).printRows(number).lines));
//   if (!LoadStoredFormat(db, report, QStringLiteral("制作合同")))
//       return;
//   fillCompanyObjects(report, ctx.company());
//   report.setText(QStringLiteral("shdno"), number);
//   ShowReport(report, this, ctx.ui());

// Loads the stored format (table bbmc) whose 报表名称 equals `name`, ignoring letter case; the
// first by 编号 when several do. Returns false, leaving the report as it was, when there is no
// such format or its layout bc is empty: the caller then stops printing without a message.
// Otherwise the report is cleared and loaded; a damaged layout still returns true and the
// preview shows what is wrong.
bool LoadStoredFormat(Database &db, Report &report, const QString &name);

// Fills the company objects most layouts carry: gsmc (中文名称), gsdz (公司地址), dhcz
// ("电话: " 公司电话 " 传真: " 公司传真) and the picture gsbz (the logo). Objects the layout lacks
// are skipped.
void fillCompanyObjects(Report &report, const CompanyRecord &company);

// Builds the report and shows the modal preview, from which the user prints.
void ShowReport(Report &report, QWidget *parent, UiServices &ui);

// While alive, ShowReport hands the report to `handler` instead of opening the preview, so a
// test can check what a window prints.
class ScopedShowReportHandler
{
public:
    explicit ScopedShowReportHandler(std::function<void(Report &)> handler);
    ~ScopedShowReportHandler();
    ScopedShowReportHandler(const ScopedShowReportHandler &) = delete;
    ScopedShowReportHandler &operator=(const ScopedShowReportHandler &) = delete;

private:
    std::function<void(Report &)> m_previous;
};
