/*
 * Builds a filter bar from ListFilter declarations. addFilters() creates each control through
 * makeControl(), which records it by name in m_controls and wires its change signal to
 * noteChange(). place() then lays the label and control into a grid of m_columns cells, each cell
 * being two layout columns. noteChange() restarts a zero-interval single-shot timer, so a burst of
 * changes yields one changed() carrying the last name. values(), setPastValues(), setPickerDates()
 * and clearTexts() all find controls by filter name.
 */
#include "ui/filterpanel.h"

#include "ui/datebox.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

FilterPanel::FilterPanel(int columns, QWidget *parent)
    : QWidget(parent), m_columns(columns), m_grid(new QGridLayout(this)), m_coalesce(new QTimer(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    // Keys typed while a search runs are taken together by the next one, not one by one.
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    // The name is read when the timer fires rather than at each change, which is what makes the
    // reported name the last one.
    connect(m_coalesce, &QTimer::timeout, this, [this] { emit changed(m_lastChanged); });
}

void FilterPanel::noteChange(const QString &name)
{
    m_lastChanged = name;
    // Calling start() on a running timer restarts it, so changes made before the event loop runs
    // collapse into one timeout.
    m_coalesce->start();
}

QWidget *FilterPanel::makeControl(const QString &name, const QString &label, const ListFilter &filter)
{
    QWidget *control = nullptr;
    switch (filter.kind) {
    case ListFilter::Kind::Smart: {
        auto *box = new SmartSearch;
        connect(box, &QLineEdit::textChanged, this, [this, name] { noteChange(name); });
        control = box;
        break;
    }
    case ListFilter::Kind::DateRange: {
        auto *box = new DateBox;
        connect(box, &QLineEdit::textChanged, this, [this, name] { noteChange(name); });
        control = box;
        break;
    }
    case ListFilter::Kind::Contains:
    case ListFilter::Kind::Equals:
    case ListFilter::Kind::Like: {
        // A PickBox is used here as a QLineEdit, so values() and clearTexts() treat it like a
        // plain text box.
        QLineEdit *box = filter.pastValues || filter.dropDown ? new PickBox : new QLineEdit;
        connect(box, &QLineEdit::textChanged, this, [this, name] { noteChange(name); });
        control = box;
        break;
    }
    case ListFilter::Kind::Check: {
        auto *box = new QCheckBox(label);
        connect(box, &QCheckBox::toggled, this, [this, name] { noteChange(name); });
        control = box;
        break;
    }
    case ListFilter::Kind::Choice: {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(box);
        for (int i = 0; i < filter.choices.size(); ++i) {
            auto *option = new QRadioButton(filter.choices.at(i).first);
            // Each radio button gets a distinct object name: the filter name, an underscore and
            // its index.
            option->setObjectName(name + QLatin1Char('_') + QString::number(i));
            // The first option starts checked, so a choice with options always has a selection.
            option->setChecked(i == 0);
            group->addButton(option, i);
            row->addWidget(option);
        }
        row->addStretch();
        // idToggled fires for the button turned off as well as the one turned on. Reacting only to
        // "on" counts each switch once.
        connect(group, &QButtonGroup::idToggled, this, [this, name](int, bool on) {
            if (on)
                noteChange(name);
        });
        m_choices.insert(name, group);
        control = box;
        break;
    }
    }
    control->setObjectName(name);
    // Mnemonic ampersands are dropped from the accessible name, so "&Name" is read as "Name".
    control->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    if (!filter.hint.isEmpty()) {
        control->setToolTip(filter.hint);
        control->setAccessibleDescription(filter.hint);
    }
    m_controls.insert(name, control);
    return control;
}

void FilterPanel::place(QWidget *label, QWidget *control, int span, bool newRow, const QString &note)
{
    // A span of 0 or less takes what is left of the row, at least one cell. A larger span is
    // capped at the row width. For example, with 4 columns and m_cell 1, span 0 gives 3 cells and
    // span 6 gives 4.
    const int cells = span <= 0 ? qMax(1, m_columns - m_cell) : qMin(span, m_columns);
    // A row break happens when asked for, unless the row is still empty, or when the cells would
    // not fit. For example, with 4 columns, m_cell 3 and 2 cells, the control moves to cell 0 of
    // the next row.
    if ((newRow && m_cell > 0) || m_cell + cells > m_columns) {
        ++m_row;
        m_cell = 0;
    }
    // Each cell is two grid columns. A label takes the first column and the control gets the rest,
    // so 2 cells with a label give the control 3 grid columns.
    int column = m_cell * 2;
    int width = cells * 2;
    if (label) {
        m_grid->addWidget(label, m_row, column);
        ++column;
        --width;
    }
    if (note.isEmpty()) {
        m_grid->addWidget(control, m_row, column, 1, width);
    } else {
        auto *line = new QHBoxLayout;
        line->addWidget(control, 1);
        line->addWidget(new QLabel(note));
        m_grid->addLayout(line, m_row, column, 1, width);
    }
    m_cell += cells;
    // Filling the row exactly moves on to the next row, so the following place() starts at cell 0.
    if (m_cell >= m_columns) {
        ++m_row;
        m_cell = 0;
    }
}

void FilterPanel::addFilters(const QList<ListFilter> &filters)
{
    for (const ListFilter &f : filters) {
        m_filters << f;
        // Creates the control and a label that is its buddy, so the label's mnemonic focuses the
        // control, then places both.
        auto labelled = [&](const QString &name, const QString &text, int span, bool newRow, const QString &note) {
            QWidget *control = makeControl(name, text, f);
            auto *label = new QLabel(text);
            label->setBuddy(control);
            place(label, control, span, newRow, note);
        };
        switch (f.kind) {
        case ListFilter::Kind::DateRange:
            // A date range becomes two labelled boxes of one cell each. The "from" box honours
            // newRow, while the "to" box follows it and carries the note.
            labelled(f.name, f.label, 1, f.newRow, {});
            labelled(f.toName, f.toLabel, 1, false, f.note);
            break;
        case ListFilter::Kind::Check:
            // A tick box carries its own label.
            place(nullptr, makeControl(f.name, f.label, f), f.span, f.newRow, f.note);
            break;
        default:
            labelled(f.name, f.label, f.span, f.newRow, f.note);
            break;
        }
    }
}

void FilterPanel::addWidget(QWidget *widget, int span, bool newRow)
{
    place(nullptr, widget, span, newRow);
}

QVariantMap FilterPanel::values() const
{
    QVariantMap values;
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it)
        values.insert(it.key(), qMax(0, it.value()->checkedId()));
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        // A choice's container is a plain QWidget and matches neither branch below, so the index
        // stored above stays.
        if (const auto *box = qobject_cast<const QCheckBox *>(it.value()))
            values.insert(it.key(), box->isChecked());
        else if (const auto *edit = qobject_cast<const QLineEdit *>(it.value()))
            values.insert(it.key(), edit->text());
    }
    return values;
}

