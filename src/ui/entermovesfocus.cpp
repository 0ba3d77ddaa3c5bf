/*
 * Installs one shared event filter on a form's focusable inputs. The filter is parented to the
 * form, so it lives as long as the form. It turns a plain Enter on a push or tool button into a
 * click. On any other input it sends a synthesized Tab, which moves focus the way Tab would.
 */
#include "ui/entermovesfocus.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

class EnterFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The static_cast holds because enterMovesFocus installs this filter only on widgets.
        auto *widget = static_cast<QWidget *>(watched);
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            button->click();
            return true;
        }
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            button->click();
            return true;
        }
        // Tab goes through the widget's own focus chain, focus proxies and all.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &tab);
        // Returning true swallows the Enter, so the widget does not also act on it.
        return true;
    }
};

bool insideItemView(const QWidget *w)
{
    // Every ancestor is checked, so widgets anywhere under an item view, such as editors a grid
    // opens, keep the view's own Enter handling.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

} // namespace

void enterMovesFocus(QWidget *form)
{
    auto *filter = new EnterFilter(form);
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (insideItemView(w))
            continue;
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // Clearing both flags stops a dialog from routing Enter to a default button before the
            // filter sees the key.
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        // A spin box or combo box takes the keys for its inner line edit.
        const bool inner =
            qobject_cast<QLineEdit *>(w) && (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
                                             qobject_cast<QComboBox *>(w->parentWidget()));
        const bool input = (qobject_cast<QLineEdit *>(w) && !inner) || qobject_cast<QAbstractSpinBox *>(w) ||
                           qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w);
        // Widgets with NoFocus, such as DropDownEdit's button, never receive keys, so they get no
        // filter.
        if (input && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(filter);
    }
}
