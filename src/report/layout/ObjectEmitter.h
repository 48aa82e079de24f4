#pragma once

#include "report/expr/CompiledText.h"
#include "report/expr/ExprContext.h"
#include "report/expr/Expression.h"
#include "report/layout/PreparedReport.h"
#include "report/model/Report.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

#include <functional>

namespace velmora::report {

// An attribute of the template read as a yes or no; fallback when it is
// missing or says neither.
bool boolAttribute(const AttributeList &attributes, const QString &name, bool fallback);

// A band's objects as they print for the current row: boxes relative to the
// band's top-left corner, and the band's height once its objects have grown.
struct BandContent {
    double height = 0;
    QList<PreparedItem> items;
    QList<const ReportObject *> sources; // the object of each item
};

// What a text box does with a value equal to the one above it on the page.
enum class Repeated { Show, Hide, Clear, Merge };

// Turns the objects of a band into prepared items for the current row: the
// look each one paints with (highlighted or not, a picture of its own for
// each image taken from the data), its text or barcode data, and the boxes
// of a stretched band grown to their text. The one place where page
// preparation asks the painting code how big things are.
class ObjectEmitter {
public:
    using ErrorSink = std::function<void(const QString &objectName, const QString &message)>;

    // Expressions are evaluated in context; looks and pictures go into out.
    // A dry run (the counting pass) keeps no pictures taken from the data.
    ObjectEmitter(const Report &report, PreparedReport *out, bool dry, const ExprContext &context, ErrorSink addError)
        : m_report(report)
        , m_out(out)
        , m_dry(dry)
        , m_context(context)
        , m_addError(std::move(addError))
    {
    }

    // How an object looks when painted; see ReportPreparer::lookOf.
    static ReportObject lookOf(const Report &report, const ReportObject &o, const Band *band);

    // The object as it prints for the current row, its box relative to its
    // band; appends nothing when there is nothing to paint. sources, when
    // given, gets the object of each item appended.
    void emitObject(const ReportObject &o, const Band *band, QList<PreparedItem> *into,
                    QList<const ReportObject *> *sources);
    // Splits the texts of the band's boxes that flow on into another box;
    // call before emitting the band's objects.
    void flowTexts(const Band *band);
    // Grows the boxes of a stretched band and the band with them.
    void stretch(const Band *band, BandContent &content);

    // The text an object prints in place of its own, its totals replaced.
    void setTextWithTotals(const ReportObject *o, const QString &text) { m_textWithTotals.insert(o, text); }
    // What the look at index does with repeated values (by look index;
    // looks without an entry show every value).
    const QHash<int, Repeated> &repeated() const { return m_repeated; }

private:
    enum class Stretch { None, ToText, ToBand };
    enum class Shift { Always, WhenOverlapped, Never };

    int objectIndex(const ReportObject &o, const Band *band);
    int highlightIndex(const ReportObject &o, int plainIndex);
    bool highlighted(const ReportObject &o);
    int pictureFromData(const ReportObject &o, int plainIndex);
    void emitBarcode(const ReportObject &o, const Band *band, const QRectF &rect, QList<PreparedItem> *into);
    QString textOf(const ReportObject &o);
    QPair<Stretch, Shift> modes(const ReportObject &o);
    void addError(const QString &objectName, const QString &message) { m_addError(objectName, message); }

    const Report &m_report;
    PreparedReport *m_out;
    bool m_dry;
    const ExprContext &m_context;
    ErrorSink m_addError;

    QHash<int, Repeated> m_repeated; // by look index
    QHash<const ReportObject *, QHash<QByteArray, int>> m_dataPictures;
    // Memory the pictures taken from the rows hold, decoded, in this preparation.
    qint64 m_dataPictureBytes = 0;
    bool m_pictureBudgetSaid = false;
    QHash<QString, QString> m_flowIn; // text that goes on in the named box
    QHash<const ReportObject *, QString> m_flowOwn; // what a box that flows on keeps
    QHash<const ReportObject *, int> m_objectIndex;
    QHash<const ReportObject *, CompiledText> m_compiled;
    QHash<const ReportObject *, QString> m_textWithTotals;
    QHash<const ReportObject *, Expression> m_conditions;
    QHash<const ReportObject *, int> m_highlightIndex;
    QHash<const ReportObject *, QPair<Stretch, Shift>> m_modes;
};

} // namespace velmora::report
