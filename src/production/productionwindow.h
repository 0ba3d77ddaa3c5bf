#pragma once

#include "ui/listwindow.h"

class AppContext;
class CustomerTreePanel;
class PickBox;
class QComboBox;

// "业务制作": the workshop ticks orders and marks them produced (in house or outside) with a
// quality check and an inspector, which makes the orders' finished goods. The customer tree on
// the left narrows the order list to a customer.
class ProductionWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ProductionWindow(AppContext &ctx, QWidget *parent = nullptr);

    CustomerTreePanel *customerTree() const { return m_tree; }
    QComboBox *qualityCheckBox() const { return m_qualityCheck; }
    PickBox *inspectorBox() const { return m_inspector; }
    QComboBox *stateBox() const { return m_state; }

signals:
    // Orders were marked: what the main window counts has changed.
    void workChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseCustomer(const QString &name);
    QString tickAllOrNone();
    QString runBatch();

    AppContext &m_ctx;
    CustomerTreePanel *m_tree;
    QComboBox *m_qualityCheck;
    PickBox *m_inspector;
    QComboBox *m_state;
    bool m_tickAllNext = true;
};
