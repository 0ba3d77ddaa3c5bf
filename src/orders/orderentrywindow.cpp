/*
 * Takes in new orders for one customer at a time: a customer tree picks the customer, whose header
 * boxes are filled from the database and written back box by box, and whose working list of lines
 * fills the grid. Each cell edit brings the line's dependent cells up to date and refreshes the
 * total in figures and capitals. Saving first writes pending header edits and the grid, then has
 * OrderSaver check the order, asks about the credit limit, and can preview the 制作合同 report before
 * saving under the number on screen or another one. A second tab lists recorded orders, whose
 * reprint, copy and edit requests are handled here. The numbering object is built only in
 * showEvent, so saving, copying and number proposals do nothing before the window is first shown.
 */
#include "orders/orderentrywindow.h"

#include "app/appcontext.h"
#include "app/capitals.h"
#include "customers/customerstore.h"
#include "db/database.h"
#include "materials/materialcolumn.h"
#include "money/cents.h"
#include "orders/customertreepanel.h"
#include "orders/formatchooserdialog.h"
#include "orders/lineamounts.h"
#include "orders/numbering.h"
#include "orders/ordereditwindow.h"
#include "orders/orderrecordspage.h"
#include "orders/ordersave.h"
#include "orders/orderstore.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/entermovesfocus.h"
#include "ui/gridfooter.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Only the widgets are built here; the numbering, the pick lists and the dates are set up in
// showEvent.
OrderEntryWindow::OrderEntryWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ywjdForm"));
    setObjectName(QStringLiteral("TywjdForm"));
    setWindowTitle(QStringLiteral("业务接单"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    buildUi();
}

OrderEntryWindow::~OrderEntryWindow() = default;

void OrderEntryWindow::buildUi()
{
    m_tree = new CustomerTreePanel(m_ctx, CustomerTreeHost::OrderIntake);
    m_tree->setMinimumWidth(200);
    m_tree->setMaximumWidth(320);

    m_tabs = new QTabWidget;
    m_tabs->addTab(buildItemsPage(), QStringLiteral("客户制作项目清单"));
    m_records = new OrderRecordsPage(m_ctx);
    // The records page holds no database logic for these commands; it emits the order number and
    // this window does the work.
    connect(m_records, &OrderRecordsPage::printRequested, this, &OrderEntryWindow::reprintOrder);
    connect(m_records, &OrderRecordsPage::copyRequested, this, &OrderEntryWindow::copyRecordedOrder);
    connect(m_records, &OrderRecordsPage::editRequested, this, &OrderEntryWindow::editRecordedOrder);
    connect(m_records, &OrderRecordsPage::closeRequested, this, &QDialog::reject);

    // The format chooser prints the order on screen through a layout file of the shop's own.
    m_chooser = new FormatChooserDialog(m_ctx, this);
    // As the tab bar's corner widget the button stays visible on both tabs, and openFormatChooser
    // acts on whichever tab is current.
    auto *chooserButton = new QPushButton(QStringLiteral("选择格式打印&G"));
    chooserButton->setObjectName(QStringLiteral("chooserButton"));
    chooserButton->setAutoDefault(false);
    connect(chooserButton, &QPushButton::clicked, this, &OrderEntryWindow::openFormatChooser);
    m_tabs->setCornerWidget(chooserButton);
    m_tabs->addTab(m_records, QStringLiteral("客户业务记录"));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_tabs, 1);

    // Switching customers does not refill the grid's pick lists or filter the records tab; a
    // chosen customer does both.
    connect(m_tree, &CustomerTreePanel::customerChanged, this, [this](int psid) {
        loadCustomer(psid);
        loadWorkingList();
    });
    connect(m_tree, &CustomerTreePanel::customerChosen, this, [this](int psid, const QString &name) {
        loadCustomer(psid);
        loadWorkingList();
        refillGridPickLists();
        m_records->showCustomerOrders(name);
    });
    // The find text filters the working list and the records tab together; the working list keeps
    // whatever customer is on screen.
    connect(m_tree, &CustomerTreePanel::findMatched, this, [this](const QString &text) {
        loadWorkingList(text);
        m_records->showOrdersLike(text);
    });
    // A rename of any other customer is ignored; for the one on screen, reloading picks up the new
    // 客户名称 that new rows and saves take from m_customerName.
    connect(m_tree, &CustomerTreePanel::customerRenamed, this, [this](int psid) {
        if (psid != m_psid)
            return;
        loadCustomer(psid);
        loadWorkingList();
    });

    enterMovesFocus(this);
}

