/*
 * Lists the stored formats and lets the user pick one, then prints an order through that format's
 * layout file or opens the file in the designer. Picking a row calls choose, which keeps the row's
 * stored name in m_chosenName and shows its title in the read-only box. Print and design both go
 * through prepare, which turns the name into a file path, fills the report's data from the order
 * being entered (mode "z") or from the stored order, loads the layout and fills its text objects.
 * setMode and setEntryOrder or setRecordOrder must come before a print or design, since prepare
 * reads them then. Add and delete change the store and then re-read the list.
 */
#include "orders/formatchooserdialog.h"

#include "app/appcontext.h"
#include "db/storedformatstore.h"
#include "orders/orderstore.h"
#include "reports/report.h"
#include "reports/reportdesigner.h"
#include "reports/storedformats.h"
#include "ui/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The mode that prints m_entry; any other mode, the empty one included, reads m_recordOrder's rows
// from the order store.
const QString kEntryMode = QStringLiteral("z");

} // namespace

FormatChooserDialog::FormatChooserDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TSprnForm"));
    setWindowTitle(QStringLiteral("选择送货单打印格式"));

    auto *chosenBox = new QGroupBox(QStringLiteral("打印格式"), this);
    m_chosen = new QLineEdit(chosenBox);
    m_chosen->setObjectName(QStringLiteral("chosenName"));
    m_chosen->setReadOnly(true);
    m_chosen->setAccessibleName(QStringLiteral("选中的打印格式"));
    auto *chosenLayout = new QVBoxLayout(chosenBox);
    chosenLayout->addWidget(m_chosen);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("formatList"));
    m_list->setAccessibleName(QStringLiteral("报表格式"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click or the arrow keys choose; the list taking the focus alone does not.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Each row keeps its id in Qt::UserRole and its stored name in Qt::UserRole + 1; the name
        // is what prepare turns into a file name, and the title is only what the box shows.
        if (QListWidgetItem *item = m_list->currentItem(); item && item->isSelected())
            choose(item->data(Qt::UserRole + 1).toString(), item->text());
    });
    // A click also chooses when it lands on the row that is already selected, where the selection
    // does not change and the handler above does not run.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(item->data(Qt::UserRole + 1).toString(), item->text()); });

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    auto *nameLabel = new QLabel(QStringLiteral("报表名称："), this);
    nameLabel->setBuddy(m_name);

    // With autoDefault off, no button becomes the default when it has the focus, so Enter does not
    // press one.
    auto button = [this](const QString &text, const char *name, void (FormatChooserDialog::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    QPushButton *print = button(QStringLiteral("打印 &P"), "printButton", &FormatChooserDialog::printChosen);
    QPushButton *design = button(QStringLiteral("报表设置&S"), "designButton", &FormatChooserDialog::designChosen);
    QPushButton *add = button(QStringLiteral("加入 &T"), "addButton", &FormatChooserDialog::addFormat);
    QPushButton *remove = button(QStringLiteral("删除 &D"), "deleteButton", &FormatChooserDialog::deleteFormat);
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {print, design, add, remove, close})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chosenBox);
    layout->addWidget(m_list, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    resize(460, 420);
}

// This is the stored name from Qt::UserRole + 1, which can differ from the title the box shows.
QString FormatChooserDialog::chosenName() const
{
    return m_chosenName;
}

void FormatChooserDialog::showEvent(QShowEvent *event)
{
    // Only the first show made by the program loads the list and the preset; shows sent by the
    // window system and later shows leave the user's choice alone.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        reload();
        QString preset;
        // If the company read fails, preset stays empty and nothing is preset.
        m_ctx.attempt(this, [&] { preset = m_ctx.company().text(QStringLiteral("默认格式")); });
        if (!preset.isEmpty()) {
            // The title comes from an entry built the way the list's rows are built, so findItems
            // can match a row by the box's text. The preset stays chosen even when no row has that
            // title.
            choose(preset, StoredFormatEntry{0, preset}.title());
            const QList<QListWidgetItem *> found = m_list->findItems(m_chosen->text(), Qt::MatchExactly);
            if (!found.isEmpty()) {
                // Blocked so that making the row current does not run the selection handler and
                // choose the same format a second time.
                const QSignalBlocker block(m_list);
                m_list->setCurrentItem(found.first());
            }
        }
        m_list->setFocus();
    }
    QDialog::showEvent(event);
}

// If the store read fails, the list keeps its old rows. The chosen name and the box are left as
// they were either way.
void FormatChooserDialog::reload()
{
    QList<StoredFormatEntry> formats;
    if (!m_ctx.attempt(this, [&] { formats = StoredFormatStore(m_ctx.db()).list(); }))
        return;
    // clear() and the new rows would otherwise emit selection changes that run choose.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const StoredFormatEntry &format : std::as_const(formats)) {
        auto *item = new QListWidgetItem(format.title(), m_list);
        item->setData(Qt::UserRole, format.id);
        item->setData(Qt::UserRole + 1, format.name);
    }
}

