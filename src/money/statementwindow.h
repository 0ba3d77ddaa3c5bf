#pragma once

#include "ui/listwindow.h"

class AppContext;

// "客户对账单": the order lines a customer was billed for (only those not yet paid, or all),
// in a date range and for one item where asked; printed with the money received as the
// customer's statement, or exported.
class StatementWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit StatementWindow(AppContext &ctx, QWidget *parent = nullptr);

private:
    QString print();
    QString exportLines();
    QString customer() const;

    AppContext &m_ctx;
};
