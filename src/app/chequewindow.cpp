/*
 * Builds the 支票打印 window: the list of the zp register above a picture of the bank's form, whose
 * line edits are kept in m_boxes by object name and show or edit the current cheque. kBoxes maps
 * boxes to columns and drives loading in showCheque, saving in save and change detection in
 * typedTexts. The capital-date, figure-date, capital-amount and stub-amount boxes are read-only
 * and recomputed by dateChosen, amountEntered and currencyChosen. m_editing makes the boxes
 * writable and disables the list, while m_filling suppresses recomputation while boxes are filled
 * from code. add or edit starts editing, save or reject ends it; print and design load an .fr3
 * layout from the data folder, or the built-in one, and copy the boxes into its named text
 * objects.
 */
#include "app/chequewindow.h"

#include "app/appcontext.h"
#include "app/capitals.h"
#include "app/chequestore.h"
#include "app/chequetexts.h"
#include "db/database.h"
#include "db/defaultlayouts.h"
#include "reports/report.h"
#include "reports/reportdesigner.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/gridcolumn.h"
#include "ui/uiservices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Turns the UTF-8 literals used as names, captions and columns into QString.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kInfo = QStringLiteral("信息");

// The boxes and the columns they edit; the stub's payee and purpose edit the same columns as
// the cheque's own.
struct BoxColumn
{
    const char *box;
    const char *column;
};
// In save a later box of a pair overwrites the earlier one's column in the hash (cskr after
// skredit, cyt after ytedit), so the mirroring set up in buildPicture keeps each pair equal. The
// 金额小写 text from zpje is replaced by the parsed number before saving.
const BoxColumn kBoxes[] = {
    {"yxmc", "银行名称"},  {"fkh", "付款行名称"},  {"cprzh", "出票人帐号"}, {"skredit", "收款人"},  {"cskr", "收款人"},
    {"ytedit", "用途"},    {"cyt", "用途"},        {"zpje", "金额小写"},     {"jedxedit", "金额大写"}, {"yyd", "日期年大"},
    {"mmd", "日期月大"},   {"ddd", "日期日大"},    {"yyx", "日期年小"},      {"mmx", "日期月小"},      {"ddx", "日期日小"},
    {"cgyx", "存根银行"},  {"fjxx1", "附加信息1"}, {"fjxx2", "附加信息2"},   {"fjxx3", "附加信息3"},   {"zg", "单位主管"},
    {"hj", "会计"},
};

// Only the two layouts whose kind is 横打 or 纵打 fill the stub objects.
bool hasStub(const QString &kind)
{
    return kind == str("横打") || kind == str("纵打");
}

} // namespace

QList<ChequeWindow::Layout> ChequeWindow::layouts()
{
    // Each entry gives caption, kind and layout file name; the constructor pairs them by index
    // with its four print names and four design names, so the counts must stay equal.
    return {{str("支票打印(横打)"), str("横打"), QStringLiteral("gsxjhd.fr3")},
            {str("支票打印(纵打)"), str("纵打"), QStringLiteral("gsxjzd.fr3")},
            {str("无存根支票打印(横打)"), str("无存根横打"), QStringLiteral("wcgzphd.fr3")},
            {str("无存根支票打印(纵打)"), str("无存根纵打"), QStringLiteral("wcgzpzd.fr3")}};
}

