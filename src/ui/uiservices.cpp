#include "ui/uiservices.h"

#include <QSettings>

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>

void DialogUiServices::message(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)
{
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Information:
        boxIcon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        boxIcon = QMessageBox::Warning;
        break;
    case MessageIcon::Critical:
        boxIcon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool DialogUiServices::ask(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> DialogUiServices::prompt(QWidget *parent, const QString &caption, const QString &label,
                                                const QString &text)
{
    bool ok = false;
    const QString value = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString DialogUiServices::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

QString DialogUiServices::saveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                                       const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, fileName, filter);
}

QString DialogUiServices::existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool DialogUiServices::openDocument(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool DialogUiServices::startProgram(const QString &program, const QStringList &args)
{
    return QProcess::startDetached(program, args);
}

QVariant DialogUiServices::setting(const QString &key) const
{
    return QSettings(QStringLiteral("signshop"), QStringLiteral("signshop")).value(key);
}

void DialogUiServices::setSetting(const QString &key, const QVariant &value)
{
    QSettings(QStringLiteral("signshop"), QStringLiteral("signshop")).setValue(key, value);
}
