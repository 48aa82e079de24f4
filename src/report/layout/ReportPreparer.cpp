#include "report/layout/ReportPreparer.h"

#include "report/expr/CompiledText.h"
#include "report/expr/ExprContext.h"
#include "report/expr/Expression.h"
#include "report/model/Units.h"
#include "report/paint/Barcode.h"
#include "report/paint/TextLayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora::report {

namespace {

constexpr double epsilon = 1e-6;

// Which bands go with one master data band.
struct MasterPlan
{
    const Band *master = nullptr;
    const Band *header = nullptr;
    const Band *footer = nullptr;
    QList<const Band *> groupHeaders; // outer first
    QList<const Band *> groupFooters; // inner first
    QList<const Band *> details;
};

struct PagePlan
{
    const ReportPage *page = nullptr;
    const Band *title = nullptr;
    const Band *summary = nullptr;
    const Band *pageHeader = nullptr;
    const Band *pageFooter = nullptr;
    const Band *columnHeader = nullptr;
    const Band *overlay = nullptr;
    QList<MasterPlan> masters;
};

PagePlan planPage(const ReportPage &page)
{
    PagePlan plan;
    plan.page = &page;
    QList<const Band *> bands;
    for (const Band &b : page.bands)
        bands.append(&b);
    std::stable_sort(bands.begin(), bands.end(), [](const Band *a, const Band *b) { return a->top < b->top; });

    const Band *pendingHeader = nullptr;
    QList<const Band *> pendingGroups;
    MasterPlan *current = nullptr;
    for (const Band *b : bands) {
        switch (b->kind) {
        case Band::Kind::ReportTitle: if (!plan.title) plan.title = b; break;
        case Band::Kind::ReportSummary: if (!plan.summary) plan.summary = b; break;
        case Band::Kind::PageHeader: if (!plan.pageHeader) plan.pageHeader = b; break;
        case Band::Kind::PageFooter: if (!plan.pageFooter) plan.pageFooter = b; break;
        case Band::Kind::ColumnHeader: if (!plan.columnHeader) plan.columnHeader = b; break;
        case Band::Kind::Overlay: if (!plan.overlay) plan.overlay = b; break;
        case Band::Kind::Header: pendingHeader = b; current = nullptr; break;
        case Band::Kind::GroupHeader: pendingGroups.append(b); current = nullptr; break;
        case Band::Kind::MasterData: {
            MasterPlan m;
            m.master = b;
            m.header = pendingHeader;
            m.groupHeaders = pendingGroups;
            pendingHeader = nullptr;
            pendingGroups.clear();
            plan.masters.append(m);
            current = &plan.masters.last();
            break;
        }
        case Band::Kind::DetailData:
            if (current) current->details.append(b);
            break;
        case Band::Kind::GroupFooter:
            if (current && current->groupFooters.size() < current->groupHeaders.size())
                current->groupFooters.append(b);
            break;
        case Band::Kind::Footer:
            if (current && !current->footer) current->footer = b;
            break;
        case Band::Kind::Child:
        case Band::Kind::ColumnFooter:
            break;
        }
    }
    return plan;
}

} // namespace

// One pass over the report. The counting pass (dry) only breaks pages.
class PreparePass : public ExprContext
{
public:
    PreparePass(const Report &report, const QList<ReportDataSet *> &dataSets, const QDateTime &now,
                PreparedReport *out, bool dry, int totalPages)
        : m_report(report), m_dataSets(dataSets), m_now(now), m_out(out), m_dry(dry),
          m_totalPages(totalPages) {}

    int run();

