/*
 * Entry window for material-use registrations: a ListPage shows the zzcl list, and the bar that
 * buildEntry builds holds the entry fields, found by object name through m_fields. 增加 reads the
 * fields with readEntry, asks through confirm about an unknown order or stock going negative, and
 * stores them with MaterialUsageStore::add. 修改 loads the current row into the fields and sets
 * m_editing; after that, 保存 writes it with change() and 取消修改 clears it. m_editing, m_editedText,
 * m_filledCode and m_materialsOfOrder hold the editing and filling state that clearEntry resets.
 * Each stored change is announced through the queued usageChanged signal.
 */
#include "materials/materialusagewindow.h"

#include "app/appcontext.h"
#include "app/numberformat.h"
#include "app/userdate.h"
#include "db/database.h"
#include "materials/materialusagestore.h"
#include "money/moneyinput.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/entermovesfocus.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kInfo = QStringLiteral("信息");

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Object names of the five worker boxes, in the order MaterialUsage::makers holds the workers.
// readEntry and edit both walk them by index.
const char *const kMakerFields[] = {"zz1", "zz2", "zz3", "zz4", "zz5"};

// A missing value shows as an empty box, and a present one with two decimals.
QString money(const std::optional<double> &v)
{
    return v ? formatNumber(*v, QStringLiteral("0.00")) : QString();
}

// Up to 15 significant digits with no trailing zeros: a stored 0.3 shows as "0.3" and 2 shows as
// "2".
QString quantity(const std::optional<double> &v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

// Wraps a window method as a button on the "entry" bar. The row record passed in is ignored,
// because the methods read the current key from the page themselves. The page does not refresh
// after the action, since each method refreshes the page itself.
ListAction command(const char *caption, const char *name, ListAction::Scope scope, std::function<QString()> run)
{
    ListAction a;
    a.caption = str(caption);
    a.objectName = str(name);
    a.scope = scope;
    // Each store call is its own transaction.
    a.writes = false;
    a.refreshAfter = false;
    a.bar = QStringLiteral("entry");
    a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
    return a;
}

} // namespace

MaterialUsageWindow::MaterialUsageWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("制作材料登记"), str("TzzclForm"), nullptr, {}, str("关闭&X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("MaterialUsagePage");
    d.searches = {{MaterialUsageStore::usageQuery(), false}};
    d.filterColumns = 6;
    d.listObjectName = str("zzclgrid");
    d.listAccessibleName = str("使用材料");
    d.columns = Columns()
                    .text("日期").text("业务单号").text("商品编号", "物料编号").text("名称").text("规格型号")
                    .text("单位").footer(str("合计：")).text("数量").sum().text("进价", "单价").format(str("0.00"))
                    .text("金额").format(str("0.00")).sum().text("备注").text("制作人1").text("制作人2").text("制作人3")
                    .text("制作人4").text("制作人5")
                    .allReadOnly();
    d.bars = {{QStringLiteral("entry"), str("使用材料登记：")}};

    ListAction addAction = command("增加&A", "addButton", ListAction::Scope::None, [this] { return add(); });
    ListAction editAction = command("修改&E", "editButton", ListAction::Scope::CurrentRow, [this] { return edit(); });
    ListAction saveAction = command("保存&S", "saveButton", ListAction::Scope::None, [this] { return saveChange(); });
    ListAction removeAction = command("删除&D", "deleteButton", ListAction::Scope::CurrentRow, [this] { return remove(); });
    removeAction.question = str("是否删除这笔资料？");
    removeAction.questionCaption = str("提示");
    ListAction cancelAction =
        command("取消修改&C", "cancelEditButton", ListAction::Scope::None, [this] { return cancelEdit(); });
    ListAction exportAction = ListAction::exportList(str("导出Excel&O"), str("exportButton"), str("业务制作材料"));
    d.actions = {addAction, editAction, saveAction, cancelAction, removeAction, exportAction};

    auto *page = new ListPage(ctx, d);
    setPage(page);
    page->addToBar(QStringLiteral("entry"), buildEntry());
    enterMovesFocus(this);
    // This must run after setPage, because it finds saveButton and cancelEditButton by object
    // name. It starts with 保存 disabled and 取消修改 hidden.
    showEditState();
}

