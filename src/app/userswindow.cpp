/*
 * Shows the user accounts in a grid beside a form, and edits one row at a time, writing each
 * change through UserStore. The window is in one of three modes. In Browse, the form mirrors the
 * current row. In Edit and Insert, the edited row is copied into m_pending, and every keystroke
 * updates m_pending and the grid cells and sets m_dirty. Any move away from the edited row goes
 * through leaveEditing or mayLeaveRow: moving to another row, adding a row or closing the window.
 * A changed row is posted there, and an untouched one is discarded. m_rows keeps the rows as
 * stored, so cancelling restores the cells from it. m_filling silences the signals raised while
 * the code itself fills widgets.
 */
#include "app/userswindow.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "ui/uiservices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Compared with the context's current right in refresh. The result decides whether every account
// is listed and whether the manager-only inputs are shown.
const QString kManager = QStringLiteral("管理");

// Lets the window post or refuse before the cursor leaves the row in edit. A refused move also
// refuses the selection that would follow it, so the highlighted row stays the edited one.
class PostingSelectionModel : public QItemSelectionModel
{
public:
    // mayLeave receives the target row and answers whether the cursor may go there. Here it is
    // UsersWindow::mayLeaveRow, which may post the edited row before answering.
    PostingSelectionModel(QAbstractItemModel *model, QObject *parent, std::function<bool(int)> mayLeave)
        : QItemSelectionModel(model, parent), m_mayLeave(std::move(mayLeave))
    {
    }

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        // A move within the same row, to another column, needs no check. A move to another row
        // asks first. A false answer leaves the current index where it is, so currentRowChanged is
        // not emitted.
        if (index.row() != currentIndex().row() && !m_mayLeave(index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        // Only selecting and toggling are limited: every range must cover just the current row.
        // After a refused setCurrentIndex, the view's follow-up select names the target row and is
        // dropped here. Clearing and deselecting always pass.
        if (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)) {
            const int row = currentIndex().row();
            for (const QItemSelectionRange &range : selection)
                if (range.top() != row || range.bottom() != row)
                    return;
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    std::function<bool(int)> m_mayLeave;
};

} // namespace

// Only builds the widgets. The data is loaded by showEvent each time the window is shown.
UsersWindow::UsersWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    buildUi();
}