    bool fieldValue(const QString &dataset, const QString &field, QVariant &out) const override;
    bool variable(const QString &name, QVariant &out) const override;

private:
    ReportDataSet *findDataSet(const QString &name) const;
    void runPage(const ReportPage &page);
    void runMaster(const MasterPlan &m);
    void runDetail(const Band *detail);
    void newPage();
    void finishPage();
    void printBand(const Band *band, bool allowBreak = true);
    void placeBand(const Band *band, double y, double x = 0);
    void closeColumns();
    void emitObject(const ReportObject &o, double x, double y, const Band *band);
    void emitBarcode(const ReportObject &o, const QRectF &rect);
    int objectIndex(const ReportObject &o);
    int highlightIndex(const ReportObject &o, int plainIndex);
    bool highlighted(const ReportObject &o);
    QString groupKey(const Band *groupHeader);
    void addError(const QString &objectName, const QString &message);

    const Report &m_report;
    const QList<ReportDataSet *> &m_dataSets;
    QDateTime m_now;
    PreparedReport *m_out;
    bool m_dry;
    int m_totalPages;

    const PagePlan *m_plan = nullptr;
    const Band *m_pendingTitle = nullptr;
    int m_pageCount = 0;
    bool m_pageOpen = false;
    double m_y = 0;          // from the top of the area inside the margins
    double m_bodyBottom = 0;
    double m_areaHeight = 0;
    bool m_pageHasBody = false;
    bool m_inPageFrame = false; // printing the page header/footer
    const Band *m_columnBand = nullptr; // a data band printing in columns
    int m_column = 0;
    int m_line = 0;

    QHash<const ReportObject *, int> m_objectIndex;
    QHash<const ReportObject *, CompiledText> m_compiled;
    QHash<const ReportObject *, Expression> m_conditions;
    QHash<const ReportObject *, int> m_highlightIndex;
    QSet<QString> m_errorSet;
    // Variables being worked out now: one that comes round again prints as its text.
    mutable QSet<QString> m_evaluatingVariables;
};

bool PreparePass::fieldValue(const QString &dataset, const QString &field, QVariant &out) const
{
    ReportDataSet *ds = findDataSet(dataset);
    return ds && ds->value(field, out);
}

bool PreparePass::variable(const QString &name, QVariant &out) const
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        out = m_pageCount;
        return true;
    }
    if (n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        out = m_totalPages;
        return true;
    }
    if (n.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0) {
        out = m_line;
        return true;
    }
    if (n.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
        out = m_now.date();
        return true;
    }
    if (n.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
        out = m_now.time();
        return true;
    }
    for (const ReportVariable &v : m_report.variables) {
        if (!v.isCategory() && v.name.compare(n, Qt::CaseInsensitive) == 0) {
            // A variable's value is an expression; a bare text stands for itself.
            const Expression e = Expression::parse(v.value);
            const QString key = v.name.toLower();
            if (e.isValid() && !e.usesVariable(v.name) && !m_evaluatingVariables.contains(key)) {
                m_evaluatingVariables.insert(key);
                QString error;
                const QVariant value = e.evaluate(*this, &error);
                m_evaluatingVariables.remove(key);
                out = error.isEmpty() ? value : QVariant(v.value);
            } else {
                out = v.value;
            }
            return true;
        }
    }
    return false;
}

ReportDataSet *PreparePass::findDataSet(const QString &name) const
{
    for (ReportDataSet *ds : m_dataSets) {
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    }
    // A band may name the component; the binding may go by the other name.
    for (const ReportDataSetRef &ref : m_report.datasets) {
        if (ref.dataSetName.compare(name, Qt::CaseInsensitive) == 0 || ref.dataSet.compare(name, Qt::CaseInsensitive) == 0) {
            for (ReportDataSet *ds : m_dataSets) {
                if (ds->name().compare(ref.dataSet, Qt::CaseInsensitive) == 0
                    || ds->name().compare(ref.dataSetName, Qt::CaseInsensitive) == 0)
                    return ds;
            }
        }
    }
    return nullptr;
}

void PreparePass::addError(const QString &objectName, const QString &message)
{
    const QString text = objectName.isEmpty() ? message : QStringLiteral("%1: %2").arg(objectName, message);
    if (!m_errorSet.contains(text)) {
        m_errorSet.insert(text);
        m_out->errors.append(text);
    }
}

