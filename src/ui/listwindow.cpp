#include "ui/listwindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ListWindow::ListWindow(AppContext &, const QString &caption, const QString &formName, ListPage *page, QWidget *parent)
    : QDialog(parent), m_page(page)
{
    setObjectName(formName);
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1100, 700);

    auto *close = new QPushButton(QStringLiteral("关闭 &X"));
    close->setObjectName(QStringLiteral("closeBtn"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addLayout(bottom);
}
