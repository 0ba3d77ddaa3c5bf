/*
 * A line edit base class that reserves kButtonWidth pixels of right text margin and keeps a tool
 * button in that strip. The button is resized with the edit. The button, F4 and Alt+Down all call
 * the subclass's openDropDown().
 */
#include "ui/dropdownedit.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kButtonWidth = 16;

} // namespace

DropDownEdit::DropDownEdit(const QString &buttonName, QWidget *parent)
    : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setArrowType(Qt::DownArrow);
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAccessibleName(buttonName);
    m_button->setToolTip(buttonName);
    setTextMargins(0, 0, kButtonWidth, 0);
    connect(m_button, &QToolButton::clicked, this, &DropDownEdit::openDropDown);
}

void DropDownEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // The button is inset by the frame width so it sits inside the border. For example, frame 2 on
    // a 120x24 edit puts the button at x 102, y 2, sized 16x20.
    m_button->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
}

void DropDownEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        if (!isReadOnly())
            openDropDown();
        // The key is accepted even when the edit is read-only, so F4 and Alt+Down never fall
        // through to QLineEdit's own handling.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DropDownEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange)
        m_button->setEnabled(!isReadOnly());
}
