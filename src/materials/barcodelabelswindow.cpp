/*
 * A dialog that prints barcode labels for one material record. It uses a layout file in the data
 * directory, or a built-in default layout when that file is missing. print() checks the typed
 * count and that a material is chosen, then prepare() loads the layout, binds the material's
 * fields as the one-row dataset "tmbdst", hides the label slots beyond the count, and switches
 * barcodes to EAN-13 where isEan13 accepts the material's number. design() opens the same path in
 * the layout designer.
 */
#include "materials/barcodelabelswindow.h"

#include "app/appcontext.h"
#include "db/defaultlayouts.h"
#include "materials/labelcount.h"
#include "reports/report.h"
#include "reports/reportdesigner.h"
#include "reports/storedformats.h"
#include "ui/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kTemplate = QStringLiteral("sptm.fr3");

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

bool loadTemplate(Report &report, const QString &path, QString *error)
{
    // A file in the data directory takes precedence over the built-in layout. The error text is
    // filled only on failure.
    const bool loaded = QFileInfo::exists(path) ? report.loadFromFile(path)
                                                : report.loadFromBytes(defaultLayoutFile(kTemplate));
    if (!loaded && error)
        *error = report.errorString();
    return loaded;
}

} // namespace

BarcodeLabelsWindow::BarcodeLabelsWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_count(new QLineEdit)
{
    setObjectName(str("TtmForm"));
    setWindowTitle(str("打印条码"));
    m_count->setObjectName(str("fsedit"));
    auto *countLabel = new QLabel(str("打印条码数量："));
    countLabel->setBuddy(m_count);
    m_count->setAccessibleName(str("打印条码数量"));
    auto *note = new QLabel(str("   先选择要打印的商品，每页最多打印 60 个条码,\n 根据需要输入 1~60 数字打印条码。"));

    auto *printButton = new QPushButton(str("打印条码&P"));
    printButton->setObjectName(str("printButton"));
    auto *designButton = new QPushButton(str("条码设置&S"));
    designButton->setObjectName(str("designButton"));
    auto *closeButton = new QPushButton(str("关闭 Esc"));
    closeButton->setObjectName(str("closeButton"));
    // Turning auto-default off leaves Enter in the count field to its returnPressed connection,
    // instead of also pressing a focused button.
    for (QPushButton *b : {printButton, designButton, closeButton})
        b->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, &BarcodeLabelsWindow::print);
    connect(designButton, &QPushButton::clicked, this, &BarcodeLabelsWindow::design);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_count, &QLineEdit::returnPressed, this, &BarcodeLabelsWindow::print);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(m_count);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(designButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(countRow);
    layout->addLayout(buttons);
}

QString BarcodeLabelsWindow::templatePath() const
{
    return QDir(m_ctx.dataDir()).filePath(kTemplate);
}

bool BarcodeLabelsWindow::prepare(Report &report, const QString &templatePath, const QSqlRecord &material, int shownSlots,
                                  QString *error)
{
    if (!loadTemplate(report, templatePath, error))
        return false;
    QStringList fields;
    QVariantList values;
    // Every field of the record becomes a dataset column, so the layout can refer to any field by
    // its name.
    for (int i = 0; i < material.count(); ++i) {
        fields << material.fieldName(i);
        values << material.value(i);
    }
    report.clearData();
    report.bindDataset(QStringLiteral("tmbdst"), ReportDataset(fields, {values}));
    const bool ean = isEan13(material.value(str("商品编号")).toString());
    // Example: a count of 12 hides barcode13, sj13, je13, y13 and mc13, and so on up to
    // kLabelSlots, while slots 1 to 12 are kept.
    for (int i = 1; i <= kLabelSlots; ++i) {
        if (i > shownSlots) {
            for (const char *prefix : {"barcode", "sj", "je", "y", "mc"})
                report.hideObject(QString::fromLatin1(prefix) + QString::number(i));
        } else if (ean) {
            // Only objects of the Barcode kind are switched; any other object keeps what the
            // layout sets.
            if (ReportObject *code = report.layout().findObject(QStringLiteral("barcode%1").arg(i));
                code && code->kind == ReportObjectKind::Barcode)
                code->symbology = BarcodeSymbology::Ean13;
        }
    }
    return true;
}

void BarcodeLabelsWindow::print()
{
    // An empty count gets its own message before any parsing.
    if (m_count->text().trimmed().isEmpty()) {
        m_ctx.ui().message(this, str("请先输入打印条码数量!"), kInfo, MessageIcon::Information);
        m_count->setFocus();
        return;
    }
    const std::optional<int> shownSlots = labelSlots(m_count->text());
    // The count is refused when labelSlots() cannot read it. The text is then selected so that it
    // can be typed over.
    if (!shownSlots) {
        m_ctx.ui().message(this, str("打印条码数量“%1”不对，请输入 1~60 的整数。").arg(m_count->text().trimmed()), kInfo,
                           MessageIcon::Warning);
        m_count->setFocus();
        m_count->selectAll();
        return;
    }
    // An empty record means no material has been chosen.
    if (m_material.isEmpty()) {
        m_ctx.ui().message(this, str("请先在物料资料中选择要打印条码的商品。"), kInfo, MessageIcon::Information);
        return;
    }
    Report report;
    QString error;
    // The report is built afresh for each print, so hidden slots and symbologies never carry over
    // between prints.
    if (!prepare(report, templatePath(), m_material, *shownSlots, &error)) {
        m_ctx.ui().message(this, str("条码格式文件 %1 无法读取：%2").arg(templatePath(), error), kInfo,
                           MessageIcon::Warning);
        return;
    }
    // A PDF of the sheet is offered under the material's name, not the layout file's.
    const QString name = m_material.value(str("名称")).toString().trimmed();
    // The title falls back to the material number when the name is blank, and adds the context's
    // date.
    report.setFileTitle(str("条码 %1 %2")
                            .arg(name.isEmpty() ? m_material.value(str("商品编号")).toString() : name,
                                 m_ctx.today().toString(str("yyyy-MM-dd"))));
    ShowReport(report, this, m_ctx.ui());
}

void BarcodeLabelsWindow::design()
{
    Report report;
    QString error;
    if (!loadTemplate(report, templatePath(), &error)) {
        m_ctx.ui().message(this, str("条码格式文件 %1 无法读取：%2").arg(templatePath(), error), kInfo,
                           MessageIcon::Warning);
        return;
    }
    // The designer gets the same path that print() loads from.
    designLayoutFile(report, templatePath(), this, m_ctx.ui());
}
