#pragma once

#include "ui/listpage.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QTabWidget;

// A list window: one list page under the window's caption, with the old form name as its
// object name so that it can still be found by it, and a "关闭 &X" button. A window may put a
// panel beside the page (a customer tree) and show the page as a tab with a caption. The page
// keeps its filters and current row between openings, as every window of the program does.
class ListWindow : public QDialog
{
    Q_OBJECT

public:
    struct Frame
    {
        QString caption;
        QString formName;
        QWidget *side = nullptr; // on the left, beside the page
        QString tabCaption;      // the page as the one tab of a tab bar
        QString closeCaption = QStringLiteral("关闭 &X");
    };

    ListWindow(AppContext &ctx, const QString &caption, const QString &formName, ListPage *page,
               QWidget *parent = nullptr);
    ListWindow(const Frame &frame, ListPage *page, QWidget *parent = nullptr);
    ~ListWindow() override;

    ListPage *page() const { return m_page; }
    // The tabs of a window framed with a tab caption; null otherwise.
    QTabWidget *tabs() const { return m_tabs; }

protected:
    // For a window whose page is made after the frame (its commands call the window).
    ListWindow(const Frame &frame, QWidget *parent);
    void setPage(ListPage *page);
    // The close box, Escape and 关闭 come here: an edited row under the list is saved or dropped
    // first (the user is asked); false when saving failed and the window must stay.
    bool closeEditRow();
    void reject() override;
    // Another page as a further tab (the frame must have a tab caption).
    void addPage(ListPage *page, const QString &tabCaption);
    // A tab of the window's own (a record form) at `index` among the tabs.
    void insertTab(int index, QWidget *tab, const QString &tabCaption);
    // A button of the window's own in the row under every tab, left of 关闭 in the order added:
    // commands that act on whichever tab is shown.
    void addButton(QPushButton *button);

private:
    void build(const Frame &frame);

    ListPage *m_page = nullptr;
    QWidget *m_pageHost = nullptr;
    QTabWidget *m_tabs = nullptr;
    QHBoxLayout *m_bottom = nullptr;
    int m_buttons = 0;
};
