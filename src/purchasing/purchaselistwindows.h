#pragma once

#include "ui/listwindow.h"

class AppContext;
class QLabel;

// "库存报警查询": the materials below their lower or above their upper stock limit, whichever
// button was pressed last; the list is empty until then. A listed material's values (its
// limits) are corrected in place.
class StockAlarmWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit StockAlarmWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The title of the list shown ("低于库存下限产品" or "高于库存上限产品"); empty before either.
    QString listTitle() const;

private:
    QString showAlarm(bool belowLower);
    QString exportList();

    AppContext &m_ctx;
    QLabel *m_title;
};

// "物料采购对账报表": the purchase lines by date range, supplier and material with their totals,
// printed through the stored format "jhdzd" and exported.
class PurchaseStatementWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit PurchaseStatementWindow(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString print();
    QString exportList();

    AppContext &m_ctx;
};
