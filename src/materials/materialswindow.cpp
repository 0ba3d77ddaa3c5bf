/*
 * Shows every material in a searchable list, with its picture and description beside it, and lets
 * the user add, change, delete, scan in, picture, label, import and pick materials. A ListPage is
 * declared with the search, the read-only list columns, an editable detail row and the command
 * actions, which call MaterialsWindow methods that mostly go through short-lived MaterialStore
 * objects. Any change emits materialsChanged, which re-checks the shared-code warning while that
 * warning is showing. For picking, beginPick sets m_line and clears m_picked, exec() blocks, and a
 * double click fills m_picked and accepts. Imports run in a MaterialImportJob while a local event
 * loop polls its status into a progress dialog.
 */
#include "materials/materialswindow.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "materials/barcodelabelswindow.h"
#include "materials/materialimportjob.h"
#include "materials/materialstore.h"
#include "materials/pinyin.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/uiservices.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QResizeEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Caption of every message box here and of the delete question.
const QString kInfo = QStringLiteral("信息");
const QString kPickMode = QStringLiteral("jhxz");

// Turns the UTF-8 literals used throughout, Chinese text included, into QString.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// The picture of the current material, scaled to fit whatever room the window gives it.
class PictureLabel : public QLabel
{
public:
    // The Ignored size policy lets the layout size the label whatever the pixmap's size, so a
    // large picture cannot widen the window; the minimum keeps 160×160 of room.
    PictureLabel()
    {
        setAlignment(Qt::AlignCenter);
        setMinimumSize(160, 160);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setFrameShape(QFrame::StyledPanel);
    }
    void setImage(const QImage &image)
    {
        m_image = image;
        rescale();
    }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    // Rescales after every resize so the picture follows the label's size.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        rescale();
    }

