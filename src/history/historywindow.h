#pragma once

#include "ui/gridcolumn.h"
#include "ui/listwindow.h"

class AppContext;

// The columns the history shows; `withRecord` adds which record (the log lists many).
QList<GridColumn> historyColumns(bool withRecord);

// "操作日志": every change on every workstation, by period, user and record, for the manager.
// The right 管理 is asked each time the window is opened, whatever opens it (exec, show);
// without it the window stays closed and reads nothing.
class HistoryLogWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit HistoryLogWindow(AppContext &ctx, QWidget *parent = nullptr);

    int exec() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    bool m_rightAsked = false; // exec() asked already, for the showing it starts
};

// "查看历史": the history of one record (a receipt), newest first.
class RecordHistoryWindow : public ListWindow
{
    Q_OBJECT

public:
    RecordHistoryWindow(AppContext &ctx, const QString &kind, const QString &key, QWidget *parent = nullptr);
};