ChequeWindow::ChequeWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("支票打印"), str("TzpForm"), nullptr, {}, str("关闭&X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("ChequePage");
    d.searches = {{ChequeStore::listQuery(), false}};
    d.listObjectName = str("zpgrid");
    d.listAccessibleName = str("支票记录");
    // The amount column shows a footer with the total of 金额小写 next to 合计：.
    d.columns = Columns()
                    .text("银行名称").text("日期年大").text("日期月大").text("日期日大").text("付款行名称").text("出票人帐号")
                    .text("金额大写").footer(str("合计：")).money("金额小写").sum().text("存根银行").text("附加信息1")
                    .text("附加信息2").text("附加信息3").text("日期年小").text("日期月小").text("日期日小").text("收款人")
                    .text("用途").text("单位主管").text("会计").text("币别")
                    .allReadOnly();
    d.bars = {{str("cheque"), QString()}};
    d.menuObjectName = str("PopupMenu1");

    // Wraps a parameterless run in a list action that ignores the selected row.
    auto command = [](const QString &caption, const char *name, ListAction::Scope scope, std::function<QString()> run) {
        ListAction a;
        a.caption = caption;
        a.objectName = str(name);
        a.scope = scope;
        a.writes = false;
        a.refreshAfter = false;
        a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
        return a;
    };
    ListAction printButton;
    printButton.caption = str("打印&P");
    printButton.objectName = str("printButton");
    printButton.scope = ListAction::Scope::None;
    printButton.opensMenu = true;
    QList<ListAction> actions{printButton,
                              command(str("增加&A"), "addButton", ListAction::Scope::None, [this] { return add(); }),
                              command(str("修改&E"), "editButton", ListAction::Scope::CurrentRow, [this] { return edit(); }),
                              command(str("保存&S"), "saveButton", ListAction::Scope::None, [this] { return save(); })};
    ListAction removeAction;
    removeAction.caption = str("删除&D");
    removeAction.objectName = str("deleteButton");
    removeAction.scope = ListAction::Scope::CurrentRow;
    removeAction.question = str("您是否确定要删除这笔支票记录吗?");
    removeAction.questionCaption = str("提示信息");
    // Removal gets the 编号 of the current row.
    removeAction.run = [this](const QSqlRecord &row) { return remove(row.value(QStringLiteral("编号"))); };
    actions << removeAction;
    const QList<Layout> all = layouts();
    const char *printNames[] = {"printAcross", "printDown", "printAcrossNoStub", "printDownNoStub"};
    const char *designNames[] = {"designAcross", "designDown", "designAcrossNoStub", "designDownNoStub"};
    for (int i = 0; i < all.size(); ++i) {
        // Each action captures its own copy of the layout.
        ListAction p = command(all[i].caption, printNames[i], ListAction::Scope::None, [this, l = all[i]] {
            print(l);
            return QString();
        });
        p.inMenu = true;
        actions << p;
    }
    for (int i = 0; i < all.size(); ++i) {
        ListAction p = command(all[i].caption + str(" 设置"), designNames[i], ListAction::Scope::None, [this, l = all[i]] {
            design(l);
            return QString();
        });
        p.inMenu = true;
        actions << p;
    }
    d.actions = actions;

    setPage(new ListPage(ctx, d));
    page()->addToBar(str("cheque"), buildPicture());
    // A new current row is shown only outside editing, so a cheque being typed is not overwritten.
    connect(page(), &ListPage::currentKeyChanged, this, [this](const QVariant &key) {
        if (!m_editing)
            showCheque(key);
    });
    // Starts read-only; this must come after setPage, because setEditing disables page()->list().
    setEditing(false);
}

