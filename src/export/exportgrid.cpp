/*
 * Exports a grid to a new workbook file and opens it with the desktop's spreadsheet program.
 * ExportGridToExcel picks a folder, clears month-old files from the default one, asks
 * reserveExportFile for a path and has writeGridWorkbook write it, with a progress callback tied
 * to an optional dialog. Failures and a missing spreadsheet program are reported through
 * UiServices. TableViewExportSource adapts a QTableView to ModelExportSource through the order and
 * visibility of its header sections.
 */
#include "export/exportgrid.h"

#include "export/gridworkbook.h"
#include "ui/uiservices.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

#include <climits>
#include <memory>

namespace {

// Shorter lists finish before a dialog would be worth showing.
constexpr qint64 kProgressFromRows = 5000;
constexpr qint64 kProgressStep = 2000;

} // namespace

// The view's root index is kept, so only the rows the view shows under it are exported.
TableViewExportSource::TableViewExportSource(const QTableView *view)
    : ModelExportSource(view->model(), visibleColumns(view), view->rootIndex())
{
}

QList<int> TableViewExportSource::visibleColumns(const QTableView *view)
{
    const QHeaderView *header = view->horizontalHeader();
    QList<int> columns;
    // Walks visual positions so the columns come in the order the user sees them, mapping each to
    // its logical model column; hidden sections are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QString defaultExportFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("signshop-export"));
}

QString ExportGridToExcel(const ExportSource &source, const QString &title, UiServices &ui, QWidget *parent,
                          const QString &exportDir)
{
    const QString folder = exportDir.isEmpty() ? defaultExportFolder() : exportDir;
    // Our own temporary folder keeps a month of exports; a folder the caller names is theirs.
    if (exportDir.isEmpty())
        removeOldExports(folder, QDateTime::currentDateTime().addDays(-30));
    // An empty path: no file could be made in the folder.
    const QString path = reserveExportFile(folder, title);
    if (path.isEmpty()) {
        ui.message(parent,
                   QStringLiteral("导出Excel失败：无法在文件夹 %1 中建立文件。")
                       .arg(QDir::toNativeSeparators(folder)),
                   QStringLiteral("信息"), MessageIcon::Warning);
        return {};
    }

    std::unique_ptr<QProgressDialog> dialog;
    const qint64 hint = source.rowCountHint();
    // Shown for 5000 rows or more, and whenever the count is unknown (-1), where a maximum of 0
    // makes the dialog a busy indicator.
    if (hint < 0 || hint >= kProgressFromRows) {
        const int maximum = hint < 0 ? 0 : int(std::min<qint64>(hint, INT_MAX));
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在导出到Excel…"), QStringLiteral("取消"),
                                                   0, maximum, parent);
        dialog->setWindowTitle(QStringLiteral("数据导出窗口"));
        dialog->setWindowModality(Qt::ApplicationModal);
        // With auto reset and close off, reaching the maximum neither resets nor hides the dialog
        // during the export; dialog.reset() closes it once writing is done.
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(500);
        dialog->setValue(0);
    }
    auto progress = [&dialog](qint64 rows) {
        if (!dialog)
            return true;
        // Clamped below INT_MAX so that value + 1 cannot overflow. When the hint was too low the
        // maximum is raised just past the value, so the bar never fills before the end; a maximum
        // of 0 is left as it is.
        const int value = int(std::min<qint64>(rows, INT_MAX - 1));
        if (dialog->maximum() != 0 && value >= dialog->maximum())
            dialog->setMaximum(value + 1);
        dialog->setLabelText(QStringLiteral("正在导出到Excel…已写入 %1 行").arg(rows));
        dialog->setValue(value);
        // Returning false asks writeGridWorkbook to stop; without a dialog the export always goes
        // on.
        return !dialog->wasCanceled();
    };

    const GridWorkbookResult result = writeGridWorkbook(source, title, path, progress, kProgressStep);
    dialog.reset();

    switch (result.status) {
    case GridWorkbookResult::Status::Cancelled:
        return {};
    case GridWorkbookResult::Status::Failed:
        ui.message(parent,
                   QStringLiteral("导出Excel失败：%1\n%2").arg(result.error, QDir::toNativeSeparators(path)),
                   QStringLiteral("信息"), MessageIcon::Warning);
        return {};
    case GridWorkbookResult::Status::Written:
        break;
    }
    // Opening fails when the desktop has no program for the file; the user is told, then told
    // where the file lies, and its path is still returned.
    if (!ui.openDocument(QUrl::fromLocalFile(path))) {
        ui.message(parent, QStringLiteral("没有安装Excel!\n请先安装!"), QStringLiteral("信息"),
                   MessageIcon::Information);
        // The workbook is written all the same; say where, so the export is not lost.
        ui.message(parent, QStringLiteral("导出的表格已保存在：\n%1").arg(QDir::toNativeSeparators(path)),
                   QStringLiteral("信息"), MessageIcon::Information);
    }
    return path;
}

QString ExportGridToExcel(const QTableView *grid, const QString &title, UiServices &ui, QWidget *parent,
                          const QString &exportDir)
{
    return ExportGridToExcel(TableViewExportSource(grid), title, ui, parent, exportDir);
}
