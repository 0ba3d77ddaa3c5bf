#pragma once

#include <QDialog>

class QTextBrowser;

// The user manual shipped inside the program, in a window of its own: it is there on every
// machine, whatever the desktop has for opening documents.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    // The manual's first page, as the window shows it.
    static QUrl manualUrl();
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
