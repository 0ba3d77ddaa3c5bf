/*
 * Shows the manual built into the program as HTML resources, in a text browser with a single close
 * button. The resources are registered once per process, before the first window reads its qrc
 * page.
 */
#include "app/helpwindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The manual lives in a static library: its resources are registered before the first read.
static void initManualResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this global-scope helper.
    Q_INIT_RESOURCE(manual);
}

HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    // The function-local static runs the registration on the first construction only; the comma
    // expression calls it and yields true.
    static const bool registered = (initManualResources(), true);
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("帮助"));
    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("manual"));
    // External links go to the desktop's browser; qrc links between pages of the manual stay in
    // this window.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(manualUrl());
    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(QStringLiteral("关闭 &X"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    resize(760, 640);
}

QUrl HelpWindow::manualUrl()
{
    return QUrl(QStringLiteral("qrc:/manual/index.html"));
}
