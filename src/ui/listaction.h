#pragma once

#include "app/rights.h"

#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

// A command of a list page, declared: where it sits, what it acts on, who may run it, what it
// asks first and what it says when done. The page runs it as one user action: the right is
// checked when it runs (never cached), then `refuse`, the question, `run` (whose statements
// are the store's transaction), the list read again on the same row, the done message.
struct ListAction
{
    enum class Scope
    {
        None,       // runs without a row
        CurrentRow, // needs a current row; does nothing without one
        TickedRows, // acts on the ticked rows (the store finds them)
    };

    QString caption;    // with its "&" key
    QString objectName; // of its button or menu entry
    Scope scope = Scope::CurrentRow;
    bool inMenu = false;    // an entry of the page's pop-up menu instead of a button
    QString bar;            // the declared bar its button sits in; empty: the filter bar's row
    // A button whose caption alternates with this one after each run (全选 / 反选).
    QString toggledCaption;
    bool opensMenu = false; // a button that opens the pop-up menu; no `run`
    std::optional<Guarded> right;
    // Why the row cannot take the action, told before anything is asked; empty when it can.
    std::function<QString(const QSqlRecord &row)> refuse;
    QString refusalCaption = QStringLiteral("信息");
    QString question;
    QString questionCaption = QStringLiteral("提示信息");
    // The work: the current row (empty for Scope::None and TickedRows) in, a refusal to show
    // out (e.g. another workstation moved the row on meanwhile), empty when done. May throw
    // DbError, which is shown and leaves the list as it was.
    std::function<QString(const QSqlRecord &row)> run;
    // False for a command that only hands the row on (to open a window or print): no
    // transaction is held open around it.
    bool writes = true;
    bool refreshAfter = true;
    QString doneMessage;
    // Writes the list as shown into a new workbook under this title instead of `run`.
    QString exportTitle;

    // A command of the window as a whole (确定, 打印, 保存图表, ...): no row, and `run` does its
    // own reading and writing, so the page holds no transaction and reads nothing again.
    static ListAction windowCommand(const QString &caption, const QString &objectName, std::function<QString()> run,
                                    const QString &bar = {})
    {
        ListAction a;
        a.caption = caption;
        a.objectName = objectName;
        a.scope = Scope::None;
        a.writes = false;
        a.refreshAfter = false;
        a.bar = bar;
        a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
        return a;
    }
    // "导出Excel"-style command: the list's shown columns and every row of its filter.
    static ListAction exportList(const QString &caption, const QString &objectName, const QString &title)
    {
        ListAction a;
        a.caption = caption;
        a.objectName = objectName;
        a.scope = Scope::None;
        a.writes = false;
        a.refreshAfter = false;
        a.exportTitle = title;
        return a;
    }
};
