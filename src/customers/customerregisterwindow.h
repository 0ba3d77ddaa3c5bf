#pragma once

#include "ui/listwindow.h"

#include <QHash>

#include <memory>

class AppContext;
class CustomerTreePanel;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TableSource;
class TableEditWindow;
class TotalsWorker;

// "客户登记": each customer's full record (codes, names, addresses, contact data, attributes,
// credit), changed between "修改" and "保存"; the second tab browses every customer with what
// it has traded and still owes, and lists the debtors.
class CustomerRegisterWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit CustomerRegisterWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~CustomerRegisterWindow() override;

    CustomerTreePanel *customerTree() const { return m_tree; }
    QWidget *recordForm() const { return m_form; }
    // The form's input for a column of cust (a line edit, pick box, text or tick box).
    QWidget *field(const QString &column) const { return m_fields.value(column); }
    TableEditWindow *attributesWindow() const { return m_attributes; }
    int currentPsid() const { return m_psid; }
    // Whether the stored amounts are being brought up to date behind the window.
    bool storingAmounts() const { return m_amountsStored < m_amountsAsked; }

    void edit();
    bool save();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    // Where the user chose a customer.
    enum class Pick
    {
        TreeMoved,   // the tree's selection moved; the browse list follows
        TreeClicked, // a click or Enter on a node of the tree
        BrowseRow,   // a double click in the browse list
    };

    QWidget *buildForm();
    // Shows another customer; the record being edited is saved or dropped first, as the user
    // answers.
    void chooseCustomer(int psid, Pick pick);
    // Before the record is left: asks whether to save what was typed. False when the record
    // must stay (its save failed).
    bool leaveRecord();
    // Something typed into the record since it was loaded or saved.
    bool hasUnsavedChanges() const;
    // Puts the tree back on the record being edited once its own move is over.
    void stayOnRecord();
    void loadRecord(int psid);
    void setLocked(bool locked);
    bool isLocked() const;
    QVariantMap formValues(QString *problem) const;
    // The form's inputs as they read, to tell a typed change.
    QStringList formTexts() const;

    AppContext &m_ctx;
    CustomerTreePanel *m_tree;
    QWidget *m_form = nullptr;
    QHash<QString, QWidget *> m_fields;
    TableEditWindow *m_attributes;
    int m_psid = 0;
    QStringList m_loaded;     // formTexts() of the record as loaded or saved
    std::unique_ptr<TableSource> m_record; // the row as the form was filled from it
    bool m_returning = false; // the tree is being put back on the record being edited
    bool m_listsLoaded = false;
    // Keeps the stored amounts of cust up behind the window, on a connection of its own.
    std::unique_ptr<TotalsWorker> m_amountsWriter;
    quint64 m_amountsAsked = 0;
    quint64 m_amountsStored = 0;
};