private:
    // Scales from the kept original each time, not from the shown pixmap, so repeated resizes lose
    // no detail. A null image shows placeholder text instead.
    void rescale()
    {
        if (m_image.isNull()) {
            setPixmap({});
            setText(str("（无图片）"));
            return;
        }
        setPixmap(QPixmap::fromImage(m_image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    QImage m_image;
};

// The picture and the description of the current material, beside the list.
QWidget *buildSide()
{
    auto *side = new QWidget;
    auto *layout = new QVBoxLayout(side);
    // Codes more than one material holds (a database from before codes were unique).
    auto *shared = new QLabel;
    // These object names let the MaterialsWindow constructor find the widgets with findChild once
    // the side panel is inside the window.
    shared->setObjectName(str("sharedCodes"));
    shared->setWordWrap(true);
    shared->setStyleSheet(str("color: #b00000;"));
    // Hidden until showSharedCodes finds codes held by more than one material.
    shared->hide();
    layout->addWidget(shared);
    auto *picture = new PictureLabel;
    picture->setObjectName(str("sptp"));
    picture->setAccessibleName(str("商品图片"));
    auto *pictureTitle = new QLabel(str("商品图片："));
    // The buddy links the title to the widget for keyboard and accessibility use.
    pictureTitle->setBuddy(picture);
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(str("DBMemo1"));
    memo->setAccessibleName(str("商品说明"));
    memo->setReadOnly(true);
    auto *memoTitle = new QLabel(str("商品说明："));
    memoTitle->setBuddy(memo);
    layout->addWidget(pictureTitle);
    // Stretch 2 against the memo's 1: the picture gets two thirds of the spare height.
    layout->addWidget(picture, 2);
    layout->addWidget(memoTitle);
    layout->addWidget(memo, 1);
    return side;
}

// Wraps a member call as a list action; the current record the page passes in is ignored, since
// the methods read the page's current row themselves.
ListAction command(const char *caption, const char *name, ListAction::Scope scope, std::function<QString()> run)
{
    ListAction a;
    a.caption = str(caption);
    a.objectName = str(name);
    a.scope = scope;
    // Each store call is its own transaction.
    a.writes = false;
    // The methods refresh the list themselves where a change needs it.
    a.refreshAfter = false;
    a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
    return a;
}

} // namespace

// m_picture, m_memo and m_shared are found by name in the side panel that buildSide() handed to
// the base class, so they are valid only after that base is constructed.
MaterialsWindow::MaterialsWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("物料资料----导入Excel资料格式请参考标准导入格式或者请看帮助"),
                       str("TSpForm"),
                       buildSide(),
                       {},
                       str("&X关闭")},
                 parent),
      m_ctx(ctx), m_scan(new QLineEdit), m_picture(findChild<QLabel *>(str("sptp"))),
      m_memo(findChild<QPlainTextEdit *>(str("DBMemo1"))), m_shared(findChild<QLabel *>(str("sharedCodes"))),
      m_labels(new BarcodeLabelsWindow(ctx, this))
{
    ListPage::Declaration d;
    d.objectName = str("MaterialsPage");
    d.searches = {{MaterialStore::materialsQuery(), false}};
    d.listObjectName = str("spgrid");
    d.listAccessibleName = str("物料");
    d.listHint = str("提示：先用智能查找（类别、编号或条码、名称、规格、拼音码）找到商品，"
                     "从选择送货商品打开，才可以双击鼠标选择商品！");
    // The list is read-only; materials are changed through the detail row below.
    d.columns = Columns()
                    .text("商品编号", "物料编号/条码").text("名称").text("类别").text("规格型号").text("单位")
                    .text("单位数量").text("折扣", "折扣(%)").text("进价").text("售价").text("含税单价").text("库存")
                    .text("成本均价").text("成本总价").text("盘点数量").text("盘点日期备注").text("库存下限")
                    .text("库存上限").text("产地").text("拼音码").text("五笔码")
                    .allReadOnly();
    d.bars = {{str("scan"), {}}};
    // The editable row: 成本均价 and 成本总价 stay read-only, 备注 is shown as 商品说明, and its rows are loaded
    // by the 编号 of the list's current record.
    d.detail = ListPage::Detail{
        str("spedit"),
        str("物料增加、修改"),
        Columns()
            .text("商品编号", "物料编号/条码").text("名称").text("类别").text("规格型号").text("单位").text("单位数量")
            .text("折扣", "折扣(%)").text("进价").text("售价").text("含税单价").text("库存").text("成本均价").readOnly()
            .text("成本总价").readOnly().text("盘点数量").text("盘点日期备注").text("库存下限").text("库存上限")
            .text("产地").text("拼音码").text("五笔码").text("备注", "商品说明"),
        {},
        {},
        [](const QSqlRecord &current) { return MaterialStore::materialRows(current.value(str("编号"))); },
        1};

    ListAction addAction = command("&A增加", "addButton", ListAction::Scope::None, [this] { return add(); });
    ListAction editAction = command("&E修改", "editButton", ListAction::Scope::CurrentRow, [this] { return edit(); });
    ListAction saveAction = command("&S保存", "saveButton", ListAction::Scope::None, [this] { return save(); });
    ListAction removeAction = command("&D删除", "deleteButton", ListAction::Scope::CurrentRow, [this] { return remove(); });
    // Asked before remove() runs; answering no skips the deletion.
    removeAction.question = str("您是否真的要删除这笔商品记录吗?");
    removeAction.questionCaption = kInfo;
    ListAction importAction = command("&I导入物料", "importButton", ListAction::Scope::None, [this] {
        return importMaterials();
    });
    ListAction exportAction = ListAction::exportList(str("&O导出Excel"), str("exportButton"), str("货品资料"));
    ListAction pictureAction =
        command("商品图片", "pictureButton", ListAction::Scope::CurrentRow, [this] { return loadPicture(); });
    // These two buttons sit in the scan bar beside the code box.
    pictureAction.bar = str("scan");
    ListAction noPictureAction =
        command("删除图片", "removePictureButton", ListAction::Scope::CurrentRow, [this] { return removePicture(); });
    noPictureAction.bar = str("scan");
    // Hands the current record to the labels window and shows it modally.
    ListAction labelsAction = command("&B打印条码", "labelsButton", ListAction::Scope::CurrentRow, [this] {
        m_labels->setMaterial(page()->currentRecord());
        m_labels->exec();
        return QString();
    });
    d.actions = {addAction,    editAction,   saveAction,    removeAction,   importAction,
                 exportAction, labelsAction, pictureAction, noPictureAction};

    // The page must be set before editRow() or page() is used below.
    auto *page = new ListPage(ctx, d);
    setPage(page);

    // A keyboard-wedge scanner types the code and Enter; leaving the box adds it too.
    m_scan->setObjectName(str("sp"));
    page->addToBar(str("scan"), m_scan, str("编号/条码 输入："));
    // editingFinished fires on Enter and again when the box loses focus; quickAdd clears the box
    // first, so the second firing finds it empty and does nothing.
    connect(m_scan, &QLineEdit::editingFinished, this, &MaterialsWindow::quickAdd);


    // Each change of the current row reloads the description and the picture.
    connect(page, &ListPage::currentKeyChanged, this, [this] { showCurrent(); });
    // Double clicks pick only in pick mode; pickCurrent checks m_line.
    connect(page->list()->view(), &QAbstractItemView::doubleClicked, this, [this] { pickCurrent(); });
    // Lets an auto-made pinyin code follow the name as it is typed.
    connect(editRow(), &DataGrid::valueChanged, this, &MaterialsWindow::nameTyped);
    // The refresh is queued, so it runs from the event loop after the grid has finished handling
    // the write, and then keeps the written material current.
    connect(editRow(), &DataGrid::rowWritten, this, [this](int row) {
        const QVariant id = editRow()->value(row, str("编号"));
        QMetaObject::invokeMethod(this, [this, id] { this->page()->refresh(id); }, Qt::QueuedConnection);
        emit materialsChanged();
    });
    // Only a code corrected or a material deleted can end a sharing; none starts anew.
    connect(this, &MaterialsWindow::materialsChanged, this, [this] {
        // The check queries the database, so it reruns only while the warning is visible.
        if (m_shared->isVisibleTo(this))
            showSharedCodes();
    });
    // The discount column is shown only while picking for a purchase line.
    setDiscountShown(false);
    // Starts with an empty description and the no-picture text.
    showCurrent();
}

void MaterialsWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // Every showing of the window checks the codes again.
    showSharedCodes();
}

void MaterialsWindow::showSharedCodes()
{
    QStringList codes;
    // When the query fails, attempt reports it and the warning stays as it was.
    if (!m_ctx.attempt(this, [&] { codes = MaterialStore(m_ctx.db()).sharedCodes(); }))
        return;
    m_shared->setVisible(!codes.isEmpty());
    if (codes.isEmpty())
        return;
    // At most ten codes are named: with 13 shared codes, ten are quoted and " 等 13 个" follows.
    constexpr int kNamed = 10;
    QStringList named;
    for (const QString &code : codes.mid(0, kNamed))
        named << (code.isEmpty() ? str("（空）") : str("“%1”").arg(code));
    QString list = named.join(str("、"));
    if (codes.size() > kNamed)
        list += str(" 等 %1 个").arg(codes.size());
    m_shared->setText(str("这些物料编号有几种物料同用：%1。一个编号只能用于一种物料，"
                          "请用“智能查找商品”找出它们，修改编号或删除多余的物料。")
                          .arg(list));
}

DataGrid *MaterialsWindow::editRow() const
{
    // The edit row is the page's detail grid.
    return page()->detail();
}

void MaterialsWindow::setDiscountShown(bool shown)
{
    page()->list()->setColumnVisible(str("折扣"), shown);
}

void MaterialsWindow::showCurrent()
{
    const QSqlRecord current = page()->currentRecord();
    m_memo->setPlainText(current.value(str("备注")).toString());
    const QVariant id = page()->currentKey();
    QImage image;
    // No key or a failed read leaves the image null, which the label shows as no picture; empty
    // bytes also give a null image.
    if (!id.isNull())
        m_ctx.attempt(this, [&] { image.loadFromData(MaterialStore(m_ctx.db()).picture(id)); });
    static_cast<PictureLabel *>(m_picture)->setImage(image);
}

