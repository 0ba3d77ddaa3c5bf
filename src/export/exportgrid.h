#pragma once

#include "export/exportsource.h"

#include <QString>

class QTableView;
class QWidget;
class UiServices;

// The visible columns of a table view in the order the user sees them; every row of its model.
class TableViewExportSource : public ModelExportSource
{
public:
    explicit TableViewExportSource(const QTableView *view);

private:
    static QList<int> visibleColumns(const QTableView *view);
};

// Where exports go when the caller names no folder: a folder in the system's temporary files,
// since the user saves the workbook from the spreadsheet program.
QString defaultExportFolder();

// Writes what a grid holds into a new workbook in exportDir (the default folder when empty) and
// opens it with the desktop's spreadsheet program. A long list shows a progress dialog whose
// Cancel leaves no file. Returns the written file, or an empty string when nothing was written.
QString ExportGridToExcel(const ExportSource &source, const QString &title, UiServices &ui,
                          QWidget *parent = nullptr, const QString &exportDir = {});
QString ExportGridToExcel(const QTableView *grid, const QString &title, UiServices &ui,
                          QWidget *parent = nullptr, const QString &exportDir = {});
