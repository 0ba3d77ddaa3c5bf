#pragma once

#include "ui/listwindow.h"

class AppContext;
class QProgressBar;

// "业务、收款核销": the customers with open orders; for the one in focus its open orders and
// its open receipts. "自动核销" settles receipts against orders for every listed customer.
class WriteOffWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit WriteOffWindow(AppContext &ctx, QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progress; }

signals:
    // Orders were paid: what the main window counts has changed.
    void ordersPaid();

private:
    QString settle();

    AppContext &m_ctx;
    QProgressBar *m_progress;
};
