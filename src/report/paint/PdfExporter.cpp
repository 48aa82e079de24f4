#include "report/paint/PdfExporter.h"

#include "files/SystemReason.h"
#include "report/paint/PagePainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>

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

} // namespace

bool PdfExporter::write(const PreparedReport &report, const QString &path, QString *error)
{
    keepLargeBlocksInHeap();
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int saved = errno;
        if (error)
            *error = QStringLiteral("Impossibile creare il file %1: %2").arg(path, files::systemReason(file, saved));
        return false;
    }
    {
        QPdfWriter writer(&file);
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
    errno = 0;
    if (!file.commit()) {
        const int saved = errno;
        if (error)
            *error = QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, files::systemReason(file, saved));
        return false;
    }
    return true;
}

} // namespace velmora::report