void UsersWindow::buildUi()
{
    setObjectName(QStringLiteral("TepassForm"));
    setWindowTitle(QStringLiteral("增加用户、设置权限、密码"));

    // Three columns, in the order setRowCells fills them: name, job, right.
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("用户"), QStringLiteral("职务"), QStringLiteral("权限")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("用户列表"));
    m_grid->setModel(m_model);
    // The view's own selection model is replaced by the posting one. The old model is deleted by
    // hand after setSelectionModel, because the view does not delete it.
    QItemSelectionModel *defaultSelection = m_grid->selectionModel();
    auto *selection =
        new PostingSelectionModel(m_model, m_grid, [this](int row) { return mayLeaveRow(row); });
    m_grid->setSelectionModel(selection);
    delete defaultSelection;
    // Cells are never edited in place. All input goes through the form, so the grid acts only as
    // the cursor.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the form instead of walking through its cells.
    m_grid->setTabKeyNavigation(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMinimumWidth(300);
    // Connected to the replacement model, because the default one is deleted above.
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onCurrentRowChanged(current.row()); });

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("uedit"));
    auto *nameLabel = new QLabel(QStringLiteral("用户："), this);
    nameLabel->setBuddy(m_name);

    m_staff = new QComboBox(this);
    m_staff->setObjectName(QStringLiteral("Syg"));
    m_staff->setPlaceholderText(QStringLiteral("选择员工"));
    auto *staffLabel = new QLabel(QStringLiteral("员工："), this);
    staffLabel->setBuddy(m_staff);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("DBEdit2"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *passwordLabel = new QLabel(QStringLiteral("密码"), this);
    passwordLabel->setBuddy(m_password);

    m_job = new QLineEdit(this);
    m_job->setObjectName(QStringLiteral("zwedit"));
    m_jobLabel = new QLabel(QStringLiteral("职务："), this);
    m_jobLabel->setObjectName(QStringLiteral("zwlab"));
    m_jobLabel->setBuddy(m_job);

    m_right = new QComboBox(this);
    m_right->setObjectName(QStringLiteral("qxedit"));
    m_right->addItems({QStringLiteral("管理"), QStringLiteral("财务"), QStringLiteral("操作"), QString()});
    m_rightLabel = new QLabel(QStringLiteral("权限："), this);
    m_rightLabel->setObjectName(QStringLiteral("qxlab"));
    m_rightLabel->setBuddy(m_right);

    auto *note = new QLabel(QStringLiteral("(管理权限可以操作所有功能)"), this);

    auto *form = new QGridLayout;
    form->setColumnStretch(1, 1);
    form->setColumnMinimumWidth(1, 200);
    // Each pair makes one form row. The note goes below the pairs, and an empty stretching row
    // after it keeps the form at the top.
    const QList<std::pair<QLabel *, QWidget *>> rows{{nameLabel, m_name},
                                                     {staffLabel, m_staff},
                                                     {passwordLabel, m_password},
                                                     {m_jobLabel, m_job},
                                                     {m_rightLabel, m_right}};
    for (int i = 0; i < rows.size(); ++i) {
        form->addWidget(rows[i].first, i, 0, Qt::AlignRight);
        form->addWidget(rows[i].second, i, 1);
    }
    form->addWidget(note, rows.size(), 0, 1, 2);
    form->setRowStretch(rows.size() + 1, 1);

    // The four row actions share this builder. Close is made separately because it connects to
    // QDialog::reject, which reaches done and its leaveEditing check.
    auto makeButton = [this](const QString &text, const char *name, void (UsersWindow::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_addBtn = makeButton(QStringLiteral("&A增加"), "addBtn", &UsersWindow::addRow);
    m_editBtn = makeButton(QStringLiteral("&E修改"), "editBtn", &UsersWindow::editRow);
    m_saveBtn = makeButton(QStringLiteral("&S保存"), "saveBtn", &UsersWindow::saveRow);
    m_delBtn = makeButton(QStringLiteral("&D删除"), "delBtn", &UsersWindow::deleteRow);
    m_closeBtn = new QPushButton(QStringLiteral("&X关闭"), this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_addBtn, m_editBtn, m_saveBtn, m_delBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_closeBtn);

    auto *top = new QHBoxLayout;
    top->addWidget(m_grid, 3);
    top->addLayout(form, 2);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(620, 320);

    // Tab follows the visual order: the grid, then the form inputs from top to bottom, then the
    // buttons.
    const QList<QWidget *> order{m_grid,   m_name,    m_staff,   m_password, m_job,     m_right,
                                 m_addBtn, m_editBtn, m_saveBtn, m_delBtn,   m_closeBtn};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The filter turns Enter into a move to the next input; see eventFilter.
    for (QWidget *w : inputChain())
        w->installEventFilter(this);

    // textEdited fires only when the user types, not on setText. So showRow filling the boxes
    // never marks the row dirty.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_mode == Mode::Browse)
            return;
        m_pending.name = text;
        pendingChanged();
    });
    connect(m_job, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_mode == Mode::Browse)
            return;
        m_pending.job = text;
        pendingChanged();
    });
    // currentIndexChanged also fires on programmatic changes, so m_filling guards it against
    // showRow and refresh.
    connect(m_right, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || m_mode == Mode::Browse)
            return;
        m_pending.right = m_right->currentText();
        pendingChanged();
    });
    // Picking a staff member copies the name into the name box and into the pending row, just as
    // typing it would.
    connect(m_staff, &QComboBox::activated, this, [this](int index) {
        if (m_mode == Mode::Browse || index < 0)
            return;
        m_name->setText(m_staff->itemText(index));
        m_pending.name = m_name->text();
        pendingChanged();
    });
    // The password is kept apart from m_pending. m_newPassword being set means the box was edited,
    // even if it was emptied, and updatePasswordHint then reports that the password will be
    // cleared.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_mode == Mode::Browse)
            return;
        m_newPassword = text;
        m_dirty = true;
        updatePasswordHint();
    });

    // Starts in Browse with an empty form; refresh fills it when the window is shown.
    setEditing(Mode::Browse);
    showRow(-1);
}

void UsersWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program reloads. A spontaneous show from the window system
    // keeps the rows and any edit in progress.
    if (!event->spontaneous())
        refresh();
}

void UsersWindow::done(int result)
{
    // A dirty row that fails to post keeps the dialog open; an untouched row is discarded first.
    if (!leaveEditing())
        return;
    const int row = currentRow();
    // Remembers the record id rather than the row index, so refresh can find the same account even
    // if the list order changed. 0 means no row.
    m_lastId = row >= 0 ? m_rows[row].id : 0;
    QDialog::done(result);
}

void UsersWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape first abandons the row in edit, as in a data grid; only then does it close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_mode != Mode::Browse) {
        cancelEditing();
        m_grid->setFocus();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool UsersWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries KeypadModifier, which is masked out so both Enter keys count.
        // Shift+Enter or Ctrl+Enter pass on unchanged.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            moveToNextInput(static_cast<QWidget *>(watched));
            // Consumed, so Enter never reaches the dialog's own key handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UsersWindow::moveToNextInput(QWidget *from)
{
    const QList<QWidget *> chain = inputChain();
    // indexOf gives -1 for a widget that is not in the chain, so the search would then start at
    // the grid.
    for (qsizetype i = chain.indexOf(from) + 1; i < chain.size(); ++i) {
        QWidget *w = chain[i];
        // Skips the hidden manager-only inputs and the combo boxes, which are disabled in Browse.
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Past the last input the next step is writing the row.
    if (m_saveBtn->isEnabled())
        m_saveBtn->setFocus(Qt::TabFocusReason);
    else
        m_grid->setFocus(Qt::TabFocusReason);
}

void UsersWindow::refresh()
{
    // Any edit is dropped without posting before the rows are replaced.
    cancelEditing();
    QList<UserRecord> users;
    m_ctx.attempt(this, [&] {
        // The right is read now, so a change made in this window last time counts at once.
        m_manager = m_ctx.currentRight() == kManager;
        UserStore store(m_ctx.db());
        if (m_manager) {
            users = store.all();
        } else if (const auto own = store.byId(m_ctx.currentUserId())) {
            // By the key, never the name: another account may carry the same name.
            users << *own;
        }
    });

    // m_filling stops onCurrentRowChanged and the right combo's handler from reacting while the
    // rows are removed and rebuilt.
    m_filling = true;
    m_model->removeRows(0, m_model->rowCount());
    m_rows = users;
    for (int row = 0; row < m_rows.size(); ++row) {
        m_model->appendRow({new QStandardItem, new QStandardItem, new QStandardItem});
        setRowCells(row, m_rows[row]);
    }
    m_filling = false;

    // A user without the manager right sees only the name, staff and password inputs, with no Add
    // or Delete button.
    const QList<QWidget *> managerOnly{m_jobLabel, m_job, m_rightLabel, m_right, m_addBtn, m_delBtn};
    for (QWidget *w : managerOnly)
        w->setVisible(m_manager);

    reloadStaffNames();

    // Defaults to the first row, or else the row whose id is m_lastId. For example, with ids 4, 9
    // and 12 and m_lastId 9, the cursor lands on row 1.
    int row = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_lastId != 0 && m_rows[i].id == m_lastId)
            row = i;
    // This move passes mayLeaveRow, because cancelEditing above already left the window in Browse.
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
    showRow(row);
    // Switching to Browse again refreshes the buttons for the new current row.
    setEditing(Mode::Browse);
    m_grid->setFocus();
}

void UsersWindow::reloadStaffNames()
{
    QStringList names;
    m_ctx.attempt(this, [&] { names = UserStore(m_ctx.db()).staffNames(); });
    m_staff->clear();
    m_staff->addItems(names);
    // No staff name is preselected, so the placeholder shows until one is chosen.
    m_staff->setCurrentIndex(-1);
}

QList<QWidget *> UsersWindow::inputChain() const
{
    return {m_grid, m_name, m_staff, m_password, m_job, m_right};
}

int UsersWindow::currentRow() const
{
    const int row = m_grid->selectionModel()->currentIndex().row();
    // Maps the view's cursor onto m_rows. It returns -1 when there is no cursor or the row lies
    // beyond m_rows.
    return row >= 0 && row < m_rows.size() ? row : -1;
}

void UsersWindow::setRowCells(int row, const UserRecord &user)
{
    m_model->item(row, 0)->setText(user.name);
    m_model->item(row, 1)->setText(user.job);
    m_model->item(row, 2)->setText(user.right);
}

void UsersWindow::showRow(int row)
{
    m_filling = true;
    // A row out of range, -1 included, clears the form with an empty record.
    const UserRecord user = row >= 0 && row < m_rows.size() ? m_rows[row] : UserRecord{};
    m_name->setText(user.name);
    m_job->setText(user.job);
    m_right->setCurrentIndex(m_right->findText(user.right));
    // The stored password is a hash and never comes back into the box.
    m_password->clear();
    m_filling = false;
    updatePasswordHint();
}

void UsersWindow::updatePasswordHint()
{
    // While editing, the hint follows the edited row; in Browse, it follows the cursor's row.
    const int row = m_mode == Mode::Browse ? currentRow() : m_editRow;
    QString hint;
    // An emptied box on an existing row means saving will clear the password. A new row has
    // nothing to clear, so it falls through to the other cases. With no row at all, the hint stays
    // empty.
    if (m_newPassword && m_newPassword->trimmed().isEmpty() && m_mode != Mode::Insert)
        hint = QStringLiteral("保存后将清除密码");
    else if (row >= 0 && m_rows[row].hasPassword)
        hint = QStringLiteral("已设置密码（不修改请留空）");
    else if (row >= 0)
        hint = QStringLiteral("未设置密码");
    m_password->setPlaceholderText(hint);
}

void UsersWindow::setEditing(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    // The edited row is fixed at the cursor when editing starts. Later cursor moves are checked
    // against this row.
    m_editRow = editing ? currentRow() : -1;
    // m_pending starts as the stored row, so only the fields the user types into differ from it.
    if (editing)
        m_pending = m_rows[m_editRow];
    // Every mode change forgets the typed password and the dirty flag.
    m_newPassword.reset();
    m_dirty = false;

    for (QLineEdit *e : {m_name, m_password, m_job})
        e->setReadOnly(!editing);
    m_right->setEnabled(editing);
    m_staff->setEnabled(editing);
    updateButtons();
    updatePasswordHint();
}

void UsersWindow::updateButtons()
{
    // Save is enabled only while editing. Edit and Delete need a current row.
    m_saveBtn->setEnabled(m_mode != Mode::Browse);
    const bool hasRow = currentRow() >= 0;
    m_editBtn->setEnabled(hasRow);
    m_delBtn->setEnabled(hasRow);
}

void UsersWindow::addRow()
{
    // The row in edit is written or discarded first. If the write fails, the add is cancelled.
    if (!leaveEditing())
        return;
    // m_rows and the model gain the empty row together, which keeps their indexes aligned. The
    // cursor moves to the new row while the window is still in Browse, so mayLeaveRow lets the
    // move pass before Insert starts.
    m_rows.append(UserRecord{});
    m_model->appendRow({new QStandardItem, new QStandardItem, new QStandardItem});
    m_grid->setCurrentIndex(m_model->index(m_rows.size() - 1, 0));
    setEditing(Mode::Insert);
    m_name->setFocus();
}

void UsersWindow::editRow()
{
    // Pressing Edit while already editing only returns focus to the name box.
    if (m_mode == Mode::Browse) {
        if (currentRow() < 0)
            return;
        setEditing(Mode::Edit);
    }
    m_name->setFocus();
    m_name->selectAll();
}

void UsersWindow::saveRow()
{
    // post shows its own messages when it fails, so nothing more is reported here.
    if (m_mode == Mode::Browse || !post())
        return;
    m_ctx.ui().message(this, QStringLiteral("资料已保存!"), QStringLiteral("信息"), MessageIcon::None);
    m_grid->setFocus();
}

void UsersWindow::deleteRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (!m_ctx.ui().ask(this, QStringLiteral("您是否真的要删除这笔用户记录吗?"), QStringLiteral("信息")))
        return;
    // Deleting an unsaved new row just drops it, because nothing is stored yet.
    if (m_mode == Mode::Insert) {
        cancelEditing();
        return;
    }
    const int id = m_rows[row].id;
    // If the store call fails, attempt returns false and the row stays in the list.
    if (!m_ctx.attempt(this, [&] { UserStore(m_ctx.db()).remove(m_ctx.currentUserId(), id); }))
        return;
    dropRow(row);
}

