/*
 * Edits the company row with one line edit per shown column and a logo box. Every programmatic
 * showing reloads the row into m_stored and the widgets; typing and logo changes stay in the
 * widgets and m_logo until saved. changedColumns compares them with m_stored, and saveRow writes
 * only those columns, then takes the edited record as the new m_stored. Closing asks before
 * discarding: yes saves, and a failed save keeps the dialog open; no puts the stored values back.
 */
#include "app/companywindow.h"

#include "app/appcontext.h"
#include "db/schema.h"
#include "ui/entermovesfocus.h"
#include "ui/uiservices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The logo scaled to the box, keeping its proportions, whatever size the window has.
class CompanyWindow::LogoView : public QLabel
{
public:
    explicit LogoView(QWidget *parent) : QLabel(parent) {}

    // The full-size picture is kept and each rescale starts from it, so shrinking and growing
    // again loses no detail.
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        rescale();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        rescale();
    }

private:
    void rescale()
    {
        const QSize box = contentsRect().size();
        // No picture, or a box with no room, leaves the box empty.
        if (m_picture.isNull() || box.isEmpty())
            clear();
        else
            setPixmap(m_picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QPixmap m_picture;
};

namespace {

const QString kLogoColumn = QStringLiteral("公司图标");

struct FieldDef
{
    const char *label;
    const char *column;
    const char *objectName;
};

// Label, column and object name of each edit; this order sets the form's rows. The remaining text
// columns of the store get no edit here: edited() carries them over from m_stored and
// changedColumns never lists them.
const FieldDef kFields[] = {
    {"中文名称：", "中文名称", "chineseName"},
    {"英文名称：", "英文名称", "englishName"},
    {"中文简称：", "中文简称", "shortName"},
    {"公司地址：", "公司地址", "address"},
    {"公司电话：", "公司电话", "phone"},
    {"公司传真：", "公司传真", "fax"},
    {"公司网址：", "公司网址", "website"},
    {"公司邮箱：", "公司邮箱", "email"},
    {"手机：", "手机", "mobile"},
    {"经营范围：", "经营范围", "businessScope"},
    {"公司 QQ：", "公司QQ", "qq"},
};

// Common formats are kept as they are (a JPEG photo stays small); anything else becomes PNG so
// that every reader of the column, the printouts included, can show it.
QByteArray logoBytes(const QByteArray &fileBytes, const QImage &image)
{
    QBuffer in;
    in.setData(fileBytes);
    // The format is judged from the bytes, not the file name, and lower-cased before the check; a
    // file read as, say, tiff is re-encoded from the already decoded image.
    const QByteArray format = QImageReader(&in).format().toLower();
    static const QList<QByteArray> kept = {"png", "jpeg", "jpg", "bmp", "gif"};
    if (kept.contains(format))
        return fileBytes;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

} // namespace

CompanyWindow::CompanyWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("CompanyWindow"));
    setWindowTitle(QStringLiteral("公司资料"));

    const TableDef *table = Schema::table(QStringLiteral("销货单位"));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const FieldDef &f : kFields) {
        const QString column = QString::fromUtf8(f.column);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(f.objectName));
        // Typed length is capped at the schema's size for the column when the table and column are
        // known; otherwise the edit keeps its default limit.
        if (const ColumnDef *def = table ? table->column(column) : nullptr)
            edit->setMaxLength(def->size);
        auto *label = new QLabel(QString::fromUtf8(f.label), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_edits.insert(column, edit);
    }
    // This lookup always finds an edit, since 中文名称 is one of kFields.
    m_edits.value(QStringLiteral("中文名称"))->setMinimumWidth(300);

    m_gsbz = new LogoView(this);
    m_gsbz->setObjectName(QStringLiteral("gsbz"));
    m_gsbz->setAccessibleName(QStringLiteral("公司图标"));
    m_gsbz->setFrameShape(QFrame::StyledPanel);
    m_gsbz->setFrameShadow(QFrame::Sunken);
    m_gsbz->setAlignment(Qt::AlignCenter);
    // Logos usually come on white; a white box keeps them from looking cut out.
    m_gsbz->setBackgroundRole(QPalette::Base);
    m_gsbz->setAutoFillBackground(true);
    // Ignored size policy keeps the pixmap's own size from growing the window; the picture follows
    // the box, not the reverse.
    m_gsbz->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_gsbz->setMinimumSize(200, 160);
    auto *logoLabel = new QLabel(QStringLiteral("公司图标："), this);
    logoLabel->setBuddy(m_gsbz);

    auto *addLogoButton = new QPushButton(QStringLiteral("加入图标"), this);
    addLogoButton->setObjectName(QStringLiteral("addLogoButton"));
    auto *deleteLogoButton = new QPushButton(QStringLiteral("删除图标"), this);
    deleteLogoButton->setObjectName(QStringLiteral("deleteLogoButton"));
    connect(addLogoButton, &QPushButton::clicked, this, &CompanyWindow::addLogo);
    connect(deleteLogoButton, &QPushButton::clicked, this, &CompanyWindow::deleteLogo);

    auto *logoButtons = new QHBoxLayout;
    logoButtons->addWidget(addLogoButton);
    logoButtons->addWidget(deleteLogoButton);
    auto *logoBox = new QVBoxLayout;
    logoBox->addWidget(logoLabel);
    logoBox->addWidget(m_gsbz, 1);
    logoBox->addLayout(logoButtons);

    auto *saveButton = new QPushButton(QStringLiteral("&S保存"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    auto *closeButton = new QPushButton(QStringLiteral("&X关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // The confirmation shows only when the save went through.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (saveRow())
            m_ctx.ui().message(this, QStringLiteral("资料已经保存!"), QStringLiteral("信息"),
                               MessageIcon::Information);
    });
    connect(closeButton, &QPushButton::clicked, this, &CompanyWindow::reject);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 3);
    top->addSpacing(12);
    top->addLayout(logoBox, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    // Enter moves on from a field and presses a focused button; no button takes it as default.
    enterMovesFocus(this);
}

bool CompanyWindow::hasPendingChanges() const
{
    return !changedColumns().isEmpty();
}

void CompanyWindow::reject()
{
    if (hasPendingChanges()) {
        // Answering no reverts the widgets to m_stored, so nothing is left pending once the window
        // is closed.
        if (m_ctx.ui().ask(this, QStringLiteral("您修改了这笔记录,要保存吗?"), QStringLiteral("信息"))) {
            if (!saveRow())
                return;
        } else {
            showRecord(m_stored);
        }
    }
    QDialog::reject();
}

void CompanyWindow::showEvent(QShowEvent *event)
{
    // Another workstation may have changed the row since the last showing.
    if (!event->spontaneous())
        loadRow();
    QDialog::showEvent(event);
}

void CompanyWindow::loadRow()
{
    CompanyRecord row;
    // When the read fails, the widgets and m_stored keep what they had.
    if (m_ctx.attempt(this, [&] { row = CompanyStore(m_ctx.db()).load(); }))
        showRecord(row);
}

void CompanyWindow::showRecord(const CompanyRecord &row)
{
    // m_stored is set before the widgets are filled, so right after a load changedColumns is
    // empty.
    m_stored = row;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        it.value()->setText(row.text(it.key()));
        it.value()->setCursorPosition(0);
    }
    m_logo = row.logo;
    showLogo();
}

