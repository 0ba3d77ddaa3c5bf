#pragma once

#include "ui/listwindow.h"

class AppContext;
class CustomerTreePanel;
class DateBox;
class PickBox;
class QLineEdit;
struct ReceiptSlip;

// "业务收款": money received from customers is registered (and printed as a 收据), approved
// and un-approved, deleted while not approved; the second tab searches every receipt with what
// the write-off has taken of it. The customer tree narrows the list to a customer.
class ReceiptsWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ReceiptsWindow(AppContext &ctx, QWidget *parent = nullptr);

    CustomerTreePanel *customerTree() const { return m_tree; }
    ListPage *searchPage() const { return m_search; }
    DataGrid *editRow() const;
    DateBox *dateBox() const { return m_date; }
    PickBox *customerBox() const { return m_customer; }
    QLineEdit *amountBox() const { return m_amount; }
    PickBox *accountBox() const { return m_account; }
    PickBox *receiverBox() const { return m_receiver; }
    QLineEdit *remarkBox() const { return m_remark; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString saveReceipt(bool print);
    QString printTicked();
    QString edit();
    QString save();
    QString tickAllOrNone();
    void printSlip(const ReceiptSlip &slip);
    void chooseCustomer(const QString &name);
    void clearEntry();
    bool settleEditRow();

    AppContext &m_ctx;
    CustomerTreePanel *m_tree;
    ListPage *m_search = nullptr;
    DateBox *m_date;
    PickBox *m_customer;
    QLineEdit *m_amount;
    PickBox *m_account;
    PickBox *m_receiver;
    QLineEdit *m_remark;
    bool m_tickAllNext = true;
};
