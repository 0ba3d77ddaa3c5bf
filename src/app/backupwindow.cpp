/*
 * Builds the 数据备份 dialog and runs one backup from it. The constructor lays out the widgets and
 * wires the … button to chooseFolder, 备份 and F2 to runBackup, and 关闭 to reject. Each time the
 * dialog is shown, showEvent refreshes the last backup's time and path from DataBackup and the
 * list of kept copies from BackupGenerations, then proposes today's folder from
 * prepareDayBackupFolder as the target. runBackup checks that a target exists and copies the
 * database through DataBackup::backupAndRecord while moving the progress bar. Only after a
 * successful copy does it prune old generations and refresh both views; when AppContext::attempt
 * reports failure the bar is reset and nothing else changes.
 */
#include "app/backupwindow.h"

#include "app/appcontext.h"
#include "app/workcounters.h"
#include "backup/backupgenerations.h"
#include "backup/databackup.h"
#include "db/database.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

BackupWindow::BackupWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tsjbk_form"));
    setWindowTitle(QStringLiteral("数据备份"));

    m_lastTime = new QLabel(this);
    m_lastTime->setObjectName(QStringLiteral("bk_lab"));
    m_lastPath = new QPlainTextEdit(this);
    m_lastPath->setObjectName(QStringLiteral("pthm"));
    m_lastPath->setReadOnly(true);
    m_lastPath->setFixedHeight(48);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("fpth_edit"));
    m_folder->setReadOnly(true);
    m_chooseFolder = new QToolButton(this);
    m_chooseFolder->setObjectName(QStringLiteral("SpeedButton3"));
    m_chooseFolder->setText(QStringLiteral("…"));
    m_chooseFolder->setAccessibleName(QStringLiteral("选择保存路径"));
    connect(m_chooseFolder, &QToolButton::clicked, this, &BackupWindow::chooseFolder);
    m_backup = new QPushButton(QStringLiteral("备份 F2"), this);
    m_backup->setObjectName(QStringLiteral("BitBtn1"));
    // Inside a QDialog push buttons are auto-default, so Enter would press whichever has focus;
    // turning that off keeps Enter from starting a backup or closing the dialog.
    m_backup->setAutoDefault(false);
    connect(m_backup, &QPushButton::clicked, this, &BackupWindow::runBackup);
    m_close = new QPushButton(QStringLiteral("关闭 Esc"), this);
    m_close->setObjectName(QStringLiteral("BitBtn2"));
    m_close->setAutoDefault(false);
    // 关闭 goes through reject, the same path Esc takes.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    m_copies = new QTreeWidget(this);
    m_copies->setObjectName(QStringLiteral("copiesList"));
    m_copies->setRootIsDecorated(false);
    // The four columns are filled by showCopies in this order: kind of copy, date, size, time
    // written.
    m_copies->setHeaderLabels(
        {QStringLiteral("备份"), QStringLiteral("日期"), QStringLiteral("大小"), QStringLiteral("写入时间")});
    m_copies->setMinimumHeight(120);
    // Esc closes any dialog; F2 is ours.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // The shortcut calls runBackup directly, whatever the button's state; during a run the event
    // processing excludes user input, so F2 cannot start a second run inside the first.
    connect(f2, &QShortcut::activated, this, &BackupWindow::runBackup);

    // Each caption is made the buddy of its field, so the caption's shortcut and accessibility
    // refer to that field.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // Three columns: captions, fields, and the … button; fields that have no button span columns 1
    // and 2.
    auto *grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("上次备份时间："), m_lastTime), 0, 0);
    grid->addWidget(m_lastTime, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("上次保存路径："), m_lastPath), 1, 0, Qt::AlignTop);
    grid->addWidget(m_lastPath, 1, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("数据备份保存路径:"), m_folder), 2, 0);
    grid->addWidget(m_folder, 2, 1);
    grid->addWidget(m_chooseFolder, 2, 2);
    grid->addWidget(label(QStringLiteral("现有备份："), m_copies), 3, 0, Qt::AlignTop);
    grid->addWidget(m_copies, 3, 1, 1, 2);
    m_lastTime->setAccessibleName(QStringLiteral("上次备份时间"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_backup);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

void BackupWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showLast();
    showCopies();
    // Today's folder at the moment the window is shown.
    m_folder->setText(QDir::toNativeSeparators(prepareDayBackupFolder(m_ctx.dataDir(), m_ctx.today())));
    // A range of 0..1 at value 0 shows an empty bar, clearing the full bar or busy state left by
    // an earlier run.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
}

