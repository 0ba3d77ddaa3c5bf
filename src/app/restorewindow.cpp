/*
 * Builds the 数据恢复 dialog and runs a restore from it. Each showing reads the last backup's time and
 * path through DataBackup and fills the read-only file field with the file DataRestore proposes
 * for that path. The tool button is the only way to pick another file. runRestore checks the
 * field, asks for confirmation and checks the right again before it hands the file to
 * DataRestore::restore. A progress callback drives the bar during the restore. After a successful
 * restore the dialog reloads the company settings, calls forgetPastValues and emits dataRestored.
 */
#include "app/restorewindow.h"

#include "app/appcontext.h"
#include "backup/databackup.h"
#include "backup/datarestore.h"
#include "db/database.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

RestoreWindow::RestoreWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tsjhf_form"));
    setWindowTitle(QStringLiteral("数据恢复"));

    m_lastTime = new QLabel(this);
    m_lastTime->setObjectName(QStringLiteral("lbk_time"));
    m_lastTime->setAccessibleName(QStringLiteral("上次备份时间"));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("fbk_edit"));
    m_file->setReadOnly(true);
    m_chooseFile = new QToolButton(this);
    m_chooseFile->setObjectName(QStringLiteral("SpeedButton1"));
    m_chooseFile->setText(QStringLiteral("…"));
    m_chooseFile->setAccessibleName(QStringLiteral("选择备份文件"));
    connect(m_chooseFile, &QToolButton::clicked, this, &RestoreWindow::chooseFile);
    m_restore = new QPushButton(QStringLiteral("恢复 F2"), this);
    m_restore->setObjectName(QStringLiteral("BitBtn1"));
    // Auto-default is off on both buttons, so Enter never starts a restore; only a click or F2
    // does.
    m_restore->setAutoDefault(false);
    connect(m_restore, &QPushButton::clicked, this, &RestoreWindow::runRestore);
    m_close = new QPushButton(QStringLiteral("关闭 Esc"), this);
    m_close->setObjectName(QStringLiteral("BitBtn2"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_safetyCopy = new QLabel(this);
    m_safetyCopy->setObjectName(QStringLiteral("safetyCopy"));
    m_safetyCopy->setWordWrap(true);
    m_safetyCopy->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_safetyCopy->setStyleSheet(QStringLiteral("color: #1d4f91;"));
    // F2 goes through the same runRestore as the button, so the empty-path check, the question and
    // the right check apply to it too.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &RestoreWindow::runRestore);

    auto *timeLabel = new QLabel(QStringLiteral("上次备份时间："), this);
    timeLabel->setBuddy(m_lastTime);
    auto *fileLabel = new QLabel(QStringLiteral("数据保存路径："), this);
    fileLabel->setBuddy(m_file);
    auto *grid = new QGridLayout;
    grid->addWidget(timeLabel, 0, 0);
    // The time spans the field's column and the tool button's column.
    grid->addWidget(m_lastTime, 0, 1, 1, 2);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(m_chooseFile, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addWidget(m_safetyCopy);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

void RestoreWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DataBackup::Last last;
    // The result of attempt is ignored here: if the read fails, `last` stays default-constructed
    // and both fields are filled from it.
    m_ctx.attempt(this, [&] { last = DataBackup(m_ctx.db()).last(); });
    m_lastTime->setText(DataBackup::shownTime(last.time));
    m_file->setText(
        DataRestore(m_ctx.db(), m_ctx.dataDir()).proposedFile(QDir::fromNativeSeparators(last.path)));
    // Each showing resets the bar to an empty 0..1 range and clears the safety-copy notice of an
    // earlier restore.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_safetyCopy->clear();
}

void RestoreWindow::chooseFile()
{
    const QString name = DataBackup::fileName(m_ctx.db());
    const QString file = m_ctx.ui().openFileName(
        this, QStringLiteral("选择备份文件"),
        QStringLiteral("数据备份 (%1 *.%2);;所有文件 (*)").arg(name, QFileInfo(name).suffix()));
    m_file->setText(QDir::toNativeSeparators(file));
}

void RestoreWindow::runRestore()
{
    // Only fully empty text is stopped here, before any question is asked.
    if (m_file->text().isEmpty()) {
        m_ctx.ui().message(this, QStringLiteral("数据保存路径不能为空!"), QStringLiteral("提示信息"),
                           MessageIcon::Warning);
        return;
    }
    if (!m_ctx.ui().ask(this, QStringLiteral("您是否确定恢复备份资料吗?"), QStringLiteral("提示信息")))
        return;
    // Replacing all the data is the administrator's: asked again now, the window may have been
    // open while the right was taken away.
    if (!m_ctx.allowed(Guarded::OpenRestore, this))
        return;
    const QString file = QDir::fromNativeSeparators(m_file->text());
    // One step per 64 KiB of the chosen file plus two; a 1,000,000-byte file gives 15 + 2 = 17.
    // The range only sets the resolution, because the callback scales its fraction to the maximum.
    const qint64 steps = QFileInfo(file).size() / 65536 + 2;
    // pg_restore tells no progress: the bar shows that it is busy.
    if (m_ctx.db().engine() == Engine::PostgreSQL)
        m_progress->setRange(0, 0);
    else
        m_progress->setRange(0, int(qMin<qint64>(steps, INT_MAX)));
    m_progress->setValue(0);
    m_safetyCopy->clear();
    // Both buttons stay disabled until attempt returns, whether the restore succeeded or threw.
    m_restore->setEnabled(false);
    m_close->setEnabled(false);
    DataRestore::Result result;
    const bool done = m_ctx.attempt(this, [&] {
        result = DataRestore(m_ctx.db(), m_ctx.dataDir())
                     .restore(file, m_ctx.now(), [this](qint64 copied, qint64 total) {
                         // The bar covers the chosen file; the safety copy after it fills it up.
                         if (copied > 0 && total > 0)
                             m_progress->setValue(int(qMin<double>(double(copied) / double(total), 1.0) *
                                                      m_progress->maximum()));
                         // This repaints the dialog during the long call while clicks and keys
                         // stay queued. Returning true lets the restore go on.
                         QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                         return true;
                     });
    });
    m_restore->setEnabled(true);
    m_close->setEnabled(true);
    // On failure the bar goes back to empty, and nothing below runs: no reload, no dataRestored
    // and no message.
    if (!done) {
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
        return;
    }
    // The range is set again because on PostgreSQL it was 0..0 (busy). A full bar then shows
    // completion.
    m_progress->setRange(0, int(qMin<qint64>(steps, INT_MAX)));
    m_progress->setValue(m_progress->maximum());
    m_safetyCopy->setText(
        QStringLiteral("恢复前的数据已保存在：%1").arg(QDir::toNativeSeparators(result.safetyCopy)));
    // The settings of the restored data hold from now on.
    m_ctx.attempt(this, [this] { m_ctx.reloadCompany(); });
    // Past values are forgotten before listeners of dataRestored are told. The closing message
    // repeats the safety-copy path shown in the label.
    m_ctx.forgetPastValues();
    emit dataRestored();
    m_ctx.ui().message(this,
                       QStringLiteral("数据恢复完毕!\n恢复前的数据已保存在：%1")
                           .arg(QDir::toNativeSeparators(result.safetyCopy)),
                       QStringLiteral("信息"), MessageIcon::Information);
}
