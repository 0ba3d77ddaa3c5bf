/*
 * Shows one customer's record in an editable form beside a customer tree, with a browse list of
 * every customer on the second tab. A move or click in the tree, or a double click in the list,
 * goes through chooseCustomer. chooseCustomer calls leaveRecord, which asks whether to save a
 * changed record, then loadRecord fills the form and keeps a TableSource on the row. edit unlocks
 * the form and save writes formValues through CustomerStore with that row. The lock state is held
 * in the code field's read-only flag, and m_loaded holds the form texts at load or save, which is
 * how a typed change is detected. Each programmatic show starts a background write of stored
 * amounts.
 */
#include "customers/customerregisterwindow.h"

#include "app/appcontext.h"
#include "customers/customerstore.h"
#include "db/database.h"
#include "list/tablesource.h"
#include "list/totalsworker.h"
#include "money/cents.h"
#include "money/moneyinput.h"
#include "orders/customertreepanel.h"
#include "ui/datagrid.h"
#include "ui/entermovesfocus.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/tableeditwindow.h"
#include "ui/uiservices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// The attributes editor shows seven columns and asks for the same right as this window.
TableEditWindow::Setup attributeSetup()
{
    TableEditWindow::Setup s{str("客户属性"),
                             str("客户属性"),
                             str("编号"),
                             Columns()
                                 .text("客户状态").text("付款方式").text("信用等级").text("重要级别").text("客户级别")
                                 .text("客户来源").text("客户类型"),
                             str("sxgrid"),
                             str("是否删除这一行客户属性？"),
                             {},
                             {}};
    s.savedMessage = str("客户属性已经保存！");
    s.right = Guarded::OpenCustomerRegister;
    return s;
}

// The record form, label by label, with the column each one edits.
struct FormField
{
    const char *label;
    const char *column;
    enum Kind { Text, Shown, Pick, Staff, Amount, Memo, Tick } kind;
};

// This order sets both the form's layout and the order of formTexts().
const FormField kForm[] = {
    {"客户编号：", "客户编号", FormField::Text},   {"客户简称：", "客户名称", FormField::Shown},
    {"客户名称：", "客户简称", FormField::Text},   {"英文名称：", "英文名称", FormField::Text},
    {"客户地址：", "送货地址", FormField::Text},   {"电 话：", "联系电话", FormField::Text},
    {"传 真：", "传真", FormField::Text},          {"手 机：", "手机", FormField::Text},
    {"联系人：", "联系人", FormField::Text},       {"QQ：", "QQ", FormField::Text},
    {"MSN：", "MSN", FormField::Text},             {"邮箱：", "邮箱", FormField::Text},
    {"邮编：", "邮编", FormField::Text},           {"客户状态：", "客户状态", FormField::Pick},
    {"付款方式：", "付款方式", FormField::Pick},   {"信用等级：", "信用等级", FormField::Pick},
    {"重要级别：", "重要级别", FormField::Pick},   {"客户类型：", "客户类型", FormField::Pick},
    {"客户级别：", "客户级别", FormField::Pick},   {"客户来源：", "客户来源", FormField::Pick},
    {"责任业务员：", "责任业务员", FormField::Staff}, {"信用额度：", "信用额度", FormField::Amount},
    {"主要业务：", "主要业务", FormField::Memo},   {"无效客户：", "无效客户", FormField::Tick},
};

} // namespace