QWidget *FilterPanel::control(const QString &name) const
{
    return m_controls.value(name);
}

QList<ListFilter> FilterPanel::pastValueFilters() const
{
    QList<ListFilter> filters;
    for (const ListFilter &f : m_filters)
        if (f.pastValues && (f.kind == ListFilter::Kind::Contains || f.kind == ListFilter::Kind::Equals ||
                             f.kind == ListFilter::Kind::Like))
            filters << f;
    return filters;
}

void FilterPanel::setPastValues(const QList<QStringList> &values)
{
    const QList<ListFilter> filters = pastValueFilters();
    // Lists are paired by position with pastValueFilters(). Extra entries on either side are
    // ignored, and a control that is not a PickBox is skipped.
    for (int i = 0; i < filters.size() && i < values.size(); ++i)
        if (auto *box = control<PickBox>(filters.at(i).name))
            box->setValues(values.at(i));
}

void FilterPanel::clearTexts()
{
    for (QWidget *control : std::as_const(m_controls))
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Blocking signals keeps the clear from reaching noteChange(), so no changed()
            // follows.
            const QSignalBlocker quiet(edit);
            edit->clear();
        }
}

void FilterPanel::setPickerDates(const QDate &from, const QDate &to)
{
    for (const ListFilter &f : std::as_const(m_filters)) {
        if (f.kind != ListFilter::Kind::DateRange)
            continue;
        // Each end of the range is looked up by its own name. A name with no DateBox is skipped.
        if (auto *box = control<DateBox>(f.name))
            box->setPickerDate(from);
        if (auto *box = control<DateBox>(f.toName))
            box->setPickerDate(to);
    }
}