int PreparePass::run()
{
    // A page that a subreport shows is printed inside it, not on its own;
    // subreports themselves are not drawn yet, so such pages are left out.
    QSet<QString> subreportPages;
    for (const ReportPage &page : m_report.pages) {
        const auto collect = [&](const ReportObject &o) {
            if (o.className == QLatin1String("TfrxSubreport"))
                subreportPages.insert(o.attributes.value(QStringLiteral("Page")).toLower());
        };
        for (const Band &band : page.bands)
            for (const ReportObject &o : band.objects)
                collect(o);
        for (const ReportObject &o : page.objects)
            collect(o);
    }
    for (const ReportPage &page : m_report.pages) {
        if (!subreportPages.contains(page.name.toLower()))
            runPage(page);
    }
    return m_pageCount;
}

void PreparePass::runPage(const ReportPage &page)
{
    const PagePlan plan = planPage(page);
    m_plan = &plan;
    m_areaHeight = page.paperHeight - page.topMargin - page.bottomMargin;
    m_pageOpen = false;
    // The report title opens the first page, above the page header.
    m_pendingTitle = plan.title;
    newPage();
    for (const MasterPlan &m : plan.masters)
        runMaster(m);
    if (plan.summary)
        printBand(plan.summary);
    finishPage();
    m_plan = nullptr;
}

void PreparePass::runMaster(const MasterPlan &m)
{
    const Band *band = m.master;
    ReportDataSet *ds = nullptr;
    if (band->rowCount <= 0) {
        const QString name = band->dataSetName.isEmpty() ? band->dataSet : band->dataSetName;
        if (name.isEmpty())
            return;
        ds = findDataSet(name);
        if (!ds && !band->dataSet.isEmpty())
            ds = findDataSet(band->dataSet);
        if (!ds) {
            addError(band->name, QStringLiteral("l'archivio dati \"%1\" non è collegato al modello").arg(name));
            return;
        }
        ds->first();
        if (ds->eof())
            return;
    }

    QStringList keys;
    int row = 0;
    auto atEnd = [&]() { return ds ? ds->eof() : row >= band->rowCount; };
    while (!atEnd()) {
        ++row;
        m_line = row;
        if (row > 1 && band->startNewPage) {
            finishPage();
            newPage();
        }
        if (row == 1 && m.header)
            printBand(m.header);
        // Groups: from the outermost one whose condition changed, close the
        // inner groups and open them again.
        QStringList newKeys;
        for (const Band *g : m.groupHeaders)
            newKeys.append(groupKey(g));
        int changed = 0;
        if (row > 1) {
            changed = int(newKeys.size());
            for (int i = 0; i < newKeys.size(); ++i) {
                if (newKeys.at(i) != keys.value(i)) {
                    changed = i;
                    break;
                }
            }
            for (int i = int(m.groupFooters.size()) - 1; i >= 0; --i) {
                const int level = int(m.groupHeaders.size()) - 1 - i;
                if (level >= changed)
                    printBand(m.groupFooters.at(i));
            }
        }
        for (int i = changed; i < m.groupHeaders.size(); ++i)
            printBand(m.groupHeaders.at(i));
        keys = newKeys;

        m_line = row;
        printBand(band);
        for (const Band *detail : m.details)
            runDetail(detail);
        if (ds)
            ds->next();
    }
    for (const Band *f : m.groupFooters)
        printBand(f);
    if (m.footer)
        printBand(m.footer);
}

