/*
 * Builds a declared list page: a filter bar, the main DataGrid, named button bars, and either a
 * detail grid (optionally with a side detail) or a widget beside the list, plus command buttons
 * and a pop-up menu made from the declared actions. A filter change runs the search that owns that
 * filter. present() stores the statement, feeds the grid through the tick store or an editable
 * table, and emits listShown, which recounts the note. A change of current row reloads the detail
 * grids and emits currentKeyChanged only when the key really differs. runAction checks scope,
 * right, refusal and question, then runs the action in a transaction and reads the list again.
 * Each non-spontaneous show rereads the list; past filter values are read only once.
 */
#include "ui/listpage.h"

#include "app/appcontext.h"
#include "app/userdate.h"
#include "db/database.h"
#include "export/exportgrid.h"
#include "list/listedrows.h"
#include "list/tickedrows.h"
#include "ui/datagrid.h"
#include "ui/datagridexport.h"
#include "ui/filterpanel.h"
#include "ui/rightguard.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

ListPage::ListPage(AppContext &ctx, Declaration declaration, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_decl(std::move(declaration)), m_filters(new FilterPanel(m_decl.filterColumns)),
      m_list(new DataGrid(ctx.ui()))
{
    setObjectName(m_decl.objectName);

    // The filter bar, with the command buttons where the declaration puts them.
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    bool buttonsPlaced = false;
    // Filters are added search by search in declared order. The button row follows the first
    // filter named buttonsAfter, or is added after all filters when no name matches.
    for (const Search &search : std::as_const(m_decl.searches)) {
        for (const ListFilter &f : search.query.filters) {
            m_filters->addFilters({f});
            if (!buttonsPlaced && !m_decl.buttonsAfter.isEmpty() && f.name == m_decl.buttonsAfter) {
                m_filters->addWidget(buttons);
                buttonsPlaced = true;
            }
        }
    }
    if (!buttonsPlaced)
        m_filters->addWidget(buttons, 0, true);
    // Bad date text is flagged before the search runs, so the message and the new list appear
    // together.
    connect(m_filters, &FilterPanel::changed, this, [this](const QString &name) {
        showDateProblems();
        runSearch(searchOf(name));
    });
    m_dateProblem = new QLabel;
    m_dateProblem->setObjectName(QStringLiteral("dateProblem"));
    m_dateProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_dateProblem->hide();

    m_list->setObjectName(m_decl.listObjectName);
    m_list->setAccessibleName(m_decl.listAccessibleName);
    m_list->setColumns(m_decl.columns);
    m_list->setTotalsInBackground(m_decl.totalsInBackground);
    // A tick table makes each tick click write through TickedRows at once. Otherwise the list is
    // editable only when editTable is declared.
    if (!m_decl.tickTable.isEmpty()) {
        m_list->setTickWriter(m_decl.tickField,
                              [this](const QVariant &rowKey, bool ticked) { tickedRows().setTicked(rowKey, ticked); });
    } else {
        m_list->setReadOnly(m_decl.editTable.isEmpty());
    }
    if (!m_decl.rowColors.field.isEmpty() || m_decl.rowColors.rule) {
        const RowColors colors = m_decl.rowColors;
        // The rule returns a packed RGB value; a row with no value keeps the grid's default
        // background.
        m_list->setRowColor([colors](const QSqlRecord &row) -> std::optional<QColor> {
            const std::optional<unsigned> rgb = colors.colorOf(row);
            if (!rgb)
                return std::nullopt;
            return QColor::fromRgb(static_cast<QRgb>(*rgb));
        });
    }
    connect(m_list, &DataGrid::currentRowChanged, this, [this] { reloadDetail(); });
    // An empty list says why rather than looking broken.
    bool searched = false;
    for (const Search &search : std::as_const(m_decl.searches))
        searched = searched || !search.query.filters.isEmpty();
    m_list->setEmptyHint(searched ? QStringLiteral("没有符合条件的记录。") : QStringLiteral("还没有记录。"));
    keepWidths(m_list);

    auto *listBox = new QWidget;
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    if (!m_decl.listHint.isEmpty())
        listLayout->addWidget(new QLabel(m_decl.listHint));
    listLayout->addWidget(m_list, 1);
    if (m_decl.note) {
        m_note = new QLabel;
        m_note->setObjectName(QStringLiteral("listNote"));
        m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        listLayout->addWidget(m_note);
        // Connected to listShown, so every search and refresh recounts the note.
        connect(this, &ListPage::listShown, this, &ListPage::updateNote);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filters);
    layout->addWidget(m_dateProblem);
    // Each bar is a row ending in a stretch, stored under its name in m_bars. Buttons from
    // buildCommands and controls from addToBar are inserted before that stretch, so they line up
    // on the left.
    for (const Bar &bar : std::as_const(m_decl.bars)) {
        if (!bar.caption.isEmpty())
            layout->addWidget(new QLabel(bar.caption));
        auto *row = new QHBoxLayout;
        row->addStretch();
        layout->addLayout(row);
        m_bars.insert(bar.name, row);
    }
    if (m_decl.detail) {
        m_detail = new DataGrid(ctx.ui());
        m_detail->setObjectName(m_decl.detail->objectName);
        m_detail->setAccessibleName(m_decl.detail->accessibleName);
        m_detail->setColumns(m_decl.detail->columns);
        keepWidths(m_detail);
        // The detail is editable only when it declares a rows source. A strip detail is forced
        // read-only, sized to stripRows rows, and placed under the list. Otherwise the list and
        // detail share a vertical splitter in a 3:2 ratio.
        m_detail->setReadOnly(!m_decl.detail->rows);
        if (m_decl.detail->alternateRowColor.isValid())
            m_detail->setAlternateRowColor(m_decl.detail->alternateRowColor);
        if (m_decl.detail->stripRows > 0) {
            m_detail->setReadOnly(true);
            m_detail->setFixedHeight(m_detail->heightForRows(m_decl.detail->stripRows));
            layout->addWidget(listBox, 1);
            auto *title = new QLabel(m_decl.detail->accessibleName + QStringLiteral("："));
            title->setBuddy(m_detail);
            layout->addWidget(title);
            layout->addWidget(m_detail);
        } else {
            auto *split = new QSplitter(Qt::Vertical);
            split->addWidget(listBox);
            if (m_decl.sideDetail) {
                m_sideDetail = new DataGrid(ctx.ui());
                m_sideDetail->setObjectName(m_decl.sideDetail->objectName);
                m_sideDetail->setAccessibleName(m_decl.sideDetail->accessibleName);
                m_sideDetail->setColumns(m_decl.sideDetail->columns);
                keepWidths(m_sideDetail);
                m_sideDetail->setReadOnly(true);
                auto *side = new QSplitter(Qt::Horizontal);
                side->addWidget(m_detail);
                side->addWidget(m_sideDetail);
                split->addWidget(side);
            } else {
                split->addWidget(m_detail);
            }
            split->setStretchFactor(0, 3);
            split->setStretchFactor(1, 2);
            layout->addWidget(split, 1);
        }
    } else if (m_decl.besideList) {
        auto *split = new QSplitter(Qt::Horizontal);
        split->addWidget(listBox);
        split->addWidget(m_decl.besideList);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        layout->addWidget(split, 1);
    } else {
        layout->addWidget(listBox, 1);
    }

    // Commands are built after the bars exist, so a button that names a bar finds its row.
    buildCommands(buttons);
    if (m_decl.searchOnOpen && !m_decl.searches.isEmpty())
        runSearch(0);
}

// The slots keep references into m_decl.actions, so that list must stay unchanged for as long as
// the page lives.
void ListPage::buildCommands(QWidget *buttons)
{
    for (const ListAction &action : std::as_const(m_decl.actions)) {
        if (action.inMenu) {
            if (!m_menu) {
                m_menu = new QMenu(this);
                m_menu->setObjectName(m_decl.menuObjectName);
            }
            QAction *entry = m_menu->addAction(action.caption);
            entry->setObjectName(action.objectName);
            connect(entry, &QAction::triggered, this, [this, &action] { runAction(action); });
            continue;
        }
        auto *button = new QPushButton(action.caption);
        button->setObjectName(action.objectName);
        button->setAutoDefault(false);
        // An unknown or empty bar name puts the button in the filter bar's button row.
        if (QHBoxLayout *bar = m_bars.value(action.bar))
            bar->insertWidget(bar->count() - 1, button);
        else
            buttons->layout()->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, &action] {
            if (action.opensMenu) {
                if (m_menu)
                    m_menu->popup(QCursor::pos());
                return;
            }
            runAction(action);
        });
    }
    if (m_menu) {
        QTableView *view = m_list->view();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // A right-click on a row makes it current first, so CurrentRow menu actions act on the
        // clicked row. A click on empty space keeps the current row.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            const QModelIndex at = view->indexAt(pos);
            if (at.isValid())
                m_list->setCurrentRow(at.row());
            m_menu->popup(view->viewport()->mapToGlobal(pos));
        });
    }
}

