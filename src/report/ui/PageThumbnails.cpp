#include "report/ui/PageThumbnails.h"

#include "report/paint/PagePainter.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

namespace velmora::reportui {

PageThumbnails::PageThumbnails(QObject *parent)
    : QAbstractListModel(parent)
    , m_cache(cachedPages)
{
}

void PageThumbnails::setReport(const report::PreparedReport *report)
{
    beginResetModel();
    m_report = report;
    m_rows = report ? int(report->pages.size()) : 0;
    m_cache.clear();
    endResetModel();
}

void PageThumbnails::setPageCount(int pages)
{
    if (!m_report)
        return;
    pages = qBound(0, pages, int(m_report->pages.size()));
    if (pages > m_rows) {
        beginInsertRows({}, m_rows, pages - 1);
        m_rows = pages;
        endInsertRows();
    } else if (pages < m_rows) {
        setReport(m_report);
    }
}

int PageThumbnails::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant PageThumbnails::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("Pagina %1").arg(index.row() + 1);
    case Qt::DecorationRole:
        return QIcon(thumbnail(index.row()));
    case Qt::ToolTipRole:
        return QStringLiteral("Pagina %1 di %2").arg(index.row() + 1).arg(m_rows);
    default:
        return {};
    }
}

QPixmap PageThumbnails::thumbnail(int page) const
{
    if (const QPixmap *cached = m_cache.object(page))
        return *cached;
    const report::PreparedPage &p = m_report->pages.at(page);
    const double s = size / qMax(1.0, qMax(p.width, p.height));
    QImage image(qMax(1, qRound(p.width * s)), qMax(1, qRound(p.height * s)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(s, s);
        report::PagePainter::paintPageMm(painter, *m_report, page);
        painter.resetTransform();
        painter.setPen(QColor(120, 120, 120));
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(std::move(image)));
    const QPixmap result = *pixmap;
    m_cache.insert(page, pixmap);
    return result;
}

} // namespace velmora::reportui
