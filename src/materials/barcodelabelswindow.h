#pragma once

#include <QDialog>
#include <QSqlRecord>

class AppContext;
class QLineEdit;
class Report;

// "打印条码": a sheet of barcode labels of one material, laid out by the label template
// sptm.fr3 of the data folder; the count says how many of its 60 slots print. "条码设置" opens
// the template in the designer.
class BarcodeLabelsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit BarcodeLabelsWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The material whose labels print.
    void setMaterial(const QSqlRecord &material) { m_material = material; }

    // Loads the template into `report`, with the material as its dataset tmbdst, the slots
    // after `shownSlots` hidden and the barcodes as EAN-13 where the code is one. A missing template
    // file is replaced by the one the program comes with.
    static bool prepare(Report &report, const QString &templatePath, const QSqlRecord &material, int shownSlots,
                        QString *error = nullptr);

    QString templatePath() const;
    void print();
    void design();

private:
    AppContext &m_ctx;
    QLineEdit *m_count;
    QSqlRecord m_material;
};
