#pragma once

#include "app/rights.h"
#include "list/tablerows.h"
#include "ui/gridcolumn.h"

#include <QDialog>

#include <functional>
#include <optional>

class AppContext;
class DataGrid;
class QHBoxLayout;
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
        QString deleteCaption = QStringLiteral("提示");
        // Rows are written as the cursor leaves them: no 修改 and 保存 buttons.
        bool editAndSave = true;
        // The rows with what follows an edit and what refuses one (TableRows), where the store
        // has them; else the whole table in `orderBy`.
        std::function<TableRows()> rows = {};
        // The right every command and every write of the rows needs, read again each time (the
        // window is opened under it).
        std::optional<Guarded> right = {};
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
    // A button of the window's own, before 关闭.
    QPushButton *addButton(const QString &caption, const QString &objectName, std::function<void()> run);

protected:
    void showEvent(QShowEvent *event) override;
    // The close box, Escape and 关闭 all come here: pending edits are saved or dropped first.
    void reject() override;

private:
    bool settlePendingEdits();
    // Whether the user has the window's right now; a refusal is shown.
    bool allowed();

    AppContext &m_ctx;
    Setup m_setup;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons = nullptr;
};
