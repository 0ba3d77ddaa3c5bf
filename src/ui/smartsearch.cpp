#include "ui/smartsearch.h"

SmartSearch::SmartSearch(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { emit searchChanged(likePattern(text)); });
}
