/*
 * Reads named streams out of a compound-file container. open checks the header and loads the
 * sector allocation table, the directory, the mini stream's sector chain and the mini allocation
 * table; openStream then finds a named entry and stores its chain, and read copies bytes at an
 * offset by following that chain. Calls must come in that order: read uses the chain and size
 * openStream left. Streams under the cutoff size live in 64-byte mini sectors inside the mini
 * stream, the rest in whole sectors. Every chain walk and table length is bounded by the file's
 * sector count, so a looping or oversized table fails instead of running on.
 */
#include "import/compoundfile.h"

#include <QtEndian>

namespace {

// Table values marking the end of a chain and an unused entry.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr int kHeaderFatEntries = 109;
constexpr int kEntrySize = 128;

// Reads without a bounds check, so callers keep at plus the width inside bytes.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

bool CompoundFile::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = m_file.read(512);
    if (header.size() != 512 || !header.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return false;
    m_sectorShift = u16(header, 30);
    m_miniShift = u16(header, 32);
    // Accepts only 512- or 4096-byte sectors (shift 9 or 12) and 64-byte mini sectors (shift 6).
    if ((m_sectorShift != 9 && m_sectorShift != 12) || m_miniShift != 6)
        return false;
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    // The first sector-sized block is the header, so a 4608-byte file with 512-byte sectors has
    // (4608 - 512) / 512 = 8 sectors; the cap keeps sector numbers below the chain markers.
    m_sectors = quint32(qMin<qint64>((m_file.size() - sectorSize) / sectorSize, kEndOfChain - 1));
    m_miniCutoff = u32(header, 56);

    // Where the allocation table lies: 109 sectors named in the header, the rest in a chain of
    // sectors that each name more.
    const quint32 fatSectors = u32(header, 44);
    if (fatSectors > m_sectors)
        return false;
    QList<quint32> fatAt;
    for (int i = 0; i < kHeaderFatEntries && quint32(fatAt.size()) < fatSectors; ++i)
        fatAt << u32(header, 76 + 4 * i);
    quint32 next = u32(header, 68);
    const int perSector = int(sectorSize / 4);
    QByteArray bytes;
    // Each extension sector names perSector - 1 table sectors and ends with the next one's number;
    // hops bounds a looping chain.
    for (quint32 hops = 0; quint32(fatAt.size()) < fatSectors; ++hops) {
        if (next >= m_sectors || hops > m_sectors || !readSector(next, &bytes))
            return false;
        for (int i = 0; i < perSector - 1 && quint32(fatAt.size()) < fatSectors; ++i)
            fatAt << u32(bytes, 4 * i);
        next = u32(bytes, 4 * (perSector - 1));
    }
    // A table longer than the file has sectors names none of them.
    const qsizetype neededFat = qsizetype(m_sectors) / perSector + 1;
    if (fatAt.size() > neededFat)
        fatAt.resize(neededFat);
    // The table sectors are joined into one list indexed by sector number.
    for (const quint32 sector : std::as_const(fatAt)) {
        if (sector >= m_sectors || !readSector(sector, &bytes))
            return false;
        for (int i = 0; i < perSector; ++i)
            m_fat << u32(bytes, 4 * i);
    }

    QList<quint32> sectors;
    if (!chain(m_fat, u32(header, 48), &sectors))
        return false;
    // A workbook's directory has a handful of entries.
    constexpr qsizetype kLargestDirectory = 1024 * 1024;
    // Caps the directory at 1 MiB.
    if (qsizetype(sectors.size()) * sectorSize > kLargestDirectory)
        return false;
    for (const quint32 sector : std::as_const(sectors)) {
        if (!readSector(sector, &bytes))
            return false;
        m_directory += bytes;
    }
    // The first entry must be the root, whose type byte is 5.
    if (m_directory.size() < kEntrySize || quint8(m_directory.at(66)) != 5)
        return false;
    // The root entry holds the mini stream, where streams below the cutoff live.
    if (!chain(m_fat, u32(m_directory, 116), &m_miniStream))
        return false;
    const quint32 miniFatStart = u32(header, 60);
    if (miniFatStart != kEndOfChain && miniFatStart != kFree) {
        // The mini table may be no longer than the main table can be.
        if (!chain(m_fat, miniFatStart, &sectors) || sectors.size() > neededFat)
            return false;
        for (const quint32 sector : std::as_const(sectors)) {
            if (!readSector(sector, &bytes))
                return false;
            for (int i = 0; i < perSector; ++i)
                m_miniFat << u32(bytes, 4 * i);
        }
    }
    return true;
}

bool CompoundFile::openStream(const QString &name)
{
    // Cleared first so a failed lookup leaves no stream open.
    m_chain.clear();
    m_size = 0;
    for (qsizetype at = 0; at + kEntrySize <= m_directory.size(); at += kEntrySize) {
        if (quint8(m_directory.at(at + 66)) != 2)
            continue;
        // The stored length counts bytes including the terminator, capped at 64: "Workbook" stores
        // 18 and yields 8 characters.
        const int nameBytes = qMin<int>(u16(m_directory, at + 64), 64);
        if (nameBytes < 2)
            continue;
        const QString entry = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(m_directory.constData() + at), nameBytes / 2 - 1);
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Version 3 files keep only the low half of the size.
        quint64 size = u32(m_directory, at + 120);
        if (m_sectorShift == 12)
            size |= quint64(u32(m_directory, at + 124)) << 32;
        // Streams below the cutoff use the mini table and mini sectors.
        m_mini = size < m_miniCutoff;
        if (!chain(m_mini ? m_miniFat : m_fat, u32(m_directory, at + 116), &m_chain))
            return false;
        const int unit = m_mini ? m_miniShift : m_sectorShift;
        // The chain must cover the size: 3 mini sectors hold 192 bytes.
        if (quint64(m_chain.size()) << unit < size)
            return false;
        m_size = size;
        return true;
    }
    return false;
}

