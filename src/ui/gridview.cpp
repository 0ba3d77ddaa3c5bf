/*
 * A table view in which every move of the cursor to another row, whether by key, by click or drag,
 * or by Enter, first passes through mayLeave and so through the row guard. The delegate reports
 * each editor it opens, and the view keeps it in m_editor for commitEditor and dropEditor. The
 * delegate also hands Enter pressed inside an editor to moveToNextField, so Enter behaves alike in
 * and out of an editor. Tab suppression is set on both the view and the delegate, so it holds with
 * or without an open editor.
 */
#include "ui/gridview.h"

#include "ui/griddelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

GridView::GridView(QWidget *parent) : QTableView(parent), m_delegate(new GridDelegate(this))
{
    setItemDelegate(m_delegate);
    // m_editor is a QPointer, so it reads null once the editor widget is destroyed; commitEditor
    // and dropEditor also check the editing state before they touch it.
    connect(m_delegate, &GridDelegate::editorOpened, this, [this](QWidget *editor) { m_editor = editor; });
    connect(m_delegate, &GridDelegate::enterPressed, this, &GridView::moveToNextField);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Business lists want many rows on the screen: a row only as tall as its text needs.
    const int rowHeight = fontMetrics().height() + 6;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('*')) + 12);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow until a column is actually sorted.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(24);
}

// The guard is asked only when the move crosses rows. From (3,2) to (3,5) it is not called; from
// (3,2) to (4,0) it is called with 3. With no guard, no current cell, or an invalid target such as
// a click below the last row, the move is allowed.
bool GridView::mayLeave(const QModelIndex &target)
{
    const QModelIndex current = currentIndex();
    if (!m_guard || !current.isValid() || !target.isValid() || target.row() == current.row())
        return true;
    return m_guard(current.row());
}

// The base class works out the destination for arrows, paging, Home/End and Tab. A refusal returns
// the current index, which leaves the cursor where it was.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    return mayLeave(next) ? next : currentIndex();
}

void GridView::setTabIgnored(bool on)
{
    m_tabIgnored = on;
    m_delegate->setTabIgnored(on);
}

bool GridView::focusNextPrevChild(bool next)
{
    // Tab reaches the view here, before any key handler; true keeps the focus where it is.
    if (m_tabIgnored)
        return true;
    return QTableView::focusNextPrevChild(next);
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    // A refused press is accepted and goes no further, so neither selection nor editing starts in
    // the other row.
    if (!mayLeave(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    // A press in the same row may be followed by a drag onto another row; without this check the
    // drag would move the cursor there past the guard.
    if (event->buttons() != Qt::NoButton && !mayLeave(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier; masking it lets both Enter keys count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        moveToNextField();
        event->accept();
        return;
    }
    // Escape reaches the handler only when no editor is open, so an open editor's own Escape comes
    // first.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && state() != EditingState && m_escape &&
        m_escape()) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Stops are collected in visual order, so moved columns are respected. Example: visual order of
// logical columns 0,2,1,3 with 2 and 3 editable; from logical 2 (visual 1), Enter goes to logical
// 3. From the last stop it wraps to the first stop, on the next row if allowed and the guard
// agrees, otherwise on the same row.
void GridView::moveToNextField()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    QHeaderView *header = horizontalHeader();
    QList<int> visible, editable;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        visible << logical;
        // A tick column is checkable rather than editable, yet still counts as a stop.
        if (model()->index(current.row(), logical).flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
            editable << logical;
    }
    // A read-only list still moves column by column.
    const QList<int> &stops = editable.isEmpty() ? visible : editable;
    if (stops.isEmpty())
        return;
    const int here = header->visualIndex(current.column());
    for (int logical : stops) {
        if (header->visualIndex(logical) > here) {
            setCurrentIndex(current.sibling(current.row(), logical));
            return;
        }
    }
    int row = current.row();
    if (m_enterToNextRow && row + 1 < model()->rowCount()) {
        const QModelIndex below = current.sibling(row + 1, stops.first());
        // setCurrentIndex bypasses moveCursor, so the guard must be asked here.
        if (!mayLeave(below))
            return;
        row = below.row();
    }
    setCurrentIndex(model()->index(row, stops.first()));
}

// commitData writes the editor's text into the model through the delegate. NoHint closes the
// editor without moving the cursor.
void GridView::commitEditor(bool close)
{
    if (!m_editor || state() != EditingState)
        return;
    QWidget *editor = m_editor;
    commitData(editor);
    if (close)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridView::dropEditor()
{
    // Closing without commitData discards the typed text.
    if (m_editor && state() == EditingState)
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
}
