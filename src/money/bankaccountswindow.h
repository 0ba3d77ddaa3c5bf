#pragma once

#include "ui/tableeditwindow.h"

// The shop's bank accounts; their banks are what receipts and expenses name as accounts.
class BankAccountsWindow : public TableEditWindow
{
    Q_OBJECT
public:
    explicit BankAccountsWindow(AppContext &ctx, QWidget *parent = nullptr);
};
