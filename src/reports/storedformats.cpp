/*
 * Loads a stored report layout by name, fills the company header objects and shows a report,
 * either in the preview or through a handler that a ScopedShowReportHandler installs for its
 * lifetime. The handler lives in a function-local static, so ShowReport and every scoped object
 * share it. Scoped objects restore in reverse order of destruction, so they nest.
 */
#include "reports/storedformats.h"

#include "app/companystore.h"
#include "db/storedformatstore.h"
#include "reports/report.h"

namespace {

std::function<void(Report &)> &showHandler()
{
    static std::function<void(Report &)> handler;
    return handler;
}

} // namespace

bool LoadStoredFormat(Database &db, Report &report, const QString &name)
{
    const std::optional<QByteArray> layout = StoredFormatStore(db).layout(name);
    // A missing row and a blank layout both return before clear(), so the report keeps whatever it
    // held.
    if (!layout || layout->trimmed().isEmpty())
        return false;
    report.clear();
    report.loadFromBytes(*layout);
    return true;
}

void fillCompanyObjects(Report &report, const CompanyRecord &company)
{
    report.setText(QStringLiteral("gsmc"), company.text(QStringLiteral("中文名称")));
    report.setText(QStringLiteral("gsdz"), company.text(QStringLiteral("公司地址")));
    report.setText(QStringLiteral("dhcz"),
                   QStringLiteral("电话: ") + company.text(QStringLiteral("公司电话")) +
                       QStringLiteral(" 传真: ") + company.text(QStringLiteral("公司传真")));
    report.setPicture(QStringLiteral("gsbz"), company.logo);
}

void ShowReport(Report &report, QWidget *parent, UiServices &ui)
{
    if (const auto &handler = showHandler()) {
        handler(report);
        return;
    }
    report.preview(parent, ui);
}

// std::exchange installs the new handler and keeps the one it replaces; the destructor puts that
// one back.
ScopedShowReportHandler::ScopedShowReportHandler(std::function<void(Report &)> handler)
    : m_previous(std::exchange(showHandler(), std::move(handler)))
{
}

ScopedShowReportHandler::~ScopedShowReportHandler()
{
    showHandler() = std::move(m_previous);
}
