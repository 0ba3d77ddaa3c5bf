#include "db/defaultlayouts.h"

#include "db/database.h"

#include <QDir>
#include <QFile>

// The resources live in a static library: register them before the first read.
static void initLayoutResources()
{
    Q_INIT_RESOURCE(layouts);
}

namespace {

// In the order of the format list.
const char *const kStoredFormats[] = {
    "制作合同",   "送货单",     "收据",       "对账单",     "jhdzd",
    "实收一览表", "支出一览表", "业绩明细表", "业绩汇总表", "收支一览表",
};

// File name in the data folder and the resource it comes from. The format chooser prints an
// order from "<format>.fr3", so the contract is there too.
struct LayoutFile
{
    const char *file;
    const char *resource;
};

const LayoutFile kLayoutFiles[] = {
    {"sptm.fr3", "sptm.fr3"},       {"gsxjhd.fr3", "gsxjhd.fr3"},   {"gsxjzd.fr3", "gsxjzd.fr3"},
    {"wcgzphd.fr3", "wcgzphd.fr3"}, {"wcgzpzd.fr3", "wcgzpzd.fr3"}, {"制作合同.fr3", "制作合同.xml"},
};

QByteArray resource(const QString &name)
{
    static const bool registered = (initLayoutResources(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/layouts/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QList<QPair<QString, QByteArray>> defaultStoredFormats()
{
    QList<QPair<QString, QByteArray>> formats;
    for (const char *name : kStoredFormats) {
        const QString format = QString::fromUtf8(name);
        formats.append({format, resource(format + QStringLiteral(".xml"))});
    }
    return formats;
}

void insertDefaultStoredFormats(Database &db)
{
    int order = 0;
    for (const auto &[name, layout] : defaultStoredFormats())
        db.exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc, 排序) VALUES (:n, :bc, :s)"),
                {{QStringLiteral("n"), name},
                 {QStringLiteral("bc"), layout},
                 {QStringLiteral("s"), QStringLiteral("%1").arg(++order, 2, 10, QLatin1Char('0'))}});
}

QStringList defaultLayoutFileNames()
{
    QStringList names;
    for (const LayoutFile &f : kLayoutFiles)
        names << QString::fromUtf8(f.file);
    return names;
}

QByteArray defaultLayoutFile(const QString &fileName)
{
    for (const LayoutFile &f : kLayoutFiles)
        if (fileName == QString::fromUtf8(f.file))
            return resource(QString::fromUtf8(f.resource));
    return {};
}

bool ensureLayoutFiles(const QString &dataDir, QString *error)
{
    const QDir dir(dataDir);
    QStringList failed;
    for (const QString &name : defaultLayoutFileNames()) {
        const QString path = dir.filePath(name);
        if (QFile::exists(path))
            continue;
        const QByteArray content = defaultLayoutFile(name);
        QFile file(path);
        // NewOnly: a file that appeared meanwhile is the shop's and stays as it is.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!QFile::exists(path))
                failed << QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(path), file.errorString());
            continue;
        }
        if (file.write(content) != content.size() || !file.flush()) {
            failed << QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(path), file.errorString());
            file.close();
            file.remove();
        }
    }
    if (error)
        *error = failed.isEmpty()
                     ? QString()
                     : QStringLiteral("无法写入报表格式文件：") + failed.join(QStringLiteral("、"));
    return failed.isEmpty();
}