QWidget *OrderEntryWindow::buildItemsPage()
{
    auto *page = new QWidget;
    auto *header = new QGridLayout;
    header->setHorizontalSpacing(6);

    // Each logical column takes two layout columns, the label at col*2 and the field from col*2+1.
    // With span 2 at col 0 the field covers layout columns 1 to 3 and stops where the label of
    // logical column 2 begins at layout column 4.
    auto place = [header](const QString &caption, QWidget *field, int row, int col, int span = 1) {
        auto *label = new QLabel(caption);
        label->setBuddy(field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        header->addWidget(label, row, col * 2);
        header->addWidget(field, row, col * 2 + 1, 1, span * 2 - 1);
        return label;
    };

    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("ywdh"));
    m_number->setReadOnly(true);
    place(QStringLiteral("业务单号："), m_number, 0, 0);

    // The read-only text shows the date in its long form, and this text, not the picker, is what
    // saving and printing use as the order date.
    m_orderDateText = new QLineEdit;
    m_orderDateText->setObjectName(QStringLiteral("jdrq"));
    m_orderDateText->setReadOnly(true);
    m_orderDateText->setFocusPolicy(Qt::NoFocus);
    m_orderDateText->setAccessibleName(QStringLiteral("接单日期"));
    // Room for the whole "2026年12月12日".
    m_orderDateText->setMinimumWidth(m_orderDateText->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月12日")) + 16);
    m_orderDate = new QDateEdit;
    m_orderDate->setObjectName(QStringLiteral("jdrqPicker"));
    m_orderDate->setCalendarPopup(true);
    m_orderDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *orderDate = new QWidget;
    auto *orderDateRow = new QHBoxLayout(orderDate);
    orderDateRow->setContentsMargins(0, 0, 0, 0);
    orderDateRow->addWidget(m_orderDateText, 1);
    orderDateRow->addWidget(m_orderDate);
    // place() makes the label the buddy of the container, so it is pointed at the picker, and the
    // label's shortcut lands on a widget that takes focus.
    place(QStringLiteral("接单日期："), orderDate, 0, 1)->setBuddy(m_orderDate);
    connect(m_orderDate, &QDateEdit::dateChanged, this,
            [this](const QDate &day) { m_orderDateText->setText(::orderDateText(day)); });

    m_delivery = new DateBox;
    m_delivery->setObjectName(QStringLiteral("jhrq"));
    place(QStringLiteral("交货日期："), m_delivery, 0, 2);

    // Each box is registered in m_fields under its shd column name, which loadCustomer and
    // writeCustomerField use as keys. 客户名称 gets no write-back. qobject_cast gives null for plain
    // QLineEdits, so only the PickBoxes also write back when a value is picked from the list.
    auto field = [this](const QString &column, QLineEdit *edit) {
        edit->setObjectName(column);
        m_fields.insert(column, edit);
        if (column == QStringLiteral("客户名称")) {
            edit->setReadOnly(true);
            return edit;
        }
        connect(edit, &QLineEdit::editingFinished, this, [this, column] { writeCustomerField(column); });
        if (auto *pick = qobject_cast<PickBox *>(edit))
            connect(pick, &PickBox::picked, this, [this, column] { writeCustomerField(column); });
        return edit;
    };
    m_contact = new PickBox;
    m_salesman = new PickBox;
    m_shipping = new PickBox;
    m_payment = new PickBox;
    place(QStringLiteral("客户名称："), field(QStringLiteral("客户名称"), new QLineEdit), 1, 0, 2);
    place(QStringLiteral("电话："), field(QStringLiteral("联系电话"), new QLineEdit), 1, 2);
    place(QStringLiteral("客户地址："), field(QStringLiteral("送货地址"), new QLineEdit), 2, 0, 2);
    place(QStringLiteral("联系人："), field(QStringLiteral("联系人"), m_contact), 2, 2);
    place(QStringLiteral("手机："), field(QStringLiteral("手机"), new QLineEdit), 3, 0);
    place(QStringLiteral("传真："), field(QStringLiteral("传真"), new QLineEdit), 3, 1);
    place(QStringLiteral("业务员："), field(QStringLiteral("业务员"), m_salesman), 3, 2);
    place(QStringLiteral("发货方式："), field(QStringLiteral("发货方式"), m_shipping), 4, 0);
    place(QStringLiteral("付款方式："), field(QStringLiteral("付款方式"), m_payment), 4, 1);
    place(QStringLiteral("备  注："), field(QStringLiteral("备注"), new QLineEdit), 5, 0, 3);
    // Layout columns 1, 3 and 5 hold the fields, so the spare width goes to the fields and the
    // labels keep their natural size.
    for (int c = 1; c < 6; c += 2)
        header->setColumnStretch(c, 1);

    m_grid = new DataGrid(m_ctx.ui());
    m_grid->setObjectName(QStringLiteral("hgrid"));
    m_grid->setWidthsKey(QStringLiteral("TywjdForm/hgrid"));
    // The keyboard appends no line: an empty list tells where lines come from.
    m_grid->setEmptyHint(QStringLiteral("工作清单还没有项目：在这里按鼠标右键，选“增加”添加一行。"));
    m_grid->view()->setAccessibleName(QStringLiteral("客户制作项目清单"));
    // 金额 is read-only: only the line's own arithmetic writes it.
    m_grid->setColumns(Columns()
                           .text("商品编号", "物料编号")
                           .width(100)
                           .text("名称", "项目名称")
                           .width(130)
                           .text("内容")
                           .width(190)
                           .text("规格型号", "规格")
                           .width(90)
                           .footer("合计：")
                           .text("要求")
                           .width(130)
                           .text("数量")
                           .width(60)
                           .sum()
                           .text("单位")
                           .width(50)
                           .text("售价", "单价")
                           .width(70)
                           .text("金额")
                           .width(90)
                           .sum()
                           .format("0.00")
                           .readOnly()
                           .text("备注")
                           .width(120));
    // The limits come from lineInputRanges, which is kept apart from this window.
    for (const auto &[field, range] : lineInputRanges())
        m_grid->setRange(field, range.lowest, range.highest);
    m_grid->setAlternateRowColor(DataGrid::moneyGreen());
    m_grid->setEnterMovesToNextRow(true);
    m_grid->setTabIgnored(true);
    // Rows are three text lines tall plus 6 pixels, and word wrap below lets long texts fill them.
    // The height stays user-resizable.
    QHeaderView *rows = m_grid->view()->verticalHeader();
    rows->setDefaultSectionSize(m_grid->view()->fontMetrics().lineSpacing() * 3 + 6);
    rows->setSectionResizeMode(QHeaderView::Interactive);
    // The sums need one line, not the rows' three.
    m_grid->footer()->setFixedHeight(m_grid->view()->fontMetrics().lineSpacing() + 10);
    m_grid->view()->setWordWrap(true);
    // valueChanged drives a line's arithmetic; moving between rows or writing a row refreshes only
    // the totals.
    connect(m_grid, &DataGrid::valueChanged, this, &OrderEntryWindow::recalculate);
    connect(m_grid, &DataGrid::currentRowChanged, this, &OrderEntryWindow::updateTotals);
    connect(m_grid, &DataGrid::rowWritten, this, &OrderEntryWindow::updateTotals);
    // Created after setColumns so it can work on the grid's finished columns; it also supplies the
    // status line shown under the page.
    m_materials = new MaterialColumn(m_ctx, m_grid, this);
    m_status = m_materials->makeStatusLine();
    m_status->showMessage(
        QStringLiteral("物料编号可以不填；填写时输入或扫描编号/条码，或输入名称、拼音码、五笔码查找物料。"));

    m_addRow = new QAction(QStringLiteral("增加"), this);
    m_deleteRow = new QAction(QStringLiteral("删除"), this);
    m_editRow = new QAction(QStringLiteral("修改"), this);
    m_deleteAll = new QAction(QStringLiteral("全部删除"), this);
    connect(m_addRow, &QAction::triggered, this, &OrderEntryWindow::addRow);
    connect(m_deleteRow, &QAction::triggered, this, &OrderEntryWindow::deleteRow);
    connect(m_editRow, &QAction::triggered, this, &OrderEntryWindow::editRow);
    connect(m_deleteAll, &QAction::triggered, this, &OrderEntryWindow::deleteAll);
    // With ActionsContextMenu the four actions are the grid's right-click menu, the only way to
    // add a line, as the empty hint tells the user.
    m_grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->view()->addActions({m_addRow, m_deleteRow, m_editRow, m_deleteAll});

    m_words = new QLineEdit;
    m_words->setObjectName(QStringLiteral("dxje"));
    m_words->setReadOnly(true);
    m_figures = new QLineEdit;
    m_figures->setObjectName(QStringLiteral("zje"));
    m_figures->setReadOnly(true);
    m_figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_figures->setAccessibleName(QStringLiteral("合计金额"));
    m_figures->setMaximumWidth(160);
    auto *wordsLabel = new QLabel(QStringLiteral("金额(大写)："));
    wordsLabel->setBuddy(m_words);
    auto *totals = new QHBoxLayout;
    totals->addWidget(wordsLabel);
    totals->addWidget(m_words, 1);
    totals->addWidget(m_figures);

    // Both buttons end in save(bool); the flag decides whether a preview is shown and whether the
    // order is stored as printed.
    m_print = new QPushButton(QStringLiteral("业务合同打印&P"));
    m_print->setToolTip(QStringLiteral("按 系统设置 默认送货单格式 直接打印 送货单"));
    m_later = new QPushButton(QStringLiteral("以后打印&L"));
    auto *close = new QPushButton(QStringLiteral("关闭&X"));
    connect(m_print, &QPushButton::clicked, this, &OrderEntryWindow::printAndSave);
    connect(m_later, &QPushButton::clicked, this, &OrderEntryWindow::saveForLater);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(m_print);
    commands->addWidget(m_later);
    commands->addSpacing(24);
    commands->addWidget(close);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addLayout(totals);
    layout->addLayout(commands);
    layout->addWidget(m_status);
    // Run once at build time so the total boxes hold a value before any customer or list is
    // loaded.
    updateTotals();
    return page;
}

void OrderEntryWindow::showPage(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Spontaneous shows come from the window system, such as a restore after minimising, and change
// nothing. Only a show() from code rebuilds the numbering with the company's current formats and
// resets the dates. The numbering asks the context for today on each call rather than keeping the
// day of the show.
void OrderEntryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Settings may have changed in the company window since the last show.
    const CompanyRecord &company = m_ctx.company();
    m_numbering = std::make_unique<OrderNumbering>(
        m_ctx.db(), NumberingSettings{company.text(QStringLiteral("月天格式")), company.text(QStringLiteral("自定格式"))},
        [this] { return m_ctx.today(); });
    loadHeaderPickLists();
    m_tree->reload();
    // The date set here counts as "not chosen", and changeEvent compares against it to tell it
    // apart from a date the user picked.
    m_unchosenOrderDate = m_ctx.today();
    m_orderDate->setDate(m_unchosenOrderDate);
    // Set directly because dateChanged is not emitted when the picker already holds this date,
    // which would leave the text empty on the first show.
    m_orderDateText->setText(::orderDateText(m_orderDate->date()));
    // A delivery date already typed survives a later show; only an empty box gets today in its
    // picker.
    if (m_delivery->text().isEmpty())
        m_delivery->setPickerDate(m_ctx.today());
    proposeNumber();
    refillGridPickLists();
}

void OrderEntryWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Back from a message or another window, a 接单日期 the user picked stays: resetting it would
    // date a back-dated order today without a word. Only a date nobody chose follows the
    // calendar, for a window left open over midnight.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_numbering &&
        m_orderDate->date() == m_unchosenOrderDate) {
        m_unchosenOrderDate = m_ctx.today();
        m_orderDate->setDate(m_unchosenOrderDate);
    }
}

