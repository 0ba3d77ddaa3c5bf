/*
 * Edits a ReportPageSetup: paper size in mm, orientation and four margins. The paper combo lists
 * fixed sizes, each carrying its QSizeF as item data, followed by a last custom entry that carries
 * none. The combo and the size boxes follow each other: picking a preset writes the size, and
 * editing the size selects the matching preset or the custom entry. Every change ends in check,
 * which keeps OK disabled while the margins leave no room to print; setup reads the result back
 * from the widgets.
 */
#include "reports/pagesetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One preset: its combo label and its size in mm, width first.
struct Paper
{
    const char *name;
    double width;
    double height;
};

// Continuous forms of dot-matrix printers come first after A4: most delivery notes use them.
const Paper kPapers[] = {
    {"A4 (210 × 297)", 210, 297},     {"二等分 (241 × 140)", 241, 140}, {"三等分 (241 × 93)", 241, 93},
    {"一等分 (241 × 280)", 241, 280}, {"A5 (148 × 210)", 148, 210},     {"B5 (176 × 250)", 176, 250},
    {"A3 (297 × 420)", 297, 420},     {"16开 (185 × 260)", 185, 260},
};

// A millimetre box with one decimal, a step of 1 mm and a range from 0 to maximum. The object name
// lets other code find it.
QDoubleSpinBox *mmBox(const char *name, double maximum, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setRange(0, maximum);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const ReportPageSetup &setup, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const Paper &paper : kPapers)
        m_paper->addItem(QString::fromUtf8(paper.name), QSizeF(paper.width, paper.height));
    m_paper->addItem(QStringLiteral("自定义"));
    // Width and height allow up to 2000 and 5000 mm. Their minimum is then raised to 20, so no
    // paper smaller than 20 mm can be entered.
    m_width = mmBox("paperWidth", 2000, this);
    m_height = mmBox("paperHeight", 5000, this);
    m_width->setMinimum(20);
    m_height->setMinimum(20);

    auto *paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto *paperForm = new QFormLayout(paperBox);
    // Each label gets its field as buddy, so the &-letter in the label text moves focus to that
    // field.
    auto addRow = [](QFormLayout *form, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, field->parentWidget());
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(paperForm, QStringLiteral("纸张大小(&Z)："), m_paper);
    addRow(paperForm, QStringLiteral("宽度(&W)："), m_width);
    addRow(paperForm, QStringLiteral("高度(&H)："), m_height);

    auto *orientationBox = new QGroupBox(QStringLiteral("方向"), this);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&P)"), orientationBox);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向(&L)"), orientationBox);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    auto *orientationLayout = new QHBoxLayout(orientationBox);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    auto *marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    m_left = mmBox("leftMargin", 200, marginBox);
    m_top = mmBox("topMargin", 200, marginBox);
    m_right = mmBox("rightMargin", 200, marginBox);
    m_bottom = mmBox("bottomMargin", 200, marginBox);
    auto *marginForm = new QFormLayout(marginBox);
    addRow(marginForm, QStringLiteral("左(&E)："), m_left);
    addRow(marginForm, QStringLiteral("上(&T)："), m_top);
    addRow(marginForm, QStringLiteral("右(&R)："), m_right);
    addRow(marginForm, QStringLiteral("下(&B)："), m_bottom);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(orientationBox);
    layout->addWidget(marginBox);
    layout->addWidget(m_buttons);

    // The setup is loaded before any signal is connected, so no slot runs while the values are
    // filled in. A value outside a box's range is clamped by the spin box.
    m_width->setValue(setup.paperSize.width());
    m_height->setValue(setup.paperSize.height());
    (setup.orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    m_left->setValue(setup.margins.left());
    m_top->setValue(setup.margins.top());
    m_right->setValue(setup.margins.right());
    m_bottom->setValue(setup.margins.bottom());
    // Called once by hand to select the combo entry that matches the loaded size and to set OK's
    // state.
    sizeEdited();

    // activated fires only on the user's choice, not on the setCurrentIndex in sizeEdited, so the
    // two slots do not call each other.
    connect(m_paper, &QComboBox::activated, this, &PageSetupDialog::paperChosen);
    for (QDoubleSpinBox *box : {m_width, m_height})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeEdited);
    for (QDoubleSpinBox *box : {m_left, m_top, m_right, m_bottom})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::check);
    // The landscape toggle reruns check because the page size that the margins are compared
    // against comes from setup, which includes the orientation.
    connect(m_landscape, &QRadioButton::toggled, this, &PageSetupDialog::check);
}

ReportPageSetup PageSetupDialog::setup() const
{
    ReportPageSetup setup;
    setup.paperSize = QSizeF(m_width->value(), m_height->value());
    setup.orientation = m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    setup.margins = QMarginsF(m_left->value(), m_top->value(), m_right->value(), m_bottom->value());
    return setup;
}

void PageSetupDialog::paperChosen(int index)
{
    // The custom entry has no item data, so its size is empty and choosing it keeps the current
    // width and height.
    const QSizeF size = m_paper->itemData(index).toSizeF();
    if (size.isEmpty())
        return;
    // With the boxes' signals blocked, setting the width alone cannot make sizeEdited see the new
    // width with the old height and switch the combo to custom. check is then called by hand,
    // since no signal reaches it.
    const QSignalBlocker blockWidth(m_width);
    const QSignalBlocker blockHeight(m_height);
    m_width->setValue(size.width());
    m_height->setValue(size.height());
    check();
}

void PageSetupDialog::sizeEdited()
{
    const QSizeF size(m_width->value(), m_height->value());
    // Starts at the last entry, custom, and looks among the others for a preset of exactly this
    // size: 241 × 140 selects 二等分, while 241 × 141 stays on custom.
    int index = m_paper->count() - 1;
    for (int i = 0; i < m_paper->count() - 1; ++i)
        if (m_paper->itemData(i).toSizeF() == size)
            index = i;
    m_paper->setCurrentIndex(index);
    check();
}

// Margins that leave no room to print keep OK disabled.
void PageSetupDialog::check()
{
    // OK needs the left plus right margins below the page width and the top plus bottom margins
    // below its height. On a page 210 mm wide, margins of 100 and 110 disable it.
    const QSizeF page = setup().pageSize();
    const bool ok = m_left->value() + m_right->value() < page.width() &&
                    m_top->value() + m_bottom->value() < page.height();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
}