bool UsersWindow::post()
{
    // row is captured here because showSavedRow's setEditing resets m_editRow to -1.
    const int row = m_editRow;
    const std::optional<QString> password = m_newPassword;
    UserRecord stored;
    QString nameTaken;
    QString refusal;
    // attempt returns false for a failure other than the two caught here. The row then stays in
    // edit.
    if (!m_ctx.attempt(this, [&] {
            try {
                // The store reads the current user's right itself: the window's may be stale.
                stored = UserStore(m_ctx.db()).save(m_ctx.currentUserId(), m_rows[row], m_pending, password);
            } catch (const UserNameTaken &e) {
                nameTaken = e.message();
            } catch (const UserSaveRefused &e) {
                refusal = e.message();
            }
        }))
        return false;
    // A taken name keeps the edit open, with the name selected so it can be retyped.
    if (!nameTaken.isEmpty()) {
        m_ctx.ui().message(this, nameTaken, QStringLiteral("信息"), MessageIcon::Warning);
        m_name->setFocus();
        m_name->selectAll();
        return false;
    }
    // Any other refusal ends the edit and replaces the row with what the store holds now.
    if (!refusal.isEmpty()) {
        m_ctx.ui().message(this, refusal, QStringLiteral("信息"), MessageIcon::Warning);
        showStoredRow(row);
        return false;
    }
    // The record returned by the store becomes the row, so the list matches what was written.
    showSavedRow(row, stored);
    return true;
}