QFrame *ChequeWindow::buildPicture()
{
    // The bank's form as a picture: a stub on the left, the cheque on the right, each box where
    // the form has it.
    auto *picture = new QFrame;
    picture->setObjectName(str("chequePicture"));
    picture->setFrameShape(QFrame::Box);
    picture->setStyleSheet(str("#chequePicture { background: #e8f4ea; border: 2px solid #3a7d44; }"
                               "QLabel { color: #2d5f35; }"));
    auto *grid = new QGridLayout(picture);
    // Registering each box under its object name is what every later m_boxes.value(...) lookup
    // depends on.
    auto makeBox = [&](const char *name, const QString &accessible) {
        auto *edit = new QLineEdit(picture);
        edit->setObjectName(str(name));
        edit->setAccessibleName(accessible);
        m_boxes.insert(str(name), edit);
        return edit;
    };
    auto place = [&](const QString &caption, QWidget *box, int row, int column, int span = 1) {
        auto *label = new QLabel(caption, picture);
        label->setBuddy(box);
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1, 1, span);
    };
    // The stub.
    auto *stubTitle = new QLabel(str("支票存根"), picture);
    stubTitle->setStyleSheet(str("font-weight: bold;"));
    grid->addWidget(stubTitle, 0, 0, 1, 2, Qt::AlignCenter);
    place(str("存根银行"), makeBox("cgyx", str("存根银行")), 1, 0);
    place(str("附加信息"), makeBox("fjxx1", str("附加信息1")), 2, 0);
    place(QString(), makeBox("fjxx2", str("附加信息2")), 3, 0);
    place(QString(), makeBox("fjxx3", str("附加信息3")), 4, 0);
    auto *stubDate = new QHBoxLayout;
    for (const auto &[name, unit] : {std::pair{"yyx", "年"}, {"mmx", "月"}, {"ddx", "日"}}) {
        QLineEdit *e = makeBox(name, str("出票日期") + str(unit));
        e->setReadOnly(true);
        stubDate->addWidget(e);
        stubDate->addWidget(new QLabel(str(unit), picture));
    }
    grid->addWidget(new QLabel(str("出票日期"), picture), 5, 0);
    grid->addLayout(stubDate, 5, 1);
    place(str("收款人："), makeBox("cskr", str("存根收款人")), 6, 0);
    place(str("金  额："), makeBox("cje", str("存根金额")), 7, 0);
    m_boxes.value(str("cje"))->setReadOnly(true);
    place(str("用  途："), makeBox("cyt", str("存根用途")), 8, 0);
    place(str("单位主管"), makeBox("zg", str("单位主管")), 9, 0);
    place(str("会计"), makeBox("hj", str("会计")), 10, 0);

    auto *line = new QFrame(picture);
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(str("border-left: 2px dashed #3a7d44;"));
    grid->addWidget(line, 0, 2, 11, 1);

    // The cheque.
    place(str("银行名称"), makeBox("yxmc", str("银行名称")), 0, 3, 5);
    m_date = new QDateEdit(picture);
    m_date->setObjectName(str("zpdate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(str("yyyy-MM-dd"));
    // The picker starts at today; changes are ignored until editing starts.
    m_date->setDate(m_ctx.today());
    connect(m_date, &QDateEdit::dateChanged, this, &ChequeWindow::dateChosen);
    place(str("出票日期"), m_date, 1, 3);
    auto *bigDate = new QHBoxLayout;
    for (const auto &[name, unit] : {std::pair{"yyd", "年"}, {"mmd", "月"}, {"ddd", "日"}}) {
        QLineEdit *e = makeBox(name, str("出票日期（大写）") + str(unit));
        e->setReadOnly(true);
        bigDate->addWidget(e);
        bigDate->addWidget(new QLabel(str(unit), picture));
    }
    grid->addLayout(bigDate, 1, 5, 1, 3);
    place(str("付款行名称："), makeBox("fkh", str("付款行名称")), 2, 3, 5);
    place(str("收款人："), makeBox("skredit", str("收款人")), 3, 3, 5);
    place(str("出票人帐号："), makeBox("cprzh", str("出票人帐号")), 4, 3, 5);
    place(str("人民币（大写）"), makeBox("jedxedit", str("金额大写")), 5, 3, 5);
    m_boxes.value(str("jedxedit"))->setReadOnly(true);
    m_currency = new QComboBox(picture);
    m_currency->setObjectName(str("sbb"));
    // The empty first item lets a cheque without a currency show a blank choice.
    m_currency->addItem(QString());
    m_currency->addItems(chequeCurrencies());
    connect(m_currency, &QComboBox::currentTextChanged, this, &ChequeWindow::currencyChosen);
    place(str("币别"), m_currency, 6, 3);
    m_symbol = new QLabel(picture);
    m_symbol->setObjectName(str("currencySymbol"));
    QLineEdit *amount = makeBox("zpje", str("金额（小写）"));
    amount->setMaxLength(16);
    // The result is dropped here; save calls amountEntered again and uses its answer.
    connect(amount, &QLineEdit::editingFinished, this, [this] { amountEntered(); });
    grid->addWidget(m_symbol, 6, 5, Qt::AlignRight);
    place(str("小写"), amount, 6, 6);
    place(str("用途"), makeBox("ytedit", str("用途")), 7, 3, 5);
    place(str("密码"), makeBox("mm", str("支票密码")), 8, 3, 5);

    // Both payee boxes edit one column, as do both purpose boxes.
    auto mirror = [this](const char *a, const char *b) {
        QLineEdit *first = m_boxes.value(str(a));
        QLineEdit *second = m_boxes.value(str(b));
        // textEdited is emitted only for typing, not for setText, so copying into the partner box
        // does not echo back.
        connect(first, &QLineEdit::textEdited, second, &QLineEdit::setText);
        connect(second, &QLineEdit::textEdited, first, &QLineEdit::setText);
    };
    mirror("skredit", "cskr");
    mirror("ytedit", "cyt");
    return picture;
}

void ChequeWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    if (!m_editing)
        showCheque(page()->currentKey());
}

