#pragma once

#include <QFile>
#include <QList>
#include <QString>

// The streams of an OLE compound file, the container of an .xls workbook, read a few bytes at
// a time without loading the file. Enough to look at a workbook's own records before a library
// that sets aside memory by what they claim is let near it. Every structure is checked against
// the file's size, so a damaged or hostile file fails open() or openStream() instead of
// sending a read astray.
class CompoundFile
{
public:
    explicit CompoundFile(const QString &path) : m_file(path) {}

    // False when the file is no compound file or its tables are damaged.
    bool open();
    // Makes the stream of that name (any letter case) the one read; false when there is none.
    bool openStream(const QString &name);
    quint64 streamSize() const { return m_size; }
    // Reads from the stream at `offset`; false when the bytes are not all there.
    bool read(quint64 offset, char *data, qsizetype size);

private:
    bool readSector(quint32 sector, QByteArray *bytes);
    // The sectors of a chain in order; false for a chain that loops or leaves the table.
    bool chain(const QList<quint32> &table, quint32 start, QList<quint32> *sectors) const;

    QFile m_file;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    quint32 m_miniCutoff = 4096;
    quint32 m_sectors = 0; // sectors the file holds after its header
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QList<quint32> m_miniStream; // the sectors of the root's mini stream
    QByteArray m_directory;
    // The stream being read.
    QList<quint32> m_chain;
    bool m_mini = false;
    quint64 m_size = 0;
};
