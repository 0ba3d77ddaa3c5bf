/*
 * Builds a list window: a host widget for the page, optionally wrapped in a one-tab QTabWidget,
 * optionally beside a side panel in a splitter. A bottom row holds the window's own buttons and a
 * close button. The page is set either in the constructor or later through setPage(). Every way of
 * closing (close box, Escape, close button) goes through reject(), which first settles an edited
 * strip row.
 */
#include "ui/listwindow.h"

#include "app/appcontext.h"
#include "ui/datagrid.h"
#include "ui/uiservices.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// The context is not used; the window gets a default Frame with no side panel, no tab and the
// default close caption.
ListWindow::ListWindow(AppContext &, const QString &caption, const QString &formName, ListPage *page, QWidget *parent)
    : ListWindow(Frame{caption, formName, nullptr, {}}, page, parent)
{
}

ListWindow::ListWindow(const Frame &frame, ListPage *page, QWidget *parent) : QDialog(parent)
{
    build(frame);
    setPage(page);
}

// m_page stays null until setPage(); closeEditRow() treats a null page as nothing to settle.
ListWindow::ListWindow(const Frame &frame, QWidget *parent) : QDialog(parent)
{
    build(frame);
}

ListWindow::~ListWindow()
{
    // A window destroyed while shown hides on the way out, and its boxes lose the focus then:
    // what a window does when a box is left must not run on a window half taken apart.
    for (QWidget *child : findChildren<QWidget *>())
        child->blockSignals(true);
}

void ListWindow::build(const Frame &frame)
{
    setObjectName(frame.formName);
    setWindowTitle(frame.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1200, 760);

    m_pageHost = new QWidget;
    auto *hostLayout = new QVBoxLayout(m_pageHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    QWidget *body = m_pageHost;
    // Tabs exist only with a tab caption; without one, addPage() and insertTab() do nothing.
    if (!frame.tabCaption.isEmpty()) {
        m_tabs = new QTabWidget;
        m_tabs->setObjectName(QStringLiteral("pgc"));
        m_tabs->addTab(m_pageHost, frame.tabCaption);
        body = m_tabs;
    }
    if (frame.side) {
        auto *split = new QSplitter;
        split->addWidget(frame.side);
        split->addWidget(body);
        split->setStretchFactor(1, 1);
        split->setSizes({220, 980});
        body = split;
    }

    auto *close = new QPushButton(frame.closeCaption);
    close->setObjectName(QStringLiteral("closeBtn"));
    // Not auto-default, so Enter pressed in a filter box does not trigger it and close the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    m_bottom = bottom;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body, 1);
    layout->addLayout(bottom);
}

void ListWindow::setPage(ListPage *page)
{
    m_page = page;
    m_pageHost->layout()->addWidget(page);
}

void ListWindow::addPage(ListPage *page, const QString &tabCaption)
{
    if (m_tabs)
        m_tabs->addTab(page, tabCaption);
}

void ListWindow::insertTab(int index, QWidget *tab, const QString &tabCaption)
{
    if (m_tabs)
        m_tabs->insertTab(index, tab, tabCaption);
}

void ListWindow::addButton(QPushButton *button)
{
    button->setAutoDefault(false);
    // The stretch and the close button start at indexes 0 and 1. Inserting at 0, 1, … puts the
    // added buttons left of the stretch in the order added, and the close button stays at the
    // right.
    m_bottom->insertWidget(m_buttons++, button);
}

bool ListWindow::closeEditRow()
{
    if (!m_page || !m_page->hasEditRow())
        return true;
    DataGrid *row = m_page->detail();
    if (row->hasPendingEdits()) {
        if (m_page->context().ui().ask(this, QStringLiteral("您修改了这笔记录,要保存吗?"), QStringLiteral("信息"))) {
            // When saving fails the row stays editable and false keeps the window open.
            if (!row->save())
                return false;
        } else {
            row->discardEdits();
        }
    }
    // Returned to read-only whether saved, discarded or unchanged.
    row->setReadOnly(true);
    return true;
}

void ListWindow::reject()
{
    if (closeEditRow())
        QDialog::reject();
}
