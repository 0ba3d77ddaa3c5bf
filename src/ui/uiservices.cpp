/*
 * Implements UiServices with the real Qt dialogs: each call builds a modal box, runs it with
 * exec() and turns the button pressed into the return value. Plain messages map MessageIcon onto
 * QMessageBox icons. Messages with details use a hand-built dialog with a scrolling read-only text
 * area instead. setting and setSetting bypass the base class's in-memory map and use one QSettings
 * object, created on first use and reused for the run.
 */
#include "ui/uiservices.h"

#include <QSettings>

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Maps the program's icon choice onto QMessageBox's; None stays NoIcon.
QMessageBox::Icon boxIconOf(MessageIcon icon)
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
    return boxIcon;
}

} // namespace

void DialogUiServices::message(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)
{
    // exec() blocks until OK or close; its result is not needed.
    QMessageBox box(boxIconOf(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void DialogUiServices::messageWithDetails(QWidget *parent, const QString &text, const QString &details,
                                          const QString &caption, MessageIcon icon)
{
    // A plain dialog rather than a QMessageBox, so the details can sit in a resizable scrolling
    // text area under the message.
    QDialog box(parent);
    box.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&box);
    auto *top = new QHBoxLayout;
    if (icon != MessageIcon::None) {
        // None is excluded above, so any value other than Information or Warning, which is
        // Critical, gets the critical icon.
        const QStyle::StandardPixmap which = icon == MessageIcon::Information ? QStyle::SP_MessageBoxInformation
                                             : icon == MessageIcon::Warning   ? QStyle::SP_MessageBoxWarning
                                                                              : QStyle::SP_MessageBoxCritical;
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(box.style()->standardIcon(which).pixmap(32, 32));
        top->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Mouse selection lets the user copy the message.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(label, 1);
    layout->addLayout(top);
    auto *list = new QPlainTextEdit(details);
    list->setObjectName(QStringLiteral("details"));
    list->setReadOnly(true);
    // The details area takes the message as its accessible name, so a screen reader says what the
    // list is about.
    list->setAccessibleName(text);
    layout->addWidget(list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // A starting size; the details area takes the extra height because it was added with stretch
    // 1.
    box.resize(560, 420);
    box.exec();
}

bool DialogUiServices::ask(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool DialogUiServices::askDefaultNo(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Escape also answers No, so dismissing the box never counts as Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> DialogUiServices::prompt(QWidget *parent, const QString &caption, const QString &label,
                                                const QString &text)
{
    bool ok = false;
    const QString value = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    // ok is false on Cancel; accepted empty text comes back as an empty string, not nullopt.
    if (!ok)
        return std::nullopt;
    return value;
}

QString UiServices::imageFilter()
{
    QStringList patterns;
    // Each format QImageReader reports becomes one pattern: png and jpg give "*.png *.jpg" inside
    // the first filter.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("图片文件 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString DialogUiServices::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    // No start directory is given, so the dialog uses its own default.
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

QString DialogUiServices::saveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                                       const QString &filter)
{
    // fileName is the name suggested in the save dialog.
    return QFileDialog::getSaveFileName(parent, caption, fileName, filter);
}

QString DialogUiServices::existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool DialogUiServices::openDocument(const QUrl &url)
{
    // False when the desktop has no handler for the URL or opening fails.
    return QDesktopServices::openUrl(url);
}

bool DialogUiServices::startProgram(const QString &program, const QStringList &args)
{
    // Detached: the started program runs on its own and nothing here waits for it.
    return QProcess::startDetached(program, args);
}

DialogUiServices::DialogUiServices() = default;
DialogUiServices::~DialogUiServices() = default;

QSettings &DialogUiServices::store() const
{
    // Created on first use, even from the const setting(), which is why the member is mutable.
    if (!m_store)
        m_store = std::make_unique<QSettings>(QStringLiteral("signshop"), QStringLiteral("signshop"));
    return *m_store;
}

QVariant DialogUiServices::setting(const QString &key) const
{
    return store().value(key);
}

void DialogUiServices::setSetting(const QString &key, const QVariant &value)
{
    store().setValue(key, value);
}
