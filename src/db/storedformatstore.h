#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class Database;

// One row of the stored formats (bbmc) as a list shows it.
struct StoredFormatEntry
{
    int id = 0;   // 编号
    QString name; // 报表名称
    // What lists show a user: the name, or for a format stored under a code its caption.
    QString title() const;
};

// The stored formats: named report layouts kept in the database (bbmc).
class StoredFormatStore
{
public:
    explicit StoredFormatStore(Database &db) : m_db(db) {}

    // Every format, by 编号.
    QList<StoredFormatEntry> list();
    // A format without a layout yet; returns its 编号.
    int add(const QString &name);
    void remove(int id);
    // The layout of the format named `name`, ignoring letter case (also of non-ASCII letters);
    // the first by 编号 when several have that name. nullopt when there is none; an empty
    // layout is returned as it is.
    std::optional<QByteArray> layout(const QString &name);

private:
    Database &m_db;
};
