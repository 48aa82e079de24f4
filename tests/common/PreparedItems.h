#pragma once

#include "report/layout/PreparedReport.h"

#include <QList>
#include <QString>

// The items a page of a prepared report shows for the object with that name, in the
// order they were placed.
inline QList<const velmora::report::PreparedItem *> itemsOf(const velmora::report::PreparedReport &r, int page,
                                                            const QString &objectName)
{
    QList<const velmora::report::PreparedItem *> items;
    for (const velmora::report::PreparedItem &item : r.pages.at(page).items) {
        if (r.objectOf(item).name == objectName)
            items.append(&item);
    }
    return items;
}

// The first of them; none when the object left nothing on the page.
inline const velmora::report::PreparedItem *itemOf(const velmora::report::PreparedReport &r, int page,
                                                   const QString &objectName)
{
    const QList<const velmora::report::PreparedItem *> items = itemsOf(r, page, objectName);
    return items.isEmpty() ? nullptr : items.first();
}
