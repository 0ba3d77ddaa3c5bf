#pragma once

#include <QWidget>

class GridModel;
class QTableView;

// The footer row under a grid's table: one cell under each column, following the columns'
// widths, order and horizontal scrolling.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    GridFooter(QTableView *view, GridModel *model, QWidget *parent = nullptr);

    // Where the column's cell is drawn, in this widget's coordinates; empty when hidden.
    QRect cellRect(int column) const;
    QString cellText(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The x of the table's viewport in this widget's coordinates.
    int viewportLeft() const;

    QTableView *m_view;
    GridModel *m_model;
};
