#pragma once

#include <QPointer>
#include <QTableView>

#include <functional>

class GridDelegate;

// The table of a DataGrid. Enter moves to the next editable column as Tab would in a form;
// every way the user moves the cursor to another row first asks the row guard, which writes
// the row being left and may refuse the move.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);

    // Called with the current row before the user's hand moves the cursor off it; false keeps
    // the cursor there.
    void setRowGuard(std::function<bool(int row)> guard) { m_guard = std::move(guard); }
    // After the last column Enter goes to the first column of the next row instead of the
    // same row.
    void setEnterMovesToNextRow(bool on) { m_enterToNextRow = on; }
    bool enterMovesToNextRow() const { return m_enterToNextRow; }
    // Tab and Shift+Tab do nothing, in the table and in a cell editor: neither the cursor nor
    // the focus moves.
    void setTabIgnored(bool on);

    // What Enter does outside an editor.
    void moveToNextField();
    // Hands the text of an open editor to the model, and closes the editor when `close`.
    void commitEditor(bool close);
    // Closes an open editor and forgets what was typed into it.
    void dropEditor();
    bool isEditing() const { return state() == EditingState; }

    // Escape with no editor open; when the handler returns false the key goes on to the
    // window (which may close on it).
    void setEscapeHandler(std::function<bool()> handler) { m_escape = std::move(handler); }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool mayLeave(const QModelIndex &target);

    GridDelegate *m_delegate;
    QPointer<QWidget> m_editor;
    std::function<bool(int)> m_guard;
    std::function<bool()> m_escape;
    bool m_enterToNextRow = false;
    bool m_tabIgnored = false;
};