// The flag is set only inside the attempt, after all four lists are filled, so a failed read is
// tried again on the next show.
void OrderEntryWindow::loadHeaderPickLists()
{
    // Read once a run: the values used in orders change slowly.
    if (m_headerListsLoaded)
        return;
    m_ctx.attempt(this, [this] {
        // The four lists come back in the order of the columns asked for, and the at() indexes
        // below rely on that order.
        const QList<QStringList> lists = m_ctx.pastValues(
            QStringLiteral("shd"), {QStringLiteral("联系人"), QStringLiteral("业务员"), QStringLiteral("发货方式"),
                                    QStringLiteral("付款方式")});
        m_contact->setValues(lists.at(0));
        m_salesman->setValues(lists.at(1));
        m_shipping->setValues(lists.at(2));
        m_payment->setValues(lists.at(3));
        m_headerListsLoaded = true;
    });
}

void OrderEntryWindow::refillGridPickLists()
{
    m_ctx.attempt(this, [this] {
        // Every customer chosen asks again: the item names hop through their index.
        m_grid->setPickList(QStringLiteral("名称"), m_ctx.db().distinctTexts(QStringLiteral("shdsp"), QStringLiteral("名称")));
        m_grid->setPickList(QStringLiteral("单位"), m_ctx.db().distinctTexts(QStringLiteral("cldw"), QStringLiteral("单位")));
    });
}

