#pragma once

#include "ui/listwindow.h"

class AppContext;

// "成品管理": the finished products, waiting ones first. The shop ticks products and prints
// their delivery note (which marks them delivered once the preview is closed), marks them
// returned or deletes the ones not delivered. A product is corrected, or typed in by hand, in
// the edit row under the list.
class FinishedGoodsWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit FinishedGoodsWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The edit row under the list.
    DataGrid *editRow() const;

signals:
    // Products were added, delivered, returned or deleted: what the main window counts has
    // changed.
    void goodsChanged();

private:
    QString add();
    QString edit();
    QString save();
    QString remove();
    QString returnGoods();
    QString printDeliveryNote();
    // Writes what the edit row holds; false when that failed (the database's message was shown).
    bool settleEditRow();
    void announceChange();

    AppContext &m_ctx;
};
