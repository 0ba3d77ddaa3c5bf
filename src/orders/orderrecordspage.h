#pragma once

#include "ui/listpage.h"

class DateBox;
class PickBox;
class QLineEdit;
class SmartSearch;

// The "客户业务记录" tab of the order intake window: saved orders with the lines of the
// current order below them, the filter bar, the item search and the status menu.
class OrderRecordsPage : public ListPage
{
    Q_OBJECT

public:
    explicit OrderRecordsPage(AppContext &ctx, QWidget *parent = nullptr);

    // What fills the order list; each replaces the list's query and reopens the lines.
    void showAllOrders();
    void showCustomerOrders(const QString &name);
    // The customer tree's find box: every customer whose name contains the text.
    void showOrdersLike(const QString &findText);
    // Runs the current query again, keeping the current order.
    // Reads the list again on the same row, or on `onKey`'s row where one is given and listed.
    bool rerun(const QVariant &onKey = {}) { return refresh(onKey); }

    QString currentOrderNumber() const { return currentKey().toString(); }

    DataGrid *orderGrid() const { return list(); }
    DataGrid *lineGrid() const { return detail(); }
    // The current order's history, beside its lines.
    DataGrid *historyGrid() const { return sideDetail(); }
    QMenu *stateMenu() const { return menu(); }
    SmartSearch *smartSearch() const;
    DateBox *dateFromBox() const;
    DateBox *dateToBox() const;
    // The filter boxes by the field they filter: 付款方式, 客户名称, 联系人, 业务员, 状态,
    // 签回人员, 开单人员.
    PickBox *filterBox(const QString &field) const;
    QLineEdit *itemSearch() const;

signals:
    void currentOrderChanged(const QString &orderNumber);
    void editRequested(const QString &orderNumber);
    void copyRequested(const QString &orderNumber);
    void printRequested(const QString &orderNumber);
    void closeRequested();

private:
    static Declaration declaration(OrderRecordsPage *page, AppContext &ctx);
};