// Returns the first search that declares a filter of this name. An unknown name falls back to
// search 0.
int ListPage::searchOf(const QString &control) const
{
    for (int i = 0; i < m_decl.searches.size(); ++i)
        if (m_decl.searches.at(i).query.filter(control))
            return i;
    return 0;
}

void ListPage::runSearch(int index)
{
    // With no searches declared, runSearch(0) does nothing.
    if (index < 0 || index >= m_decl.searches.size())
        return;
    const Search &search = m_decl.searches.at(index);
    present(search.query.statement(m_ctx.db(), m_filters->values()), search);
}

void ListPage::showStatement(const ListStatement &statement, bool keyRepeats)
{
    present(statement, Search{{}, keyRepeats});
}

// m_statement keeps the statement without ticks. refresh, currentKey and the note count all work
// from it.
void ListPage::present(const ListStatement &statement, const Search &search)
{
    const bool keyRepeats = search.keyRepeats;
    m_list->setSumsOncePerKey(search.sumsOncePerKey, search.footerText);
    m_statement = statement;
    m_keyRepeats = keyRepeats;
    // The grid announces its new current row, even none, which reopens the detail.
    const ListStatement shown =
        m_decl.tickTable.isEmpty() ? statement : tickedRows().withTicks(statement, m_decl.tickField);
    if (!m_decl.editTable.isEmpty())
        m_list->setTable(m_ctx.db(), listedRows(shown, m_decl.editTable));
    else
        m_list->setQuery(m_ctx.db(), shown.select, shown.params, shown.orderBy, shown.key);
    emit listShown();
}