void PreparePass::runDetail(const Band *detail)
{
    const int savedLine = m_line;
    if (detail->rowCount > 0) {
        for (int i = 1; i <= detail->rowCount; ++i) {
            m_line = i;
            printBand(detail);
        }
    } else {
        const QString name = detail->dataSetName.isEmpty() ? detail->dataSet : detail->dataSetName;
        ReportDataSet *ds = name.isEmpty() ? nullptr : findDataSet(name);
        if (!ds) {
            if (!name.isEmpty())
                addError(detail->name, QStringLiteral("l'archivio dati \"%1\" non è collegato al modello").arg(name));
        } else {
            int i = 0;
            for (ds->first(); !ds->eof(); ds->next()) {
                m_line = ++i;
                printBand(detail);
            }
        }
    }
    m_line = savedLine;
}

QString PreparePass::groupKey(const Band *groupHeader)
{
    if (groupHeader->condition.isEmpty())
        return {};
    QString source = groupHeader->condition;
    if (!source.startsWith(QLatin1Char('[')))
        source = QLatin1Char('[') + source + QLatin1Char(']');
    const ExpandResult r = expandText(source, *this);
    for (const QString &e : r.errors)
        addError(groupHeader->name, e);
    return r.text;
}

void PreparePass::newPage()
{
    const ReportPage &page = *m_plan->page;
    ++m_pageCount;
    m_pageOpen = true;
    m_y = 0;
    m_pageHasBody = false;
    m_bodyBottom = m_areaHeight - (m_plan->pageFooter && m_plan->pageFooter->visible ? m_plan->pageFooter->height : 0);
    if (!m_dry) {
        PreparedPage p;
        p.width = page.paperWidth;
        p.height = page.paperHeight;
        m_out->pages.append(p);
        for (const ReportObject &o : page.objects)
            emitObject(o, page.leftMargin, page.topMargin, nullptr);
        if (m_plan->overlay && m_plan->overlay->visible)
            placeBand(m_plan->overlay, 0);
    }
    bool hadTitle = false;
    if (const Band *title = m_pendingTitle) {
        m_pendingTitle = nullptr;
        printBand(title, false);
        hadTitle = true;
    }
    m_inPageFrame = true;
    if (m_plan->pageHeader)
        printBand(m_plan->pageHeader, false);
    if (m_plan->columnHeader)
        printBand(m_plan->columnHeader, false);
    m_inPageFrame = false;
    m_pageHasBody = hadTitle;
}

void PreparePass::finishPage()
{
    if (!m_pageOpen)
        return;
    m_columnBand = nullptr;
    m_column = 0;
    if (m_plan->pageFooter && m_plan->pageFooter->visible)
        placeBand(m_plan->pageFooter, m_areaHeight - m_plan->pageFooter->height);
    m_pageOpen = false;
}

void PreparePass::printBand(const Band *band, bool allowBreak)
{
    if (!band->visible) {
        if (band->printChildIfInvisible && !band->childName.isEmpty()) {
            if (const Band *child = m_plan->page->findBand(band->childName); child && child != band)
                printBand(child, allowBreak);
        }
        return;
    }
    if (band->isDataBand() && band->columns > 1) {
        if (m_columnBand != band)
            closeColumns();
        m_columnBand = band;
        if (m_column == 0 && allowBreak && m_pageHasBody && m_y + band->height > m_bodyBottom + epsilon) {
            finishPage();
            newPage();
            m_columnBand = band;
        }
        const double pitch = (band->columnWidth > 0 ? band->columnWidth : band->width / band->columns)
            + band->columnGap;
        placeBand(band, m_y, m_column * pitch);
        m_pageHasBody = true;
        if (++m_column >= band->columns) {
            m_column = 0;
            m_y += band->height;
        }
        return;
    }
    closeColumns();
    // A band that does not fit goes to the next page, unless the page has
    // nothing but its header: then it stays, and what passes the paper's
    // edge is cut.
    if (allowBreak && m_pageHasBody && m_y + band->height > m_bodyBottom + epsilon) {
        finishPage();
        newPage();
    }
    placeBand(band, m_y);
    m_y += band->height;
    if (!m_inPageFrame)
        m_pageHasBody = true;
    if (!band->childName.isEmpty()) {
        const Band *child = m_plan->page->findBand(band->childName);
        if (child && child != band && child->kind == Band::Kind::Child)
            printBand(child, allowBreak);
    }
}