void MaterialsWindow::quickAdd()
{
    // Blanks around a scanned code are dropped; a blank entry leaves the box as it is.
    const QString code = m_scan->text().trimmed();
    if (code.isEmpty())
        return;
    // Emptied first: the message box takes the focus, which ends the editing once more.
    m_scan->clear();
    QVariant id;
    if (m_ctx.attempt(this, [&] { id = MaterialStore(m_ctx.db()).quickAdd(code); })) {
        // A null id means the text already matches a material, so nothing was added.
        if (id.isNull()) {
            m_ctx.ui().message(this, str("已存在此商品!"), kInfo, MessageIcon::Information);
        } else {
            // Seen even where a find in force would hide it.
            page()->showRow(id);
            emit materialsChanged();
        }
    }
    // Focus returns to the box so the next scan lands there, whatever happened.
    m_scan->setFocus();
}

void MaterialsWindow::openEditRow(const QVariant &id)
{
    DataGrid *row = editRow();
    // Nothing changes when the table cannot be set.
    if (!row->setTable(m_ctx.db(), MaterialStore::materialRows(id)))
        return;
    row->setReadOnly(false);
    // A null id opens an empty new row; clearing m_nameBefore lets an empty pinyin code follow the
    // first name typed. For an existing row, the stored name is kept so nameTyped can tell a
    // generated code from a typed one.
    if (id.isNull()) {
        row->appendRow();
        m_nameBefore.clear();
    } else if (row->rowCount() > 0) {
        row->setCurrentRow(0);
        m_nameBefore = row->value(0, str("名称")).toString();
        row->setFocus();
    }
}

QString MaterialsWindow::add()
{
    openEditRow({});
    return {};
}

QString MaterialsWindow::edit()
{
    openEditRow(page()->currentKey());
    return {};
}

void MaterialsWindow::nameTyped(int row, const QString &field)
{
    if (field != str("名称"))
        return;
    DataGrid *grid = editRow();
    const QString name = grid->value(row, field).toString();
    const QString code = grid->value(row, str("拼音码")).toString();
    // An empty code, or the one made from the name before, follows the name; one the user
    // typed stays.
    if (code.isEmpty() || code == pinyinInitials(m_nameBefore))
        grid->setValue(row, str("拼音码"), pinyinInitials(name));
    m_nameBefore = name;
}

QString MaterialsWindow::save()
{
    DataGrid *row = editRow();
    // A failed save leaves the row editable for correction.
    if (!row->save())
        return {};
    row->setReadOnly(true);
    m_ctx.ui().message(this, str("资料已保存!"), kInfo, MessageIcon::Information);
    return {};
}

QString MaterialsWindow::remove()
{
    const QVariant id = page()->currentKey();
    DataGrid *row = editRow();
    // The edit row shows the material being deleted: it goes with it.
    if (row->rowCount() > 0 && row->value(0, str("编号")) == id) {
        row->discardEdits();
        row->setReadOnly(true);
    }
    MaterialStore(m_ctx.db()).remove(id);
    page()->refresh();
    emit materialsChanged();
    return {};
}