void OrderEntryWindow::proposeNumber()
{
    // Before the first show there is no numbering and the number box keeps its text.
    if (!m_numbering)
        return;
    m_ctx.attempt(this, [this] { m_number->setText(m_numbering->ProposeOrderNumber()); });
}

// writeCustomerFields runs while m_psid still names the previous customer, so edits left in the
// boxes go to that customer, not the new one. psid 0 leaves every box, m_stored and the name
// empty. A failed or empty read does the same, so a later addRow gets an empty 客户名称.
void OrderEntryWindow::loadCustomer(int psid)
{
    writeCustomerFields();
    m_psid = psid;
    m_customerName.clear();
    m_stored.clear();
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    if (psid == 0)
        return;
    std::optional<QHash<QString, QString>> header;
    m_ctx.attempt(this, [&] { header = OrderStore(m_ctx.db()).customerHeader(psid); });
    if (header) {
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            const QString value = header->value(it.key());
            m_stored.insert(it.key(), value);
            it.value()->setText(value);
            // Cursor at 0 shows the start of texts longer than the box.
            it.value()->setCursorPosition(0);
        }
    }
    m_customerName = m_stored.value(QStringLiteral("客户名称"));
}

// m_stored holds what the database is known to contain, so a repeated editingFinished with
// unchanged text writes nothing. It is updated only after a successful write, so a failed write is
// tried again the next time the box is finished. Read-only boxes such as 客户名称 are never written.
void OrderEntryWindow::writeCustomerField(const QString &column)
{
    QLineEdit *edit = m_fields.value(column);
    if (m_psid == 0 || !edit || edit->isReadOnly() || edit->text() == m_stored.value(column))
        return;
    const QString text = edit->text();
    const bool ok =
        m_ctx.attempt(this, [&] { OrderStore(m_ctx.db()).writeCustomerHeader(m_psid, column, text); });
    if (ok)
        m_stored.insert(column, text);
}

