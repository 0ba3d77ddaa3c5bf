#pragma once

#include <QStyledItemDelegate>

// Editors and tick boxes for the cells of a GridModel: a drop-down for columns with a pick
// list, a DateBox for dates, a number edit for numbers, a line edit limited to the column's
// length for texts. Tick boxes are drawn centred and toggled by a click anywhere in the cell
// or by Space, without an editor.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Tab and Shift+Tab in an editor do nothing: the editor stays open with its text.
    void setTabIgnored(bool on) { m_tabIgnored = on; }

signals:
    void editorOpened(QWidget *editor);
    // Enter in an editor: its text is committed and the editor closed; the view moves on.
    void enterPressed();

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool m_tabIgnored = false;
};
