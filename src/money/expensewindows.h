#pragma once

#include "ui/listwindow.h"
#include "ui/tableeditwindow.h"

class AppContext;

// "支出查询统计": the expense book searched; a booked expense is corrected in the edit row
// under the list ("修改"), deleted, approved or approved no longer; approved ones stay as they are.
class ExpenseQueryWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ExpenseQueryWindow(AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *editRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString edit();
    bool settleEditRow();

    AppContext &m_ctx;
};

// "支出登记": expenses typed into the working list, then posted one by one ("过账") into the
// expense book; "支出查询" opens the book for users with the right 管理 or 财务.
class ExpenseEntryWindow : public TableEditWindow
{
    Q_OBJECT

public:
    explicit ExpenseEntryWindow(AppContext &ctx, QWidget *parent = nullptr);

    ExpenseQueryWindow *queryWindow() const { return m_query; }
    void post();
    void openQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    ExpenseQueryWindow *m_query;
};