void PreparePass::closeColumns()
{
    if (m_columnBand && m_column > 0)
        m_y += m_columnBand->height;
    m_columnBand = nullptr;
    m_column = 0;
}

void PreparePass::placeBand(const Band *band, double y, double x)
{
    if (m_dry)
        return;
    const ReportPage &page = *m_plan->page;
    const double x0 = page.leftMargin + x;
    const double y0 = page.topMargin + y;
    if (band->fillColor != ReportColor::none || band->frame.sides != 0) {
        // The band's own fill and frame, drawn under its objects.
        ReportObject box;
        box.type = ReportObject::Type::Shape;
        box.className = QStringLiteral("TfrxShapeView");
        box.name = band->name;
        box.frame = band->frame;
        box.fillColor = band->fillColor;
        box.width = band->width;
        box.height = band->height;
        box.sourceIndex = -2; // not a template object
        int index = -1;
        for (int i = 0; i < m_out->objects.size(); ++i) {
            if (m_out->objects.at(i).sourceIndex == -2 && m_out->objects.at(i).name == band->name) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            m_out->objects.append(box);
            index = int(m_out->objects.size()) - 1;
        }
        m_out->pages.last().items.append({QRectF(x0, y0, band->width, band->height), index, {}});
    }
    for (const ReportObject &o : band->objects)
        emitObject(o, x0, y0, band);
}

int PreparePass::objectIndex(const ReportObject &o)
{
    const auto it = m_objectIndex.constFind(&o);
    if (it != m_objectIndex.constEnd())
        return it.value();
    ReportObject copy = o;
    // The look only: what the template carries for saving is not needed,
    // except by barcodes, whose options stay in their attributes.
    if (!Barcode::isBarcode(o))
        copy.attributes = AttributeList();
    copy.children.clear();
    if (!o.styleName.isEmpty()) {
        if (const ReportStyle *style = m_report.findStyle(o.styleName)) {
            if (style->hasFont)
                copy.font = style->font;
            if (style->hasFill)
                copy.fillColor = style->fillColor;
            if (style->hasFrame)
                copy.frame = style->frame;
        }
    }
    m_out->objects.append(copy);
    const int index = int(m_out->objects.size()) - 1;
    if (o.type == ReportObject::Type::Picture && !o.pictureData.isEmpty()) {
        const QImage image = QImage::fromData(o.pictureData);
        if (image.isNull())
            addError(o.name, QStringLiteral("immagine non leggibile"));
        else
            m_out->pictures.insert(index, image);
    }
    m_objectIndex.insert(&o, index);
    return index;
}

bool PreparePass::highlighted(const ReportObject &o)
{
    auto it = m_conditions.find(&o);
    if (it == m_conditions.end())
        it = m_conditions.insert(&o, Expression::parse(o.highlightCondition));
    if (!it->isValid()) {
        addError(o.name, it->errorMessage());
        return false;
    }
    QString error;
    const QVariant value = it->evaluate(*this, &error);
    if (!error.isEmpty()) {
        addError(o.name, error);
        return false;
    }
    return value.toBool();
}

int PreparePass::highlightIndex(const ReportObject &o, int plainIndex)
{
    const auto it = m_highlightIndex.constFind(&o);
    if (it != m_highlightIndex.constEnd())
        return it.value();
    ReportObject look = m_out->objects.at(plainIndex);
    if (o.highlightHasFont)
        look.font = o.highlightFont;
    if (o.highlightFill != ReportColor::none)
        look.fillColor = o.highlightFill;
    if (o.highlightFrameSides >= 0)
        look.frame.sides = o.highlightFrameSides & 15;
    m_out->objects.append(look);
    const int index = int(m_out->objects.size()) - 1;
    m_highlightIndex.insert(&o, index);
    return index;
}

