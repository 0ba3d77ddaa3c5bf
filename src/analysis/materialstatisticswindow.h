#pragma once

#include "ui/listwindow.h"

class AppContext;
class QLabel;

// 制作物料统计: the material usage registrations by date, order and material, with the totals of
// quantity and amount, and the export "物 料 统 计 表". Every entry of the report menu that opens
// it first says which kind of report it was opened for; the list is the same for every kind.
class MaterialStatisticsWindow : public ListWindow
{
    Q_OBJECT

public:
    explicit MaterialStatisticsWindow(AppContext &ctx, QWidget *parent = nullptr);

    void setReportKind(const QString &kind);
    QString reportKind() const;

private:
    QString exportList();

    AppContext &m_ctx;
    QLabel *m_reportKind;
};