void OrderEntryWindow::writeCustomerFields()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        writeCustomerField(it.key());
}

// With no customer the name passed is empty rather than whatever m_customerName held last.
void OrderEntryWindow::loadWorkingList(const QString &find)
{
    m_grid->setTable(m_ctx.db(),
                     OrderStore::workingListRows(m_ctx.db().dialect(), m_psid != 0 ? m_customerName : QString(), find));
    updateTotals();
}

// The footer sum is rounded to cents first, so the words and the two-decimal figures describe the
// same amount; 1234.5 shows as "1234.50".
void OrderEntryWindow::updateTotals()
{
    const double total = roundCents(m_grid->footerValue(QStringLiteral("金额")).toDouble());
    // A total too large for the capitals shows none rather than a wrong one; saving refuses it.
    m_words->setText(fitsInCapitals(total) ? QStringLiteral("人民币") + AmountInCapitals(total) : QString());
    m_words->setCursorPosition(0);
    m_figures->setText(QString::number(total, 'f', 2));
}

// setValue below emits valueChanged, which is connected back to this method; m_recalculating stops
// the cells written here from starting nested passes. lineFollows gets the values that follow from
// the edited field, and an empty map means nothing is written and the totals are left alone.
void OrderEntryWindow::recalculate(int row, const QString &field)
{
    if (m_recalculating)
        return;
    const QVariantMap follows =
        lineFollows([&](const QString &column) { return m_grid->value(row, column); }, field);
    if (follows.isEmpty())
        return;
    m_recalculating = true;
    for (auto it = follows.cbegin(); it != follows.cend(); ++it)
        m_grid->setValue(row, it.key(), it.value());
    // An edited row belongs to the customer on screen.
    if (m_psid != 0 && m_grid->value(row, QStringLiteral("客户名称")).toString().isEmpty()) {
        m_grid->setValue(row, QStringLiteral("客户名称"), m_customerName);
        m_grid->setValue(row, QStringLiteral("psid"), m_psid);
    }
    m_recalculating = false;
    updateTotals();
}

