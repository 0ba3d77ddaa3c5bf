#pragma once

#include "purchasing/purchasestore.h"
#include "ui/listwindow.h"

class AppContext;
class DataGrid;
class DateBox;
class MaterialsWindow;
class PickBox;
class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

// "物料采购": purchase documents entered (tab 录入进货: the header, the item box that takes a
// scanned code or a name, the line grid with the material picker) and browsed (tab 进货浏览),
// and posted into stock. The commands under the tabs act on the document shown on the entry tab,
// or on the browse tab's current document while that tab is shown.
class PurchaseWindow : public ListWindow
{
    Q_OBJECT

public:
    PurchaseWindow(AppContext &ctx, MaterialsWindow *picker, QWidget *parent = nullptr);

    enum Tab
    {
        EntryTab = 0,
        BrowseTab = 1,
    };
    void showTab(Tab tab);

    // The document on the entry tab; empty when none.
    const QString &documentNumber() const { return m_number; }
    // Shows a document on the entry tab (asking about unsaved changes of the one shown first).
    bool openDocument(const QString &number);

    DataGrid *lines() const { return m_grid; }
    QLineEdit *itemBox() const { return m_item; }
    QPushButton *button(const QString &objectName) const;
    QAction *lineAction(const QString &objectName) const;

    // The commands, as the buttons run them.
    void addDocument();
    void copyDocument();
    void editDocument();
    void deleteDocument();
    bool saveDocument();
    void postDocument();
    // The item box's text taken: a line of the material found, or the picker.
    void takeItem();
    // The picker for the current line (a double click on the grid).
    void pickForLine();

signals:
    // Stock changed (a document posted).
    void stockChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QWidget *buildEntry();
    ListPage *buildBrowse();
    void loadDropDowns();
    PurchaseStore store();
    PurchaseHeader typedHeader() const;
    bool headerChanged() const;
    bool hasUnsavedChanges();
    // Asks about unsaved changes of the shown document and saves or drops them; false when the
    // user's save failed.
    bool settle();
    void showDocument(const std::optional<PurchaseHeader> &header);
    void lockByState();
    QString currentDocument() const;
    void recalculate(int row, const QString &field);
    void addLine();
    void editLine();
    void deleteLine();
    void tabChanged(int index);

    AppContext &m_ctx;
    MaterialsWindow *m_picker;
    QString m_number;
    PurchaseHeader m_loaded;
    bool m_posted = false;
    QWidget *m_header = nullptr;
    QLineEdit *m_numberBox = nullptr;
    DateBox *m_day = nullptr;
    PickBox *m_supplier = nullptr;
    PickBox *m_warehouse = nullptr;
    QLineEdit *m_operator = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_item = nullptr;
    DataGrid *m_grid = nullptr;
    QList<QAction *> m_lineActions;
    QList<QPushButton *> m_buttons;
    bool m_taking = false;
};
