#pragma once

#include "orders/orderrecords.h"

#include <QWidget>

class AppContext;
class DataGrid;
class DateBox;
class PickBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class SmartSearch;

// The "客户业务记录" tab of the order intake window: saved orders with the lines of the
// current order below them, the filter panel, the item search and the status menu.
class OrderRecordsPage : public QWidget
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
    bool rerun();

    QString currentOrderNumber() const;

    // The drop-down values of the filter boxes; read once, on the first show.
    void loadPickLists();

    DataGrid *orderGrid() const { return m_orders; }
    DataGrid *lineGrid() const { return m_lines; }
    QMenu *stateMenu() const { return m_stateMenu; }
    SmartSearch *smartSearch() const { return m_smart; }
    DateBox *dateFromBox() const { return m_dateFrom; }
    DateBox *dateToBox() const { return m_dateTo; }
    // The filter boxes by the field they filter: 付款方式, 客户名称, 联系人, 业务员, 状态,
    // 签回人员, 开单人员.
    PickBox *filterBox(const QString &field) const;
    QLineEdit *itemSearch() const { return m_itemSearch; }

signals:
    void currentOrderChanged(const QString &orderNumber);
    void editRequested(const QString &orderNumber);
    void copyRequested(const QString &orderNumber);
    void printRequested(const QString &orderNumber);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildOrderGrid();
    void buildLineGrid();
    QWidget *buildFilterPanel();
    void runQuery(const ListQuery &query, bool perLine);
    void scheduleFilter();
    void applyFilter();
    void applyItemSearch();
    void reloadLines();
    void setState(const StateEntry &entry);
    void deleteCurrentOrder();
    void popupStateMenu(const QPoint &globalPos);

    AppContext &m_ctx;
    DataGrid *m_orders;
    DataGrid *m_lines;
    SmartSearch *m_smart;
    DateBox *m_dateFrom;
    DateBox *m_dateTo;
    QList<QPair<QString, PickBox *>> m_boxes;
    QLineEdit *m_itemSearch;
    QMenu *m_stateMenu;
    QTimer *m_filterTimer = nullptr;
    QTimer *m_itemTimer = nullptr;
    ListQuery m_query;
    // The item query lists an order once per matching line, so its number is no row key.
    bool m_perLine = false;
    bool m_pickListsLoaded = false;
    QString m_shownOrder;
};
