#pragma once

#include "ui/listwindow.h"

#include <optional>

class AppContext;
class DateBox;
class PickBox;
class QLabel;
class QLineEdit;
struct MaterialUsage;

// "制作材料登记": which materials went into which order, by whom, how much and at what price.
// A registration takes its quantity out of the material's stock; a change or a deletion gives
// it back, each in one transaction with the registration. The filters over the list search
// the registrations; the list exports to Excel.
class MaterialUsageWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit MaterialUsageWindow(AppContext &ctx, QWidget *parent = nullptr);

    // An entry field by its name (djrq, ywdh, wlbh, wlmc, ggxh, dw, sl, dj, je, BZ, zz1 … zz5).
    QLineEdit *field(const QString &name) const;
    // Fills the drop-down lists (orders, staff, materials) and the date pickers, as showing
    // the window does.
    void reloadChoices();

signals:
    // Registrations were added, changed or deleted: stock has changed.
    void usageChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildEntry();
    QString add();
    QString edit();
    QString saveChange();
    QString cancelEdit();
    QString remove();
    void materialLeft();
    // An order number given: its materials come first in the code box (the only one is filled in).
    void orderLeft();
    void quantityLeft();
    void priceLeft();
    // The typed registration, or nullopt after telling what is missing or wrong.
    std::optional<MaterialUsage> readEntry();
    // A number box's value: true with nullopt when empty; false after telling it is no number.
    bool readNumber(const QString &name, const QString &what, std::optional<double> *value);
    void clearEntry();
    // The caption over the fields and the buttons follow whether a registration is being
    // changed.
    void showEditState();
    // Asks before a registration names an order that does not exist or takes its material's
    // stock below zero (`replacing`: the registration being changed); false when the user
    // says no.
    bool confirm(const MaterialUsage &usage, const QVariant &replacing);
    void announceChange();

    AppContext &m_ctx;
    QHash<QString, QLineEdit *> m_fields;
    QVariant m_editing;   // the registration 修改 put into the fields
    QString m_editedText; // what it held then, for the user
    QLabel *m_editState = nullptr;
    QLabel *m_orderMaterials = nullptr; // which materials the order's lines name
    QStringList m_allMaterials;         // what the code box offers without an order
    QString m_materialsOfOrder;         // the order whose materials the code box offers first
    QString m_filledCode; // the material whose name, unit and price the fields hold
};
