#pragma once

#include "ui/dropdownedit.h"

#include <QStringList>

class QAbstractItemView;
class QCompleter;
class QStringListModel;

// A text box with a drop-down list of values (e.g. the distinct values stored in a column).
// Choosing a value copies it into the box and emits picked(); typing stays free.
class PickBox : public DropDownEdit
{
    Q_OBJECT

public:
    explicit PickBox(QWidget *parent = nullptr);

    void setValues(const QStringList &values);
    QStringList values() const;

    // Opens the list; nothing happens when it is empty.
    void openDropDown() override;
    // The drop-down list while it is open.
    QAbstractItemView *list() const;

signals:
    void picked(const QString &value);

private:
    QStringListModel *m_values;
    QCompleter *m_completer;
};