// Each count request takes the next number, and a result whose number is not the latest is
// dropped: if requests 4 and 5 are in flight, 4 finishing late is ignored. An error shows as the
// note, a count of 0 clears it, and any other count fills the note's %1.
void ListPage::updateNote()
{
    if (!m_decl.note || m_statement.select.isEmpty())
        return;
    if (!m_noteReader) {
        m_noteReader = std::make_unique<TotalsWorker>();
        connect(m_noteReader.get(), &TotalsWorker::finished, this,
                [this](quint64 number, const QVariantList &row, const QString &error) {
                    if (number != m_noteNumber)
                        return;
                    const qlonglong n = row.value(0).toLongLong();
                    m_note->setText(!error.isEmpty() ? error : n == 0 ? QString() : m_decl.note->text.arg(n));
                });
    }
    const ListStatement count = m_decl.note->count(m_ctx.db().dialect(), m_statement);
    m_noteReader->request(++m_noteNumber, m_ctx.db().target(), count.select, count.params);
}

TickedRows ListPage::tickedRows() const
{
    // Built afresh on each call, always with the first search's key, whichever search is shown.
    return TickedRows(m_ctx.db(), m_ctx.session(), m_decl.tickTable, m_decl.searches.value(0).query.key,
                      m_decl.tickKeyKind);
}

// When nothing has been shown yet, this returns true. The row and key are taken before rereading
// so the cursor can be put back afterwards. With onKey, the grid's result is returned as is.
bool ListPage::refresh(const QVariant &onKey)
{
    if (m_statement.select.isEmpty())
        return true;
    const int row = m_list->currentRow();
    const QVariant key = currentKey();
    const bool ok = m_list->refresh(onKey);
    emit listShown();
    if (!onKey.isNull())
        return ok;
    // The grid finds the row again by its key; where a row is listed more than once, stay on
    // the very copy the cursor was on.
    if (ok && m_keyRepeats && row >= 0 && m_list->currentRow() != row &&
        m_list->value(row, m_statement.key) == key)
        m_list->setCurrentRow(row);
    return ok;
}

// The key is looked for under the current filters first. If it is missing, the filter texts are
// cleared, the first search is run, and the key is looked for again; the result of that second
// lookup is returned.
bool ListPage::showRow(const QVariant &key)
{
    const bool ok = refresh(key);
    if (!ok || key.isNull() || currentKey() == key)
        return ok;
    m_filters->clearTexts();
    runSearch(0);
    return refresh(key);
}

