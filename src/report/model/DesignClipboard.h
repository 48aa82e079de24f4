#pragma once

#include "report/model/ReportDocument.h"

#include <QList>
#include <QSet>
#include <QString>

namespace velmora::report {

// The template editor's clipboard. Objects travel as template text: a report
// with one page holding copies of them, every attribute kept: objects of a band
// in a copy of that band (its kind and size, its top relative to the first
// object's band), objects of the page relative to the first one's band. The editor's session
// adds what comes out of here to the document, as one undo step.
class DesignClipboard {
public:
    // The text of the objects with these handles, the first one's band
    // giving the origin; empty when there are none.
    static QString copy(const ReportDocument &document, const QList<quint32> &ids);
    // The objects of such a text as they are pasted on the page of parentId (a band or a
    // page), parents getting the band or page each one goes into. Objects copied from
    // several bands go back to bands of the same kinds when the page has them all, at their
    // places there; otherwise all go into parentId as they lay relative to one another.
    // Either way they are brought into their room, moved by step down and right until none
    // lies exactly on an object already there, and named afresh where their names are taken
    // (taken grows with the new names). Empty when the text holds no objects or parentId is
    // neither a band nor a page.
    static QList<ReportObject> forPaste(const ReportDocument &document, quint32 parentId, const QString &text,
                                        double step, QSet<QString> *taken, QList<quint32> *parents = nullptr);
    // A copy of each object one step down and right, in drawing order, named
    // afresh; parents gets the band or page each copy goes into.
    static QList<ReportObject> duplicates(const ReportDocument &document, const QList<quint32> &ids, double step,
                                          QSet<QString> *taken, QList<quint32> *parents);
};

} // namespace velmora::report
