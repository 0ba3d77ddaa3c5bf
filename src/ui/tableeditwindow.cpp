/*
 * Builds a dialog with a row of buttons above a DataGrid bound to one table, and checks the
 * window's right before each button acts on the grid. Showing the window reloads the rows,
 * wrapping them with needingRight when a right is set, so each write checks it again too. Closing
 * by any path settles unsaved edits first. Buttons added later by addButton go in before the
 * stretch and 关闭, which the constructor always puts last.
 */
#include "ui/tableeditwindow.h"

#include "app/appcontext.h"
#include "export/exportgrid.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"
#include "ui/rightguard.h"
#include "ui/uiservices.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TableEditWindow::TableEditWindow(AppContext &ctx, Setup setup, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_setup(std::move(setup))
{
    setWindowTitle(m_setup.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 560);

    m_grid = new DataGrid(ctx.ui());
    m_grid->setObjectName(m_setup.gridName);
    m_grid->view()->setAccessibleName(m_setup.caption);
    m_grid->setColumns(m_setup.columns);

    auto *buttons = new QHBoxLayout;
    // Makes a button wired to a member slot that returns void and appends it to the row; saveAll
    // returns bool, which is why 保存 below is built by hand with a lambda.
    auto button = [&](const QString &text, const char *name, void (TableEditWindow::*slot)()) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        // Off, so Enter pressed in the dialog does not press this button as the default one.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("增加 &A"), "addBtn", &TableEditWindow::add);
    if (m_setup.editAndSave)
        button(QStringLiteral("修改 &E"), "editBtn", &TableEditWindow::edit);
    button(QStringLiteral("删除 &D"), "delBtn", &TableEditWindow::remove);
    if (m_setup.editAndSave) {
        auto *save = new QPushButton(QStringLiteral("保存 &S"));
        save->setObjectName(QStringLiteral("saveBtn"));
        save->setAutoDefault(false);
        connect(save, &QPushButton::clicked, this, [this] { saveAll(); });
        buttons->addWidget(save);
    }
    if (!m_setup.exportCaption.isEmpty())
        button(m_setup.exportCaption, "exportBtn", &TableEditWindow::exportList);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭 &X"));
    close->setObjectName(QStringLiteral("closeBtn"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &TableEditWindow::reject);
    buttons->addWidget(close);

    // Kept so addButton can insert in front of the last two items.
    m_buttons = buttons;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
}

void TableEditWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read on every show rather than once at construction, so a reopened window shows the table as
    // it is now.
    reload();
    m_grid->view()->setFocus();
}

void TableEditWindow::reload()
{
    // With no rows factory, the whole table ordered by orderBy, with the two middle members left
    // empty.
    const TableRows rows = m_setup.rows ? m_setup.rows() : TableRows{m_setup.table, {}, {}, m_setup.orderBy};
    // The right is wrapped in at each reload, so the check also runs at write time, not only when
    // a button is pressed.
    m_grid->setTable(m_ctx.db(), m_setup.right ? needingRight(m_ctx, rows, *m_setup.right) : rows);
}

bool TableEditWindow::allowed()
{
    // With no right set, every command is allowed; otherwise the context decides and shows any
    // refusal over this window.
    return !m_setup.right || m_ctx.allowed(*m_setup.right, this);
}

void TableEditWindow::add()
{
    if (allowed())
        m_grid->appendRow();
}

void TableEditWindow::edit()
{
    if (!allowed())
        return;
    QTableView *view = m_grid->view();
    // Focus goes to the view first so the editor opens there; with no current row there is nothing
    // to edit.
    view->setFocus();
    if (m_grid->currentRow() < 0)
        return;
    QModelIndex index = view->currentIndex();
    // When the view has no current cell, the grid's current row is edited from its first column.
    if (!index.isValid())
        index = view->model()->index(m_grid->currentRow(), 0);
    view->edit(index);
}

void TableEditWindow::remove()
{
    // An empty selection returns before allowed(), so no refusal is shown when there is nothing to
    // delete.
    if (m_grid->currentRow() < 0 || !allowed())
        return;
    if (!m_ctx.ui().ask(this, m_setup.deleteQuestion, m_setup.deleteCaption))
        return;
    m_grid->deleteCurrentRow();
}

bool TableEditWindow::saveAll()
{
    // A failed save skips the saved message and returns false.
    if (!m_grid->save())
        return false;
    m_ctx.ui().message(this, m_setup.savedMessage, QStringLiteral("信息"));
    return true;
}

void TableEditWindow::exportList()
{
    // What is typed but not yet written goes into the workbook too: the export reads the rows
    // as shown.
    DataGridExportSource source(*m_grid);
    ExportGridToExcel(source, m_setup.exportTitle, m_ctx.ui(), this);
}

bool TableEditWindow::settlePendingEdits()
{
    if (!m_grid->hasPendingEdits())
        return true;
    // Yes closes only if the save succeeds; No drops the edits and closes.
    if (m_ctx.ui().ask(this, QStringLiteral("您修改了这笔记录,要保存吗?"), QStringLiteral("信息")))
        return m_grid->save();
    m_grid->discardEdits();
    return true;
}

void TableEditWindow::reject()
{
    // When settling returns false, the dialog stays open.
    if (settlePendingEdits())
        QDialog::reject();
}

QPushButton *TableEditWindow::addButton(const QString &caption, const QString &objectName, std::function<void()> run)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, std::move(run));
    // Before the stretch and 关闭.
    m_buttons->insertWidget(m_buttons->count() - 2, b);
    return b;
}
