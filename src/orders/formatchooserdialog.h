#pragma once

#include "reports/reportdata.h"

#include <QDialog>

class AppContext;
class QLineEdit;
class QListWidget;
class QPushButton;
class Report;

// The order being entered in the order window, as the format chooser prints it in mode "z".
struct SprnEntryOrder
{
    QString receivedDate;  // the 接单日期 text (object shrq)
    QString orderNumber;   // the order number shown (shdno)
    QString amountInWords; // the amount-in-words text (dxje)
    ReportData data;       // "xhbdbst" and "sdbst", bound as for the contract print
    QString deliveryDate;  // the 交货日期 text (jhrq)
    QString takenBy;       // who takes the order: the login name (kdr)
};

// 选择送货单打印格式: prints an order through a layout file of the data folder named after a
// format of bbmc plus ".fr3", or opens that file in the designer ("报表设置&S") and writes the
// edited layout back to it. The list's 加入/删除 add and remove rows of bbmc.
//
// The order windows open it modally. From the order window, for the order being entered:
//   FormatChooserDialog form(ctx, this);
//   form.setMode(QStringLiteral("z"));
//   form.setEntryOrder({receivedDateText, orderNumberText, amountInWordsText, data, deliveryText, loginName});
//   form.exec();
// From the order records, for the current order (any mode but "z"):
//   FormatChooserDialog form(ctx, this);
//   form.setMode(QString());
//   form.setRecordOrder(currentOrderNumber); // shd.送货单号
//   form.exec();
//   ...then reopen the order line list, which the chooser leaves to its caller.
// The records mode reads 日期, 送货单号 and 大写金额 of the order, and binds its shd row as
// "xhbdbst" and its shdsp lines as "sdbst", when it prints.
class FormatChooserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FormatChooserDialog(AppContext &ctx, QWidget *parent = nullptr);

    void setMode(const QString &mode) { m_mode = mode; }
    const QString &mode() const { return m_mode; }
    void setEntryOrder(const SprnEntryOrder &order) { m_entry = order; }
    void setRecordOrder(const QString &orderNumber) { m_recordOrder = orderNumber; }

    // The chosen format's name, as the box at the top shows it.
    QString chosenName() const;
    // Re-reads the list of formats.
    void reload();

    void printChosen();  // 打印 &P
    void designChosen(); // 报表设置&S
    void addFormat();    // 加入 &T
    void deleteFormat(); // 删除 &D

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The chosen layout file loaded and filled; false (after any message) when there is none.
    bool prepare(Report &report, QString *path, bool forDesign);
    void choose(const QString &name, const QString &title);
    void fillOrderObjects(Report &report);

    AppContext &m_ctx;
    QString m_mode;
    SprnEntryOrder m_entry;
    QString m_recordOrder;
    bool m_shown = false;

    QLineEdit *m_chosen = nullptr;
    QString m_chosenName; // the format's stored name; m_chosen shows its title
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
};