QWidget *MaterialUsageWindow::buildEntry()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("entryForm"));
    auto *grid = new QGridLayout(form);
    // Row 0 holds the edit-state label across all 12 columns. The fields follow in pairs of label
    // and box, six pairs to a row.
    grid->setContentsMargins(0, 0, 0, 0);
    // Over the fields: which registration they hold while it is being changed.
    m_editState = new QLabel;
    m_editState->setObjectName(QStringLiteral("editState"));
    m_editState->setStyleSheet(str("color: #0040b0; font-weight: bold;"));
    grid->addWidget(m_editState, 0, 0, 1, 12);
    m_orderMaterials = new QLabel;
    m_orderMaterials->setObjectName(QStringLiteral("orderMaterials"));
    m_orderMaterials->setWordWrap(true);
    int cell = 0;
    // Each call takes the next cell. For example, cell 7 (单价) goes to row 7/6+1 = 2, with its
    // label in column (7%6)*2 = 2 and its box in column 3.
    auto place = [&](const char *name, const char *label, QLineEdit *edit) {
        edit->setObjectName(str(name));
        auto *title = new QLabel(str(label));
        title->setBuddy(edit);
        // The accessible name drops the '&' mnemonic marks that the label text may carry.
        edit->setAccessibleName(QString(str(label)).remove(QLatin1Char('&')));
        grid->addWidget(title, cell / 6 + 1, (cell % 6) * 2);
        grid->addWidget(edit, cell / 6 + 1, (cell % 6) * 2 + 1);
        // The other methods reach the boxes by these object names through field().
        m_fields.insert(str(name), edit);
        ++cell;
    };
    place("djrq", "日期", new DateBox);
    place("ywdh", "业务单号", new PickBox);
    place("wlbh", "物料编号", new PickBox);
    place("wlmc", "物料名称", new QLineEdit);
    place("ggxh", "规格型号", new QLineEdit);
    place("dw", "单位", new QLineEdit);
    place("sl", "数量", new QLineEdit);
    place("dj", "单价", new QLineEdit);
    place("je", "金额", new QLineEdit);
    place("BZ", "备注", new QLineEdit);
    for (int i = 0; i < 5; ++i)
        place(kMakerFields[i], QStringLiteral("制作人%1").arg(i + 1).toUtf8().constData(), new PickBox);

    // After the 15 fields, cell is 15, so the order-materials note goes on row 15/6+2 = 4, below
    // the last field row.
    grid->addWidget(m_orderMaterials, cell / 6 + 2, 0, 1, 12);
    m_orderMaterials->hide();
    // Typing and leaving the box, or picking from its list, both trigger orderLeft. Its early
    // return for an unchanged order keeps the two from doing the work twice.
    connect(field(QStringLiteral("ywdh")), &QLineEdit::editingFinished, this,
            &MaterialUsageWindow::orderLeft);
    connect(static_cast<PickBox *>(field(QStringLiteral("ywdh"))), &PickBox::picked, this,
            &MaterialUsageWindow::orderLeft);
    connect(field(QStringLiteral("wlbh")), &QLineEdit::editingFinished, this, &MaterialUsageWindow::materialLeft);
    // A material picked from the list fills its name, unit and price at once.
    connect(static_cast<PickBox *>(field(QStringLiteral("wlbh"))), &PickBox::picked, this,
            &MaterialUsageWindow::materialLeft);
    connect(field(QStringLiteral("sl")), &QLineEdit::editingFinished, this, &MaterialUsageWindow::quantityLeft);
    connect(field(QStringLiteral("dj")), &QLineEdit::editingFinished, this, &MaterialUsageWindow::priceLeft);
    return form;
}

