#pragma once

#include <QLineEdit>

// The smart search box of a list window: every change of its text asks the window to rebuild
// its query with "like" conditions over several columns, each given "%" + text + "%" (the text
// as typed, not trimmed, so an empty box matches every non-empty value).
class SmartSearch : public QLineEdit
{
    Q_OBJECT

public:
    explicit SmartSearch(QWidget *parent = nullptr);

    QString pattern() const;

signals:
    void searchChanged(const QString &pattern);
};