QVariant ListPage::currentKey() const
{
    const int row = m_list->currentRow();
    // With no current row or no key column, the key is null.
    return row < 0 || m_statement.key.isEmpty() ? QVariant() : m_list->value(row, m_statement.key);
}

QSqlRecord ListPage::currentRecord() const
{
    return m_list->currentRow() < 0 ? QSqlRecord() : m_list->currentRecord();
}

void ListPage::reloadDetail()
{
    const QVariant key = currentKey();
    // A rows-based detail is reopened on the current record's rows, filtered through needingRight
    // when a right is declared; a strip detail is made read-only again after each setTable. Query
    // details are built from the current record, which is an empty record when no row is current.
    if (m_detail && m_decl.detail->rows) {
        m_detail->setTable(m_ctx.db(), detailRows());
        if (m_decl.detail->stripRows > 0)
            m_detail->setReadOnly(true);
    } else if (m_detail) {
        const ListStatement s = m_decl.detail->statement(currentRecord());
        m_detail->setQuery(m_ctx.db(), s.select, s.params, s.orderBy, s.key);
    }
    if (m_sideDetail) {
        const ListStatement s = m_decl.sideDetail->statement(currentRecord());
        m_sideDetail->setQuery(m_ctx.db(), s.select, s.params, s.orderBy, s.key);
    }
    if (key != m_shownKey) {
        m_shownKey = key;
        emit currentKeyChanged(key);
    }
}

void ListPage::trigger(const QString &objectName)
{
    // Runs the first action with this object name, as its button would; an unknown name does
    // nothing.
    for (const ListAction &action : std::as_const(m_decl.actions))
        if (action.objectName == objectName) {
            if (action.opensMenu && m_menu)
                m_menu->popup(QCursor::pos());
            else
                runAction(action);
            return;
        }
}

TableRows ListPage::detailRows()
{
    const TableRows rows = m_decl.detail->rows(currentRecord());
    return m_decl.detail->right ? needingRight(m_ctx, rows, *m_decl.detail->right) : rows;
}

void ListPage::runAction(const ListAction &action)
{
    const QString info = QStringLiteral("信息");
    // An export writes the grid as shown and skips the scope, right, refusal and question steps.
    if (!action.exportTitle.isEmpty()) {
        DataGridExportSource source(*m_list);
        ExportGridToExcel(source, action.exportTitle, m_ctx.ui(), this);
        return;
    }
    const QSqlRecord row = action.scope == ListAction::Scope::CurrentRow ? currentRecord() : QSqlRecord();
    // A CurrentRow action with no current row returns without any message.
    if (action.scope == ListAction::Scope::CurrentRow && row.isEmpty())
        return;
    if (action.right && !m_ctx.allowed(*action.right, this))
        return;
    if (action.refuse) {
        const QString refusal = action.refuse(row);
        if (!refusal.isEmpty()) {
            m_ctx.ui().message(this, refusal, action.refusalCaption, MessageIcon::Warning);
            return;
        }
    }
    if (!action.question.isEmpty() && !m_ctx.ui().ask(this, action.question, action.questionCaption))
        return;
    QString refusal;
    // One user action, whole or not at all, however many statements the stores run for it.
    if (!m_ctx.attempt(this, [&] {
            if (!action.writes) {
                refusal = action.run ? action.run(row) : QString();
                return;
            }
            Transaction t(m_ctx.db());
            refusal = action.run ? action.run(row) : QString();
            t.commit();
        }))
        return;
    // A refusal is shown, yet the list is still reread. The caption toggle and the done message
    // happen only when there is no refusal.
    if (!refusal.isEmpty())
        m_ctx.ui().message(this, refusal, info, MessageIcon::Warning);
    if (action.refreshAfter)
        refresh();
    if (refusal.isEmpty() && !action.toggledCaption.isEmpty()) {
        if (auto *button = findChild<QPushButton *>(action.objectName))
            button->setText(button->text() == action.caption ? action.toggledCaption : action.caption);
    }
    if (refusal.isEmpty() && !action.doneMessage.isEmpty())
        m_ctx.ui().message(this, action.doneMessage, info, MessageIcon::Information);
}

