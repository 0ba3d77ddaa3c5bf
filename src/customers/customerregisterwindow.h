#pragma once

#include "ui/listwindow.h"

#include <QHash>

class AppContext;
class CustomerTreePanel;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TableEditWindow;

// "客户登记": each customer's full record (codes, names, addresses, contact data, attributes,
// credit), changed between "修改" and "保存"; the second tab browses every customer with what
// it has traded and still owes, and lists the debtors.
class CustomerRegisterWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit CustomerRegisterWindow(AppContext &ctx, QWidget *parent = nullptr);

    CustomerTreePanel *customerTree() const { return m_tree; }
    QWidget *recordForm() const { return m_form; }
    // The form's input for a column of cust (a line edit, pick box, text or tick box).
    QWidget *field(const QString &column) const { return m_fields.value(column); }
    TableEditWindow *attributesWindow() const { return m_attributes; }
    int currentPsid() const { return m_psid; }

    void edit();
    bool save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildForm();
    void loadRecord(int psid);
    void setLocked(bool locked);
    QVariantMap formValues(QString *problem) const;

    AppContext &m_ctx;
    CustomerTreePanel *m_tree;
    QWidget *m_form = nullptr;
    QHash<QString, QWidget *> m_fields;
    TableEditWindow *m_attributes;
    int m_psid = 0;
    bool m_listsLoaded = false;
};
