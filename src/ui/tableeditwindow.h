#pragma once

#include "ui/gridcolumn.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QPushButton;

// A window that keeps one small table as an editable list: 增加, 修改, 删除, 保存, 关闭 and, where
// asked, an export. Rows are written when the cursor leaves them and on 保存.
class TableEditWindow : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString caption;
        QString table;
        QString orderBy;
        QList<GridColumn> columns;
        QString gridName;       // objectName of the grid
        QString deleteQuestion; // asked with the caption "提示"
        QString exportCaption;  // a button that exports the list; none when empty
        QString exportTitle;    // the title written into the workbook
        QString savedMessage = QStringLiteral("资料已保存！");
    };

    TableEditWindow(AppContext &ctx, Setup setup, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    // Reads the table again, as showing the window does.
    void reload();

    void add();
    void edit();
    void remove();
    bool saveAll();
    void exportList();

protected:
    void showEvent(QShowEvent *event) override;
    // The close box, Escape and 关闭 all come here: pending edits are saved or dropped first.
    void reject() override;

private:
    bool settlePendingEdits();

    AppContext &m_ctx;
    Setup m_setup;
    DataGrid *m_grid;
};