bool CompoundFile::read(quint64 offset, char *data, qsizetype size)
{
    // Written as a subtraction so offset + size cannot overflow.
    if (offset > m_size || quint64(size) > m_size - offset)
        return false;
    const int unit = m_mini ? m_miniShift : m_sectorShift;
    const quint64 sectorSize = quint64(1) << m_sectorShift;
    while (size > 0) {
        const quint32 sector = m_chain.at(qsizetype(offset >> unit));
        const quint64 within = offset & ((quint64(1) << unit) - 1);
        // A piece runs to the end of the current sector or mini sector.
        qsizetype piece = qsizetype(qMin<quint64>(quint64(size), (quint64(1) << unit) - within));
        quint64 at;
        if (m_mini) {
            // A mini sector lies inside the mini stream, itself a chain of sectors.
            const quint64 inStream = (quint64(sector) << m_miniShift) + within;
            const quint64 index = inStream >> m_sectorShift;
            if (index >= quint64(m_miniStream.size()))
                return false;
            at =
                (quint64(m_miniStream.at(qsizetype(index))) + 1) * sectorSize + (inStream & (sectorSize - 1));
        } else {
            // Sector n starts after the header, at (n + 1) times the sector size.
            at = (quint64(sector) + 1) * sectorSize + within;
        }
        if (!m_file.seek(qint64(at)) || m_file.read(data, piece) != piece)
            return false;
        data += piece;
        offset += quint64(piece);
        size -= piece;
    }
    return true;
}

bool CompoundFile::readSector(quint32 sector, QByteArray *bytes)
{
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    if (sector >= m_sectors || !m_file.seek((qint64(sector) + 1) * sectorSize))
        return false;
    *bytes = m_file.read(sectorSize);
    return bytes->size() == sectorSize;
}

bool CompoundFile::chain(const QList<quint32> &table, quint32 start, QList<quint32> *sectors) const
{
    sectors->clear();
    for (quint32 at = start; at != kEndOfChain;) {
        // A chain longer than its table must loop, so it fails.
        if (at >= quint32(table.size()) || sectors->size() >= table.size())
            return false;
        *sectors << at;
        at = table.at(at);
    }
    return true;
}