CustomerRegisterWindow::CustomerRegisterWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("客户登记"), str("TaddcustForm"), new CustomerTreePanel(ctx, CustomerTreeHost::CustomerRegister),
                       str("客户浏览"), str("关闭&X")},
                 parent),
      m_ctx(ctx), m_attributes(new TableEditWindow(ctx, attributeSetup(), this))
{
    // The tree panel was handed to the base class inside the frame, so it is looked up again among
    // the children.
    m_tree = findChild<CustomerTreePanel *>();
    m_attributes->setObjectName(str("TkhsxForm"));

    ListPage::Declaration d;
    d.objectName = str("CustomerBrowsePage");
    d.searches = {{CustomerStore::browseQuery(), false}};
    d.listHint = str("按 每栏标题 可以排序");
    d.listObjectName = str("khgrid");
    d.listAccessibleName = str("客户浏览");
    d.columns = Columns()
                    .text("客户编号").text("客户简称").text("客户名称").text("英文名称").text("送货地址", "客户地址")
                    .footer("合计：").money("交易金额").sum().money("欠款金额").sum().text("联系电话", "电话").text("传真")
                    .text("联系人").text("手机").text("邮箱").text("QQ").text("MSN").text("邮编").text("客户状态")
                    .text("付款方式").text("信用等级").text("重要级别").text("客户类型").money("信用额度").text("客户级别")
                    .text("客户来源").text("责任业务员").text("主要业务").text("无效客户").text("备注");
    // A customer who owes stands out.
    d.rowColors.rule = [](const QSqlRecord &row) -> std::optional<unsigned> {
        // Any debt above zero cents colours the row; nullopt leaves the default colour.
        return Cents::of(row.value(str("欠款金额"))) > 0 ? std::optional<unsigned>(0xFF00FF) : std::nullopt;
    };
    d.totalsInBackground = true;
    ListAction debtors;
    debtors.caption = str("欠款客户&Q");
    debtors.objectName = str("qkkh");
    // The debtors list needs no selected row, writes nothing, and replaces the page's statement
    // itself, so no refresh follows.
    debtors.scope = ListAction::Scope::None;
    debtors.writes = false;
    debtors.refreshAfter = false;
    debtors.run = [this](const QSqlRecord &) {
        page()->showStatement(CustomerStore::debtors());
        return QString();
    };
    d.actions = {debtors};
    setPage(new ListPage(ctx, d));
    page()->list()->setAlternateRowColor(DataGrid::moneyGreen());
    // The form is inserted as tab 0, which is why every later setCurrentIndex(0) means the record.
    insertTab(0, buildForm(), str("客户资料"));
    tabs()->setCurrentIndex(0);

    // A moved selection and a click reach the same method but as different picks: only a move
    // makes the browse list follow.
    connect(m_tree, &CustomerTreePanel::customerChanged, this,
            [this](int psid, const QString &) { chooseCustomer(psid, Pick::TreeMoved); });
    connect(m_tree, &CustomerTreePanel::customerChosen, this,
            [this](int psid, const QString &) { chooseCustomer(psid, Pick::TreeClicked); });
    // A double click in the browse list shows that customer's record.
    connect(page()->list()->view(), &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const int psid = page()->list()->value(index.row(), str("psid")).toInt();
        // A row without a positive psid is ignored.
        if (psid <= 0)
            return;
        chooseCustomer(psid, Pick::BrowseRow);
        tabs()->setCurrentIndex(0);
    });
}

