#include "app/loginwindow.h"

#include "app/appcontext.h"
#include "app/userstore.h"
#include "backup/filecheck.h"
#include "ui/uiservices.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label's size in pixels (0 keeps the window's), weight and colour.
void setLook(QLabel *label, int pixels, bool bold, const QColor &color)
{
    QFont font = label->font();
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

LoginWindow::LoginWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(QStringLiteral("登录"));
    // No close box: the window is left through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    // Fonts and palettes, not style sheets: the first style sheet of a process costs more than
    // the rest of this window takes to show.
    auto *brand = new QLabel(QStringLiteral("D2012"));
    setLook(brand, 28, true, QColor(0x1d, 0x4f, 0x91));
    auto *edition = new QLabel(QStringLiteral("专业版"));
    setLook(edition, 16, false, QColor(0x1d, 0x4f, 0x91));

    m_uid = new QLineEdit;
    m_uid->setObjectName(QStringLiteral("UID"));
    m_suid = new QToolButton;
    m_suid->setObjectName(QStringLiteral("SUID"));
    m_suid->setAccessibleName(QStringLiteral("选择用户"));
    m_suid->setFocusPolicy(Qt::NoFocus);
    m_suid->setArrowType(Qt::DownArrow);
    // The list drops under the button when it is clicked; a menu set on the button would add
    // an arrow of its own beside the button's.
    m_userMenu = new QMenu(m_suid);
    connect(m_suid, &QToolButton::clicked, m_userMenu, [this] {
        m_userMenu->popup(
            m_suid->mapToGlobal(QPoint(m_suid->width() - m_userMenu->sizeHint().width(), m_suid->height())));
    });

    m_upass = new QLineEdit;
    m_upass->setObjectName(QStringLiteral("upass"));
    m_upass->setEchoMode(QLineEdit::Password);

    auto *uidLabel = new QLabel(QStringLiteral("用 户："));
    uidLabel->setBuddy(m_uid);
    auto *passLabel = new QLabel(QStringLiteral("密 码："));
    passLabel->setBuddy(m_upass);

    m_dlbtn = new QPushButton(QStringLiteral("&L 登录"));
    m_dlbtn->setObjectName(QStringLiteral("dlbtn"));
    m_quit = new QPushButton(QStringLiteral("&X 退出"));
    m_quit->setObjectName(QStringLiteral("BitBtn2"));
    // No default button: Enter in an edit moves on, Enter on a focused button presses it.
    m_dlbtn->setAutoDefault(false);
    m_quit->setAutoDefault(false);
    m_dlbtn->installEventFilter(this);
    m_quit->installEventFilter(this);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(m_uid);
    nameRow->addWidget(m_suid);

    auto *form = new QGridLayout;
    form->addWidget(brand, 0, 0, 1, 2);
    form->addWidget(edition, 0, 2, Qt::AlignRight | Qt::AlignBottom);
    form->addWidget(uidLabel, 1, 0);
    form->addLayout(nameRow, 1, 1, 1, 2);
    form->addWidget(passLabel, 2, 0);
    form->addWidget(m_upass, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_dlbtn);
    buttons->addWidget(m_quit);
    form->addLayout(buttons, 3, 0, 1, 3);

    auto *status = new QStatusBar;
    status->setSizeGripEnabled(false);
    status->showMessage(QStringLiteral("初始用户为 A 或者 B，也可选择输入，密码为空!"));

    m_firstSteps = new QLabel(QStringLiteral("第一次使用：以 A 登录（A 是管理员），请先在“用户管理”中为 A 设置密码。"));
    m_firstSteps->setObjectName(QStringLiteral("firstSteps"));
    m_firstSteps->setWordWrap(true);
    setLook(m_firstSteps, 0, false, QColor(0xb0, 0, 0));
    m_firstSteps->hide();

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(m_firstSteps);
    outer->addWidget(status);
    outer->setContentsMargins(16, 16, 16, 4);
    setMinimumWidth(360);

    connect(m_uid, &QLineEdit::returnPressed, m_upass, [this] { m_upass->setFocus(); });
    connect(m_upass, &QLineEdit::returnPressed, m_dlbtn, [this] { m_dlbtn->setFocus(); });
    connect(m_dlbtn, &QPushButton::clicked, this, &LoginWindow::login);
    connect(m_quit, &QPushButton::clicked, this, &LoginWindow::quit);
}

