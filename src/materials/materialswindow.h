#pragma once

#include "ui/listwindow.h"

#include <optional>

class AppContext;
class BarcodeLabelsWindow;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "物料资料": the material list with its find box, the quick add of a scanned code, the edit
// row for adding and changing a material, its picture and description, the export; and the
// picker from which a purchase line takes its material.
class MaterialsWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit MaterialsWindow(AppContext &ctx, QWidget *parent = nullptr);

    // What a purchase line takes from the material picked.
    struct Picked
    {
        QString code;
        QString name;
        QString category;
        QString model;
        QString unit;
        QVariant price;
        QVariant discount;
        QString origin;
    };

    // The purchase line the picker fills: its document and the material code it holds now.
    struct PurchaseLine
    {
        QString document;
        QString code;
    };

    // Shows the window modally as the picker of a purchase line: a double click on a material
    // picks it and closes the window, unless the document already holds a stored line of the
    // line's material (then nothing happens). Nullopt when the user closes without picking.
    std::optional<Picked> pickForPurchaseLine(const PurchaseLine &line);
    // Shows the window modally as the picker of any other line (an order's), its find box
    // holding `find`: a double click picks. Nullopt when the user closes without picking.
    std::optional<Picked> pickMaterial(const QString &find);
    // The same in steps, for a caller that shows the window itself: picking starts here and
    // ends with the window closed; picked() tells the result.
    void beginPick(const PurchaseLine &line);
    std::optional<Picked> picked() const { return m_picked; }
    bool isPicking() const { return m_line.has_value(); }

    // The discount column (折扣(%)), shown for the purchase picker and for the managers' entry.
    void setDiscountShown(bool shown);

    DataGrid *editRow() const;
    QLabel *picture() const { return m_picture; }
    BarcodeLabelsWindow *labels() const { return m_labels; }

signals:
    // Materials were added, changed or deleted.
    void materialsChanged();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    QString add();
    QString edit();
    QString save();
    QString remove();
    QString loadPicture();
    QString removePicture();
    QString importMaterials();
    void quickAdd();
    void pickCurrent();
    void showCurrent();
    void openEditRow(const QVariant &id);
    void nameTyped(int row, const QString &field);
    void showSharedCodes();

    AppContext &m_ctx;
    QLineEdit *m_scan;
    QLabel *m_picture;
    QPlainTextEdit *m_memo;
    QLabel *m_shared;
    BarcodeLabelsWindow *m_labels;
    QByteArray m_shownImage;
    std::optional<PurchaseLine> m_line;
    std::optional<Picked> m_picked;
    QString m_nameBefore; // the edit row's name before the last change, for its pinyin code
};
