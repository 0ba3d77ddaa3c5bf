/*
 * Emits a like-pattern built from the text on every change; pattern() builds the same from the
 * current text.
 */
#include "ui/smartsearch.h"

#include "list/listquery.h"

SmartSearch::SmartSearch(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { emit searchChanged(likePattern(text)); });
}

QString SmartSearch::pattern() const
{
    return likePattern(text());
}