QLineEdit *MaterialUsageWindow::field(const QString &name) const
{
    return m_fields.value(name);
}

// The choices are reloaded each time the window is shown, so orders, materials and staff added
// elsewhere appear.
void MaterialUsageWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    reloadChoices();
}

void MaterialUsageWindow::reloadChoices()
{
    const QDate today = m_ctx.today();
    static_cast<DateBox *>(field(QStringLiteral("djrq")))->setPickerDate(today);
    // The filter's date pickers open on the last 30 days up to today.
    page()->filters()->setPickerDates(today.addDays(-30), today);
    m_ctx.attempt(this, [&] {
        MaterialUsageStore store(m_ctx.db());
        static_cast<PickBox *>(field(QStringLiteral("ywdh")))->setValues(store.orderNumbers());
        m_allMaterials = store.materialChoices();
        // Clearing the remembered order makes the next orderLeft rebuild the code list, even for
        // the same order number.
        m_materialsOfOrder.clear();
        static_cast<PickBox *>(field(QStringLiteral("wlbh")))->setValues(m_allMaterials);
        const QStringList staff = store.staffNames();
        for (const char *name : kMakerFields)
            static_cast<PickBox *>(field(str(name)))->setValues(staff);
    });
}

void MaterialUsageWindow::orderLeft()
{
    const QString order = field(QStringLiteral("ywdh"))->text().trimmed();
    if (order == m_materialsOfOrder)
        return;
    m_materialsOfOrder = order;
    QStringList ofOrder;
    // An empty order runs no query: ofOrder stays empty, the code box gets every material back,
    // and the note is hidden.
    if (!order.isEmpty() &&
        !m_ctx.attempt(this, [&] { ofOrder = MaterialUsageStore(m_ctx.db()).orderMaterials(order); }))
        return;
    // The order's materials come first, then every other material that is not already listed. The
    // test compares the whole code-and-name text.
    QStringList offered = ofOrder;
    for (const QString &m : std::as_const(m_allMaterials))
        if (!ofOrder.contains(m))
            offered << m;
    static_cast<PickBox *>(field(QStringLiteral("wlbh")))->setValues(offered);
    m_orderMaterials->setVisible(!ofOrder.isEmpty());
    m_orderMaterials->setText(
        ofOrder.isEmpty()
            ? QString()
            : str("业务单 %1 的物料：%2（在物料编号的下拉列表最前面）").arg(order, ofOrder.join(str("、"))));
    // An order of one material: that is the material to register; the quantity is the user's.
    if (ofOrder.size() == 1 && field(QStringLiteral("wlbh"))->text().trimmed().isEmpty()) {
        // setText does not emit editingFinished, so the material's name, unit and price are filled
        // by calling materialLeft directly.
        field(QStringLiteral("wlbh"))->setText(ofOrder.first());
        materialLeft();
    }
}

void MaterialUsageWindow::materialLeft()
{
    // Only another material replaces what the last one filled in: passing through the box
    // (Tab, or a registration put into the fields by 修改) keeps the quantity and price.
    const QString typed = field(QStringLiteral("wlbh"))->text().trimmed();
    if (typed.isEmpty() || (typed == m_filledCode && !field(QStringLiteral("wlmc"))->text().isEmpty()))
        return;
    // Name, model, unit, quantity, price and amount are cleared before the lookup, so nothing from
    // the previous material is left, even when no material matches.
    for (const char *name : {"wlmc", "ggxh", "dw", "sl", "dj", "je"})
        field(str(name))->clear();
    std::optional<MaterialFacts> facts;
    if (!m_ctx.attempt(this, [&] { facts = MaterialUsageStore(m_ctx.db()).lookup(typed); }))
        return;
    m_filledCode = typed;
    if (!facts)
        return;
    // lookup matches the code-and-name text, so the material's code can differ from what was
    // typed. The code is what is remembered.
    m_filledCode = facts->code;
    // A picked entry (code and name joined) becomes the pure code.
    field(QStringLiteral("wlbh"))->setText(facts->code);
    // A NULL column leaves its cleared box empty.
    auto fill = [&](const char *name, const QVariant &value) {
        if (!value.isNull())
            field(str(name))->setText(value.toString());
    };
    fill("wlmc", facts->name);
    fill("ggxh", facts->model);
    fill("dw", facts->unit);
    if (!facts->price.isNull())
        field(QStringLiteral("dj"))->setText(formatNumber(facts->price.toDouble(), QStringLiteral("0.00")));
}