QWidget *CustomerRegisterWindow::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(str("recordForm"));
    auto *grid = new QGridLayout;
    int row = 0;
    int column = 0;
    // Two fields share each grid row: the label goes in column 2×c and the input in 2×c+1, so the
    // grid has columns 0 to 3. The first 22 fields fill rows 0 to 10, the memo takes row 11 with
    // its input spanning columns 1 to 3, and the tick box starts row 12.
    for (const FormField &f : kForm) {
        const QString name = str(f.column);
        QWidget *input = nullptr;
        switch (f.kind) {
        case FormField::Text:
        case FormField::Shown:
            input = new QLineEdit;
            break;
        case FormField::Pick:
        case FormField::Staff:
            input = new PickBox;
            break;
        case FormField::Amount: {
            input = new QLineEdit;
            break;
        }
        case FormField::Memo:
            input = new QPlainTextEdit;
            input->setMaximumHeight(80);
            break;
        case FormField::Tick:
            input = new QCheckBox;
            break;
        }
        input->setObjectName(name);
        // The accessible name is the label without its full-width colon.
        input->setAccessibleName(str(f.label).remove(str("：")));
        auto *label = new QLabel(str(f.label));
        label->setBuddy(input);
        // Keyed by column name; field(), loadRecord, formTexts, formValues and setLocked all look
        // inputs up here.
        m_fields.insert(name, input);
        if (f.kind == FormField::Memo) {
            // A memo after a half-filled row starts a new row, so it never shares a row.
            if (column != 0)
                ++row;
            grid->addWidget(label, row, 0);
            grid->addWidget(input, row, 1, 1, 3);
            ++row;
            column = 0;
            continue;
        }
        grid->addWidget(label, row, column * 2);
        // The amount and its unit label share one grid cell through a nested row.
        if (f.kind == FormField::Amount) {
            auto *line = new QHBoxLayout;
            line->addWidget(input, 1);
            line->addWidget(new QLabel(str("元")));
            grid->addLayout(line, row, column * 2 + 1);
        } else {
            grid->addWidget(input, row, column * 2 + 1);
        }
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
    // Only the input columns 1 and 3 stretch; the label columns keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto &[caption, name] : {std::pair{"修改&E", "editBtn"}, std::pair{"保存&S", "saveBtn"},
                                        std::pair{"客户属性&K", "attributesBtn"}}) {
        auto *b = new QPushButton(str(caption));
        b->setObjectName(str(name));
        buttons->addWidget(b);
        // Each button's slot is chosen by the object name given to it in the list above.
        if (QByteArray(name) == "editBtn")
            connect(b, &QPushButton::clicked, this, [this] { edit(); });
        else if (QByteArray(name) == "saveBtn")
            connect(b, &QPushButton::clicked, this, [this] { save(); });
        else
            connect(b, &QPushButton::clicked, this, [this] { m_attributes->exec(); });
    }
    auto *layout = new QVBoxLayout(m_form);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    enterMovesFocus(m_form);
    // The form opens read-only until edit() is called.
    setLocked(true);
    return m_form;
}

void CustomerRegisterWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // Show events from the window system, such as un-minimizing, are skipped, so only shows the
    // program asks for reset the tab and refresh.
    if (event->spontaneous())
        return;
    tabs()->setCurrentIndex(0);
    // The list reads the amounts live from the orders, so opening writes nothing. What a printed
    // format may read of them in cust is brought up to date behind the window, where it differs.
    if (!m_amountsWriter) {
        // The worker and its finished connection are made once and kept for every later showing.
        m_amountsWriter = std::make_unique<TotalsWorker>(TotalsWorker::Access::Write);
        connect(m_amountsWriter.get(), &TotalsWorker::finished, this,
                [this](quint64 number, const QVariantList &, const QString &error) {
                    // The answered number is recorded even on error, so storingAmounts() ends
                    // either way; with 3 requests asked and number 2 answered, it still reports
                    // true.
                    m_amountsStored = number;
                    // Another workstation may hold the database; the next opening tries again.
                    if (!error.isEmpty())
                        qWarning("customer amounts not stored: %s", qPrintable(error));
                });
    }
    // Each request gets the next number, and the job runs on the Database the worker passes in,
    // not on the window's connection.
    m_amountsWriter->request(++m_amountsAsked, m_ctx.db().target(), [](Database &db) {
        return QVariantList{CustomerStore(db).storeChangedAmounts()};
    });
    m_ctx.attempt(this, [this] {
        CustomerStore store(m_ctx.db());
        // The pick lists are read once per run.
        if (!m_listsLoaded) {
            const QList<QStringList> lists = store.attributeLists();
            // Fields and lists are paired by index up to the shorter of the two.
            for (int i = 0; i < CustomerStore::attributeFields().size() && i < lists.size(); ++i)
                static_cast<PickBox *>(field(CustomerStore::attributeFields().at(i)))->setValues(lists.at(i));
            static_cast<PickBox *>(field(str("责任业务员")))->setValues(store.staffNames());
            m_listsLoaded = true;
        }
    });
    // The tree is read again on every programmatic show.
    m_tree->reload();
}

void CustomerRegisterWindow::reject()
{
    // Closing asks about unsaved changes first; the window stays open when the chosen save fails.
    if (leaveRecord())
        ListWindow::reject();
}

