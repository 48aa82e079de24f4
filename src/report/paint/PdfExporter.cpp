#include "report/paint/PdfExporter.h"

#include "files/SaveFile.h"
#include "files/SystemReason.h"
#include "report/paint/PagePainter.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora::report {

namespace {

void setPage(QPdfWriter &writer, const PreparedPage &page)
{
    const bool landscape = page.width > page.height;
    const QSizeF portrait = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    const QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
    writer.setPageLayout(layout);
}

// Qt's PDF engine takes a scratch buffer of several megabytes for every page
// it compresses. With glibc's default thresholds that buffer goes back to the
// system after each page and the next page faults it in afresh, which costs
// more than drawing the page. Keeping large blocks in the heap makes a page a
// fraction of a millisecond.
void keepLargeBlocksInHeap()
{
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

QByteArray points(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Qt's text layer gives each glyph of an embedded font the lowest character the font draws
// with it. Fonts that draw the tab with the space glyph (Liberation Sans, Arial and others)
// then say that every space is a tab: text copied from the PDF has tabs between its words and
// a viewer's search for "VIA DEI MILLE" finds nothing. The character tables (ToUnicode,
// written as plain text) are set right in place, "<0009>" becoming "<0020>", which keeps every
// offset of the file.
void spacesAreSpaces(char *data, qint64 size)
{
    const QByteArrayView all(data, size);
    static const QByteArrayView tab("<0009>");
    static const QByteArrayView space("<0020>");
    for (qsizetype at = all.indexOf("beginbf"); at >= 0; at = all.indexOf("beginbf", at + 7)) {
        const bool ranges = all.sliced(at + 7).startsWith("range");
        const qsizetype end = all.indexOf(ranges ? QByteArrayView("endbfrange") : QByteArrayView("endbfchar"), at);
        // Only inside a character table: "begincmap" comes shortly before.
        if (end < 0
            || all.sliced(std::max<qsizetype>(0, at - 2000), std::min<qsizetype>(at, 2000)).indexOf("begincmap") < 0)
            continue;
        // bfchar: <code> <character> pairs. bfrange: <first> <last> then one <character> (for a
        // range of one code) or [<character> ...], one per code.
        int token = 0;
        bool list = false;
        QByteArrayView first;
        QByteArrayView last;
        for (qsizetype i = at + 12; i < end; ++i) {
            const char c = data[i];
            if (c == '[') {
                list = true;
            } else if (c == ']') {
                list = false;
                token = 0;
            } else if (c == '<') {
                const qsizetype close = all.indexOf('>', i);
                if (close < 0 || close > end)
                    break;
                const QByteArrayView value = all.sliced(i, close + 1 - i);
                const bool character = list || (ranges ? token == 2 && first == last : token == 1);
                if (character && value == tab)
                    std::memcpy(data + i, space.data(), size_t(space.size()));
                if (!list) {
                    if (token == 0)
                        first = value;
                    else if (token == 1)
                        last = value;
                    token = (token + 1) % (ranges ? 3 : 2);
                }
                i = close;
            }
        }
        at = end;
    }
}

// Qt writes every page box in whole points, which moves the edge of a 140 mm
// form by up to a sixth of a millimetre. The pages are drawn with their top
// at the height Qt wrote, so the exact box keeps that top and moves the
// bottom: [0 H-h w H] with w and h the exact size. The body is copied in
// large blocks; the cross-reference table and its start, at the end, are
// moved by what the longer boxes add before them.
bool writeExactPageBoxes(QIODevice &in, QIODevice &out, const QList<PreparedPage> &pages)
{
    static const QByteArray boxStart("/MediaBox [0 0 ");
    const qint64 size = in.size();
    // "startxref\n<offset>\n%%EOF" closes the file.
    if (!in.seek(std::max<qint64>(0, size - 256)))
        return false;
    const QByteArray end = in.readAll();
    const qsizetype at = end.lastIndexOf("startxref");
    if (at < 0)
        return false;
    const qint64 xrefAt = end.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    if (xrefAt <= 0 || xrefAt >= size || !in.seek(0))
        return false;

    QList<QPair<qint64, qint64>> shifts; // input offset, shift of what follows it
    qint64 delta = 0;
    int page = 0;
    QByteArray carry; // the end of the previous block, which may hold the start of a box
    qint64 carryAt = 0;
    qint64 read = 0;
    constexpr qint64 block = 64 * 1024;
    while (read < xrefAt) {
        QByteArray data = carry + in.read(std::min(block, xrefAt - read));
        const qint64 dataAt = carryAt;
        read = dataAt + data.size();
        qsizetype from = 0;
        QByteArray output;
        output.reserve(data.size() + 1024);
        for (;;) {
            const qsizetype box = data.indexOf(boxStart, from);
            const qsizetype close = box < 0 ? -1 : data.indexOf(']', box);
            if (box < 0 || close < 0)
                break;
            const QList<QByteArray> written = data.mid(box + boxStart.size(), close - box - boxStart.size()).split(' ');
            output += data.mid(from, close + 1 - from);
            if (written.size() == 2 && page < pages.size()) {
                const PreparedPage &p = pages.at(page++);
                const double top = written.at(1).toDouble();
                const double width = p.width * 72.0 / 25.4;
                const double height = p.height * 72.0 / 25.4;
                const QByteArray exact =
                    "/MediaBox [0 " + points(top - height) + ' ' + points(width) + ' ' + points(top) + ']';
                output.chop(close + 1 - box);
                output += exact;
                delta += exact.size() - (close + 1 - box);
                shifts.append({dataAt + close + 1, delta});
            }
            from = close + 1;
        }
        // Keep back the tail, unless this is the last block: a box may start in it.
        const qsizetype keep = read < xrefAt ? std::min<qsizetype>(data.size() - from, 64) : 0;
        output += data.mid(from, data.size() - from - keep);
        carry = data.right(keep);
        carryAt = read - keep;
        if (out.write(output) != output.size())
            return false;
    }
    const auto shifted = [&](qint64 offset) {
        qint64 shift = 0;
        for (const auto &s : shifts) {
            if (s.first > offset)
                break;
            shift = s.second;
        }
        return offset + shift;
    };
    // The table: "oooooooooo ggggg n" entries (20 bytes each) under section heads.
    QByteArray rest;
    bool expectStart = false;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (expectStart) {
            line = QByteArray::number(shifted(line.trimmed().toLongLong())) + '\n';
            expectStart = false;
        } else if (line.startsWith("startxref")) {
            expectStart = true;
        } else if (line.size() >= 18 && line.at(10) == ' ' && line.at(16) == ' ' && line.at(17) == 'n') {
            line.replace(0, 10, QByteArray::number(shifted(line.left(10).toLongLong())).rightJustified(10, '0'));
        }
        rest += line;
    }
    return out.write(rest) == rest.size();
}

} // namespace

bool PdfExporter::write(const PreparedReport &report, const QString &path, QString *error, const QTransform &paperMm)
{
    keepLargeBlocksInHeap();
    files::SaveFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("Impossibile creare il file \"%1\": %2.").arg(shown, file.reason());
        return false;
    }
    // The PDF is drawn into a draft first: its page boxes are corrected on the way to the file.
    QTemporaryFile draft;
    errno = 0;
    if (!draft.open()) {
        const int saved = errno;
        if (error)
            *error = QStringLiteral("Impossibile creare il file temporaneo per il PDF \"%1\": %2.")
                         .arg(shown, files::systemReason(draft, saved));
        file.cancelWriting();
        return false;
    }
    {
        QPdfWriter writer(&draft);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Velmora"));
        writer.setTitle(QStringLiteral("Velmora"));
        if (!report.pages.isEmpty())
            setPage(writer, report.pages.first());
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("Impossibile scrivere il PDF \"%1\": il disegno delle pagine non è potuto "
                                        "cominciare.")
                             .arg(shown);
            file.cancelWriting();
            return false;
        }
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                setPage(writer, report.pages.at(i));
                writer.newPage();
            }
            PagePainter::paintPage(painter, report, i, paperMm);
        }
        errno = 0;
        painter.end();
    }
    // The draft lives in the temporary folder, which can fill up on its own.
    if (draft.error() != QFileDevice::NoError) {
        const int saved = errno;
        if (error)
            *error = QStringLiteral("Impossibile scrivere il file temporaneo per il PDF \"%1\": %2.")
                         .arg(shown, files::systemReason(draft, saved));
        file.cancelWriting();
        return false;
    }
    if (uchar *mapped = draft.size() > 0 ? draft.map(0, draft.size()) : nullptr) {
        spacesAreSpaces(reinterpret_cast<char *>(mapped), draft.size());
        draft.unmap(mapped);
    }
    draft.seek(0);
    if (!writeExactPageBoxes(draft, file, report.pages) || !file.commit()) {
        if (error)
            *error = QStringLiteral("Impossibile scrivere il file \"%1\": %2.").arg(shown, file.reason());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace velmora::report