bool FormatChooserDialog::prepare(Report &report, QString *path, bool forDesign)
{
    const QString name = m_chosenName.trimmed();
    if (name.isEmpty()) {
        m_ctx.ui().message(this, QStringLiteral("请先选择打印报表格式"), QStringLiteral("信息"),
                           MessageIcon::Warning);
        return false;
    }
    *path = QDir(m_ctx.dataDir()).filePath(name + QStringLiteral(".fr3"));
    // For example, the name "标准" gives 标准.fr3 in the data folder. If there is no such file,
    // prepare returns false without a message.
    if (!QFileInfo::exists(*path))
        return false;
    CompanyRecord company;
    // The company read and, outside mode "z", the dataset binding run in one attempt, so any
    // failure in either stops prepare.
    if (!m_ctx.attempt(this, [&] {
            company = m_ctx.company();
            if (m_mode != kEntryMode) {
                const OrderPrintRows rows = OrderStore(m_ctx.db()).printRows(m_recordOrder);
                report.bindDataset(QStringLiteral("xhbdbst"), ReportDataset(rows.order));
                report.bindDataset(QStringLiteral("sdbst"), ReportDataset(rows.lines));
            }
        }))
        return false;
    // In mode "z" the report's data is replaced by the entry's, which holds the same two datasets.
    if (m_mode == kEntryMode)
        report.data() = m_entry.data;
    // When printing, a failed load does not stop here and the print goes on with what the report
    // holds. Only the designer is stopped.
    if (!report.loadFromFile(*path) && forDesign) {
        // The designer would start empty and overwrite the file with nothing.
        m_ctx.ui().message(this, report.errorString(), QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    // The designer shows the phone line as the print does (电话/传真), in Chinese like the rest.
    fillCompanyObjects(report, company);
    fillOrderObjects(report);
    return true;
}

void FormatChooserDialog::fillOrderObjects(Report &report)
{
    if (m_mode == kEntryMode) {
        report.setText(QStringLiteral("shrq"), m_entry.receivedDate);
        report.setText(QStringLiteral("shdno"), m_entry.orderNumber);
        report.setText(QStringLiteral("dxje"), m_entry.amountInWords);
        // Printed as the contract print prints them: a layout with these boxes shows them filled.
        report.setText(QStringLiteral("jhrq"), m_entry.deliveryDate);
        report.setText(QStringLiteral("kdr"), m_entry.takenBy);
        return;
    }
    // Records mode reads row 0 of the order dataset bound in prepare. If that dataset is missing,
    // every text is empty.
    const ReportDataset *order = report.data().dataset(QStringLiteral("xhbdbst"));
    auto field = [&](const char *name) {
        return order ? order->value(0, QString::fromUtf8(name)).toString() : QString();
    };
    report.setText(QStringLiteral("shrq"), field("日期"));
    report.setText(QStringLiteral("shdno"), field("送货单号"));
    report.setText(QStringLiteral("dxje"), field("大写金额"));
    report.setText(QStringLiteral("jhrq"), field("交货日期"));
    report.setText(QStringLiteral("kdr"), field("录入人员"));
    // For example, layout "送货单" and order number "A001" give the file title "送货单 A001".
    if (!field("送货单号").isEmpty())
        report.setFileTitle(report.layout().name + QLatin1Char(' ') + field("送货单号"));
}

void FormatChooserDialog::printChosen()
{
    Report report;
    QString path;
    if (prepare(report, &path, false))
        ShowReport(report, this, m_ctx.ui());
}

void FormatChooserDialog::designChosen()
{
    Report report;
    QString path;
    // The designer gets the same path, so the edited layout is written back to the file it was
    // loaded from.
    if (prepare(report, &path, true))
        designLayoutFile(report, path, this, m_ctx.ui());
}

void FormatChooserDialog::addFormat()
{
    const QString name = m_name->text().trimmed();
    // An empty or blank name only moves the focus back to the box.
    if (name.isEmpty()) {
        m_name->setFocus();
        return;
    }
    // If the add fails, the name stays in the box so it can be retried.
    if (!m_ctx.attempt(this, [&] { StoredFormatStore(m_ctx.db()).add(name); }))
        return;
    reload();
    m_name->clear();
}

void FormatChooserDialog::deleteFormat()
{
    // Only a row the user sees highlighted; the list's focus alone makes a current row too.
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem *item = selected.first();
    // Answering no leaves the row and the store unchanged.
    if (!m_ctx.ui().ask(this, QStringLiteral("您确定要删除这个报表格式吗?"), QStringLiteral("提示信息")))
        return;
    // The row's store id from Qt::UserRole, not its name, picks the record to remove.
    const int id = item->data(Qt::UserRole).toInt();
    if (m_ctx.attempt(this, [&] { StoredFormatStore(m_ctx.db()).remove(id); }))
        reload();
}

void FormatChooserDialog::choose(const QString &name, const QString &title)
{
    m_chosenName = name;
    m_chosen->setText(title);
}
