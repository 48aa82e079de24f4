#pragma once

#include "report/model/ReportObject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace velmora::report {

// One thing to paint: a box in mm from the paper's top-left corner, the
// object whose look it takes (index into PreparedReport::objects) and, for
// text boxes, the text with every expression already replaced.
struct PreparedItem
{
    QRectF rect;
    int object = -1;
    QString text;
};

struct PreparedPage
{
    double width = 0;  // paper, mm
    double height = 0;
    QList<PreparedItem> items;
};

// The outcome of preparing a report: its pages, kept compact (the look of
// each object is stored once, not per page) and the errors found.
struct PreparedReport
{
    QList<PreparedPage> pages;
    QList<ReportObject> objects;
    QHash<int, QImage> pictures; // decoded once, by object index
    QStringList errors;
    // Why the preparation stopped before the end (a limit reached, or cancelled);
    // the pages are then left empty, as nothing of it should print.
    QString stopReason;
    bool cancelled = false; // stopped because the user asked

    bool stopped() const { return !stopReason.isEmpty(); }
    const ReportObject &objectOf(const PreparedItem &item) const { return objects.at(item.object); }
};

} // namespace velmora::report