void LoginWindow::quit()
{
    m_quitting = true;
    QDialog::reject();
}

void LoginWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    loadUsers();
    bool first = false;
    m_ctx.attempt(this, [&] { first = UserStore(m_ctx.db()).firstManagerWithoutPassword(); });
    m_firstSteps->setVisible(first);
    m_uid->setFocus();
}

void LoginWindow::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_drawn) {
        m_drawn = true;
        // The file's pages are read from now on, not while the window is being drawn.
        if (FileCheck *check = m_ctx.fileCheck())
            QMetaObject::invokeMethod(check, &FileCheck::release, Qt::QueuedConnection);
        emit drawn();
    }
}

void LoginWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the dialog; only the two buttons may.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Enter reaching the window itself (after an edit moved the focus on) presses nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::reject()
{
    // The window has no close box; a reject from anywhere but "&X 退出" is ignored.
    if (m_quitting)
        QDialog::reject();
}

void LoginWindow::loadUsers()
{
    m_userMenu->clear();
    m_ctx.attempt(this, [&] {
        for (const UserRecord &u : UserStore(m_ctx.db()).all()) {
            const int id = u.id;
            const QString name = u.name;
            m_userMenu->addAction(name, this, [this, id, name] { choose(id, name); });
        }
    });
}

void LoginWindow::choose(int userId, const QString &name)
{
    m_chosen = userId;
    m_uid->setText(name);
    m_upass->setFocus();
}

bool LoginWindow::fileIsSound()
{
    FileCheck *check = m_ctx.fileCheck();
    if (!check)
        return true;
    check->release();
    if (!check->isFinished()) {
        QProgressDialog wait(QStringLiteral("正在检查数据库文件……"), QStringLiteral("退出"), 0, 0, this);
        wait.setObjectName(QStringLiteral("fileCheckWait"));
        wait.setWindowTitle(QStringLiteral("登录"));
        wait.setAutoClose(false);
        wait.setAutoReset(false);
        connect(check, &FileCheck::finished, &wait, &QDialog::accept);
        // Its end may have come before the connection: then there is nothing to wait for.
        if (!check->isFinished() && wait.exec() != QDialog::Accepted) {
            quit();
            return false;
        }
    }
    const QString damage = check->result();
    if (damage.isEmpty())
        return true;
    m_ctx.ui().message(this, damage, QStringLiteral("信息"), MessageIcon::Warning);
    quit();
    return false;
}

void LoginWindow::login()
{
    // Nobody works in a file with damaged pages.
    if (!fileIsSound())
        return;
    LoginResult result{LoginOutcome::WrongPassword};
    if (!m_ctx.attempt(this, [&] {
            UserStore users(m_ctx.db());
            result = checkLogin(users, m_chosen, m_uid->text(), m_upass->text());
        }))
        return;
    switch (result.outcome) {
    case LoginOutcome::NoName:
        m_ctx.ui().message(this, QStringLiteral("请先选择或者输入用户ID!"), QStringLiteral("信息"), MessageIcon::Warning);
        m_uid->setFocus();
        return;
    case LoginOutcome::WrongPassword:
        m_upass->setFocus();
        m_ctx.ui().message(this, QStringLiteral("密码不正确,请重新输入!"), QStringLiteral("信息"), MessageIcon::Warning);
        return;
    case LoginOutcome::Accepted:
        m_ctx.setCurrentUser(result.userId, m_uid->text());
        accept();
        return;
    }
}