void ChequeWindow::showCheque(const QVariant &key)
{
    ChequeStore::Cheque cheque;
    // An invalid or null key leaves the hash empty, which clears every box.
    if (key.isValid() && !key.isNull())
        m_ctx.attempt(this, [&] { cheque = ChequeStore(m_ctx.db()).cheque(key); });
    // With m_filling set, the setDate and setCurrentText below do not recompute the capital boxes
    // from half-filled fields.
    m_filling = true;
    for (const BoxColumn &b : kBoxes)
        m_boxes.value(str(b.box))->setText(cheque.value(str(b.column)).toString());
    const QVariant amount = cheque.value(str("金额小写"));
    const QString currency = cheque.value(str("币别")).toString();
    // The figures box shows the stored number with two decimals and no symbol, because the empty
    // currency gives none: 1234.5 → "1234.50".
    m_boxes.value(str("zpje"))->setText(amount.isNull() ? QString() : chequeStubAmount(amount.toDouble(), QString()));
    m_boxes.value(str("cje"))->setText(amount.isNull() ? QString() : chequeStubAmount(amount.toDouble(), currency));
    // The password box is not in kBoxes, so it is never stored and is emptied for each cheque.
    m_boxes.value(str("mm"))->clear();
    m_currency->setCurrentText(currency);
    m_symbol->setText(currencySymbol(currency));
    // The picker shows the cheque's own date where it has one.
    const QDate date(cheque.value(str("日期年小")).toInt(), cheque.value(str("日期月小")).toInt(),
                     cheque.value(str("日期日小")).toInt());
    if (date.isValid())
        m_date->setDate(date);
    m_filling = false;
}

void ChequeWindow::setEditing(bool editing)
{
    m_editing = editing;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        // The boxes in this list keep the read-only state buildPicture gave them, whatever the
        // mode.
        static const QStringList derived{QStringLiteral("jedxedit"), QStringLiteral("yyd"), QStringLiteral("mmd"),
                                         QStringLiteral("ddd"), QStringLiteral("yyx"), QStringLiteral("mmx"),
                                         QStringLiteral("ddx"), QStringLiteral("cje"), QStringLiteral("mm")};
        if (!derived.contains(it.key()))
            it.value()->setReadOnly(!editing);
    }
    m_currency->setEnabled(editing);
    m_date->setEnabled(editing);
    // A cheque being typed stays on screen until it is saved.
    page()->list()->setEnabled(!editing);
}

QString ChequeWindow::add()
{
    m_filling = true;
    // Clearing under m_filling keeps the clears from triggering recomputation.
    for (QLineEdit *box : std::as_const(m_boxes))
        box->clear();
    m_currency->setCurrentText(str("人民币"));
    m_symbol->setText(currencySymbol(str("人民币")));
    m_filling = false;
    // A null key marks a new cheque, which save inserts instead of updating.
    m_editingKey = QVariant();
    // Editing must be on before dateChosen, which does nothing outside editing.
    setEditing(true);
    // A new cheque is dated today until another date is chosen.
    m_date->setDate(m_ctx.today());
    // Called directly because setDate emits dateChanged only when the date changes, and the picker
    // may already show today.
    dateChosen(m_date->date());
    // The snapshot is taken after the date boxes are filled, so an untouched new cheque does not
    // count as changed in reject.
    m_textsAtStart = typedTexts();
    m_boxes.value(str("yxmc"))->setFocus();
    return {};
}

QString ChequeWindow::edit()
{
    const QVariant key = page()->currentKey();
    // The cheque is reloaded from the database before editing, so edits start from its stored
    // state.
    showCheque(key);
    m_editingKey = key;
    setEditing(true);
    m_textsAtStart = typedTexts();
    m_boxes.value(str("yxmc"))->setFocus();
    return {};
}

