#pragma once

#include "reports/reportlayout.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QRadioButton;

// 页面设置: paper size, orientation and margins of a report, in mm. Its own dialog rather than
// the printer's, so the continuous-form sizes of dot-matrix printers (241 × 140 and so on) are
// always on offer and a custom size never falls back to the printer's default paper.
class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PageSetupDialog(const ReportPageSetup &setup, QWidget *parent = nullptr);
    ReportPageSetup setup() const;

private:
    void paperChosen(int index);
    void sizeEdited();
    void check();

    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_left = nullptr;
    QDoubleSpinBox *m_top = nullptr;
    QDoubleSpinBox *m_right = nullptr;
    QDoubleSpinBox *m_bottom = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
