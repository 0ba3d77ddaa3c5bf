/*
 * Report keeps a layout, the data bound to it and the last error message. Loading replaces the
 * layout. The setters find an object by name and, for text and pictures, also by kind. Every
 * output call prepares the report afresh through ReportRenderer from the current layout and data,
 * and design hands the report to a function installed once for the whole program.
 */
#include "reports/report.h"

#include "reports/reportpreview.h"
#include "ui/uiservices.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace {

// A function-local static, so the stored function exists on first use; it stays empty until
// setDesignFunction is called.
Report::DesignFunction &designFunction()
{
    static Report::DesignFunction function;
    return function;
}

} // namespace

void Report::setDesignFunction(DesignFunction function)
{
    designFunction() = std::move(function);
}

bool Report::loadFromBytes(const QByteArray &bytes)
{
    // The layout and the error are reset first, so errorString describes only this load.
    m_layout = ReportLayout();
    m_error.clear();
    return m_layout.readXml(bytes, &m_error);
}

bool Report::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_layout = ReportLayout();
        m_error = QStringLiteral("无法打开报表格式文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return loadFromBytes(file.readAll());
}

bool Report::saveToFile(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit()) {
        m_error = QStringLiteral("无法保存报表格式文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void Report::clear()
{
    m_layout = ReportLayout();
    m_error.clear();
}

ReportObject *Report::object(const QString &name, std::initializer_list<ReportObjectKind> kinds)
{
    ReportObject *o = m_layout.findObject(name);
    if (!o)
        return nullptr;
    // The object must be one of the listed kinds: a text set on a picture object returns false.
    for (ReportObjectKind kind : kinds)
        if (o->kind == kind)
            return o;
    return nullptr;
}

bool Report::setText(const QString &objectName, const QString &text)
{
    // Barcode objects take their data through the same text field.
    ReportObject *o = object(objectName, {ReportObjectKind::Text, ReportObjectKind::Barcode});
    if (!o)
        return false;
    o->text = text;
    o->expressions = false;
    return true;
}

bool Report::setPicture(const QString &objectName, const QImage &picture)
{
    QByteArray encoded;
    // A null image leaves the bytes empty, which removes the picture.
    if (!picture.isNull()) {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    return setPicture(objectName, encoded);
}

bool Report::setPicture(const QString &objectName, const QByteArray &encoded)
{
    ReportObject *o = object(objectName, {ReportObjectKind::Picture});
    if (!o)
        return false;
    o->picture = encoded;
    return true;
}

bool Report::hideObject(const QString &objectName)
{
    ReportObject *o = m_layout.findObject(objectName);
    if (!o)
        return false;
    o->visible = false;
    return true;
}

bool Report::exportPdf(const QString &path)
{
    return ReportRenderer::writePdf(prepare(), path, &m_error);
}

QList<QImage> Report::renderToImages(double dpi) const
{
    // Prepared once for all pages; each page is then rendered at the given dpi.
    const PreparedReport prepared = prepare();
    QList<QImage> images;
    for (int i = 0; i < prepared.pages.size(); ++i)
        images << ReportRenderer::pageImage(prepared, i, dpi);
    return images;
}

bool Report::print(QPrinter &printer)
{
    return ReportRenderer::print(prepare(), printer, 0, &m_error);
}

void Report::preview(QWidget *parent, UiServices &ui)
{
    // The message replaces the preview only when a load failed and left no layout.
    if (!m_error.isEmpty() && m_layout.isEmpty()) {
        ui.message(parent, m_error, QStringLiteral("信息"), MessageIcon::Warning);
        return;
    }
    ReportPreview dialog(*this, ui, parent);
    dialog.exec();
}

bool Report::design(QWidget *parent)
{
    const DesignFunction &function = designFunction();
    // Without an installed function, nothing opens and false is returned.
    return function ? function(*this, parent) : false;
}
