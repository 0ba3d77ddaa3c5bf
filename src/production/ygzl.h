#pragma once

#include "ui/tableeditform.h"

// The staff register; its names are offered wherever the program asks who did the work.
class TygzlForm : public TableEditForm
{
    Q_OBJECT
public:
    explicit TygzlForm(AppContext &ctx, QWidget *parent = nullptr);
};