// A line needs a customer name and psid, so with no customer nothing is added. A negative row
// means the grid did not append.
void OrderEntryWindow::addRow()
{
    if (m_psid == 0)
        return;
    const int row =
        m_grid->appendRow({{QStringLiteral("客户名称"), m_customerName}, {QStringLiteral("psid"), m_psid}});
    if (row < 0)
        return;
    // Straight into the new line's name, ready to type; the material code before it is
    // optional (a scanner's code goes there).
    const QModelIndex name = m_grid->cell(row, QStringLiteral("名称"));
    m_grid->view()->setCurrentIndex(name);
    m_grid->view()->edit(name);
}

void OrderEntryWindow::deleteRow()
{
    if (m_grid->currentRow() < 0)
        return;
    // Deleting goes through DataGrid::deleteCurrentRow after the user confirms, and the totals are
    // refreshed because the removed line's 金额 leaves the footer.
    if (!m_ctx.ui().ask(this, QStringLiteral("您是否确定要删除这笔记录吗?"), QStringLiteral("提示信息")))
        return;
    m_grid->deleteCurrentRow();
    updateTotals();
}

void OrderEntryWindow::editRow()
{
    // The view takes focus first so the editor opens where the user can type into it.
    QTableView *view = m_grid->view();
    if (view->currentIndex().isValid()) {
        view->setFocus();
        view->edit(view->currentIndex());
    }
}

void OrderEntryWindow::deleteAll()
{
    if (m_psid == 0)
        return;
    if (!m_ctx.ui().ask(this, QStringLiteral("您是否确定删除全部记录?"), QStringLiteral("信息")))
        return;
    // Pending grid edits are dropped first so none of them is written back over the list being
    // cleared. The list is reloaded even when clearing fails, showing what remains.
    m_grid->discardEdits();
    m_ctx.attempt(this, [this] { OrderStore(m_ctx.db()).clearWorkingList(m_customerName); });
    loadWorkingList();
}

void OrderEntryWindow::printAndSave()
{
    save(true);
}

void OrderEntryWindow::saveForLater()
{
    save(false);
}

