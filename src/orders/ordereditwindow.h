#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>

class AppContext;
class DataGrid;
class DateBox;
class MaterialColumn;
class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStatusBar;

// 业务单记录修改: one saved order, header and lines, changed while it is 未打印. The window
// opens locked; "修改 &E" unlocks the header and the lines, the grid's 增加 and 修改 unlock
// the lines. Nothing reaches the database before "保存 &S", which stores the lines, the
// changed header fields and the order total (figures and words) in one transaction.
class OrderEditWindow : public QDialog
{
    Q_OBJECT

public:
    OrderEditWindow(AppContext &ctx, const QString &orderNumber, QWidget *parent = nullptr);

    // Reads the order; false (after a message) when it is no longer there.
    bool load();

    // The commands.
    void unlock();
    bool save();
    void addLine();
    void editLine();
    void deleteLine();

    // Header or lines changed and not saved.
    bool hasUnsavedChanges();
    bool isHeaderLocked() const { return m_headerLocked; }

    // Closing with unsaved changes asks whether to save them first.
    void reject() override;

    DataGrid *lineGrid() const { return m_grid; }
    // The header box of a shd column (送货单号, 日期, 日期2, 客户名称, 送货地址, 联系电话, 手机,
    // 联系人, 开单人员, 业务员, 发货方式, 付款方式, 备注, 交货日期).
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    QDateEdit *orderDatePicker() const { return m_orderDate; }
    DateBox *deliveryBox() const { return m_delivery; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *saveButton() const { return m_save; }
    QAction *addAction() const { return m_addLine; }
    QAction *editAction() const { return m_editLine; }
    QAction *deleteAction() const { return m_deleteLine; }
    MaterialColumn *materialColumn() const { return m_materials; }
    QStatusBar *statusLine() const { return m_status; }

private:
    void buildUi();
    // The drop-downs of the header, read when it is first unlocked.
    void loadPickLists();
    // True when the order is 未打印 now; otherwise shows `refusal` and returns false.
    bool stillUnprinted(const QString &refusal);
    void setHeaderLocked(bool locked);
    void orderDatePicked(const QDate &day);
    void recalculate(int row, const QString &field);
    QVariantMap changedHeader() const;

    AppContext &m_ctx;
    QString m_number;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QString> m_loaded; // the header as read or last saved
    QDateEdit *m_orderDate = nullptr;
    DateBox *m_delivery = nullptr;
    DataGrid *m_grid = nullptr;
    MaterialColumn *m_materials = nullptr;
    QStatusBar *m_status = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_save = nullptr;
    QAction *m_addLine = nullptr;
    QAction *m_editLine = nullptr;
    QAction *m_deleteLine = nullptr;
    QDate m_orderDay; // 日期2 as read, or as picked since
    bool m_headerLocked = true;
    bool m_recalculating = false;
    bool m_pickListsLoaded = false;
};
