#pragma once

#include "ui/tableeditwindow.h"

// The staff register; its names are offered wherever the program asks who did the work.
class StaffWindow : public TableEditWindow
{
    Q_OBJECT
public:
    explicit StaffWindow(AppContext &ctx, QWidget *parent = nullptr);
};
