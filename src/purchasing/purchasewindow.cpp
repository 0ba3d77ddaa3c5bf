/*
 * Drives a two-tab window over purchase documents: a browse tab listing them with the selected
 * document's lines, and an entry tab where one document's header and lines are edited. Each
 * database action uses a fresh PurchaseStore from store(). m_loaded, m_number and m_posted
 * describe the document on the entry tab: showDocument sets them, lockByState enables widgets from
 * them, and hasUnsavedChanges compares the typed header against m_loaded. Before another document
 * is shown, a new one is made or the window closes, settle() asks whether to save or drop pending
 * edits. Posting saves a shown document with edits first, then re-reads it so the entry tab locks.
 */
#include "purchasing/purchasewindow.h"

#include "app/appcontext.h"
#include "materials/materialswindow.h"
#include "orders/lineamounts.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/entermovesfocus.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Turns the UTF-8 literals for captions, field names and messages into QString, so comparisons
// such as field != str("数量") match the grid's column names.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Message-box titles: kInfo heads notices, kQuestion heads yes/no questions.
const QString kInfo = QStringLiteral("信息");
const QString kQuestion = QStringLiteral("提示信息");

} // namespace

// m_picker may be null; the item box and line picking then never open a picker.
PurchaseWindow::PurchaseWindow(AppContext &ctx, MaterialsWindow *picker, QWidget *parent)
    : ListWindow(
          Frame{str("物料采购--过账后自动更新库存,不能再修改，有错误请开新单进行冲帐调整库存，数量为负数。"),
                str("TJhForm"), nullptr, str("进货浏览")},
          parent),
      m_ctx(ctx), m_picker(picker)
{
    setPage(buildBrowse());
    insertTab(EntryTab, buildEntry(), str("录入进货"));
    // The entry tab is made current before tabChanged is connected, so construction does not try
    // to open a browsed document.
    tabs()->setCurrentIndex(EntryTab);
    connect(tabs(), &QTabWidget::currentChanged, this, &PurchaseWindow::tabChanged);

    // One toolbar button per entry: caption, object name (what button() searches by), handler and
    // tooltip; a null handler marks the save button.
    struct Command
    {
        const char *caption;
        const char *name;
        void (PurchaseWindow::*run)();
        const char *hint;
    };
    const Command commands[] = {
        {"增加 &A", "addButton", &PurchaseWindow::addDocument, ""},
        {"复制 &C", "copyButton", &PurchaseWindow::copyDocument, "复制当前记录，生成新的进货记录。"},
        {"修改 &E", "editButton", &PurchaseWindow::editDocument, ""},
        {"删除 &D", "deleteButton", &PurchaseWindow::deleteDocument, ""},
        {"保存 &S", "saveButton", nullptr, ""},
        {"过账 &U", "postButton", &PurchaseWindow::postDocument, ""},
    };
    for (const Command &c : commands) {
        auto *b = new QPushButton(str(c.caption));
        b->setObjectName(str(c.name));
        b->setToolTip(str(c.hint));
        // The save button gets a lambda so the confirmation appears only when saveDocument
        // succeeds.
        if (c.run)
            connect(b, &QPushButton::clicked, this, c.run);
        else
            connect(b, &QPushButton::clicked, this, [this] {
                if (saveDocument())
                    m_ctx.ui().message(this, str("进货资料已经保存！"), kInfo);
            });
        addButton(b);
        // Kept so button(objectName) can find a button later.
        m_buttons << b;
    }
    // Starts with no document: m_number is empty, so lockByState disables the header, the grid and
    // the item box.
    showDocument(std::nullopt);
    enterMovesFocus(m_header);
}