void PreparePass::emitObject(const ReportObject &o, double x, double y, const Band *band)
{
    Q_UNUSED(band);
    if (!o.visible)
        return;
    QRectF rect(x + o.left, y + o.top, o.width, o.height);
    const PreparedPage &page = m_out->pages.last();
    // Cut at the paper's edge.
    if (rect.top() >= page.height || rect.left() >= page.width || rect.bottom() < 0 || rect.right() < 0) {
        if (!(rect.height() == 0 && rect.top() >= 0 && rect.top() <= page.height))
            return;
    }
    switch (o.type) {
    case ReportObject::Type::Memo:
    case ReportObject::Type::SysMemo: {
        auto it = m_compiled.find(&o);
        if (it == m_compiled.end())
            it = m_compiled.insert(&o, CompiledText(o.text));
        QString text;
        if (it->hasExpressions()) {
            const ExpandResult r = it->expand(*this, o.displayFormat, o.hideZeros);
            for (const QString &e : r.errors)
                addError(o.name, e);
            text = r.text;
        } else {
            text = o.text;
        }
        if (text.isEmpty() && o.frame.sides == 0 && o.fillColor == ReportColor::none && o.highlightCondition.isEmpty()
            && (o.styleName.isEmpty() || !m_report.findStyle(o.styleName)))
            return; // nothing to paint
        int index = objectIndex(o);
        if (!o.highlightCondition.isEmpty() && highlighted(o))
            index = highlightIndex(o, index);
        if (o.autoWidth && !text.isEmpty()) {
            double widest = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                widest = std::max(widest, TextLayout::textWidthMm(line.trimmed(), m_out->objects.at(index)));
            rect.setWidth(widest + 2 * Units::toMm(o.gapX) + 0.01);
        }
        m_out->pages.last().items.append({rect, index, text});
        break;
    }
    case ReportObject::Type::Line:
    case ReportObject::Type::Shape:
    case ReportObject::Type::Picture:
        m_out->pages.last().items.append({rect, objectIndex(o), {}});
        break;
    case ReportObject::Type::Other:
        if (Barcode::isBarcode(o))
            emitBarcode(o, rect);
        break; // anything else is carried in the template, not drawn
    }
}

void PreparePass::emitBarcode(const ReportObject &o, const QRectF &rect)
{
    auto it = m_compiled.find(&o);
    if (it == m_compiled.end())
        it = m_compiled.insert(&o, CompiledText(Barcode::dataSource(o)));
    QString data;
    if (it->hasExpressions()) {
        const ExpandResult r = it->expand(*this, DisplayFormat(), false);
        for (const QString &e : r.errors)
            addError(o.name, e);
        data = r.text;
    } else {
        data = it->text();
    }
    // Data the symbology refuses leaves the box empty, and says so.
    QString error;
    if (Barcode::encode(o, data, &error).isEmpty() && !error.isEmpty()) {
        addError(o.name, error);
        data.clear();
    }
    m_out->pages.last().items.append({rect, objectIndex(o), data});
}

ReportPreparer::ReportPreparer(const Report &report) : m_report(report) {}

void ReportPreparer::addDataSet(ReportDataSet *dataSet)
{
    if (dataSet && !m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

PreparedReport ReportPreparer::prepare()
{
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    bool needsTotal = false;
    for (const ReportPage &page : m_report.pages) {
        for (const Band &band : page.bands) {
            for (const ReportObject &o : band.objects) {
                if ((o.type == ReportObject::Type::Memo || o.type == ReportObject::Type::SysMemo)
                    && o.text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
                    needsTotal = true;
            }
        }
    }
    int total = 0;
    if (needsTotal) {
        PreparedReport scratch;
        PreparePass counting(m_report, m_dataSets, now, &scratch, true, 0);
        total = counting.run();
    }
    PreparedReport result;
    PreparePass pass(m_report, m_dataSets, now, &result, false, total);
    pass.run();
    return result;
}

} // namespace velmora::report
