#include "db/storedformatstore.h"

#include "db/database.h"

QList<StoredFormatEntry> StoredFormatStore::list()
{
    SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT 编号, 报表名称 FROM bbmc ORDER BY 编号"));
    q.exec();
    QList<StoredFormatEntry> formats;
    while (q.next())
        formats.append({q.value(0).toInt(), q.value(1).toString()});
    return formats;
}

int StoredFormatStore::add(const QString &name)
{
    return m_db
        .scalar(QStringLiteral("INSERT INTO bbmc (报表名称) VALUES (:name) RETURNING 编号"),
                {{QStringLiteral("name"), name}})
        .toInt();
}

void StoredFormatStore::remove(int id)
{
    m_db.exec(QStringLiteral("DELETE FROM bbmc WHERE 编号 = :id"), {{QStringLiteral("id"), id}});
}

std::optional<QByteArray> StoredFormatStore::layout(const QString &name)
{
    // Compared here rather than in SQL: lower() of SQLite folds ASCII only, and both engines
    // must agree.
    std::optional<int> id;
    for (const StoredFormatEntry &format : list()) {
        if (format.name.compare(name, Qt::CaseInsensitive) == 0) {
            id = format.id;
            break;
        }
    }
    if (!id)
        return std::nullopt;
    return m_db.scalar(QStringLiteral("SELECT bc FROM bbmc WHERE 编号 = :id"), {{QStringLiteral("id"), *id}})
        .toByteArray();
}

QString StoredFormatEntry::title() const
{
    // Formats stored under the code their window looks them up by.
    if (name.compare(QStringLiteral("jhdzd"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("物料采购对账单");
    return name;
}