// Builds the header panel, the item box and the lines grid, setting the member widget pointers
// that showDocument and lockByState use.
QWidget *PurchaseWindow::buildEntry()
{
    auto *entry = new QWidget;
    entry->setObjectName(QStringLiteral("entryPage"));
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(m_header);
    // Each logical column takes two grid columns: col 2 puts the label in column 4 and the box in
    // column 5.
    auto place = [grid](const QString &caption, QWidget *box, int row, int col) {
        auto *label = new QLabel(caption);
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
    };
    m_numberBox = new QLineEdit;
    m_numberBox->setObjectName(QStringLiteral("jcdno"));
    m_numberBox->setReadOnly(true);
    place(str("进货单号："), m_numberBox, 0, 0);
    m_day = new DateBox;
    m_day->setObjectName(QStringLiteral("dtedit"));
    place(str("日期："), m_day, 0, 1);
    m_operator = new QLineEdit;
    m_operator->setObjectName(QStringLiteral("czedit"));
    place(str("操作员："), m_operator, 0, 2);
    m_supplier = new PickBox;
    m_supplier->setObjectName(QStringLiteral("gysedit"));
    place(str("供应商："), m_supplier, 1, 0);
    m_warehouse = new PickBox;
    m_warehouse->setObjectName(QStringLiteral("ckedit"));
    place(str("仓库："), m_warehouse, 1, 1);
    m_state = new QLineEdit;
    m_state->setObjectName(QStringLiteral("DBEdit1"));
    m_state->setReadOnly(true);
    place(str("状态："), m_state, 1, 2);
    // Columns 1, 3 and 5 hold the boxes; stretching only them lets the boxes widen while the
    // labels keep their width.
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);

    m_item = new QLineEdit;
    m_item->setObjectName(QStringLiteral("sp"));
    auto *itemLabel = new QLabel(str("编号/条码/名称/\n拼音码/五笔码  输入："));
    itemLabel->setBuddy(m_item);
    // Enter (a scanner ends its code with it) or leaving the box takes what it holds.
    connect(m_item, &QLineEdit::editingFinished, this, &PurchaseWindow::takeItem);
    auto *itemRow = new QHBoxLayout;
    itemRow->addWidget(itemLabel);
    itemRow->addWidget(m_item, 1);
    itemRow->addStretch(1);

    m_grid = new DataGrid(m_ctx.ui());
    m_grid->setObjectName(QStringLiteral("jhgrid"));
    m_grid->view()->setAccessibleName(str("进货货品"));
    m_grid->setWriteOnSave(true);
    // 数量 and 金额 get sum footers; 金额 is read-only because recalculate fills it from 数量, 进价 and 折扣.
    m_grid->setColumns(Columns()
                           .text("商品编号")
                           .width(130)
                           .text("名称")
                           .width(140)
                           .text("规格型号")
                           .width(90)
                           .text("类别")
                           .width(70)
                           .text("单位")
                           .width(50)
                           .footer("合计：")
                           .text("数量")
                           .width(70)
                           .sum()
                           .text("进价")
                           .width(70)
                           .text("折扣", "折扣(%)")
                           .width(60)
                           .text("金额")
                           .width(90)
                           .sum()
                           .format("0.00")
                           .readOnly()
                           .text("产地")
                           .width(80)
                           .text("备注")
                           .width(140));
    m_grid->setRange(str("数量"), kQuantityRange.lowest, kQuantityRange.highest);
    m_grid->setRange(str("进价"), kPriceRange.lowest, kPriceRange.highest);
    m_grid->setRange(str("折扣"), kPercentRange.lowest, kPercentRange.highest);
    m_grid->setAlternateRowColor(DataGrid::moneyGreen());
    m_grid->setToolTip(str("鼠标右键选择弹出菜单功能进行增加进货货品"));
    // Each edited value goes to recalculate, which keeps the row's 金额 in step.
    connect(m_grid, &DataGrid::valueChanged, this, &PurchaseWindow::recalculate);
    // Double-clicking a line opens the material picker for that line.
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] { pickForLine(); });

    // Right-click actions for the grid, kept in m_lineActions so lineAction(objectName) can find
    // them.
    struct LineCommand
    {
        const char *caption;
        const char *name;
        void (PurchaseWindow::*run)();
    };
    for (const LineCommand &c : {LineCommand{"增加 &A", "lineAdd", &PurchaseWindow::addLine},
                                 LineCommand{"修改 &E", "lineEdit", &PurchaseWindow::editLine},
                                 LineCommand{"删除 &D", "lineDelete", &PurchaseWindow::deleteLine},
                                 // What the code column's button did: the picker for the line.
                                 LineCommand{"选择物料 &P", "linePick", &PurchaseWindow::pickForLine}}) {
        auto *a = new QAction(str(c.caption), this);
        a->setObjectName(str(c.name));
        connect(a, &QAction::triggered, this, c.run);
        m_lineActions << a;
    }
    // The view's own actions become its right-click menu, the menu the hint label points to.
    m_grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->view()->addActions(m_lineActions);

    auto *hint = new QLabel(str("提示：鼠标右键选择弹出菜单功能进行增加进货货品"));
    auto *layout = new QVBoxLayout(entry);
    layout->addWidget(m_header);
    layout->addLayout(itemRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(hint);
    return entry;
}