QString MaterialsWindow::loadPicture()
{
    const QVariant id = page()->currentKey();
    // An empty path means the user cancelled the file dialog.
    const QString path = m_ctx.ui().openFileName(this, str("选择商品图片"), UiServices::imageFilter());
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A returned text is the action's message; an empty one means nothing to report.
    if (!file.open(QIODevice::ReadOnly))
        return str("无法读取图片文件：%1").arg(file.errorString());
    QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return str("这个文件不是图片，请选择图片文件（如 JPG、PNG、BMP）。");
    // A camera's photo is stored at a size the window and the labels can use, not at megabytes
    // in every material row.
    constexpr int kLargest = 1024;
    // Example: a 4000×3000 photo is stored at 1024×768. PNG keeps an alpha channel, JPG at quality
    // 90 serves the rest; pictures within 1024 keep their original bytes.
    if (image.width() > kLargest || image.height() > kLargest) {
        bytes.clear();
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        const QImage smaller = image.scaled(kLargest, kLargest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        smaller.save(&out, smaller.hasAlphaChannel() ? "PNG" : "JPG", 90);
    }
    MaterialStore(m_ctx.db()).setPicture(id, bytes);
    showCurrent();
    return {};
}

QString MaterialsWindow::removePicture()
{
    MaterialStore(m_ctx.db()).setPicture(page()->currentKey(), {});
    showCurrent();
    return {};
}

QString MaterialsWindow::importMaterials()
{
    const QString path =
        m_ctx.ui().openFileName(this, str("导入物料"), str("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    if (path.isEmpty())
        return {};

    // Read and stored in a thread of its own: the window keeps drawing and 取消 answers at once.
    MaterialImportJob job(m_ctx.db().target(), path);
    QProgressDialog progress(str("正在读取工作簿……"), str("取消"), 0, 0, this);
    progress.setObjectName(str("importProgress"));
    progress.setWindowTitle(str("导入物料"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Without these, reaching the maximum would hide or reset the dialog before the storing stage
    // and the result.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // 取消 asks the job to stop; the dialog stays until it has, and then says what happened. The
    // dialog ties canceled() to its own cancel(), which hides it, by name.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    // Shared by the cancel handler and showStatus: once storing has begun, 取消 is ignored.
    bool storing = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        // The label changes only when the job accepts the cancel.
        if (!storing && job.cancel())
            progress.setLabelText(str("正在取消导入……"));
    });
    auto showStatus = [&] {
        const MaterialImportJob::Status status = job.status();
        const MaterialImportProgress &at = status.progress;
        if (status.stage == MaterialImportJob::Stage::Storing) {
            if (!storing) {
                storing = true;
                // Storing cannot be cancelled, so the button goes and the range 0–0 shows a busy
                // bar.
                progress.setCancelButton(nullptr);
                progress.setRange(0, 0);
                progress.setLabelText(
                    str("正在把检查过的物料存入数据库……\n这一步不能取消；其他电脑这时保存要稍等，"
                        "通常只要几秒钟。"));
            }
            return;
        }
        // Until the sheet's size is known, the busy bar stays.
        if (at.total <= 0)
            return;
        progress.setRange(0, 1000);
        // Shown in thousandths: done 250 of total 1000 gives 250. The product is taken in qint64,
        // and qBound keeps a done past total at 1000.
        progress.setValue(int(qBound(qint64(0), at.done * 1000 / at.total, qint64(1000))));
        progress.setLabelText(str("正在读取并检查工作簿：已读 %1 行……").arg(at.rows));
    };
    QTimer poll;
    // The dialog is updated from polled status every 100 ms rather than on each step of the job.
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &progress, showStatus);
    QEventLoop loop;
    // loop.exec() below blocks this method, while events keep being handled, until the job
    // finishes.
    QObject::connect(&job, &MaterialImportJob::finished, &loop, &QEventLoop::quit);
    // Started once the dialog is up, so that a 取消 pressed at once stops it before it reads.
    QTimer begin;
    begin.setSingleShot(true);
    begin.setInterval(0);
    QObject::connect(&begin, &QTimer::timeout, &job, [&] { job.start(); });
    progress.show();
    begin.start();
    poll.start();
    loop.exec();
    poll.stop();
    progress.close();

    // A job failure is shown before any result is read.
    if (!job.failure().isEmpty()) {
        m_ctx.ui().message(this, job.failure(), kInfo, MessageIcon::Critical);
        return {};
    }
    const MaterialImportResult &result = job.result();
    if (result.cancelled) {
        m_ctx.ui().message(this, str("已取消导入，没有导入任何物料。"), kInfo, MessageIcon::Information);
        return {};
    }
    // A sheet without a title row, or one that cannot be read, is returned as the action's
    // message.
    if (!result.error.isEmpty())
        return result.error;
    // The list is refreshed only when something was added.
    if (result.added > 0) {
        page()->refresh();
        emit materialsChanged();
    }

    QString text = str("导入完成：新增物料 %1 条。").arg(result.added);
    QStringList refused;
    for (const MaterialImportResult::Refusal &r : result.refused)
        refused << str("第 %1 行：%2").arg(r.row).arg(r.reason);
    QString ignored;
    if (!result.ignoredTitles.isEmpty())
        ignored = str("这些列的标题不在导入格式中，没有导入：%1").arg(result.ignoredTitles.join(str("、")));
    // A few refusals fit in the message; a long list goes into a box that scrolls.
    constexpr int kInMessage = 10;
    // Example: twelve refusals go to a scrolling details box with only their count in the text;
    // ten or fewer are listed in the message itself.
    if (refused.size() > kInMessage) {
        text += str("有 %1 行没有导入，原因见下，改正后可以再导入这些行。").arg(refused.size());
        if (!ignored.isEmpty())
            text += QLatin1Char('\n') + ignored;
        m_ctx.ui().messageWithDetails(this, text, refused.join(QLatin1Char('\n')), kInfo, MessageIcon::Warning);
        return {};
    }
    if (!refused.isEmpty())
        text += str("\n有 %1 行没有导入，改正后可以再导入这些行：\n").arg(refused.size()) + refused.join(QLatin1Char('\n'));
    if (!ignored.isEmpty())
        text += QLatin1Char('\n') + ignored;
    // The warning icon shows whenever any row was refused.
    m_ctx.ui().message(this, text, kInfo, refused.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
    return {};
}

// An engaged m_line marks pick mode; resetting m_picked makes a window closed without a pick
// return nothing.
void MaterialsWindow::beginPick(const PurchaseLine &line)
{
    m_line = line;
    m_picked.reset();
    setDiscountShown(true);
}

std::optional<MaterialsWindow::Picked> MaterialsWindow::pickForPurchaseLine(const PurchaseLine &line)
{
    beginPick(line);
    // Blocks until pickCurrent accepts or the window is rejected.
    exec();
    return m_picked;
}

std::optional<MaterialsWindow::Picked> MaterialsWindow::pickMaterial(const QString &find)
{
    // The empty line keeps pick mode on with no document, so no duplicate check is made; the
    // discount column stays hidden.
    beginPick({});
    setDiscountShown(false);
    // The given text goes into the find box, and search 0 runs so the window opens with the list
    // narrowed.
    if (auto *box = page()->filters()->control<QLineEdit>(str("locedit"))) {
        box->setText(find.trimmed());
        box->selectAll();
    }
    page()->runSearch(0);
    exec();
    return m_picked;
}

void MaterialsWindow::pickCurrent()
{
    // Double clicks outside pick mode, or with no current row, do nothing.
    if (!m_line || page()->currentKey().isNull())
        return;
    bool holds = false;
    // Only a purchase document must not hold a material twice.
    if (!m_line->document.isEmpty() && (!m_ctx.attempt(this, [&] {
            // A failed check refuses the pick too, as does a document already holding the
            // material.
            holds = MaterialStore(m_ctx.db()).purchaseHoldsMaterial(m_line->document, m_line->code);
        }) || holds))
        return;
    const QSqlRecord r = page()->currentRecord();
    m_picked = Picked{r.value(str("商品编号")).toString(), r.value(str("名称")).toString(), r.value(str("类别")).toString(),
                      r.value(str("规格型号")).toString(), r.value(str("单位")).toString(), r.value(str("进价")),
                      r.value(str("折扣")), r.value(str("产地")).toString()};
    // m_line is reset after accepting, so later double clicks no longer pick.
    accept();
    m_line.reset();
}

void MaterialsWindow::reject()
{
    // When closeEditRow returns false, the window stays open and pick mode continues.
    if (!closeEditRow())
        return;
    m_line.reset();
    QDialog::reject();
}