// Returns true both for a number and for a blank box; a blank leaves *value empty. Otherwise it
// warns, puts the focus in the box, selects the text and returns false.
bool MaterialUsageWindow::readNumber(const QString &name, const QString &what, std::optional<double> *value)
{
    QLineEdit *edit = field(name);
    *value = MaterialUsageStore::typedNumber(edit->text());
    if (*value || edit->text().trimmed().isEmpty())
        return true;
    m_ctx.ui().message(this, str("%1“%2”不是数字，请输入数字（如 12 或 0.5）。").arg(what, edit->text()), kInfo,
                       MessageIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Leaving the quantity turns a blank quantity or price into "0", so an amount is always worked
// out. For example, quantity 3 with no price gives a price of 0 and an amount of 0.00.
void MaterialUsageWindow::quantityLeft()
{
    for (const char *name : {"sl", "dj"})
        if (field(str(name))->text().trimmed().isEmpty())
            field(str(name))->setText(QStringLiteral("0"));
    priceLeft();
}

void MaterialUsageWindow::priceLeft()
{
    std::optional<double> q, p;
    if (!readNumber(QStringLiteral("sl"), str("数量"), &q) || !readNumber(QStringLiteral("dj"), str("单价"), &p))
        return;
    // A blank quantity or price leaves the amount as it is.
    if (!q || !p)
        return;
    // A non-empty text from productRefusal refuses the product. The focus then goes to the price,
    // and the amount is not touched.
    if (const QString why = MoneyInput::productRefusal(*q * *p, str("金额（数量 × 单价）")); !why.isEmpty()) {
        m_ctx.ui().message(this, why, kInfo, MessageIcon::Warning);
        field(QStringLiteral("dj"))->setFocus();
        field(QStringLiteral("dj"))->selectAll();
        return;
    }
    field(QStringLiteral("je"))->setText(money(MaterialUsageStore::amountOf(*q, *p)));
}

// The checks run in order: empty date, order and code; then the date format; then the numbers, the
// product and the amount. Each refusal warns, focuses the box in question and returns nullopt.
std::optional<MaterialUsage> MaterialUsageWindow::readEntry()
{
    auto refuse = [&](const QString &text, const char *focus) {
        m_ctx.ui().message(this, text, kInfo, MessageIcon::Warning);
        field(str(focus))->setFocus();
        return std::nullopt;
    };
    auto text = [&](const char *name) { return field(str(name))->text().trimmed(); };
    if (text("djrq").isEmpty())
        return refuse(str("日期不能为空。"), "djrq");
    if (text("ywdh").isEmpty())
        return refuse(str("业务单号不能为空。"), "ywdh");
    if (text("wlbh").isEmpty())
        return refuse(str("物料编号不能为空。"), "wlbh");
    const std::optional<QDate> day = parseUserDate(text("djrq"));
    if (!day)
        return refuse(str("日期“%1”不是日期，请按 %2 的样子输入或从日历中选择。")
                          .arg(text("djrq"), shortDateText(m_ctx.today())),
                      "djrq");
    MaterialUsage u;
    u.day = *day;
    u.order = text("ywdh");
    u.code = text("wlbh");
    u.name = text("wlmc");
    u.model = text("ggxh");
    u.unit = text("dw");
    u.remark = text("BZ");
    // makers always gets five entries, blanks included; the store writes the blanks as NULL.
    for (const char *name : kMakerFields)
        u.makers << text(name);
    if (!readNumber(QStringLiteral("sl"), str("数量"), &u.quantity) ||
        !readNumber(QStringLiteral("dj"), str("单价"), &u.price))
        return std::nullopt;
    if (u.quantity && u.price) {
        if (const QString why =
                MoneyInput::productRefusal(*u.quantity * *u.price, str("金额（数量 × 单价）"));
            !why.isEmpty())
            return refuse(why, "dj");
    }
    // The amount is money, read as every typed amount is.
    MoneyInput::Field amount;
    // The typed amount is stored as it stands, even when it differs from quantity × price.
    // readEntry does not work it out again.
    amount.name = str("金额");
    const MoneyInput::Reading je = MoneyInput::read(text("je"), amount);
    if (!je.ok()) {
        field(QStringLiteral("je"))->selectAll();
        return refuse(je.message, "je");
    }
    if (!je.value.isNull())
        u.amount = je.value.toDouble();
    return u;
}

// Besides emptying every box, this ends any change in progress and gives the code box every
// material again.
void MaterialUsageWindow::clearEntry()
{
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    m_editing.clear();
    m_editedText.clear();
    m_filledCode.clear();
    m_materialsOfOrder.clear();
    m_orderMaterials->hide();
    static_cast<PickBox *>(field(QStringLiteral("wlbh")))->setValues(m_allMaterials);
    showEditState();
}

void MaterialUsageWindow::showEditState()
{
    const bool editing = !m_editing.isNull();
    m_editState->setVisible(editing);
    m_editState->setText(editing ? str("正在修改：%1。改好后按“保存”，不改了按“取消修改”。").arg(m_editedText)
                                 : QString());
    // The buttons are looked up each time, and a button that is not found is skipped.
    if (auto *save = findChild<QPushButton *>(QStringLiteral("saveButton")))
        save->setEnabled(editing);
    if (auto *cancel = findChild<QPushButton *>(QStringLiteral("cancelEditButton")))
        cancel->setVisible(editing);
}

// The questions default to No. The unknown order is asked about first, and a No puts the focus
// back in the order box. With no quantity, or no material with the code, stock is not checked.
bool MaterialUsageWindow::confirm(const MaterialUsage &usage, const QVariant &replacing)
{
    MaterialUsageStore store(m_ctx.db());
    if (!store.orderExists(usage.order) &&
        !m_ctx.ui().askDefaultNo(this, str("业务单号“%1”不存在，是否仍然登记？").arg(usage.order),
                                 str("提示"))) {
        field(QStringLiteral("ywdh"))->setFocus();
        return false;
    }
    if (!usage.quantity)
        return true;
    // When a row is being changed, its own quantity counts as available. For example, with stock 0
    // and the row taking 2, a new quantity of 2 leaves 0, so nothing is asked.
    const std::optional<StockAfterUse> stock = store.stockAfter(usage.code, *usage.quantity, replacing);
    if (stock && stock->goesNegative() &&
        !m_ctx.ui().askDefaultNo(
            this,
            str("物料“%1”的库存只有 %2，登记后将为负数（%3），是否继续？")
                .arg(stock->material, plainNumber(stock->available), plainNumber(stock->after)),
            str("提示"))) {
        field(QStringLiteral("sl"))->setFocus();
        return false;
    }
    return true;
}

QString MaterialUsageWindow::add()
{
    // 增加 stores the fields as a registration of its own: while one is being changed, that
    // would leave it as it was and take the stock a second time, so the user says so first.
    if (!m_editing.isNull() &&
        !m_ctx.ui().askDefaultNo(this,
                                 str("正在修改一笔登记（%1），修改还没有保存。\n"
                                     "要保存修改，请按“否”，再按“保存”。\n"
                                     "是否把输入的内容另外增加为一笔新登记（原来的登记不变）？")
                                     .arg(m_editedText),
                                 str("提示")))
        return {};
    const std::optional<MaterialUsage> usage = readEntry();
    if (!usage || !confirm(*usage, {}))
        return {};
    const QVariant rid = MaterialUsageStore(m_ctx.db()).add(*usage);
    // The fields are cleared only once the row is stored. A refusal or a No keeps what was typed.
    clearEntry();
    page()->refresh(rid);
    announceChange();
    return {};
}

QString MaterialUsageWindow::cancelEdit()
{
    clearEntry();
    return {};
}

QString MaterialUsageWindow::edit()
{
    const QVariant rid = page()->currentKey();
    const std::optional<MaterialUsage> u = MaterialUsageStore(m_ctx.db()).usage(rid);
    if (!u)
        return str("这笔资料已被删除。");
    // clearEntry resets m_editing, so the row's key is set only after the fields are filled.
    clearEntry();
    field(QStringLiteral("djrq"))->setText(u->day.isValid() ? shortDateText(u->day) : QString());
    field(QStringLiteral("ywdh"))->setText(u->order);
    field(QStringLiteral("wlbh"))->setText(u->code);
    field(QStringLiteral("wlmc"))->setText(u->name);
    field(QStringLiteral("ggxh"))->setText(u->model);
    field(QStringLiteral("dw"))->setText(u->unit);
    field(QStringLiteral("sl"))->setText(quantity(u->quantity));
    field(QStringLiteral("dj"))->setText(money(u->price));
    field(QStringLiteral("je"))->setText(money(u->amount));
    field(QStringLiteral("BZ"))->setText(u->remark);
    for (int i = 0; i < 5; ++i)
        field(str(kMakerFields[i]))->setText(u->makers.value(i));
    m_editing = rid;
    QStringList what;
    if (u->day.isValid())
        what << shortDateText(u->day);
    // The summary joins the date, order, material and quantity, for example "…，业务单号 X，物料 A01 螺丝，数量
    // 3", and the edit-state label shows it.
    what << str("业务单号 %1").arg(u->order) << str("物料 %1 %2").arg(u->code, u->name).trimmed();
    if (u->quantity)
        what << str("数量 %1").arg(plainNumber(*u->quantity));
    m_editedText = what.join(str("，"));
    // With the code remembered, passing through the code box keeps the loaded quantity and price.
    m_filledCode = u->code;
    showEditState();
    field(QStringLiteral("djrq"))->setFocus();
    return {};
}

QString MaterialUsageWindow::saveChange()
{
    if (m_editing.isNull())
        return str("请先在列表中选择一笔资料，按“修改”，改好后再保存。");
    const std::optional<MaterialUsage> usage = readEntry();
    if (!usage || !confirm(*usage, m_editing))
        return {};
    // The key is copied because clearEntry, called after the change, empties m_editing.
    const QVariant rid = m_editing;
    if (!MaterialUsageStore(m_ctx.db()).change(rid, *usage))
        return str("这笔资料已被删除。");
    clearEntry();
    page()->refresh(rid);
    announceChange();
    m_ctx.ui().message(this, str("资料已保存!"), kInfo, MessageIcon::Information);
    return {};
}

QString MaterialUsageWindow::remove()
{
    const QVariant rid = page()->currentKey();
    // When the row is already gone, the store changes nothing and the list just refreshes.
    MaterialUsageStore(m_ctx.db()).remove(rid);
    // If the deleted row was the one being changed, the fields are cleared as well.
    if (m_editing == rid)
        clearEntry();
    page()->refresh();
    announceChange();
    return {};
}

void MaterialUsageWindow::announceChange()
{
    // The signal is queued, so listeners run after the current action has returned to the event
    // loop.
    QMetaObject::invokeMethod(this, &MaterialUsageWindow::usageChanged, Qt::QueuedConnection);
}
