#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>

#include <memory>

class AppContext;
class CustomerTreePanel;
class OrderRecordsPage;
class FormatChooserDialog;
class MaterialColumn;
class DataGrid;
class DateBox;
class OrderNumbering;
class PickBox;
class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

// 业务接单: the customer tree on the left; on the first tab the selected customer's details
// as the order header and the customer's working list of items (cust_sp) as the order lines.
// Quantities typed into the list become an order when it is saved; the list stays for the
// next order with its quantities cleared. The second tab holds the order records page.
class OrderEntryWindow : public QDialog
{
    Q_OBJECT

public:
    OrderEntryWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~OrderEntryWindow() override;

    // The tab the window opens on: 0 the item list, 1 the order records.
    void showPage(int index);

    CustomerTreePanel *customerTree() const { return m_tree; }
    DataGrid *hgrid() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *orderNumberBox() const { return m_number; }
    QLineEdit *orderDateBox() const { return m_orderDateText; }
    QDateEdit *orderDatePicker() const { return m_orderDate; }
    DateBox *deliveryDateBox() const { return m_delivery; }
    // The header edit bound to a cust column (送货地址, 联系电话, 联系人, 手机, 传真, 业务员,
    // 发货方式, 付款方式, 备注), or the shown-only 客户名称.
    QLineEdit *customerField(const QString &column) const { return m_fields.value(column); }
    QLineEdit *amountInWords() const { return m_words; }
    QLineEdit *amountInFigures() const { return m_figures; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *laterButton() const { return m_later; }
    QAction *addAction() const { return m_addRow; }
    QAction *deleteAction() const { return m_deleteRow; }
    QAction *editAction() const { return m_editRow; }
    QAction *deleteAllAction() const { return m_deleteAll; }
    // The working list's material column, and the line under the commands where it reports.
    MaterialColumn *materialColumn() const { return m_materials; }
    QStatusBar *statusLine() const { return m_status; }

    // The two commands: save with the contract print first, or save to print later.
    void printAndSave();
    void saveForLater();
    // "业务记录打印&P": marks the order 已打印 and prints it again through "制作合同".
    void reprintOrder(const QString &orderNumber);
    // Opens the format chooser for the order being entered, or for the current order of the
    // records tab.
    void openFormatChooser();
    // "业务单修改&E": the order edit window on the order; the list shows its changes after.
    void editRecordedOrder(const QString &orderNumber);
    // "复制业务单&C": the order with its lines again, under the next number, as 未打印.
    void copyRecordedOrder(const QString &orderNumber);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    // Asks before an order takes the customer past its credit limit; false: do not save.
    bool withinCreditLimit();
    QWidget *buildItemsPage();
    void loadCustomer(int psid);
    // The working list of the current customer, or of every customer whose name contains
    // `find` (after a search in the tree's find box).
    void loadWorkingList(const QString &find = {});
    void refillGridPickLists();
    void loadHeaderPickLists();
    void proposeNumber();
    void writeCustomerField(const QString &column);
    void writeCustomerFields();
    void updateTotals();
    void recalculate(int row, const QString &field);
    void addRow();
    void deleteRow();
    void editRow();
    void deleteAll();
    void save(bool print);

    AppContext &m_ctx;
    std::unique_ptr<OrderNumbering> m_numbering;
    CustomerTreePanel *m_tree = nullptr;
    QTabWidget *m_tabs = nullptr;
    OrderRecordsPage *m_records = nullptr;
    FormatChooserDialog *m_chooser = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_orderDateText = nullptr;
    QDateEdit *m_orderDate = nullptr;
    QDate m_unchosenOrderDate; // the 接单日期 the window set itself, as long as the user keeps it
    DateBox *m_delivery = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QString> m_stored; // the customer's columns as last read or written
    PickBox *m_contact = nullptr;
    PickBox *m_salesman = nullptr;
    PickBox *m_shipping = nullptr;
    PickBox *m_payment = nullptr;
    DataGrid *m_grid = nullptr;
    MaterialColumn *m_materials = nullptr;
    QStatusBar *m_status = nullptr;
    QLineEdit *m_words = nullptr;
    QLineEdit *m_figures = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_later = nullptr;
    QAction *m_addRow = nullptr;
    QAction *m_deleteRow = nullptr;
    QAction *m_editRow = nullptr;
    QAction *m_deleteAll = nullptr;
    int m_psid = 0;
    QString m_customerName;
    bool m_recalculating = false;
    bool m_headerListsLoaded = false;
};