void CustomerRegisterWindow::chooseCustomer(int psid, Pick pick)
{
    // While the tree is put back, what it says of its own move is not the user's choice.
    if (m_returning && psid != m_psid)
        return;
    // The record being edited stays as typed when it is chosen again.
    if (psid == m_psid && !isLocked())
        return;
    // For example, while customer 5 is being edited the user clicks 7, answers to save, and the
    // save fails. The tree is put back on 5. A double click in the list did not move the tree, so
    // nothing is put back.
    if (psid != m_psid && !leaveRecord()) {
        if (pick != Pick::BrowseRow)
            stayOnRecord();
        return;
    }
    loadRecord(psid);
    // Only a move in the tree makes the browse list show that customer; a psid of zero or less
    // loads an empty form and leaves the list alone.
    if (pick == Pick::TreeMoved && psid > 0)
        page()->showStatement(CustomerStore::customer(psid));
}

bool CustomerRegisterWindow::leaveRecord()
{
    if (!hasUnsavedChanges())
        return true;
    // A customer just deleted in the tree has nothing left to save into.
    bool gone = false;
    // If the read itself fails, gone stays false and the user is asked anyway.
    m_ctx.attempt(this, [&] { gone = CustomerStore(m_ctx.db()).record(m_psid).isEmpty(); });
    if (!gone && m_ctx.ui().ask(this, str("您修改了这笔记录,要保存吗?"), str("信息")))
        return save();
    // Dropped: the next record loaded replaces what was typed.
    setLocked(true);
    return true;
}

void CustomerRegisterWindow::stayOnRecord()
{
    // The tree is still in the middle of its move (a mouse press, a key): it goes back once
    // that is over.
    m_returning = true;
    // A zero-delay timer runs after the current event is handled; until then, m_returning makes
    // chooseCustomer ignore other customers the tree reports.
    QTimer::singleShot(0, this, [this] {
        m_tree->selectCustomer(m_psid);
        m_returning = false;
    });
}

CustomerRegisterWindow::~CustomerRegisterWindow() = default;

void CustomerRegisterWindow::loadRecord(int psid)
{
    m_psid = psid;
    // The form is locked and m_record cleared before the read. A failed read returns with the form
    // untouched and no row kept, so a later save refuses with the deleted message.
    setLocked(true);
    QVariantMap values;
    m_record.reset();
    if (psid > 0 && !m_ctx.attempt(this, [&] {
            values = CustomerStore(m_ctx.db()).record(psid);
            const TableRows rows = CustomerStore::recordRows(psid);
            auto record =
                std::make_unique<TableSource>(m_ctx.db(), rows.table, rows.where, rows.params, rows.orderBy);
            record->load();
            m_record = std::move(record);
        }))
        return;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // A psid of zero or less leaves values empty, so every line is cleared and every tick box
        // is unchecked.
        const QVariant value = values.value(it.key());
        if (auto *tick = qobject_cast<QCheckBox *>(it.value()))
            tick->setChecked(value.toBool());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(it.value()))
            memo->setPlainText(value.toString());
        else if (auto *line = qobject_cast<QLineEdit *>(it.value()))
            line->setText(it.key() == str("信用额度") && !value.isNull() ? Cents::text(Cents::of(value)).remove(QLatin1Char(','))
                                                                        : value.toString());
    }
    // This snapshot is what hasUnsavedChanges() compares against.
    m_loaded = formTexts();
}

QStringList CustomerRegisterWindow::formTexts() const
{
    QStringList texts;
    for (const FormField &f : kForm) {
        QWidget *input = field(str(f.column));
        // A tick box reads as "1" or "0"; an input of none of these three types adds nothing to
        // the list.
        if (auto *tick = qobject_cast<QCheckBox *>(input))
            texts << (tick->isChecked() ? str("1") : str("0"));
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(input))
            texts << memo->toPlainText();
        else if (auto *line = qobject_cast<QLineEdit *>(input))
            texts << line->text();
    }
    return texts;
}

