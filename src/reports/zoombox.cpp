/*
 * An editable combo box that turns a picked choice into fitChosen or zoomChosen, and a typed
 * percentage into zoomChosen. showZoom and showFit let the owner show the zoom really in use.
 * m_shown and m_shownFit remember it, so that text which can't be read can be put back.
 */
#include "reports/zoombox.h"

#include <QLineEdit>

#include <cmath>

ZoomBox::ZoomBox(const QList<Choice> &choices, QWidget *parent) : QComboBox(parent), m_choices(choices)
{
    setObjectName(QStringLiteral("zoomBox"));
    setAccessibleName(QStringLiteral("显示比例"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(6);
    for (const Choice &choice : m_choices)
        addItem(choice.text);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_choices.size())
            return;
        const Choice &choice = m_choices.at(index);
        if (choice.fit != Fit::None)
            emit fitChosen(choice.fit);
        else
            emit zoomChosen(choice.factor);
    });
    connect(lineEdit(), &QLineEdit::returnPressed, this, &ZoomBox::typed);
}

void ZoomBox::typed()
{
    QString text = currentText().trimmed();
    text.remove(QLatin1Char('%'));
    bool good = false;
    // "150%" loses its sign, reads as 150 and emits 1.5; zero, negatives and non-numbers fall
    // through to restoring the display.
    const double percent = text.toDouble(&good);
    if (good && percent > 0) {
        emit zoomChosen(percent / 100);
        return;
    }
    // Not a percentage: back to what is in use.
    if (m_shownFit != Fit::None)
        showFit(m_shownFit);
    else
        showZoom(m_shown);
}

void ZoomBox::showZoom(double factor)
{
    m_shown = factor;
    m_shownFit = Fit::None;
    for (int i = 0; i < m_choices.size(); ++i) {
        if (m_choices.at(i).fit == Fit::None && std::abs(m_choices.at(i).factor - factor) < 1e-6) {
            setCurrentIndex(i);
            return;
        }
    }
    // No fixed choice within 1e-6, so no item is current and the text shows the rounded
    // percentage: 1.25 shows "125%".
    setCurrentIndex(-1);
    setEditText(QStringLiteral("%1%").arg(std::lround(factor * 100)));
}

void ZoomBox::showFit(Fit fit)
{
    m_shownFit = fit;
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices.at(i).fit == fit)
            setCurrentIndex(i);
}
