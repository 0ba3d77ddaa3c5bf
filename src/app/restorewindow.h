#pragma once

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// 数据恢复: puts a backup back in place of the database after checking it, keeping a safety
// copy of the data as it was. F2 restores, Esc closes.
class RestoreWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RestoreWindow(AppContext &ctx, QWidget *parent = nullptr);

    void runRestore();

signals:
    // The data is another now: whatever shows it reads it again.
    void dataRestored();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFile();

    AppContext &m_ctx;
    QLabel *m_lastTime;
    QLineEdit *m_file;
    QToolButton *m_chooseFile;
    QPushButton *m_restore;
    QPushButton *m_close;
    QProgressBar *m_progress;
    QLabel *m_safetyCopy;
};
