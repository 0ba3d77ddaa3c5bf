/*
 * A dialog for changing one saved order: header fields as line edits keyed by column name in
 * m_fields, and the lines in a DataGrid. It opens locked. load() fills both parts, and m_loaded
 * keeps the loaded header texts. Before anything unlocks, the 修改 button and each line action read
 * the status again and go on only while the order is still 未打印. save() hands the grid a callback
 * that writes only the header columns whose text differs from m_loaded. Closing with unsaved
 * changes asks whether to save, and otherwise discards the grid's edits.
 */
#include "orders/ordereditwindow.h"

#include "app/appcontext.h"
#include "app/userdate.h"
#include "db/database.h"
#include "materials/materialcolumn.h"
#include "orders/lineamounts.h"
#include "orders/numbering.h"
#include "orders/orderstore.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/entermovesfocus.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order changed state on another workstation while the window was open.
struct NoLongerUnprinted
{
};

} // namespace

// Only widgets are built here; nothing is read from the database until load().
OrderEditWindow::OrderEditWindow(AppContext &ctx, const QString &orderNumber, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_number(orderNumber)
{
    setObjectName(QStringLiteral("shdxgForm"));
    setObjectName(QStringLiteral("TShdxgForm"));
    setWindowTitle(QStringLiteral("业务单记录修改"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1000, 640);
    buildUi();
}

void OrderEditWindow::buildUi()
{
    m_edit = new QPushButton(QStringLiteral("修改 &E"));
    m_edit->setObjectName(QStringLiteral("editButton"));
    m_save = new QPushButton(QStringLiteral("保存 &S"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Enter moves focus between fields (enterMovesFocus); without this, QDialog's auto-default
    // buttons would also be clicked by Enter.
    for (QPushButton *b : {m_edit, m_save, close})
        b->setAutoDefault(false);
    connect(m_edit, &QPushButton::clicked, this, &OrderEditWindow::unlock);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &OrderEditWindow::reject);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_edit);
    bar->addWidget(m_save);
    bar->addWidget(close);
    bar->addStretch(1);

    auto *header = new QGridLayout;
    header->setHorizontalSpacing(6);
    // Each caption and widget pair takes two grid columns: the caption goes at col × 2 and the
    // widget at col × 2 + 1, spanning span × 2 − 1 columns. For example, span 2 at col 0 covers
    // grid columns 1 to 3, which takes in the caption column of the next pair.
    auto place = [header](const QString &caption, QWidget *widget, QWidget *buddy, int row, int col, int span = 1) {
        auto *label = new QLabel(caption);
        label->setBuddy(buddy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        header->addWidget(label, row, col * 2);
        header->addWidget(widget, row, col * 2 + 1, 1, span * 2 - 1);
    };
    // Every edit is registered under its column name. load(), changedHeader() and
    // setHeaderLocked() all look fields up by that name, so each column they use needs an entry
    // here.
    auto field = [this](const QString &name, QLineEdit *edit) {
        edit->setObjectName(name);
        m_fields.insert(name, edit);
        return edit;
    };

    QLineEdit *number = field(QStringLiteral("送货单号"), new QLineEdit);
    number->setReadOnly(true);
    place(QStringLiteral("业务单号："), number, number, 0, 0);

    // 接单日期: the stored text and the stored date, both set by the picker only, so they
    // always name the same day.
    QLineEdit *dayText = field(QStringLiteral("日期"), new QLineEdit);
    dayText->setAccessibleName(QStringLiteral("接单日期"));
    QLineEdit *day = field(QStringLiteral("日期2"), new QLineEdit);
    day->setAccessibleName(QStringLiteral("接单日期(日期)"));
    for (QLineEdit *edit : {dayText, day}) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    // The widths are measured from sample text in the widget's own font, plus a margin, so a full
    // date fits.
    dayText->setMinimumWidth(dayText->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月12日")) + 16);
    day->setMinimumWidth(day->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/12")) + 16);
    m_orderDate = new QDateEdit;
    m_orderDate->setObjectName(QStringLiteral("jdrqPicker"));
    m_orderDate->setCalendarPopup(true);
    m_orderDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    connect(m_orderDate, &QDateEdit::dateChanged, this, &OrderEditWindow::orderDatePicked);
    // Choosing the day the picker already shows is a choice too.
    connect(m_orderDate->calendarWidget(), &QCalendarWidget::clicked, this, &OrderEditWindow::orderDatePicked);
    auto *orderDate = new QWidget;
    auto *orderDateRow = new QHBoxLayout(orderDate);
    orderDateRow->setContentsMargins(0, 0, 0, 0);
    orderDateRow->addWidget(dayText);
    orderDateRow->addWidget(day);
    orderDateRow->addWidget(m_orderDate);
    orderDateRow->addStretch(1);
    place(QStringLiteral("接单日期："), orderDate, m_orderDate, 0, 1, 2);

    m_delivery = new DateBox;
    field(QStringLiteral("交货日期"), m_delivery);
    place(QStringLiteral("交货日期："), m_delivery, m_delivery, 1, 0);

    auto text = [&](const char *name) { return field(QString::fromUtf8(name), new QLineEdit); };
    // PickBoxes go through field() as well, so loadPickLists() finds them by column name and
    // qobject_cast.
    auto pick = [&](const char *name) { return field(QString::fromUtf8(name), new PickBox); };
    QLineEdit *phone = text("联系电话");
    place(QStringLiteral("联系电话："), phone, phone, 1, 1);
    QLineEdit *mobile = text("手机");
    place(QStringLiteral("手机："), mobile, mobile, 1, 2);
    QLineEdit *customer = text("客户名称");
    place(QStringLiteral("客户名称："), customer, customer, 2, 0, 2);
    QLineEdit *contact = text("联系人");
    place(QStringLiteral("联系人："), contact, contact, 2, 2);
    QLineEdit *address = text("送货地址");
    place(QStringLiteral("送货地址："), address, address, 3, 0, 2);
    QLineEdit *issuer = pick("开单人员");
    place(QStringLiteral("开单人员："), issuer, issuer, 3, 2);
    QLineEdit *salesman = pick("业务员");
    place(QStringLiteral("业务员："), salesman, salesman, 4, 0);
    QLineEdit *shipping = pick("发货方式");
    place(QStringLiteral("发货方式："), shipping, shipping, 4, 1);
    QLineEdit *payment = pick("付款方式");
    place(QStringLiteral("收款方式："), payment, payment, 4, 2);
    QLineEdit *remark = text("备注");
    place(QStringLiteral("备  注："), remark, remark, 5, 0, 3);
    // Only the widget columns 1, 3 and 5 stretch; the caption columns keep their width.
    for (int c = 1; c < 6; c += 2)
        header->setColumnStretch(c, 1);

    m_grid = new DataGrid(m_ctx.ui());
    m_grid->setObjectName(QStringLiteral("lineGrid"));
    m_grid->view()->setAccessibleName(QStringLiteral("业务单明细"));
    m_grid->setWriteOnSave(true);
    m_grid->setColumns(Columns()
                           .text("商品编号", "物料编号")
                           .width(100)
                           .text("名称", "项目名称")
                           .width(130)
                           .text("内容")
                           .width(190)
                           .text("规格型号")
                           .width(90)
                           .footer("合计：")
                           .text("要求")
                           .width(130)
                           .text("数量")
                           .width(60)
                           .sum()
                           .text("单位")
                           .width(50)
                           .text("售价")
                           .width(70)
                           .text("金额")
                           .width(90)
                           .sum()
                           .format("0.00")
                           .text("产地")
                           .width(70)
                           .text("类别")
                           .width(70)
                           .text("备注")
                           .width(120)
                           .hidden("其它3", "数量(片)")
                           .width(70));
    // The grid is told every typed field's range, so it refuses values that editedLineAmount would
    // reject.
    for (const auto &[field, range] : lineInputRanges())
        m_grid->setRange(field, range.lowest, range.highest);
    m_grid->setAlternateRowColor(DataGrid::moneyGreen());
    m_grid->setReadOnly(true);
    // Every cell change arrives here, and recalculate() picks out the fields it cares about.
    connect(m_grid, &DataGrid::valueChanged, this, &OrderEditWindow::recalculate);
    m_materials = new MaterialColumn(m_ctx, m_grid, this);
    m_status = m_materials->makeStatusLine();

    m_addLine = new QAction(QStringLiteral("增加"), this);
    m_editLine = new QAction(QStringLiteral("修改"), this);
    m_deleteLine = new QAction(QStringLiteral("删除"), this);
    connect(m_addLine, &QAction::triggered, this, &OrderEditWindow::addLine);
    connect(m_editLine, &QAction::triggered, this, &OrderEditWindow::editLine);
    connect(m_deleteLine, &QAction::triggered, this, &OrderEditWindow::deleteLine);
    m_grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->view()->addActions({m_addLine, m_editLine, m_deleteLine});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    // The window opens locked until 修改, or a line action, passes stillUnprinted().
    setHeaderLocked(true);
    enterMovesFocus(this);
}

// Returns false when a read failed (attempt reports it) or when the order is gone (a message says
// so).
bool OrderEditWindow::load()
{
    std::optional<EditableOrderHeader> header;
    if (!m_ctx.attempt(this, [&] { header = OrderStore(m_ctx.db()).editableHeader(m_number); }))
        return false;
    if (!header) {
        m_ctx.ui().message(this, QStringLiteral("业务单 %1 已不存在。").arg(m_number), QStringLiteral("信息"),
                           MessageIcon::Warning);
        return false;
    }
    m_loaded = header->texts;
    m_orderDay = header->orderDay;
    // 日期2 is kept in the same short-date form that orderDatePicked writes, or empty for an invalid
    // day, so an unpicked date compares equal in changedHeader().
    m_loaded.insert(QStringLiteral("日期2"), m_orderDay.isValid() ? shortDateText(m_orderDay) : QString());
    m_fields.value(QStringLiteral("送货单号"))->setText(m_number);
    for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it) {
        // Every loaded column has to name an edit in m_fields.
        m_fields.value(it.key())->setText(it.value());
        m_fields.value(it.key())->setCursorPosition(0);
    }
    // The pickers start on today; the order keeps its dates until one is picked.
    {
        // The blocker stops the picker's move to today from reaching orderDatePicked and
        // overwriting the order's own date.
        const QSignalBlocker quiet(m_orderDate);
        m_orderDate->setDate(m_ctx.today());
    }
    m_delivery->setPickerDate(m_ctx.today());
    if (!m_grid->setTable(m_ctx.db(), OrderStore::lineRows(m_number)))
        return false;
    // Loading always leaves the lines read-only, even after an earlier unlock.
    m_grid->setReadOnly(true);
    // A failure here is reported but does not fail the load; the unit column just has no pick
    // list.
    m_ctx.attempt(this, [this] {
        m_grid->setPickList(QStringLiteral("单位"), m_ctx.db().distinctTexts(QStringLiteral("cldw"), QStringLiteral("单位")));
    });
    setHeaderLocked(true);
    return true;
}

void OrderEditWindow::loadPickLists()
{
    if (m_pickListsLoaded)
        return;
    // The values used in past orders (read once a run).
    static const QStringList columns{QStringLiteral("开单人员"), QStringLiteral("业务员"), QStringLiteral("发货方式"),
                                     QStringLiteral("付款方式")};
    // The flag stays false when the read fails, so the next unlock tries again. pastValues gives
    // one list per column, in the order of `columns`.
    m_pickListsLoaded = m_ctx.attempt(this, [this] {
        const QList<QStringList> lists = m_ctx.pastValues(QStringLiteral("shd"), columns);
        for (int i = 0; i < columns.size(); ++i)
            if (auto *box = qobject_cast<PickBox *>(m_fields.value(columns.at(i))))
                box->setValues(lists.at(i));
    });
}

// The status is read fresh each time, because another workstation may have printed the order.
// Returns false both when the read failed (already reported) and when the order is no longer 未打印
// (the refusal is shown).
bool OrderEditWindow::stillUnprinted(const QString &refusal)
{
    bool unprinted = false;
    if (!m_ctx.attempt(this, [&] { unprinted = OrderStore(m_ctx.db()).isUnprinted(m_number); }))
        return false;
    if (!unprinted)
        m_ctx.ui().message(this, refusal, QStringLiteral("信息"), MessageIcon::Warning);
    return unprinted;
}

void OrderEditWindow::setHeaderLocked(bool locked)
{
    // orderDatePicked checks this flag too, so a locked window ignores the picker.
    m_headerLocked = locked;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // The number and the two stored forms of the order date are never typed into.
        if (it.key() == QStringLiteral("送货单号") || it.key() == QStringLiteral("日期") || it.key() == QStringLiteral("日期2"))
            continue;
        it.value()->setReadOnly(locked);
    }
    m_orderDate->setEnabled(!locked);
}

void OrderEditWindow::unlock()
{
    if (!stillUnprinted(QStringLiteral("业务单记录不是未打印状态，不能修改资料!")))
        return;
    loadPickLists();
    setHeaderLocked(false);
    m_grid->setReadOnly(false);
    m_fields.value(QStringLiteral("客户名称"))->setFocus();
}

void OrderEditWindow::orderDatePicked(const QDate &day)
{
    // Both stored forms are written from the one picked QDate, so they can never disagree.
    if (m_headerLocked || !day.isValid())
        return;
    m_orderDay = day;
    m_fields.value(QStringLiteral("日期"))->setText(orderDateText(day));
    m_fields.value(QStringLiteral("日期2"))->setText(shortDateText(day));
}

void OrderEditWindow::recalculate(int row, const QString &field)
{
    static const QStringList inputs{QStringLiteral("数量"), QStringLiteral("售价"), QStringLiteral("折扣")};
    // Only edits of 数量, 售价 and 折扣 recompute. Writing 金额 below emits valueChanged again, and the
    // flag keeps that nested call out.
    if (m_recalculating || !inputs.contains(field))
        return;
    m_recalculating = true;
    auto get = [&](const char *name) { return lineNumber(m_grid->value(row, QString::fromUtf8(name))); };
    // For example, 数量 3 at 售价 2.5 with no 折扣 gives 7.5. When a number lies outside its range no
    // amount comes back, and 金额 keeps its old value.
    if (const std::optional<double> amount = editedLineAmount(get("数量"), get("售价"), get("折扣")))
        m_grid->setValue(row, QStringLiteral("金额"), *amount);
    m_recalculating = false;
}

void OrderEditWindow::addLine()
{
    if (!stillUnprinted(QStringLiteral("业务单记录不是未打印状态，不能增加资料!")))
        return;
    m_grid->setReadOnly(false);
    // A new line goes to the end of the order, printed after the others, under its customer.
    int next = 1;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        next = qMax(next, m_grid->value(row, QStringLiteral("id")).toInt() + 1);
    // The customer is the text now in the field, which may be an unsaved edit.
    m_grid->appendRow({{QStringLiteral("送货单号"), m_number},
                       {QStringLiteral("id"), next},
                       {QStringLiteral("客户名称"), m_fields.value(QStringLiteral("客户名称"))->text()}});
}

void OrderEditWindow::editLine()
{
    if (!stillUnprinted(QStringLiteral("送货单不是未打印状态，不能再修改!")))
        return;
    m_grid->setReadOnly(false);
    QTableView *view = m_grid->view();
    view->setFocus();
    // The editor opens only when a cell is current; otherwise the grid just takes focus.
    if (view->currentIndex().isValid())
        view->edit(view->currentIndex());
}

void OrderEditWindow::deleteLine()
{
    if (!stillUnprinted(QStringLiteral("业务单记录不是未打印状态，不能删除资料!")))
        return;
    // With no current row, nothing is asked and nothing is deleted.
    if (m_grid->currentRow() < 0)
        return;
    if (!m_ctx.ui().ask(this, QStringLiteral("您真的要删除这个记录吗?"), QStringLiteral("信息")))
        return;
    m_grid->deleteCurrentRow();
}

QVariantMap OrderEditWindow::changedHeader() const
{
    QVariantMap changed;
    // Only the columns whose text differs from m_loaded are returned. An emptied field becomes a
    // null string, so the column stores NULL rather than ''.
    for (const QString &c : OrderStore::editableHeaderColumns()) {
        const QString text = m_fields.value(c)->text();
        if (text != m_loaded.value(c))
            changed.insert(c, text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text));
    }
    if (m_fields.value(QStringLiteral("日期2"))->text() != m_loaded.value(QStringLiteral("日期2")))
        changed.insert(QStringLiteral("日期2"), m_orderDay.startOfDay());
    return changed;
}

bool OrderEditWindow::hasUnsavedChanges()
{
    return !changedHeader().isEmpty() || m_grid->hasPendingEdits();
}

// The changed header is taken before the grid saves. When saveEdit refuses, the callback throws
// NoLongerUnprinted out of the grid's save, and the window stays unlocked.
bool OrderEditWindow::save()
{
    const QVariantMap header = changedHeader();
    bool saved = false;
    try {
        // The lines, then the header and the total, in one transaction; a refusal undoes the lines.
        saved = m_grid->save([&] {
            if (!OrderStore(m_ctx.db()).saveEdit(m_number, header))
                throw NoLongerUnprinted{};
        });
    } catch (const NoLongerUnprinted &) {
        m_ctx.ui().message(this, QStringLiteral("业务单记录不是未打印状态，不能修改资料!"), QStringLiteral("信息"),
                           MessageIcon::Warning);
        return false;
    }
    if (!saved)
        return false;
    // Only the saved columns are refreshed in m_loaded, from the text now shown, so the next
    // comparison is against what was stored.
    for (auto it = header.cbegin(); it != header.cend(); ++it)
        m_loaded.insert(it.key(), m_fields.value(it.key())->text());
    setHeaderLocked(true);
    m_grid->setReadOnly(true);
    m_ctx.ui().message(this, QStringLiteral("资料已保存！"), QStringLiteral("信息"), MessageIcon::Information);
    return true;
}

void OrderEditWindow::reject()
{
    // Escape also lands here. When the user wants to save and the save fails, the window stays
    // open. When they decline, the grid's edits are dropped, and the header edits go with the
    // window.
    if (hasUnsavedChanges()) {
        if (m_ctx.ui().ask(this, QStringLiteral("您修改了这笔记录,要保存吗?"), QStringLiteral("信息"))) {
            if (!save())
                return;
        } else {
            m_grid->discardEdits();
        }
    }
    QDialog::reject();
}