// m_barControls holds the next insert position for each bar, so added controls keep call order and
// sit before the command buttons. Example: a label and a combo go in at 0 and 1, and 2 is stored
// for the next call. A label is the control's buddy and, without its '&', its accessible name. An
// unknown bar is ignored.
void ListPage::addToBar(const QString &bar, QWidget *control, const QString &label)
{
    QHBoxLayout *row = m_bars.value(bar);
    if (!row)
        return;
    int at = m_barControls.value(bar);
    if (!label.isEmpty()) {
        auto *text = new QLabel(label);
        text->setBuddy(control);
        control->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        row->insertWidget(at++, text);
    }
    row->insertWidget(at++, control);
    m_barControls.insert(bar, at);
}

void ListPage::showDateProblems()
{
    // A date box that holds no date is told, never taken silently as "no date range".
    QStringList wrong;
    // Both ends of every date-range filter in every search are checked; blank text is fine. Each
    // bad text is listed in quotes, with today's date given as an example of the format.
    const QVariantMap values = m_filters->values();
    for (const Search &search : std::as_const(m_decl.searches))
        for (const ListFilter &f : search.query.filters) {
            if (f.kind != ListFilter::Kind::DateRange)
                continue;
            for (const QString &name : {f.name, f.toName}) {
                const QString text = values.value(name).toString().trimmed();
                if (!text.isEmpty() && !parseUserDate(text))
                    wrong << QStringLiteral("“%1”").arg(text);
            }
        }
    m_dateProblem->setText(wrong.isEmpty() ? QString()
                                           : QStringLiteral("%1不是有效的日期（例如 %2），日期范围没有生效。")
                                                 .arg(wrong.join(QStringLiteral("、")), shortDateText(m_ctx.today())));
    m_dateProblem->setVisible(!wrong.isEmpty());
}

void ListPage::loadPastValues()
{
    // The flag is set first, so an empty or failed read is not retried on a later show.
    m_pastValuesLoaded = true;
    const QList<ListFilter> filters = m_filters->pastValueFilters();
    if (filters.isEmpty())
        return;
    QStringList columns;
    for (const ListFilter &f : filters)
        columns << (f.pastValuesColumn.isEmpty() ? f.columns.value(0) : f.pastValuesColumn);
    const QString table = m_decl.searches.value(0).query.table;
    // Values the context already remembers for this table and columns are used at once, with no
    // read.
    if (const auto known = m_ctx.knownPastValues(table, columns)) {
        m_filters->setPastValues(*known);
        return;
    }
    // Years of orders take a while to read: the window shows at once and the drop-downs fill
    // when the values are in, read on a connection of their own.
    m_pastValuesReader = std::make_unique<TotalsWorker>();
    connect(m_pastValuesReader.get(), &TotalsWorker::finished, this,
            [this, table, columns](quint64, const QVariantList &row, const QString &error) {
                if (error.isEmpty()) {
                    QList<QStringList> lists;
                    for (const QVariant &list : row)
                        lists << list.toStringList();
                    m_ctx.rememberPastValues(table, columns, lists);
                    m_filters->setPastValues(lists);
                } else {
                    // Drop-downs are a help: without them the boxes still take typed text.
                    qWarning("past values not read: %s", qPrintable(error));
                }
                // The worker is the sender of the signal being handled, so it is released to
                // deleteLater rather than destroyed here. pastValuesLoaded is emitted after a
                // failure as well.
                m_pastValuesReader.release()->deleteLater();
                emit pastValuesLoaded();
            });
    m_pastValuesReader->request(1, m_ctx.db().target(), [table, columns](Database &db) {
        QVariantList row;
        for (const QStringList &list : db.distinctTexts(table, columns))
            row << list;
        return row;
    });
}

void ListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The pickers offer the last 30 days up to today, set again on each show. A spontaneous show
    // comes from the window system, such as un-minimising, and does not reread the list.
    const QDate today = m_ctx.today();
    m_filters->setPickerDates(today.addDays(-30), today);
    if (!m_pastValuesLoaded)
        loadPastValues();
    // Every showing reads the list again, the first one too (a window may be made long before
    // it is first shown), as rows may have been saved or changed meanwhile.
    if (!event->spontaneous())
        refresh();
}

void ListPage::keepWidths(DataGrid *grid)
{
    // The page's and the grid's names make the list's name: the same list in every window that
    // shows it, and apart from the other lists of the program.
    if (!m_decl.objectName.isEmpty() && !grid->objectName().isEmpty())
        grid->setWidthsKey(m_decl.objectName + QLatin1Char('/') + grid->objectName());
}
