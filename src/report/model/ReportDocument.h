#pragma once

#include "report/fr3/Fr3Error.h"
#include "report/model/Report.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUndoStack>

namespace velmora::report {

class DocumentCommand;

// A report being edited. The document owns the report, gives every page,
// band and object a handle that stays the same for as long as the document
// lives (also across undo and redo), changes the report only through
// commands on its undo stack and says what changed. Readers (preparing,
// painting, saving) take report() as it is.
//
// Each edit method pushes one command. Edits with the same non-zero merge
// key that follow each other on the stack become one step: a drag or a run
// of arrow presses passes one key for all its moves.
class ReportDocument : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, Page, Band, Object };
    // Where an element is in the report's lists at the moment.
    struct Place {
        int page = -1;
        int band = -1; // -1: the element is the page, or an object on the page
        int object = -1; // -1: the element is a page or a band
    };

    explicit ReportDocument(QObject *parent = nullptr);
    ~ReportDocument() override;

    // Takes the report as the document's content: every element gets a
    // handle, the undo history is emptied and the document is unmodified.
    void setReport(const Report &report);
    const Report &report() const { return m_report; }
    QUndoStack *undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }

    QString fileName() const { return m_report.fileName; }
    // Writes the template to path (atomically). On success the path becomes
    // the report's file name and the document is unmodified.
    bool save(const QString &path, Fr3Error *error = nullptr);

    // Handles. Report pages are counted from 0 here (report().pages).
    Kind kindOf(quint32 id) const;
    QList<quint32> pageIds() const;
    const ReportPage *page(quint32 id) const;
    const Band *band(quint32 id) const;
    const ReportObject *object(quint32 id) const;
    // The page an element belongs to (a page's own handle gives the page).
    const ReportPage *pageOf(quint32 id) const;
    // The band holding an object; nullptr for objects on the page itself.
    const Band *bandOf(quint32 objectId) const;
    // Why `name` cannot be the name of the page, band or object `id` (in Italian); empty
    // when it can. A name is a word of letters without accents, digits and underscores
    // that starts with a letter or an underscore, and no other element of the template
    // has it (without regard to case), as the template's expressions and scripts need.
    QString nameProblem(quint32 id, const QString &name) const;
    // The font a text box is painted with (its band's when it follows it).
    ReportFont effectiveFont(quint32 objectId) const;
    // Where an object or a band lies on its paper, in mm from the paper's
    // top-left corner (the area inside the margins is where both start).
    QRectF paperRect(quint32 id) const;

    // Property edits. The changed values are matched by handle; for bands
    // and pages what they hold (objects, bands) is not touched by them.
    void setObjects(const QList<ReportObject> &changed, const QString &text, int mergeKey = 0);
    void setObject(const ReportObject &changed, const QString &text, int mergeKey = 0);
    void moveObjects(const QList<quint32> &ids, double dxMm, double dyMm, const QString &text, int mergeKey = 0);
    void setBand(const Band &changed, const QString &text, int mergeKey = 0);
    void setPage(const ReportPage &changed, const QString &text, int mergeKey = 0);
    // The datasets the report declares it uses.
    void setDataSets(const QList<ReportDataSetRef> &dataSets, const QString &text);

    // Structure edits. parentId is a band or a page; the new element's
    // handle is returned (0 when the parent is not in the document).
    quint32 addObject(quint32 parentId, const ReportObject &object, const QString &text);
    // Several objects in one step, each at the end of its own parent's list
    // (parentIds and objects go pair by pair); their handles, in order.
    QList<quint32> addObjects(const QList<quint32> &parentIds, const QList<ReportObject> &objects, const QString &text);
    void removeObjects(const QList<quint32> &ids, const QString &text);
    // index: the band's place among the page's bands (-1: last).
    // Moves objects to the end (front) or the start (back) of the list they
    // are in, the order they are painted in.
    void restackObjects(const QList<quint32> &ids, bool toFront, const QString &text);
    quint32 addBand(quint32 pageId, const Band &band, const QString &text, int index = -1);
    void removeBand(quint32 bandId, const QString &text);

    // A fresh merge key for a drag or a run of key presses.
    int newMergeKey() { return ++m_lastMergeKey; }

signals:
    // The whole report was replaced (setReport).
    void reset();
    void objectsChanged(const QList<quint32> &ids);
    void bandChanged(quint32 id);
    void pageChanged(quint32 id);
    // Objects or bands were added or removed.
    void structureChanged();
    void dataSetsChanged();
    void fileNameChanged(const QString &fileName);

private:
    friend class DocumentCommand;

    void assignIds();
    void indexPlaces();
    ReportObject *objectAt(const Place &place);
    const ReportObject *objectAt(const Place &place) const;
    void push(DocumentCommand *command);

    // What the commands do.
    void writeObjects(const QList<ReportObject> &values);
    void writeBand(const Band &value);
    void writePage(const ReportPage &value);
    void insertObjects(const QList<ReportObject> &values, const QList<Place> &places);
    void takeObjects(const QList<quint32> &ids, QList<ReportObject> *values, QList<Place> *places);
    void insertBand(const Band &value, int page, int index);
    void takeBand(quint32 id);
    void writeDataSets(const QList<ReportDataSetRef> &value);

    Report m_report;
    QUndoStack m_undo;
    QHash<quint32, Place> m_places;
    quint32 m_nextId = 1;
    int m_lastMergeKey = 0;
};

} // namespace velmora::report