// The order of steps matters: the header and grid are written first because check, printing and
// saving read the working list from the database. Any refusal, failure or credit "no" returns
// before anything is saved.
void OrderEntryWindow::save(bool print)
{
    if (m_psid == 0 || !m_numbering)
        return;
    // Shortcut keys leave the focus in the header: what was typed there belongs to the order.
    writeCustomerFields();
    if (!m_grid->save())
        return;

    NewOrder order;
    order.customerId = m_psid;
    order.customerName = m_customerName;
    order.orderDateText = m_orderDateText->text();
    order.orderDate = m_orderDate->date();
    order.deliveryDateText = m_delivery->text();
    order.enteredBy = m_ctx.loginName();
    order.now = m_ctx.now();
    order.printed = print;
    order.deleteWorkingList = m_ctx.company().deleteWorkingListAfterPrint;

    OrderSaver saver(m_ctx.db(), *m_numbering);
    OrderRefusal refusal = OrderRefusal::None;
    // attempt is false when the check itself failed, after its own message. The refusal is then
    // compared separately, and a few refusals move the cursor to the value that is missing.
    if (!m_ctx.attempt(this, [&] { refusal = saver.check(order); }))
        return;
    if (refusal != OrderRefusal::None) {
        m_ctx.ui().message(this, refusalMessage(refusal), QStringLiteral("信息"), MessageIcon::Warning);
        // The cursor waits where the missing value goes.
        if (refusal == OrderRefusal::NoDeliveryDate)
            m_delivery->setFocus();
        else if (refusal == OrderRefusal::NoSalesman)
            m_salesman->setFocus();
        else if (refusal == OrderRefusal::NoQuantity)
            m_grid->setFocus();
        return;
    }
    if (!withinCreditLimit())
        return;
    loadWorkingList();

    // The number on screen when saving began. The saver may store the order under another number
    // if this one is taken meanwhile.
    const QString displayed = m_number->text();
    QString printedNumber;
    // The preview is shown before saving, numbered with saver.previewNumber. A failed read or a
    // format that does not load returns here, so the order stays unsaved and the list stays as it
    // is.
    if (print) {
        Report report;
        bool loaded = false;
        QString words;
        const bool ok = m_ctx.attempt(this, [&] {
            Database &db = m_ctx.db();
            const WorkingListPrintRows rows = OrderStore(db).workingListPrintRows(m_psid, m_customerName);
            report.bindDataset(QStringLiteral("xhbdbst"), ReportDataset(rows.customer));
            report.bindDataset(QStringLiteral("sdbst"), ReportDataset(rows.lines));
            words = orderTotalInWords(rows.total);
            loaded = LoadStoredFormat(db, report, QStringLiteral("制作合同"));
            if (loaded)
                printedNumber = saver.previewNumber(displayed);
        });
        if (!ok || !loaded)
            return;
        fillCompanyObjects(report, m_ctx.company());
        report.setText(QStringLiteral("shrq"), m_orderDateText->text());
        report.setText(QStringLiteral("jhrq"), m_delivery->text());
        report.setText(QStringLiteral("kdr"), m_ctx.loginName());
        report.setText(QStringLiteral("shdno"), printedNumber);
        report.setText(QStringLiteral("dxje"), words);
        report.setFileTitle(QStringLiteral("制作合同 ") + printedNumber);
        ShowReport(report, this, m_ctx.ui());
    }

    SavedOrder saved;
    // The number proposal, the list and the records tab are refreshed whether or not saving
    // worked, so the screen follows the database after a failure too.
    const bool ok = m_ctx.attempt(this, [&] { saved = saver.save(order, displayed); });
    proposeNumber();
    loadWorkingList();
    m_records->rerun();
    if (!ok)
        return;
    if (saved.refusal != OrderRefusal::None) {
        m_ctx.ui().message(this, refusalMessage(saved.refusal), QStringLiteral("信息"), MessageIcon::Warning);
        return;
    }
    // Only one message is shown. A printed number that differs means the contract on paper is
    // wrong. Otherwise a changed on-screen number is reported, and a plain save gets a
    // confirmation, while a successful print with matching numbers needs none.
    if (print && saved.number != printedNumber)
        m_ctx.ui().message(this,
                           QStringLiteral("打印合同期间另一台电脑保存了业务单号 %1，\n本单已保存为业务单号 %2，请在合同上改正单号。")
                               .arg(printedNumber, saved.number),
                           QStringLiteral("信息"), MessageIcon::Warning);
    else if (saved.number != displayed)
        // The number on screen was taken meanwhile: the user must know the one to write down.
        m_ctx.ui().message(this,
                           (print ? QString() : QStringLiteral("制作单已经保存!\n")) +
                               QStringLiteral("业务单号 %1 已被使用，本单已保存为业务单号 %2。")
                                   .arg(displayed, saved.number),
                           QStringLiteral("信息"), MessageIcon::Warning);
    else if (!print)
        m_ctx.ui().message(this, QStringLiteral("制作单已经保存!"), QStringLiteral("信息"), MessageIcon::Warning);
}

// Returns false when the credit read fails, so save stops. No credit record means no limit. The
// sum is compared in integer cents, and an amount exactly at the limit passes. Example: owed
// 8000.00 plus this order's 2500.00 is 10500.00, over a 10000.00 limit, so the user is asked.
bool OrderEntryWindow::withinCreditLimit()
{
    // A customer with a credit limit: its debt and this order together may pass it only when
    // the user says so.
    std::optional<CustomerStore::Credit> credit;
    if (!m_ctx.attempt(this, [&] { credit = CustomerStore(m_ctx.db()).credit(m_customerName); }))
        return false;
    if (!credit)
        return true;
    const qint64 order = Cents::of(m_grid->footerValue(QStringLiteral("金额")));
    if (credit->owed + order <= credit->limit)
        return true;
    return m_ctx.ui().ask(this,
                          QStringLiteral("客户“%1”尚欠 %2 元，加上本单 %3 元，超过信用额度 %4 元。\n是否继续保存？")
                              .arg(m_customerName, Cents::text(credit->owed), Cents::text(order), Cents::text(credit->limit)),
                          QStringLiteral("信息"));
}

