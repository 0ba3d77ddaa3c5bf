#pragma once

#include "ui/tableeditform.h"

// The unit names offered in order and purchase lines.
class TcldwForm : public TableEditForm
{
    Q_OBJECT
public:
    explicit TcldwForm(AppContext &ctx, QWidget *parent = nullptr);
};