QString ChequeWindow::save()
{
    if (m_editing) {
        // A refused amount keeps the cheque in editing with nothing written.
        if (!amountEntered()) {
            // Told when the box was left; a second 保存 tells again.
            m_refusedAmount.clear();
            return {};
        }
        ChequeStore::Cheque cheque;
        for (const BoxColumn &b : kBoxes) {
            const QString text = m_boxes.value(str(b.box))->text();
            cheque.insert(str(b.column), text.isEmpty() ? QVariant() : QVariant(text));
        }
        QString error;
        const QString typed = m_boxes.value(str("zpje"))->text();
        // amountEntered has just accepted any non-empty amount, so parseChequeAmount yields a
        // value here; the column gets the number, not the typed text.
        cheque.insert(str("金额小写"), typed.isEmpty() ? QVariant() : QVariant(*parseChequeAmount(typed, &error)));
        cheque.insert(str("币别"), m_currency->currentText().isEmpty() ? QVariant() : QVariant(m_currency->currentText()));
        QVariant key = m_editingKey;
        bool gone = false;
        // If the database call fails, attempt reports it and the form stays in editing.
        if (!m_ctx.attempt(this, [&] {
                ChequeStore store(m_ctx.db());
                if (key.isNull())
                    key = store.insert(cheque);
                else
                    gone = !store.update(key, cheque);
            }))
            return {};
        // The returned text is the action's message; editing stays on, so the typed cheque is
        // still on screen.
        if (gone)
            return str("这笔支票记录已被删除（可能在另一台电脑上），没有保存。");
        setEditing(false);
        // The list is reloaded with the saved cheque's key, and the form is refilled from whatever
        // row is current afterwards.
        page()->refresh(key);
        showCheque(page()->currentKey());
    }
    m_ctx.ui().message(this, str("资料已经保存"), kInfo, MessageIcon::Information);
    return {};
}

QString ChequeWindow::remove(const QVariant &key)
{
    ChequeStore(m_ctx.db()).remove(key);
    setEditing(false);
    // Queued, so the form is refilled only after the list action that called remove has finished.
    QMetaObject::invokeMethod(this, [this] { showCheque(page()->currentKey()); }, Qt::QueuedConnection);
    return {};
}

// One text per kBoxes entry in its order, then the currency; reject compares this with the
// snapshot taken when editing began.
QStringList ChequeWindow::typedTexts() const
{
    QStringList texts;
    for (const BoxColumn &b : kBoxes)
        texts << m_boxes.value(str(b.box))->text();
    return texts << m_currency->currentText();
}

void ChequeWindow::reject()
{
    // The question is asked only when something differs from the snapshot taken at add or edit.
    if (m_editing && typedTexts() != m_textsAtStart &&
        m_ctx.ui().ask(this, str("您修改了这笔记录,要保存吗?"), kInfo)) {
        save();
        // save leaves m_editing on when the amount is refused, the cheque is gone or the database
        // call fails.
        if (m_editing)
            return; // not saved: the cheque stays on screen with the reason told
    }
    // Leaving without saving drops the typed texts and shows the stored cheque again.
    if (m_editing) {
        setEditing(false);
        showCheque(page()->currentKey());
    }
    ListWindow::reject();
}

void ChequeWindow::dateChosen(const QDate &date)
{
    // Ignored while boxes are filled from code or the form is read-only, so showing a stored
    // cheque never rewrites its dates.
    if (m_filling || !m_editing)
        return;
    const ChequeDate d = chequeDate(date);
    m_boxes.value(str("yyd"))->setText(d.yearCapitals);
    m_boxes.value(str("mmd"))->setText(d.monthCapitals);
    m_boxes.value(str("ddd"))->setText(d.dayCapitals);
    m_boxes.value(str("yyx"))->setText(d.year);
    m_boxes.value(str("mmx"))->setText(d.month);
    m_boxes.value(str("ddx"))->setText(d.day);
}

