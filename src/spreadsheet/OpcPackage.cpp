#include "spreadsheet/OpcPackage.h"

#include "files/Crc32.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <array>
#include <vector>

namespace velmora::spreadsheet {

namespace {

// One entry of the zip's central directory, as far as copying it needs.
struct ZipEntry {
    qsizetype central; // offset of its directory record
    qsizetype centralSize; // 46 bytes, the name, the extra field and the comment
    QByteArray name;
    quint64 dataStart; // its packed bytes in the file
    quint32 packed;
};

// The directory of a zip that passed the reader's check; empty when it cannot be walked.
std::vector<ZipEntry> zipDirectory(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    const qsizetype eocd = OpcPackage::endOfDirectory(data);
    if (eocd < 0)
        return {};
    const quint16 count = qFromLittleEndian<quint16>(p + eocd + 10);
    qsizetype pos = qFromLittleEndian<quint32>(p + eocd + 16);
    std::vector<ZipEntry> entries;
    entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        if (pos + 46 > eocd || qFromLittleEndian<quint32>(p + pos) != 0x02014b50)
            return {};
        const quint32 packed = qFromLittleEndian<quint32>(p + pos + 20);
        const quint16 nameLength = qFromLittleEndian<quint16>(p + pos + 28);
        const qsizetype size =
            46 + nameLength + qFromLittleEndian<quint16>(p + pos + 30) + qFromLittleEndian<quint16>(p + pos + 32);
        const quint32 local = qFromLittleEndian<quint32>(p + pos + 42);
        if (pos + size > eocd || quint64(local) + 30 > quint64(n))
            return {};
        const quint64 dataStart = quint64(local) + 30 + qFromLittleEndian<quint16>(p + local + 26)
            + qFromLittleEndian<quint16>(p + local + 28);
        if (dataStart + packed > quint64(n))
            return {};
        entries.push_back(
            {pos, size, QByteArray(reinterpret_cast<const char *>(p + pos + 46), nameLength), dataStart, packed});
        pos += size;
    }
    return entries;
}

void appendLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The folder of a part ("xl/" for "xl/workbook.xml", "" for a part at the root).
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// The part whose relationships a .rels part holds: "xl/_rels/workbook.xml.rels" is about
// "xl/workbook.xml", "_rels/.rels" about the package itself (its folder is the root).
QString sourceFolderOfRelationships(const QString &relationshipsPart)
{
    QString folder = folderOf(relationshipsPart);
    if (folder.endsWith(QLatin1String("_rels/")))
        folder.chop(6);
    return folder;
}

// The relationships document with its absolute targets made relative; empty when it has none.
QByteArray relativeRelationships(const QByteArray &xml, const QString &relationshipsPart)
{
    if (!xml.contains("Target=\"/") && !xml.contains("Target='/"))
        return {};
    const QString folder = sourceFolderOfRelationships(relationshipsPart);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    QXmlStreamReader reader(xml);
    bool changed = false;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The root declares its namespace as the default one, as the format's own files do.
            if (depth++ == 0)
                writer.writeDefaultNamespace(reader.namespaceUri().toString());
            writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
            // Other namespaces (markup compatibility and the like) keep their prefixes.
            for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
                if (!d.prefix().isEmpty())
                    writer.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
            }
            const bool external = reader.attributes().value(QLatin1String("TargetMode")) == QLatin1String("External");
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                QString value = a.value().toString();
                if (!external && a.name() == QLatin1String("Target") && value.startsWith(QLatin1Char('/'))) {
                    value = OpcPackage::relativeTo(folder, value.mid(1));
                    changed = true;
                }
                if (a.namespaceUri().isEmpty())
                    writer.writeAttribute(a.name().toString(), value);
                else
                    writer.writeAttribute(a.namespaceUri().toString(), a.name().toString(), value);
            }
        } else if (reader.isEndElement()) {
            --depth;
            writer.writeEndElement();
        }
    }
    // A relationships part liborcus could not parse either is left for it to judge.
    if (reader.hasError() || !changed)
        return {};
    writer.writeEndDocument();
    return out;
}

} // namespace

