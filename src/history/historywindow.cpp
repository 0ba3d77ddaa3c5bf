/*
 * Builds the two history windows on ListWindow and ListPage. The log window asks for the right
 * OpenHistoryLog whenever it opens and lists rows only on its first showing; the record window
 * shows a fixed statement for one record straight away.
 */
#include "history/historywindow.h"

#include "app/appcontext.h"
#include "history/historylists.h"
#include "ui/datagrid.h"

#include <QShowEvent>

#include <utility>

namespace {

// Converts a UTF-8 literal into a QString.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// withRecord puts the kind and key columns between the workstation and the action; id is kept
// hidden and every column is read-only.
QList<GridColumn> historyColumns(bool withRecord)
{
    Columns c;
    c.text("changed_at", "时间").text("user_name", "用户").text("workstation", "电脑");
    if (withRecord)
        c.text("object_kind", "对象").text("object_key", "单号/编号");
    c.text("action", "操作")
        .text("field", "项目")
        .text("old_value", "原值")
        .text("new_value", "新值")
        .hidden("id");
    return c.allReadOnly();
}

HistoryLogWindow::HistoryLogWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("操作日志"), str("HistoryLogForm"), nullptr, {}}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("historyLogPage");
    d.searches = {{HistoryLists::logQuery(), false}};
    d.filterColumns = 3;
    // Rows are read only once the right has been asked (showEvent).
    d.searchOnOpen = false;
    d.listObjectName = str("historyGrid");
    d.listAccessibleName = str("操作日志");
    d.columns = historyColumns(true);
    d.totalsInBackground = true;
    d.actions = {ListAction::exportList(str("导出&Excel"), str("exportButton"), str("操作日志"))};
    setPage(new ListPage(ctx, d));
}

int HistoryLogWindow::exec()
{
    // On refusal the window never shows and exec returns Rejected.
    if (!m_ctx.allowed(Guarded::OpenHistoryLog, parentWidget()))
        return QDialog::Rejected;
    // Lets the setVisible call made by exec skip asking a second time.
    m_rightAsked = true;
    return ListWindow::exec();
}

void HistoryLogWindow::setVisible(bool visible)
{
    // The flag is read and cleared at once, so only the showing that exec starts skips the
    // question.
    const bool asked = std::exchange(m_rightAsked, false);
    // Only a change from hidden to visible asks; hiding is never blocked.
    if (visible && !isVisible() && !asked && !m_ctx.allowed(Guarded::OpenHistoryLog, parentWidget()))
        return;
    ListWindow::setVisible(visible);
}

void HistoryLogWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // The first showing lists the log; later ones read it again through the page.
    if (!event->spontaneous() && page()->statement().select.isEmpty())
        m_ctx.attempt(this, [this] { page()->runSearch(0); });
}

RecordHistoryWindow::RecordHistoryWindow(AppContext &ctx, const QString &kind, const QString &key,
                                         QWidget *parent)
    : ListWindow(Frame{str("查看历史 — %1 %2").arg(kind, key), str("RecordHistoryForm"), nullptr, {}}, parent)
{
    ListPage::Declaration d;
    d.objectName = str("recordHistoryPage");
    d.searchOnOpen = false;
    d.listObjectName = str("historyGrid");
    d.listAccessibleName = str("历史");
    d.columns = historyColumns(false);
    resize(900, 420);
    setPage(new ListPage(ctx, d));
    // The record's statement is shown directly, with no filters and no search.
    page()->showStatement(HistoryLists::ofRecord(kind, key));
}
