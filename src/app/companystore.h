#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class Database;

// The shop's own company row of 销货单位 with its three settings.
struct CompanyRecord
{
    int id = 0;          // 销货单位.rid
    QVariantMap fields;  // every text column by name (中文名称, 公司地址, 月天格式, ...)
    bool deleteWorkingListAfterPrint = false; // 是否删除
    QByteArray logo;     // 公司图标, empty for none

    QString text(const QString &column) const { return fields.value(column).toString(); }
    // Takes the program settings of 系统设置 (月天格式, 自定格式, 是否删除) from `other`.
    void takeSettingsFrom(const CompanyRecord &other);
};

class CompanyStore
{
public:
    explicit CompanyStore(Database &db) : m_db(db) {}
    // The first row (by 中文简称, as the printing windows read it); an empty record when the
    // table has none.
    CompanyRecord load();
    // Writes every text column, the switch and the logo of the record's row.
    void save(const CompanyRecord &record);
    // Writes only the named columns (text columns, 是否删除, 公司图标) of the record's row, so a
    // window leaves alone what another window or workstation changed meanwhile.
    void save(const CompanyRecord &record, const QStringList &columns);
    static QStringList textColumns();

private:
    Database &m_db;
};
