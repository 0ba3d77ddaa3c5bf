/*
 * Builds the 系统设置 dialog over the row of 销货单位 and writes back only its three settings columns. A
 * non-spontaneous show loads the row through CompanyStore into m_stored and the controls, unless
 * an edit is pending. confirm starts from m_stored, overlays the control values and saves only the
 * numbering mode, the prefix and the delete flag. It then clears m_editing, so the next showing
 * reads the row afresh. A failed load disables 确定, so nothing is saved from controls that never
 * held the row.
 */
#include "app/settingswindow.h"

#include "app/appcontext.h"
#include "db/schema.h"
#include "ui/entermovesfocus.h"
#include "ui/uiservices.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kModeColumn = QStringLiteral("月天格式");
const QString kPrefixColumn = QStringLiteral("自定格式");
const QString kDeleteColumn = QStringLiteral("是否删除");

// The stored texts of the numbering modes; anything else counts as the last one.
const QStringList kModes = {QStringLiteral("每月从1开始"), QStringLiteral("每天从1开始"),
                            QStringLiteral("自定格式")};

} // namespace

SettingsWindow::SettingsWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("系统设置"));

    m_deleteAfterPrint = new QCheckBox(QStringLiteral("打印后是否删除客户制作项目清单"), this);
    m_deleteAfterPrint->setObjectName(QStringLiteral("deleteAfterPrint"));

    auto *modeBox = new QGroupBox(QStringLiteral("业务单号按 月 / 天 开始 "), this);
    modeBox->setObjectName(QStringLiteral("numberingMode"));
    m_modes = new QButtonGroup(this);
    auto *modeLayout = new QVBoxLayout(modeBox);
    // These names must be as many as kModes, since the loop indexes both.
    const char *modeNames[] = {"monthly", "daily", "custom"};
    for (int i = 0; i < kModes.size(); ++i) {
        auto *radio = new QRadioButton(kModes[i], modeBox);
        radio->setObjectName(QString::fromLatin1(modeNames[i]));
        m_modes->addButton(radio, i);
        modeLayout->addWidget(radio);
    }
    // The group never starts with nothing checked; loadRow replaces this choice.
    m_modes->button(0)->setChecked(true);

    m_customPrefix = new QLineEdit(this);
    m_customPrefix->setObjectName(QStringLiteral("customPrefix"));
    const TableDef *table = Schema::table(QStringLiteral("销货单位"));
    // The prefix field's length limit follows the column size in the schema. Without that table or
    // column, no limit is set here.
    if (const ColumnDef *def = table ? table->column(kPrefixColumn) : nullptr)
        m_customPrefix->setMaxLength(def->size);
    auto *prefixLabel = new QLabel(QStringLiteral("自定格式前缀："), this);
    prefixLabel->setBuddy(m_customPrefix);
    auto *prefixRow = new QFormLayout;
    prefixRow->addRow(prefixLabel, m_customPrefix);

    auto *hint = new QLabel(QStringLiteral("（业务单号的编号方式和打印后删除清单，修改后在下次启动软件时生效）"), this);
    hint->setObjectName(QStringLiteral("restartHint"));
    hint->setWordWrap(true);

    m_okButton = new QPushButton(QStringLiteral("&T 确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    connect(m_okButton, &QPushButton::clicked, this, &SettingsWindow::confirm);

    setMinimumWidth(400);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_deleteAfterPrint);
    layout->addWidget(modeBox);
    layout->addLayout(prefixRow);
    layout->addWidget(hint);
    layout->addStretch(1);
    layout->addLayout(bottom);
    // Enter moves on from an input and presses a focused button; no button takes it as default.
    enterMovesFocus(this);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // Edits left by closing the window stay until "确定" or the end of the program.
    if (!event->spontaneous() && !m_editing)
        loadRow();
    QDialog::showEvent(event);
}

void SettingsWindow::loadRow()
{
    CompanyRecord row;
    m_editing = m_ctx.attempt(this, [&] { row = CompanyStore(m_ctx.db()).load(); });
    m_okButton->setEnabled(m_editing);
    if (!m_editing)
        return;
    m_stored = row;
    m_deleteAfterPrint->setChecked(row.deleteWorkingListAfterPrint);
    const qsizetype mode = kModes.indexOf(row.text(kModeColumn));
    // Any stored text other than the first two modes, including an empty or unknown one (indexOf
    // gives -1), selects 自定格式 with id 2.
    m_modes->button(mode == 0 || mode == 1 ? int(mode) : 2)->setChecked(true);
    m_customPrefix->setText(row.text(kPrefixColumn));
}

void SettingsWindow::confirm()
{
    // Starting from m_stored keeps the row's other fields as loaded, and save is told to write
    // only the three settings columns.
    CompanyRecord row = m_stored;
    row.fields.insert(kModeColumn, chosenMode());
    row.fields.insert(kPrefixColumn, m_customPrefix->text());
    row.deleteWorkingListAfterPrint = m_deleteAfterPrint->isChecked();
    // Only the settings: the company data may have been changed in 公司资料 meanwhile.
    if (!m_ctx.attempt(this, [&] {
            CompanyStore(m_ctx.db()).save(row, {kModeColumn, kPrefixColumn, kDeleteColumn});
        }))
        return;
    // Cleared only after a successful save; on failure the edits stay and the dialog stays open.
    m_editing = false;
    m_ctx.ui().message(this, QStringLiteral("资料已经保存!"), QStringLiteral("信息"),
                       MessageIcon::Information);
    accept();
}

QString SettingsWindow::chosenMode() const
{
    // With no button checked, checkedId is -1 and value falls back to the last mode.
    return kModes.value(m_modes->checkedId(), kModes.last());
}