bool CompanyWindow::saveRow()
{
    const CompanyRecord row = edited();
    // The changed columns are taken from the widgets before writing; after a successful write
    // m_stored becomes the edited record and nothing is pending.
    const QStringList columns = changedColumns();
    if (!m_ctx.attempt(this, [&] { CompanyStore(m_ctx.db()).save(row, columns); }))
        return false;
    m_stored = row;
    return true;
}

void CompanyWindow::addLogo()
{
    const QString file = m_ctx.ui().openFileName(this, QStringLiteral("加入图标"), UiServices::imageFilter());
    if (file.isEmpty())
        return;
    QFile in(file);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty and gets the same warning as one that does
    // not decode.
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        m_ctx.ui().message(this,
                           QStringLiteral("无法读取图片文件“%1”。\n请选择 PNG、JPG、BMP 或 GIF 格式的图片。")
                               .arg(QDir::toNativeSeparators(file)),
                           QStringLiteral("信息"), MessageIcon::Warning);
        return;
    }
    // The new logo is only shown; it reaches the database through the next save.
    m_logo = logoBytes(bytes, image);
    showLogo();
}

void CompanyWindow::deleteLogo()
{
    // A cleared logo differs from a stored one, so the next save writes 公司图标 as null.
    m_logo.clear();
    showLogo();
}

void CompanyWindow::showLogo()
{
    QPixmap picture;
    // Bytes that do not decode leave the picture null, and the box then shows nothing.
    if (!m_logo.isEmpty())
        picture.loadFromData(m_logo);
    m_gsbz->setPicture(picture);
}

CompanyRecord CompanyWindow::edited() const
{
    // Starting from m_stored carries over the id, the switch and the columns with no edit.
    CompanyRecord row = m_stored;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        row.fields.insert(it.key(), it.value()->text());
    row.logo = m_logo;
    return row;
}

QStringList CompanyWindow::changedColumns() const
{
    QStringList columns;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        if (it.value()->text() != m_stored.text(it.key()))
            columns << it.key();
    // Logos are compared byte for byte: adding again a PNG or JPEG file whose bytes equal the
    // stored ones counts as no change.
    if (m_logo != m_stored.logo)
        columns << kLogoColumn;
    return columns;
}
