#pragma once

#include <QDialog>

#include <optional>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QMenu;

// The login window. It is left only through its two buttons: "&L 登录" accepts once the name
// and password match, "&X 退出" rejects, which ends the program.
class LoginWindow : public QDialog
{
    Q_OBJECT
public:
    explicit LoginWindow(AppContext &ctx, QWidget *parent = nullptr);

    // Runs the login check as the 登录 button does.
    void login();

signals:
    // The window has been drawn on screen for the first time.
    void drawn();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadUsers();
    void choose(int userId, const QString &name);
    // Waits for the check of the database file's pages; a damaged file is told and ends the
    // program. False when the login cannot go on.
    bool fileIsSound();
    // Leaves the window as "&X 退出" does: the program ends.
    void quit();

    AppContext &m_ctx;
    QLineEdit *m_uid;
    QToolButton *m_suid;
    QMenu *m_userMenu;
    QLineEdit *m_upass;
    QLabel *m_firstSteps;
    QPushButton *m_dlbtn;
    QPushButton *m_quit;
    std::optional<int> m_chosen;
    bool m_quitting = false;
    bool m_drawn = false;
};
