#pragma once

#include "app/companystore.h"

#include <QDialog>
#include <QMap>

class AppContext;
class QLineEdit;

// 公司资料: the shop's own name, address, contacts and logo in the one row of 销货单位.
// The row is read fresh on every showing; the copy in AppContext stays as loaded at start-up.
class CompanyWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CompanyWindow(AppContext &ctx, QWidget *parent = nullptr);

    // Whether the shown values differ from the stored row.
    bool hasPendingChanges() const;

public slots:
    // Asks to save pending changes first; a failed save keeps the window open.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class LogoView;

    void loadRow();
    void showRecord(const CompanyRecord &row);
    bool saveRow();
    void addLogo();
    void deleteLogo();
    void showLogo();
    CompanyRecord edited() const;
    QStringList changedColumns() const;

    AppContext &m_ctx;
    CompanyRecord m_stored;             // the row as last read or written
    QByteArray m_logo;                  // the logo as shown, pending until saved
    QMap<QString, QLineEdit *> m_edits; // by column
    LogoView *m_gsbz = nullptr;
};
