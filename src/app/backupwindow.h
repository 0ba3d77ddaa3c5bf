#pragma once

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;

// 数据备份: a checked copy of the database into a folder the user picks (today's folder below
// 数据备份 by default), with the time and folder of the last backup and the copies the program
// keeps in the data folder (older ones go after each backup). F2 backs up, Esc closes.
class BackupWindow : public QDialog
{
    Q_OBJECT

public:
    explicit BackupWindow(AppContext &ctx, QWidget *parent = nullptr);

    void runBackup();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLast();
    void showCopies();
    void chooseFolder();

    AppContext &m_ctx;
    QLabel *m_lastTime;
    QPlainTextEdit *m_lastPath;
    QLineEdit *m_folder;
    QToolButton *m_chooseFolder;
    QPushButton *m_backup;
    QPushButton *m_close;
    QProgressBar *m_progress;
    QTreeWidget *m_copies;
};
