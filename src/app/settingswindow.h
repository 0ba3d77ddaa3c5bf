#pragma once

#include "app/companystore.h"

#include <QDialog>

class AppContext;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

// 系统设置: order numbering mode, custom number prefix and the clearing of the working list
// after printing, kept in the row of 销货单位. The row is read at the first showing and stays in
// editing: closing without "确定" keeps the edits for the next showing in this run. The running
// program keeps using the settings it started with (AppContext::company()).
class SettingsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsWindow(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadRow();
    void confirm();
    QString chosenMode() const;

    AppContext &m_ctx;
    bool m_editing = false; // the row is loaded and the controls hold its (possibly edited) values
    CompanyRecord m_stored;
    QCheckBox *m_deleteAfterPrint = nullptr;
    QButtonGroup *m_modes = nullptr;
    QLineEdit *m_customPrefix = nullptr;
    QPushButton *m_okButton = nullptr;
};
