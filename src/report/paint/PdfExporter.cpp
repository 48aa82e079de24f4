#include "report/paint/PdfExporter.h"

#include "report/paint/PagePainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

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

// Qt writes every page box in whole points, which moves the edge of a 140 mm
// form by up to a sixth of a millimetre. The pages are drawn with their top
// at the height Qt wrote, so the exact box keeps that top and moves the
// bottom: [0 H-h w H] with w and h the exact size. The cross-reference table
// and its start are moved by what the longer boxes add before them.
bool writeExactPageBoxes(QIODevice &in, QIODevice &out, const QList<PreparedPage> &pages)
{
    static const QByteArray boxStart("/MediaBox [0 0 ");
    int page = 0;
    qint64 inPos = 0;
    qint64 delta = 0;
    QList<QPair<qint64, qint64>> shifts; // input offset, shift of what follows it
    const auto shifted = [&](qint64 offset) {
        qint64 shift = 0;
        for (const auto &s : shifts) {
            if (s.first > offset)
                break;
            shift = s.second;
        }
        return offset + shift;
    };
    bool inXref = false;
    bool expectStart = false;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.isEmpty())
            break;
        const qint64 lineStart = inPos;
        inPos += line.size();
        if (inXref) {
            // Entries are "oooooooooo ggggg n\r\n" (20 bytes); section heads are two numbers.
            if (line.size() >= 18 && line.at(10) == ' ' && line.at(16) == ' ') {
                if (line.at(17) == 'n') {
                    const qint64 offset = line.left(10).toLongLong();
                    line.replace(0, 10, QByteArray::number(shifted(offset)).rightJustified(10, '0'));
                }
            } else if (line.startsWith("trailer")) {
                inXref = false;
            }
        } else if (expectStart) {
            line = QByteArray::number(shifted(line.trimmed().toLongLong())) + '\n';
            expectStart = false;
        } else if (line.startsWith("xref")) {
            inXref = true;
        } else if (line.startsWith("startxref")) {
            expectStart = true;
        } else if (const qsizetype at = line.indexOf(boxStart); at >= 0 && page < pages.size()) {
            const qsizetype end = line.indexOf(']', at);
            const QList<QByteArray> written = line.mid(at + boxStart.size(), end - at - boxStart.size()).split(' ');
            if (end > at && written.size() == 2) {
                const PreparedPage &p = pages.at(page++);
                const double top = written.at(1).toDouble();
                const double width = p.width * 72.0 / 25.4;
                const double height = p.height * 72.0 / 25.4;
                const QByteArray box = "/MediaBox [0 " + points(top - height) + ' ' + points(width) + ' '
                    + points(top) + ']';
                const qsizetype oldSize = line.size();
                line.replace(at, end + 1 - at, box);
                delta += line.size() - oldSize;
                shifts.append({lineStart + 1, delta});
            }
        }
        if (out.write(line) != line.size())
            return false;
    }
    return true;
}

} // namespace

bool PdfExporter::write(const PreparedReport &report, const QString &path, QString *error)
{
    keepLargeBlocksInHeap();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString());
        return false;
    }
    QTemporaryFile draft;
    if (!draft.open()) {
        if (error)
            *error = QStringLiteral("Impossibile creare un file temporaneo per il PDF: %1").arg(draft.errorString());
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
                *error = QStringLiteral("Impossibile scrivere il PDF %1").arg(path);
            file.cancelWriting();
            return false;
        }
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                setPage(writer, report.pages.at(i));
                writer.newPage();
            }
            PagePainter::paintPage(painter, report, i);
        }
        painter.end();
    }
    draft.seek(0);
    if (!writeExactPageBoxes(draft, file, report.pages) || !file.commit()) {
        if (error)
            *error = QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace velmora::report
