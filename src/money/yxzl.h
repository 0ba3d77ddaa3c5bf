#pragma once

#include "ui/tableeditform.h"

// The shop's bank accounts; their banks are what receipts and expenses name as accounts.
class TyxzlForm : public TableEditForm
{
    Q_OBJECT
public:
    explicit TyxzlForm(AppContext &ctx, QWidget *parent = nullptr);
};