void UsersWindow::showSavedRow(int row, const UserRecord &user)
{
    m_rows[row] = user;
    // Browse is set first, so the cells are written from the saved record and the pending values
    // no longer apply.
    setEditing(Mode::Browse);
    setRowCells(row, user);
    // The form follows only if the cursor is still on this row.
    if (row == currentRow())
        showRow(row);
}

void UsersWindow::showStoredRow(int row)
{
    // A refused new row has nothing stored to show, so it is dropped.
    if (m_mode == Mode::Insert) {
        cancelEditing();
        return;
    }
    std::optional<UserRecord> now;
    // If the row cannot be read back, the edit is cancelled, which shows the row as it was loaded.
    if (!m_ctx.attempt(this, [&] { now = UserStore(m_ctx.db()).byId(m_rows[row].id); })) {
        cancelEditing();
        return;
    }
    // A record that is gone from the store is taken off the list.
    if (now)
        showSavedRow(row, *now);
    else
        dropRow(row);
}

void UsersWindow::dropRow(int row)
{
    // Browse is set first, so the cursor move below passes mayLeaveRow, and onCurrentRowChanged
    // shows the next row instead of cancelling. For example, dropping row 1 of 3 moves the cursor
    // to row 2, which becomes row 1 after the removal; dropping the last row, row 2, moves the
    // cursor to row 1.
    m_mode = Mode::Browse;
    // Move on to the next row before this one goes, as the grid's cursor would.
    const int next = row + 1 < m_rows.size() ? row + 1 : row - 1;
    m_grid->setCurrentIndex(next >= 0 ? m_model->index(next, 0) : QModelIndex());
    // With no row left, the cursor is cleared and the form is emptied explicitly.
    if (next < 0)
        showRow(-1);
    m_rows.removeAt(row);
    m_model->removeRow(row);
    // Refreshes the buttons and the password hint for the row the cursor is on now.
    setEditing(Mode::Browse);
}

bool UsersWindow::leaveEditing()
{
    if (m_mode == Mode::Browse)
        return true;
    // A changed row is posted, and the caller goes on only if the row was stored.
    if (m_dirty)
        return post();
    cancelEditing();
    return true;
}

void UsersWindow::cancelEditing()
{
    if (m_mode == Mode::Browse)
        return;
    const Mode mode = m_mode;
    const int row = m_editRow;
    // Browse is set before the model changes, so the cursor signals caused by removing the row are
    // handled as plain browsing.
    m_mode = Mode::Browse;
    if (mode == Mode::Insert) {
        m_rows.removeAt(row);
        m_model->removeRow(row);
    } else {
        // An edited row's cells return to the stored values kept in m_rows.
        setRowCells(row, m_rows[row]);
    }
    setEditing(Mode::Browse);
    // The form shows whichever row the cursor is on now.
    showRow(currentRow());
}

bool UsersWindow::mayLeaveRow(int target)
{
    // Leaving is always allowed while browsing or when staying on the edited row.
    if (m_mode == Mode::Browse || target == m_editRow)
        return true;
    // An untouched row is dropped once the cursor has moved (onCurrentRowChanged).
    return m_dirty ? post() : true;
}

void UsersWindow::onCurrentRowChanged(int row)
{
    if (m_filling)
        return;
    if (m_mode == Mode::Browse) {
        showRow(row);
        updateButtons();
    } else if (row != m_editRow) {
        cancelEditing();
    }
}

void UsersWindow::pendingChanged()
{
    m_dirty = true;
    // Each change is mirrored into the grid cells, so the row shows its pending values before it
    // is saved.
    setRowCells(m_editRow, m_pending);
}
