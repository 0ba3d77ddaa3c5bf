#pragma once

#include "ui/listpage.h"

#include <QDialog>

// A list window: one list page under the window's caption, with the old form name as its
// object name so that it can still be found by it, and a "关闭 &X" button. The page keeps its
// filters and current row between openings, as every window of the program does.
class ListWindow : public QDialog
{
    Q_OBJECT

public:
    ListWindow(AppContext &ctx, const QString &caption, const QString &formName, ListPage *page,
               QWidget *parent = nullptr);

    ListPage *page() const { return m_page; }

private:
    ListPage *m_page;
};
