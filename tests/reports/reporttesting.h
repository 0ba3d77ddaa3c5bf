#pragma once

#include "reports/report.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// The text poppler reads out of a PDF, in reading order with the page's layout kept, pages
// separated by form feeds.
inline QString pdfText(const QString &pdfPath)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdfPath.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text without any white space: pdftotext spaces Chinese text by its own measure.
inline QString squeezed(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

inline Report loadReport(const QString &xml)
{
    Report report;
    EXPECT_TRUE(report.loadFromBytes(xml.toUtf8())) << report.errorString().toStdString();
    return report;
}

// The objects of a prepared page carrying `name`, in the order they were placed.
inline QList<ReportObject> placed(const PreparedPage &page, const QString &name)
{
    QList<ReportObject> found;
    for (const ReportObject &o : page.items)
        if (o.name == name)
            found << o;
    return found;
}
