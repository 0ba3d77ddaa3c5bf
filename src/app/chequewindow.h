#pragma once

#include "ui/listwindow.h"

#include <QHash>

class AppContext;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class Report;

// 支票打印: the register of the shop's cheques. The boxes of a cheque lie over a picture of the
// bank's form, the register lists every cheque under it; the date and the amount are written
// in capitals as the boxes are filled, and a cheque prints through one of four layouts of the
// data folder (with or without the stub, across or down the page), each of which the designer
// opens to fit the bank's form.
class ChequeWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit ChequeWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The four layouts: the print entry's caption, the layout kind and the file.
    struct Layout
    {
        QString caption;
        QString kind;
        QString file;
    };
    static QList<Layout> layouts();
    // Loads a layout from the data folder (the shipped one when the file is missing) and fills
    // its objects from the boxes. False, having said why, when the layout cannot be read.
    bool prepareReport(const Layout &layout, Report &report, QString *path);

    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }
    QComboBox *currencyBox() const { return m_currency; }
    QDateEdit *datePicker() const { return m_date; }
    bool isEditing() const { return m_editing; }

protected:
    void showEvent(QShowEvent *event) override;
    // A cheque being typed is not lost on closing: the user is asked whether to save it.
    void reject() override;

private:
    QFrame *buildPicture();
    void showCheque(const QVariant &key);
    void setEditing(bool editing);
    QString add();
    QString edit();
    QString save();
    QString remove(const QVariant &key);
    void print(const Layout &layout);
    void design(const Layout &layout);
    void dateChosen(const QDate &date);
    QStringList typedTexts() const;
    bool amountEntered();
    void currencyChosen();

    AppContext &m_ctx;
    QHash<QString, QLineEdit *> m_boxes; // by the box's name (yxmc, fkh, ...)
    QComboBox *m_currency = nullptr;
    QLabel *m_symbol = nullptr;
    QDateEdit *m_date = nullptr;
    bool m_editing = false;
    QVariant m_editingKey; // the cheque being changed; null for a new one
    bool m_filling = false;
    QString m_refusedAmount; // the amount last refused, told once
    QStringList m_textsAtStart; // the boxes as editing began, to tell whether anything was typed
};
