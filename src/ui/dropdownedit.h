#pragma once

#include <QLineEdit>

class QToolButton;

// A line edit with a narrow drop-down button inside its right edge; the button, F4 and
// Alt+Down open what the subclass offers. The button takes no focus, so Tab order stays that
// of the edits. A read-only edit opens nothing and greys its button.
class DropDownEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DropDownEdit(const QString &buttonName, QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    virtual void openDropDown() = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QToolButton *m_button;
};
