#pragma once

#include "ui/tableeditwindow.h"

// The unit names offered in order and purchase lines.
class UnitsWindow : public TableEditWindow
{
    Q_OBJECT
public:
    explicit UnitsWindow(AppContext &ctx, QWidget *parent = nullptr);
};
