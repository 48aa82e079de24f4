#pragma once

#include "report/layout/PreparedReport.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

namespace velmora::reportui {

// The page list of the preview: one row a page, "Pagina N" with a thumbnail
// drawn only when the list shows it. The drawn thumbnails are kept in a cache
// of bounded size, so that a report of any length costs the same.
class PageThumbnails : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int size = 110; // thumbnail box, pixels
    static constexpr int cachedPages = 300;

    explicit PageThumbnails(QObject *parent = nullptr);

    // The report is not owned; after it changed, setPageCount tells how many
    // of its pages to list (pages are only ever added, or all replaced).
    void setReport(const report::PreparedReport *report);
    void setPageCount(int pages);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int cachedCount() const { return m_cache.count(); }

private:
    QPixmap thumbnail(int page) const;

    const report::PreparedReport *m_report = nullptr;
    int m_rows = 0;
    mutable QCache<int, QPixmap> m_cache;
};

} // namespace velmora::reportui
