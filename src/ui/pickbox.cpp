#include "ui/pickbox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QScrollBar>
#include <QStringListModel>

PickBox::PickBox(QWidget *parent)
    : DropDownEdit(QStringLiteral("选择"), parent), m_values(new QStringListModel(this)),
      m_completer(new QCompleter(m_values, this))
{
    // Attached with setWidget() rather than setCompleter(): the list opens on request only,
    // never while the user types.
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(16);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &value) {
                setText(value);
                emit picked(value);
            });
}

void PickBox::setValues(const QStringList &values)
{
    m_values->setStringList(values);
}

QStringList PickBox::values() const
{
    return m_values->stringList();
}

void PickBox::openDropDown()
{
    if (m_values->rowCount() == 0)
        return;
    // Opens on the typed value when the list holds it.
    m_completer->setCompletionPrefix(text());
    QAbstractItemView *popup = m_completer->popup();
    const int wanted = popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8;
    m_completer->complete(QRect(0, 0, qMax(width(), wanted), height()));
}

QAbstractItemView *PickBox::list() const
{
    return m_completer->popup();
}