void BackupWindow::showLast()
{
    DataBackup::Last last;
    // When attempt fails, `last` stays default-constructed and the time and path are shown from
    // that empty value.
    m_ctx.attempt(this, [&] { last = DataBackup(m_ctx.db()).last(); });
    m_lastTime->setText(DataBackup::shownTime(last.time));
    m_lastPath->setPlainText(last.path);
}

void BackupWindow::showCopies()
{
    m_copies->clear();
    for (const BackupGenerations::Copy &copy :
         BackupGenerations::of(m_ctx.db(), m_ctx.dataDir()).copies(m_ctx.today())) {
        QString kind;
        switch (copy.kept) {
        case BackupGenerations::Kept::Day:
            kind = QStringLiteral("每日备份");
            break;
        case BackupGenerations::Kept::Month:
            kind = QStringLiteral("月末备份");
            break;
        case BackupGenerations::Kept::BeforeRestore:
            kind = QStringLiteral("恢复前的数据");
            break;
        case BackupGenerations::Kept::No:
            kind = QStringLiteral("过期（下次备份时删除）");
            break;
        }
        // A copy with `safety` set is shown with its time to the second; the others show the date
        // alone.
        const QString day = copy.safety ? copy.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : copy.made.toString(QStringLiteral("yyyy-MM-dd"));
        // The size uses binary units with traditional names and one decimal, e.g. 1536 bytes →
        // "1.5 KB".
        auto *row = new QTreeWidgetItem(
            m_copies,
            {kind, day, QLocale().formattedDataSize(copy.size, 1, QLocale::DataSizeTraditionalFormat),
             copy.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        // The tooltip holds the copy's full file path in native separators.
        row->setToolTip(0, QDir::toNativeSeparators(copy.file));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Columns are sized only after every row is in, so the widest text of each column decides its
    // width.
    for (int column = 0; column < m_copies->columnCount(); ++column)
        m_copies->resizeColumnToContents(column);
}

// The picker opens at the current target, and whatever it returns replaces the target.
void BackupWindow::chooseFolder()
{
    // Cancelling empties the target, and 备份 then asks for one.
    m_folder->setText(QDir::toNativeSeparators(
        m_ctx.ui().existingDirectory(this, QStringLiteral("选择保存路径"), m_folder->text())));
}

void BackupWindow::runBackup()
{
    // The target is empty only after the folder picker was cancelled, because showEvent always
    // fills it.
    if (m_folder->text().isEmpty()) {
        m_ctx.ui().message(this, QStringLiteral("数据备份保存路径不能为空!"), QStringLiteral("信息"),
                           MessageIcon::Warning);
        return;
    }
    DataBackup backup(m_ctx.db());
    // Progress counts 64 KiB blocks plus two, so even an empty database gives a range of at least
    // 2; e.g. 1,000,000 bytes → 15 + 2 = 17 steps.
    const qint64 steps = backup.size() / 65536 + 2;
    // pg_dump tells no progress: the bar shows that it is busy.
    if (m_ctx.db().engine() == Engine::PostgreSQL)
        m_progress->setRange(0, 0);
    else
        m_progress->setRange(0, int(qMin<qint64>(steps, INT_MAX)));
    m_progress->setValue(0);
    // Both buttons stay disabled for the whole run and are enabled again whatever the outcome.
    m_backup->setEnabled(false);
    m_close->setEnabled(false);
    const bool done = m_ctx.attempt(this, [&] {
        backup.backupAndRecord(
            QDir::fromNativeSeparators(m_folder->text()), m_ctx.now(), [this](qint64 copied, qint64) {
                // In busy mode maximum() is 0, so the clamp keeps the value at 0 and the bar stays
                // busy; otherwise the value never passes the planned step count.
                if (copied > 0)
                    m_progress->setValue(int(qMin<qint64>(copied / 65536, m_progress->maximum())));
                // Processing events without user input repaints the bar during the copy, and no
                // click or key can act on the dialog meanwhile. The callback always returns true.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                return true;
            });
    });
    m_backup->setEnabled(true);
    m_close->setEnabled(true);
    // On failure the bar goes back to empty, ready for another attempt.
    if (!done) {
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
        return;
    }
    // The range is set again because a PostgreSQL run left it at 0..0; the full bar then marks
    // success for either engine.
    m_progress->setRange(0, int(qMin<qint64>(steps, INT_MAX)));
    m_progress->setValue(m_progress->maximum());
    // The copies that are now too old go once the new one is there.
    BackupGenerations::of(m_ctx.db(), m_ctx.dataDir()).prune(m_ctx.today());
    // Both views are refreshed after pruning, so they show the new copy and none of the removed
    // ones.
    showLast();
    showCopies();
    m_ctx.ui().message(this, QStringLiteral("数据备份完毕!"), QStringLiteral("信息"),
                       MessageIcon::Information);
}
