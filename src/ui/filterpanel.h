#pragma once

#include "list/listquery.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QTimer;

// The filter bar of a list, built from the list's filter declarations: each filter gets its
// control (a smart search box, two date boxes, a box with a drop-down of past values, a tick
// box) with a buddy label, the filter's name as object name and the label as accessible name,
// laid out as label-and-box cells, `columns` cells to a row. Changes of any control are taken
// together: changed() comes once when the event loop is next free, naming the control changed
// last, however many keys were typed meanwhile.
class FilterPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FilterPanel(int columns = 4, QWidget *parent = nullptr);

    void addFilters(const QList<ListFilter> &filters);
    // Puts a widget (a row of buttons) into the next `span` cells; 0 takes the rest of the row.
    void addWidget(QWidget *widget, int span = 0, bool newRow = false);

    // The values by filter name (a date range by both its names): texts, and true/false for
    // tick boxes; what ListQuery::statement() takes.
    QVariantMap values() const;
    QWidget *control(const QString &name) const;
    QStringList controlNames() const { return m_controls.keys(); }
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }

    // The filters whose drop-downs offer past values, and those values in the same order.
    QList<ListFilter> pastValueFilters() const;
    void setPastValues(const QList<QStringList> &values);
    // The days the date boxes' calendars open on while the boxes are empty.
    void setPickerDates(const QDate &from, const QDate &to);
    // Empties every text box (finds, dates, pick boxes) without a change being told; tick
    // boxes and choices, which set a mode rather than find, stay.
    void clearTexts();

signals:
    void changed(const QString &lastChanged);

private:
    void place(QWidget *label, QWidget *control, int span, bool newRow, const QString &note = {});
    QWidget *makeControl(const QString &name, const QString &label, const ListFilter &filter);
    void noteChange(const QString &name);

    int m_columns;
    QGridLayout *m_grid;
    int m_row = 0;
    int m_cell = 0;
    QList<ListFilter> m_filters;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QButtonGroup *> m_choices; // by the choice's name; its box is in m_controls
    QTimer *m_coalesce;
    QString m_lastChanged;
};