void OrderEntryWindow::reprintOrder(const QString &orderNumber)
{
    if (orderNumber.isEmpty())
        return;
    // An unprinted order counts as printed from now on, whether or not the preview is printed;
    // an order further on keeps its state.
    Report report;
    bool loaded = false;
    QVariantMap header;
    const bool ok = m_ctx.attempt(this, [&] {
        Database &db = m_ctx.db();
        OrderStore store(db);
        // markPrinted runs before the rows are read, so the print shows the order as it is after
        // marking, even when the preview is never printed.
        store.markPrinted(orderNumber);
        const OrderPrintRows rows = store.printRows(orderNumber);
        const ReportDataset order(rows.order);
        for (const char *field : {"日期", "交货日期", "送货单号", "大写金额", "录入人员"})
            header.insert(QString::fromUtf8(field), order.rowCount() ? order.value(0, QString::fromUtf8(field)) : QVariant());
        report.bindDataset(QStringLiteral("xhbdbst"), order);
        report.bindDataset(QStringLiteral("sdbst"), ReportDataset(rows.lines));
        loaded = LoadStoredFormat(db, report, QStringLiteral("制作合同"));
    });
    // Rerun even after a failure, so the list shows any printed state that was written before the
    // error.
    m_records->rerun();
    if (!ok || !loaded)
        return;
    fillCompanyObjects(report, m_ctx.company());
    report.setText(QStringLiteral("shrq"), header.value(QStringLiteral("日期")).toString());
    report.setText(QStringLiteral("jhrq"), header.value(QStringLiteral("交货日期")).toString());
    report.setText(QStringLiteral("shdno"), header.value(QStringLiteral("送货单号")).toString());
    report.setText(QStringLiteral("dxje"), header.value(QStringLiteral("大写金额")).toString());
    // Who took the order, as the first print showed it.
    report.setText(QStringLiteral("kdr"), header.value(QStringLiteral("录入人员")).toString());
    report.setFileTitle(QStringLiteral("制作合同 ") + header.value(QStringLiteral("送货单号")).toString());
    ShowReport(report, this, m_ctx.ui());
}

void OrderEntryWindow::openFormatChooser()
{
    // On the records tab the chooser works on the selected saved order and needs a current number.
    // Otherwise it gets the intake screen's header texts and the customer's working list, bound
    // inside the attempt; a failed read opens no chooser.
    if (m_tabs->currentWidget() == m_records) {
        const QString number = m_records->currentOrderNumber();
        if (number.isEmpty())
            return;
        // The mode is left empty here and set to "z" below for the intake screen; the chooser uses
        // these values as they stand.
        m_chooser->setMode(QString());
        m_chooser->setRecordOrder(number);
        m_chooser->exec();
        m_records->rerun();
        return;
    }
    SprnEntryOrder entry{m_orderDateText->text(), m_number->text(), m_words->text(), {}, m_delivery->text(),
                         m_ctx.loginName()};
    if (!m_ctx.attempt(this, [&] {
            const WorkingListPrintRows rows =
                OrderStore(m_ctx.db()).workingListPrintRows(m_psid, m_customerName);
            entry.data.bindDataset(QStringLiteral("xhbdbst"), ReportDataset(rows.customer));
            entry.data.bindDataset(QStringLiteral("sdbst"), ReportDataset(rows.lines));
        }))
        return;
    m_chooser->setMode(QStringLiteral("z"));
    m_chooser->setEntryOrder(entry);
    m_chooser->exec();
}

void OrderEntryWindow::editRecordedOrder(const QString &orderNumber)
{
    if (orderNumber.isEmpty())
        return;
    // A modal editor. load() has already shown its message when the order is gone. The records
    // list is rerun either way, to show what was saved in it.
    OrderEditWindow form(m_ctx, orderNumber, this);
    if (form.load())
        form.exec();
    m_records->rerun();
}

void OrderEntryWindow::copyRecordedOrder(const QString &orderNumber)
{
    // The copy takes the number on screen, so it needs the numbering built in showEvent.
    if (orderNumber.isEmpty() || !m_numbering)
        return;
    if (!m_ctx.ui().ask(this, QStringLiteral("您是否确定要复制当前业务单记录吗?"), QStringLiteral("信息")))
        return;
    std::optional<QString> copied;
    const bool ok = m_ctx.attempt(
        this, [&] { copied = OrderStore(m_ctx.db()).copy(*m_numbering, m_number->text(), orderNumber); });
    // A new number is proposed whatever the outcome, since the copy may have used the one on
    // screen. On failure the list is only rerun; on success it jumps to the copy.
    proposeNumber();
    if (!ok || !copied) {
        m_records->rerun();
        return;
    }
    // The list shows the copy, to be changed next, also where a find in force would hide it.
    m_records->showRow(*copied);
    m_ctx.ui().message(this, QStringLiteral("业务单已复制"), QStringLiteral("信息"));
}