// The browse page: documents from documentsQuery with the "jhloc" find box, and a detail grid with
// the selected document's lines.
ListPage *PurchaseWindow::buildBrowse()
{
    ListPage::Declaration d;
    d.objectName = QStringLiteral("browsePage");
    d.searches = {{PurchaseStore::documentsQuery(), false}};
    d.buttonsAfter = QStringLiteral("jhloc");
    d.listObjectName = QStringLiteral("jhMgrid");
    d.listAccessibleName = str("进货单");
    d.columns = Columns()
                    .text("日期")
                    .text("单据编号")
                    .text("供应商")
                    .width(160)
                    .text("仓库名称")
                    .text("工号")
                    .text("状态")
                    .allReadOnly();
    // Rows whose 状态 equals PurchaseStore::kPosted get their own background colour, so posted
    // documents stand out.
    d.rowColors = RowColors{str("状态"), {{PurchaseStore::kPosted, 0xF5E8A7}}};
    d.detail = ListPage::Detail{QStringLiteral("jhDgrid"),
                                str("进货单货品"),
                                Columns()
                                    .text("商品编号")
                                    .text("名称")
                                    .text("单位")
                                    .footer("合计：")
                                    .text("数量")
                                    .sum()
                                    .text("进价")
                                    .text("折扣", "折扣(%)")
                                    .text("金额")
                                    .sum()
                                    .format("0.00")
                                    .text("规格型号")
                                    .text("类别")
                                    .text("产地")
                                    .text("备注")
                                    .allReadOnly(),
                                [](const QSqlRecord &doc) {
                                    // The detail lines are keyed by the 单据编号 of the selected
                                    // document.
                                    return PurchaseStore::linesStatement(
                                        doc.value(QStringLiteral("单据编号")).toString());
                                },
                                DataGrid::moneyGreen(),
                                {}};
    d.actions = {ListAction::exportList(str("导出Excel"), QStringLiteral("exportButton"), str("进货单"))};
    auto *page = new ListPage(m_ctx, d);
    // Switches to the entry tab only when openDocument succeeds; it fails when pending edits are
    // not settled or the document is gone.
    connect(page->list()->view(), &QTableView::doubleClicked, this, [this, page] {
        const QString number = page->currentKey().toString();
        if (!number.isEmpty() && openDocument(number))
            showTab(EntryTab);
    });
    return page;
}

// On each show the drop-downs, the date picker's default and the list are read again, so values
// stored since the last show appear.
void PurchaseWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    loadDropDowns();
    m_day->setPickerDate(m_ctx.today());
    page()->refresh();
}

void PurchaseWindow::loadDropDowns()
{
    // All three lists come from one store inside m_ctx.attempt, as with every database call in
    // this window.
    m_ctx.attempt(this, [this] {
        PurchaseStore s = store();
        m_supplier->setValues(s.suppliers());
        m_warehouse->setValues(s.warehouses());
        m_grid->setPickList(str("单位"), s.units());
    });
}

// A new store per call, bound to the shared database; today is read through m_ctx at the moment
// the store asks for it.
PurchaseStore PurchaseWindow::store()
{
    return PurchaseStore(m_ctx.db(), [this] { return m_ctx.today(); });
}

void PurchaseWindow::showTab(Tab tab)
{
    tabs()->setCurrentIndex(tab);
}

// Linear search by object name; null when no button matches.
QPushButton *PurchaseWindow::button(const QString &objectName) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