// Returns false only for a non-empty amount that parseChequeAmount refuses; outside editing it
// always accepts.
bool ChequeWindow::amountEntered()
{
    if (m_filling || !m_editing)
        return true;
    QLineEdit *box = m_boxes.value(str("zpje"));
    const QString typed = box->text().trimmed();
    const QString currency = m_currency->currentText();
    // An empty amount is accepted and clears the capital and stub amounts.
    if (typed.isEmpty()) {
        m_boxes.value(str("jedxedit"))->clear();
        m_boxes.value(str("cje"))->clear();
        return true;
    }
    QString error;
    const std::optional<double> amount = parseChequeAmount(typed, &error);
    if (!amount) {
        // Leaving the box and then pressing 保存 tell it once.
        if (typed != m_refusedAmount)
            m_ctx.ui().message(this, error, kInfo, MessageIcon::Warning);
        // The refused text is remembered, so an unchanged amount is not reported twice in a row.
        m_refusedAmount = typed;
        box->setFocus();
        box->selectAll();
        return false;
    }
    m_refusedAmount.clear();
    // AmountInCapitals gives the capital text, e.g. 12345.67 → 壹万贰仟叁佰肆拾伍圆陆角柒分, and the stub gets
    // the symbol and two decimals.
    m_boxes.value(str("jedxedit"))->setText(AmountInCapitals(*amount));
    m_boxes.value(str("cje"))->setText(chequeStubAmount(*amount, currency));
    return true;
}

void ChequeWindow::currencyChosen()
{
    // The symbol follows the choice even while filling; the amounts are recomputed only in
    // editing, and an amount that cannot be read leaves them unchanged.
    m_symbol->setText(currencySymbol(m_currency->currentText()));
    if (!m_filling && m_editing) {
        QString error;
        const std::optional<double> amount = parseChequeAmount(m_boxes.value(str("zpje"))->text(), &error);
        if (amount) {
            m_boxes.value(str("jedxedit"))->setText(AmountInCapitals(*amount));
            m_boxes.value(str("cje"))->setText(chequeStubAmount(*amount, m_currency->currentText()));
        }
    }
}

bool ChequeWindow::prepareReport(const Layout &layout, Report &report, QString *path)
{
    *path = QDir(m_ctx.dataDir()).filePath(layout.file);
    const bool loaded = QFileInfo::exists(*path) ? report.loadFromFile(*path)
                                                 : report.loadFromBytes(defaultLayoutFile(layout.file));
    if (!loaded) {
        m_ctx.ui().message(this, str("无法读取支票格式文件 %1：\n%2").arg(QDir::toNativeSeparators(*path), report.errorString()),
                           kInfo, MessageIcon::Warning);
        return false;
    }
    auto text = [this](const char *box) { return m_boxes.value(str(box))->text(); };
    QString error;
    const std::optional<double> amount = parseChequeAmount(text("zpje"), &error);
    const QString currency = m_currency->currentText();
    // Some report objects differ from the box names (skr from skredit, yt from ytedit, jedx from
    // jedxedit); jexx gets the figures, e.g. 123.45 in 人民币 → "￥12345", or stays empty when the
    // amount cannot be read.
    const QList<std::pair<const char *, QString>> objects{
        {"yxmc", text("yxmc")},     {"fkh", text("fkh")}, {"cprzh", text("cprzh")}, {"skr", text("skredit")},
        {"yt", text("ytedit")},     {"yyd", text("yyd")}, {"mmd", text("mmd")},     {"ddd", text("ddd")},
        {"jedx", text("jedxedit")}, {"jexx", amount ? chequeFigures(*amount, currency) : QString()},
        {"mm", text("mm")}};
    for (const auto &[name, value] : objects)
        report.setText(str(name), value);
    // A layout without a stub keeps its stub objects as the file has them.
    if (hasStub(layout.kind)) {
        // Only stub layouts get the stub texts, with the cheque's payee and purpose sent again
        // from the stub's mirrored boxes.
        for (const char *name : {"cgyx", "fjxx1", "fjxx2", "fjxx3", "yyx", "mmx", "ddx", "cskr", "cyt", "zg", "hj"})
            report.setText(str(name), text(name));
        report.setText(str("cje"), amount ? chequeStubAmount(*amount, currency) : QString());
    }
    return true;
}

void ChequeWindow::print(const Layout &layout)
{
    Report report;
    QString path;
    // Printing uses the prepared report; `path` matters only to design.
    if (prepareReport(layout, report, &path))
        ShowReport(report, this, m_ctx.ui());
}

void ChequeWindow::design(const Layout &layout)
{
    Report report;
    QString path;
    // The designer gets the data-folder path, so it works on that file even when the built-in
    // layout was loaded.
    if (prepareReport(layout, report, &path))
        designLayoutFile(report, path, this, m_ctx.ui());
}