bool CustomerRegisterWindow::hasUnsavedChanges() const
{
    // There is no unsaved change without a loaded customer or while the form is locked, whatever
    // its texts are.
    return m_psid > 0 && !isLocked() && formTexts() != m_loaded;
}

bool CustomerRegisterWindow::isLocked() const
{
    // setLocked sets the code field's read-only flag directly from locked, so this flag mirrors
    // the lock.
    return static_cast<QLineEdit *>(field(str("客户编号")))->isReadOnly();
}

void CustomerRegisterWindow::setLocked(bool locked)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // The short name is the tree's: renamed there, never here.
        const bool shownOnly = it.key() == str("客户名称");
        if (auto *line = qobject_cast<QLineEdit *>(it.value()))
            line->setReadOnly(locked || shownOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(it.value()))
            memo->setReadOnly(locked);
        else
            it.value()->setEnabled(!locked);
    }
}

void CustomerRegisterWindow::edit()
{
    // The right the window opened under is asked again: it may have been taken away since.
    if (m_psid <= 0 || !m_ctx.allowed(Guarded::OpenCustomerRegister, this))
        return;
    setLocked(false);
    field(str("客户编号"))->setFocus();
}

QVariantMap CustomerRegisterWindow::formValues(QString *problem) const
{
    QVariantMap values;
    // The columns come from CustomerStore::formFields(), not from kForm, so only those columns are
    // written.
    for (const QString &column : CustomerStore::formFields()) {
        QWidget *input = field(column);
        if (auto *tick = qobject_cast<QCheckBox *>(input)) {
            values.insert(column, tick->isChecked());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(input)) {
            values.insert(column, memo->toPlainText());
        } else if (auto *line = qobject_cast<QLineEdit *>(input)) {
            const QString text = line->text().trimmed();
            if (column == str("信用额度")) {
                if (text.isEmpty()) {
                    // An empty credit limit becomes a null double, so the column is stored as NULL
                    // rather than as zero.
                    values.insert(column, QVariant(QMetaType(QMetaType::Double)));
                    continue;
                }
                const MoneyInput::Reading credit = MoneyInput::read(text, MoneyInput::creditLimit());
                // The first invalid limit stops the reading: its message goes to problem and an
                // empty map is returned.
                if (!credit.ok()) {
                    *problem = credit.message;
                    return {};
                }
                values.insert(column, credit.value);
            } else {
                // Empty text becomes a null string, so the column holds NULL rather than an empty
                // string.
                values.insert(column, text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text));
            }
        }
    }
    return values;
}

bool CustomerRegisterWindow::save()
{
    if (m_psid <= 0 || !m_ctx.allowed(Guarded::OpenCustomerRegister, this))
        return false;
    QString problem;
    const QVariantMap values = formValues(&problem);
    // The credit limit is the only input formValues can reject, so focus goes there.
    if (!problem.isEmpty()) {
        m_ctx.ui().message(this, problem, str("信息"), MessageIcon::Warning);
        field(str("信用额度"))->setFocus();
        return false;
    }
    // A failed save keeps the record open with what was typed; a record another workstation
    // changed meanwhile is shown as it now is.
    bool changedElsewhere = false;
    if (!m_ctx.attempt(this, [&] {
            if (!m_record)
                throw DbError(str("这个客户已被删除，不能保存。"));
            try {
                CustomerStore(m_ctx.db()).save(*m_record, values);
            } catch (const RowRefused &) {
                changedElsewhere = true;
                throw;
            }
        })) {
        // The reload shows the row as the other workstation left it and locks the form; the browse
        // list is refreshed to match.
        if (changedElsewhere) {
            loadRecord(m_psid);
            page()->refresh();
        }
        return false;
    }
    // A new snapshot and the lock mark the record as saved, so leaving it asks nothing.
    m_loaded = formTexts();
    setLocked(true);
    page()->refresh();
    m_ctx.ui().message(this, str("资料已经保存！"), str("信息"), MessageIcon::Information);
    return true;
}