qsizetype OpcPackage::endOfDirectory(const QByteArray &zip)
{
    // The end-of-directory record sits in the last 22 + 65535 bytes (its comment may be that long).
    const auto *p = reinterpret_cast<const uchar *>(zip.constData());
    const qsizetype n = zip.size();
    for (qsizetype i = n - 22; i >= 0 && i >= n - 22 - 65535; --i) {
        if (qFromLittleEndian<quint32>(p + i) == 0x06054b50)
            return i;
    }
    return -1;
}

QString OpcPackage::relativeTo(const QString &folder, const QString &part)
{
    const QStringList from = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList to = part.split(QLatin1Char('/'));
    qsizetype shared = 0;
    while (shared < from.size() && shared + 1 < to.size() && from[shared] == to[shared])
        ++shared;
    QString result;
    for (qsizetype i = shared; i < from.size(); ++i)
        result += QLatin1String("../");
    return result + to.mid(shared).join(QLatin1Char('/'));
}

QString OpcPackage::partOfTarget(const QString &relationshipsPart, const QString &target)
{
    const QString path =
        target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolderOfRelationships(relationshipsPart) + target;
    QStringList parts;
    for (const QString &step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else if (step != QLatin1String(".")) {
            parts.append(step);
        }
    }
    return parts.join(QLatin1Char('/'));
}

QByteArray OpcPackage::withRelativeTargets(const QByteArray &zip)
{
    const std::vector<ZipEntry> entries = zipDirectory(zip);
    QHash<QByteArray, QByteArray> replaced;
    {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(zip.constData()), size_t(zip.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        for (const ZipEntry &e : entries) {
            if (!e.name.endsWith(".rels"))
                continue;
            std::vector<unsigned char> buffer;
            if (!archive.read_file_entry(std::string_view(e.name.constData(), size_t(e.name.size())), buffer))
                continue;
            // liborcus ends what it unpacks with a zero byte, which is no part of the XML.
            QByteArray xml(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size()));
            while (xml.endsWith('\0'))
                xml.chop(1);
            const QByteArray rewritten = relativeRelationships(xml, QString::fromUtf8(e.name));
            if (!rewritten.isEmpty())
                replaced.insert(e.name, rewritten);
        }
    }
    if (replaced.isEmpty())
        return {};

    // A new zip: every entry gets a fresh local header from its directory record (so entries
    // written with a trailing data descriptor need none), the rewritten parts stored unpacked.
    const auto *p = reinterpret_cast<const uchar *>(zip.constData());
    QByteArray out;
    out.reserve(zip.size() + 4096);
    QByteArray directory;
    for (const ZipEntry &e : entries) {
        QByteArray record(zip.constData() + e.central, 46);
        quint16 flags = qFromLittleEndian<quint16>(p + e.central + 8) & ~quint16(0x08);
        const auto it = replaced.constFind(e.name);
        const QByteArray *content = it != replaced.constEnd() ? &*it : nullptr;
        if (content) {
            qToLittleEndian<quint16>(0, record.data() + 10); // stored
            qToLittleEndian<quint32>(files::crc32(*content), record.data() + 16);
            qToLittleEndian<quint32>(quint32(content->size()), record.data() + 20);
            qToLittleEndian<quint32>(quint32(content->size()), record.data() + 24);
        }
        qToLittleEndian<quint16>(flags, record.data() + 8);
        qToLittleEndian<quint16>(0, record.data() + 30); // no extra field
        qToLittleEndian<quint16>(0, record.data() + 32); // no comment
        qToLittleEndian<quint32>(quint32(out.size()), record.data() + 42);

        appendLe32(out, 0x04034b50);
        out.append(record.constData() + 6, 22); // version, flags, method, time, date, CRC, sizes
        appendLe16(out, quint16(e.name.size()));
        appendLe16(out, 0);
        out.append(e.name);
        if (content)
            out.append(*content);
        else
            out.append(zip.constData() + e.dataStart, qsizetype(e.packed));

        directory.append(record);
        directory.append(e.name);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    appendLe32(out, 0x06054b50);
    appendLe16(out, 0);
    appendLe16(out, 0);
    appendLe16(out, quint16(entries.size()));
    appendLe16(out, quint16(entries.size()));
    appendLe32(out, quint32(directory.size()));
    appendLe32(out, directoryOffset);
    appendLe16(out, 0);
    return out;
}

} // namespace velmora::spreadsheet
