#pragma once

#include "list/listquery.h"

#include <QHash>
#include <QString>
#include <QVariant>

class Database;

// The register of cheques written by the shop (table zp): one row per cheque with its boxes.
class ChequeStore
{
public:
    explicit ChequeStore(Database &db) : m_db(db) {}

    // The columns a cheque's boxes edit, in the order of the list.
    static QStringList fields();
    // The register as listed: every cheque in 编号 order.
    static ListQuery listQuery();

    using Cheque = QHash<QString, QVariant>; // by column name
    Cheque cheque(const QVariant &id);
    // Adds a cheque; returns its 编号.
    int insert(const Cheque &cheque);
    // False when the cheque is gone (deleted on another workstation).
    bool update(const QVariant &id, const Cheque &cheque);
    void remove(const QVariant &id);

private:
    Database &m_db;
};