// Linear search by object name; null when no line action matches.
QAction *PurchaseWindow::lineAction(const QString &objectName) const
{
    for (QAction *a : m_lineActions)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Starts from m_loaded so number and state stay as loaded, then takes the four typed fields
// trimmed; an empty or unparsable date becomes a null QDate.
PurchaseHeader PurchaseWindow::typedHeader() const
{
    PurchaseHeader h = m_loaded;
    h.day = m_day->date().value_or(QDate());
    h.supplier = m_supplier->text().trimmed();
    h.warehouse = m_warehouse->text().trimmed();
    h.operatorName = m_operator->text().trimmed();
    return h;
}

// False without a document or for a posted one; typed values are trimmed, so adding trailing
// spaces alone counts as no change.
bool PurchaseWindow::headerChanged() const
{
    if (m_number.isEmpty() || m_posted)
        return false;
    const PurchaseHeader h = typedHeader();
    return h.day != m_loaded.day || h.supplier != m_loaded.supplier || h.warehouse != m_loaded.warehouse ||
           h.operatorName != m_loaded.operatorName;
}

// Unsaved means an open document whose header differs from m_loaded or whose grid holds pending
// edits.
bool PurchaseWindow::hasUnsavedChanges()
{
    return !m_number.isEmpty() && !m_posted && (headerChanged() || m_grid->hasPendingEdits());
}

// Returns true when the caller may go on: nothing to save, a successful save, or a declined save,
// after which the grid edits are dropped and m_loaded is shown again; false only when the chosen
// save fails.
bool PurchaseWindow::settle()
{
    if (!hasUnsavedChanges())
        return true;
    if (m_ctx.ui().ask(this, str("进货单 %1 还有没保存的改动，要保存吗?").arg(m_number), kQuestion))
        return saveDocument();
    m_grid->discardEdits();
    showDocument(m_loaded);
    return true;
}

// nullopt shows an empty header, so m_number becomes empty and the grid is loaded with the lines
// of an empty number; the state fields must be set before lockByState reads them.
void PurchaseWindow::showDocument(const std::optional<PurchaseHeader> &header)
{
    m_loaded = header.value_or(PurchaseHeader{});
    m_number = m_loaded.number;
    m_numberBox->setText(m_number);
    m_day->setDate(m_loaded.day);
    m_supplier->setText(m_loaded.supplier);
    m_warehouse->setText(m_loaded.warehouse);
    m_operator->setText(m_loaded.operatorName);
    m_state->setText(m_loaded.state);
    m_posted = m_loaded.posted();
    m_grid->setTable(m_ctx.db(), PurchaseStore::lineRows(m_number));
    lockByState();
}

void PurchaseWindow::lockByState()
{
    // A posted document can only be looked at (and copied); without a document nothing is typed.
    const bool open = !m_number.isEmpty() && !m_posted;
    m_header->setEnabled(open);
    m_grid->setReadOnly(!open);
    // The item box stays enabled for a posted document, so takeItem can tell the user that lines
    // cannot be added.
    m_item->setEnabled(!m_number.isEmpty());
}

// Opening the document already shown returns at once and keeps its pending edits; otherwise edits
// are settled first, and a document deleted meanwhile shows kGone and refreshes the list.
bool PurchaseWindow::openDocument(const QString &number)
{
    if (number == m_number) {
        return true;
    }
    if (!settle())
        return false;
    std::optional<PurchaseHeader> header;
    if (!m_ctx.attempt(this, [&] { header = store().header(number); }))
        return false;
    if (!header) {
        m_ctx.ui().message(this, PurchaseStore::kGone, kInfo, MessageIcon::Warning);
        page()->refresh();
        return false;
    }
    showDocument(header);
    return true;
}

// Toolbar commands act on what is visible: the list's selection on the browse tab, the shown
// document on the entry tab.
QString PurchaseWindow::currentDocument() const
{
    if (tabs()->currentIndex() == BrowseTab)
        return page()->currentKey().toString();
    return m_number;
}

void PurchaseWindow::tabChanged(int index)
{
    // The entry tab shows the document the browse tab stands on, as one record shared by both.
    if (index != EntryTab)
        return;
    // When opening fails the entry tab keeps showing the previous document.
    const QString browsed = page()->currentKey().toString();
    if (!browsed.isEmpty() && browsed != m_number && !openDocument(browsed))
        return;
}

// Settles first, then creates a document whose only set field is the current user as operator.
void PurchaseWindow::addDocument()
{
    if (!settle())
        return;
    showTab(EntryTab);
    PurchaseHeader h;
    QString number;
    if (!m_ctx.attempt(this, [&] {
            h.operatorName = m_ctx.currentUserName();
            number = store().create(h);
        }))
        return;
    // The header is read back from the store so the shown number and state are the stored ones.
    m_ctx.attempt(this, [&] { showDocument(store().header(number)); });
    page()->refresh(number);
    m_item->setFocus();
}

// Settling before the copy means edits to the source are either saved into it or dropped before
// its stored lines are copied.
void PurchaseWindow::copyDocument()
{
    const QString from = currentDocument();
    if (from.isEmpty() || !settle())
        return;
    QString number;
    if (!m_ctx.attempt(this, [&] { number = store().copy(from, m_ctx.currentUserName()); }))
        return;
    showTab(EntryTab);
    m_ctx.attempt(this, [&] { showDocument(store().header(number)); });
    page()->refresh(number);
    m_ctx.ui().message(this, str("进货单资料已复制"), kInfo);
}

// Focus goes to the grid only for an open document, since a posted one is read-only.
void PurchaseWindow::editDocument()
{
    const QString number = currentDocument();
    if (number.isEmpty() || !openDocument(number))
        return;
    showTab(EntryTab);
    if (!m_posted)
        m_grid->view()->setFocus();
}

// The posted check comes before the question, so a posted document is refused without asking;
// remove checks again inside its own transaction and its refusal is shown.
void PurchaseWindow::deleteDocument()
{
    const QString number = currentDocument();
    if (number.isEmpty())
        return;
    bool posted = false;
    if (!m_ctx.attempt(this, [&] { posted = store().isPosted(number); }))
        return;
    if (posted) {
        m_ctx.ui().message(this, PurchaseStore::kPostedNoDelete, kInfo, MessageIcon::Warning);
        return;
    }
    if (!m_ctx.ui().ask(this, str("您确定要删除这笔进货单吗?"), kQuestion))
        return;
    QString refusal;
    if (!m_ctx.attempt(this, [&] { refusal = store().remove(number); }))
        return;
    if (!refusal.isEmpty()) {
        m_ctx.ui().message(this, refusal, kInfo, MessageIcon::Warning);
        return;
    }
    if (number == m_number) {
        // The pending grid edits belong to the deleted document and are dropped before the entry
        // tab is emptied.
        m_grid->discardEdits();
        showDocument(std::nullopt);
    }
    page()->refresh();
}

// Returns false with no document or a posted one; an empty date box is allowed and saves a null
// date, but text that does not parse is refused.
bool PurchaseWindow::saveDocument()
{
    if (m_number.isEmpty() || m_posted)
        return false;
    if (!m_day->text().trimmed().isEmpty() && !m_day->date()) {
        m_ctx.ui().message(this, str("日期不对，请按 2026-12-13 的样子填写或用日历选择。"), kInfo,
                           MessageIcon::Warning);
        m_day->setFocus();
        return false;
    }
    const PurchaseHeader typed = typedHeader();
    // Lines and header together, refused whole when another workstation posted the document.
    if (!m_grid->save([&] { store().saveHeader(typed); }))
        return false;
    // After a successful save the typed header becomes m_loaded, so headerChanged is false again.
    m_loaded = typed;
    m_grid->refresh();
    page()->refresh(m_number);
    // Drop-downs are reloaded so a supplier or warehouse typed for the first time becomes a
    // choice.
    loadDropDowns();
    return true;
}

// Only the document shown on the entry tab is saved first; posting another document from the
// browse tab leaves the entry tab's edits alone.
void PurchaseWindow::postDocument()
{
    const QString number = currentDocument();
    if (number.isEmpty())
        return;
    if (number == m_number && hasUnsavedChanges()) {
        // Posting takes the stored lines: a line still being typed would be left out.
        if (!m_ctx.ui().ask(this, str("这张进货单还有没保存的货品或改动，过账前要先保存。现在保存并过账吗?"),
                            kQuestion))
            return;
        if (!saveDocument())
            return;
        m_ctx.ui().message(this, str("进货资料已经保存！"), kInfo);
    }
    QString refusal;
    if (!m_ctx.attempt(this, [&] { refusal = store().post(number); }))
        return;
    if (!refusal.isEmpty()) {
        m_ctx.ui().message(this, refusal, kInfo, MessageIcon::Warning);
    } else {
        // stockChanged is emitted only when post returned no refusal.
        emit stockChanged();
        m_ctx.ui().message(this, str("进货单货品已经过账!"), kInfo);
    }
    // The shown document is re-read whether or not posting was refused, since a refusal can mean
    // another workstation posted it, and the tab must then lock.
    if (number == m_number)
        m_ctx.attempt(this, [&] { showDocument(store().header(number)); });
    page()->refresh(number);
}

// Only edits to 数量, 进价 or 折扣 recompute; the 金额 written here returns early, so it does not
// recompute again. Example: 数量 10, 进价 2.5, 折扣 90 gives 10 × 2.5 × 90 / 100 = 22.50.
void PurchaseWindow::recalculate(int row, const QString &field)
{
    if (field != str("数量") && field != str("进价") && field != str("折扣"))
        return;
    m_grid->setValue(row, str("金额"),
                     PurchaseStore::lineAmount(m_grid->value(row, str("数量")),
                                               m_grid->value(row, str("进价")),
                                               m_grid->value(row, str("折扣"))));
}

// Does nothing for empty text, with no document, or while a previous take is still running.
void PurchaseWindow::takeItem()
{
    const QString text = m_item->text().trimmed();
    if (text.isEmpty() || m_taking || m_number.isEmpty())
        return;
    // Reentry guard: a message box takes the focus from the box, which ends its editing again.
    m_taking = true;
    auto done = [this] {
        m_item->clear();
        m_item->setFocus();
        m_taking = false;
    };
    if (m_posted) {
        m_ctx.ui().message(this, PurchaseStore::kPostedNoAdd, kInfo);
        done();
        return;
    }
    // What was typed into the grid is stored first, so the new line joins it.
    if (hasUnsavedChanges() && !saveDocument()) {
        m_taking = false;
        return;
    }
    PurchaseStore::Scan outcome = PurchaseStore::Scan::Added;
    if (!m_ctx.attempt(this, [&] { outcome = store().scan(m_number, text); })) {
        m_taking = false;
        return;
    }
    // With several matches the picker is opened with the document number and no code; cancelling
    // it adds nothing, and without a picker nothing is added either.
    if (outcome == PurchaseStore::Scan::Several && m_picker) {
        if (const auto picked = m_picker->pickForPurchaseLine({m_number, QString()})) {
            const PurchaseMaterial m{picked->code, picked->name,   picked->model, picked->category,
                                     picked->unit, picked->origin, picked->price};
            m_ctx.attempt(this, [&] { outcome = store().addMaterial(m_number, m); });
        }
    }
    // A Posted outcome means the document was posted meanwhile; re-reading it locks the tab.
    if (outcome == PurchaseStore::Scan::Posted) {
        m_ctx.ui().message(this, PurchaseStore::kPostedNoAdd, kInfo);
        m_ctx.attempt(this, [&] { showDocument(store().header(m_number)); });
    }
    m_grid->refresh();
    // Whatever the outcome, the grid is re-read and its last row selected before the box is
    // cleared.
    m_grid->setCurrentRow(m_grid->rowCount() - 1);
    done();
}

// The current row's code is passed to the picker; with no current row a new line carrying the
// document number is appended, and a failed append (row < 0) stops here.
void PurchaseWindow::pickForLine()
{
    if (m_number.isEmpty() || m_posted || !m_picker)
        return;
    int row = m_grid->currentRow();
    const QString code = row >= 0 ? m_grid->value(row, str("商品编号")).toString() : QString();
    const auto picked = m_picker->pickForPurchaseLine({m_number, code});
    if (!picked)
        return;
    if (row < 0)
        row = m_grid->appendRow({{str("单据编号"), m_number}});
    if (row < 0)
        return;
    const QList<QPair<QString, QVariant>> values = {
        {str("商品编号"), picked->code},  {str("名称"), picked->name},   {str("类别"), picked->category},
        {str("规格型号"), picked->model}, {str("单位"), picked->unit},   {str("进价"), picked->price},
        {str("折扣"), picked->discount},  {str("产地"), picked->origin},
    };
    // The picked values become pending grid edits, stored with the next save.
    for (const auto &[field, value] : values)
        m_grid->setValue(row, field, value);
}

// The new row carries the document number, so it is stored under this document when saved.
void PurchaseWindow::addLine()
{
    if (m_number.isEmpty())
        return;
    if (m_posted) {
        m_ctx.ui().message(this, PurchaseStore::kPostedNoAdd, kInfo);
        return;
    }
    m_grid->appendRow({{str("单据编号"), m_number}});
}

void PurchaseWindow::editLine()
{
    if (m_number.isEmpty() || m_posted)
        return;
    m_grid->view()->setFocus();
    m_grid->view()->edit(m_grid->view()->currentIndex());
}

// The user is asked before the posted check, so a posted document shows its refusal only after the
// question.
void PurchaseWindow::deleteLine()
{
    if (m_number.isEmpty() || m_grid->currentRow() < 0)
        return;
    if (!m_ctx.ui().ask(this, str("您确定要删除这笔进货记录吗?"), kQuestion))
        return;
    if (m_posted) {
        m_ctx.ui().message(this, PurchaseStore::kPostedNoLineDelete, kInfo);
        return;
    }
    // The line goes at once, as it did, stored with the rest of the document's edits.
    const QString number = m_number;
    if (m_grid->deleteCurrentRow())
        m_grid->save([&] { store().requireOpen(number, PurchaseStore::kPostedNoLineDelete); });
}

// Closing waits on settle: a chosen save that fails keeps the window open.
void PurchaseWindow::reject()
{
    if (!settle())
        return;
    ListWindow::reject();
}
