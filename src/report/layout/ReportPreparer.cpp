#include "report/layout/ReportPreparer.h"

#include "report/expr/ExprContext.h"
#include "report/expr/Expression.h"
#include "report/expr/TextExpander.h"
#include "report/layout/ObjectEmitter.h"
#include "report/layout/ReportTotals.h"

#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

namespace velmora::report {

namespace {

constexpr double epsilon = 1e-6;

// A data band with the bands that go with it: its header and footer, the
// group headers and footers around it and the data bands nested in it.
struct DataPlan {
    const Band *band = nullptr;
    const Band *header = nullptr;
    const Band *footer = nullptr;
    QList<const Band *> groupHeaders; // outer first
    QList<const Band *> groupFooters; // inner first
    QList<std::shared_ptr<DataPlan>> children;
};

struct PagePlan {
    const ReportPage *page = nullptr;
    const Band *title = nullptr;
    const Band *summary = nullptr;
    const Band *pageHeader = nullptr;
    const Band *pageFooter = nullptr;
    const Band *columnHeader = nullptr;
    const Band *columnFooter = nullptr;
    const Band *overlay = nullptr;
    QList<std::shared_ptr<DataPlan>> masters;
    QHash<const Band *, const Band *> owner; // header, footer, group band -> its data band
};

int dataLevel(const Band *b)
{
    return b->kind == Band::Kind::MasterData ? 1 : 2;
}

// Bands in design order say what belongs together: headers and group
// headers go with the next data band, a detail band with the data band above
// it, footers with the innermost data band still without one.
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
    QList<DataPlan *> stack; // the data bands open at each level, outermost first
    for (const Band *b : bands) {
        switch (b->kind) {
        case Band::Kind::ReportTitle:
            if (!plan.title)
                plan.title = b;
            break;
        case Band::Kind::ReportSummary:
            if (!plan.summary)
                plan.summary = b;
            break;
        case Band::Kind::PageHeader:
            if (!plan.pageHeader)
                plan.pageHeader = b;
            break;
        case Band::Kind::PageFooter:
            if (!plan.pageFooter)
                plan.pageFooter = b;
            break;
        case Band::Kind::ColumnHeader:
            if (!plan.columnHeader)
                plan.columnHeader = b;
            break;
        case Band::Kind::ColumnFooter:
            if (!plan.columnFooter)
                plan.columnFooter = b;
            break;
        case Band::Kind::Overlay:
            if (!plan.overlay)
                plan.overlay = b;
            break;
        case Band::Kind::Header:
            pendingHeader = b;
            break;
        case Band::Kind::GroupHeader:
            pendingGroups.append(b);
            break;
        case Band::Kind::MasterData:
        case Band::Kind::DetailData: {
            auto d = std::make_shared<DataPlan>();
            d->band = b;
            d->header = pendingHeader;
            d->groupHeaders = pendingGroups;
            if (pendingHeader)
                plan.owner.insert(pendingHeader, b);
            for (const Band *g : pendingGroups)
                plan.owner.insert(g, b);
            pendingHeader = nullptr;
            pendingGroups.clear();
            const int level = dataLevel(b);
            while (stack.size() >= level)
                stack.removeLast();
            if (stack.isEmpty())
                plan.masters.append(d);
            else
                stack.last()->children.append(d);
            stack.append(d.get());
            break;
        }
        case Band::Kind::GroupFooter:
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                if (stack.at(i)->groupFooters.size() < stack.at(i)->groupHeaders.size()) {
                    stack.at(i)->groupFooters.append(b);
                    plan.owner.insert(b, stack.at(i)->band);
                    break;
                }
            }
            break;
        case Band::Kind::Footer:
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                if (!stack.at(i)->footer) {
                    stack.at(i)->footer = b;
                    plan.owner.insert(b, stack.at(i)->band);
                    break;
                }
            }
            break;
        case Band::Kind::Child:
            break;
        }
    }
    return plan;
}

// What a band's attributes say about where it prints.
struct BandRules {
    bool stretched = false;
    bool keepChild = false;
    bool keepFooter = false;
    bool keepHeader = false;
    bool allowSplit = false;
    bool reprintOnNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool hasSubreport = false;
    bool keepTogether = false;
    bool hasFlow = false; // an object whose text goes on in another one
    QString filter;

    explicit BandRules(const Band &b)
    {
        stretched = boolAttribute(b.attributes, QStringLiteral("Stretched"), false);
        keepChild = boolAttribute(b.attributes, QStringLiteral("KeepChild"), false);
        keepFooter = boolAttribute(b.attributes, QStringLiteral("KeepFooter"), false);
        keepHeader = boolAttribute(b.attributes, QStringLiteral("KeepHeader"), false);
        allowSplit = boolAttribute(b.attributes, QStringLiteral("AllowSplit"), false);
        reprintOnNewPage = boolAttribute(b.attributes, QStringLiteral("ReprintOnNewPage"), false);
        printOnFirstPage = boolAttribute(b.attributes, QStringLiteral("PrintOnFirstPage"), true);
        printOnLastPage = boolAttribute(b.attributes, QStringLiteral("PrintOnLastPage"), true);
        keepTogether = boolAttribute(b.attributes, QStringLiteral("KeepTogether"), false);
        filter = b.attributes.value(QStringLiteral("Filter")).trimmed();
        for (const ReportObject &o : b.objects) {
            hasSubreport = hasSubreport || o.className == QLatin1String("TfrxSubreport");
            hasFlow = hasFlow || (o.isText() && !o.attributes.value(QStringLiteral("FlowTo")).isEmpty());
        }
    }
};

// What a report page's attributes say about its pages.
struct PageRules {
    bool endlessHeight = false;
    bool endlessWidth = false;
    bool resetPageNumbers = false;
    bool mirrorMargins = false;
    bool titleBeforeHeader = true;
    bool printOnPreviousPage = false;
    bool printIfEmpty = true;
    bool backPicture = false;

    explicit PageRules(const ReportPage &p)
    {
        endlessHeight = boolAttribute(p.attributes, QStringLiteral("EndlessHeight"), false);
        endlessWidth = boolAttribute(p.attributes, QStringLiteral("EndlessWidth"), false);
        resetPageNumbers = boolAttribute(p.attributes, QStringLiteral("ResetPageNumbers"), false);
        mirrorMargins = boolAttribute(p.attributes, QStringLiteral("MirrorMargins"), false);
        titleBeforeHeader = boolAttribute(p.attributes, QStringLiteral("TitleBeforeHeader"), true);
        printOnPreviousPage = boolAttribute(p.attributes, QStringLiteral("PrintOnPreviousPage"), false);
        printIfEmpty = boolAttribute(p.attributes, QStringLiteral("PrintIfEmpty"), true);
        backPicture = !p.background.isEmpty() && p.background.visible && p.background.printed;
    }
};

// An endless page is as tall as what it holds: until it is finished it has
// room without end.
constexpr double endlessRoom = 100000;

// The last value a text box that hides repeats printed, and where.
struct LastValue {
    qsizetype page = -1;
    qsizetype item = -1;
    QString text;
};

// Bands kept together on one page: where they began, so that what they
// printed can go to the next page with them when they do not fit.
struct Keep {
    const void *owner = nullptr; // the data band's plan that opened it
    bool movable = false; // it began below other bands of its page
    qsizetype item = 0; // first item it printed on its page
    double y = 0;
    qsizetype reprint = 0; // headers to print again that were already open
};

} // namespace

// One pass over the report. The counting pass (dry) only breaks pages.
class PreparePass : public ExprContext {
public:
    PreparePass(const Report &report, const QList<ReportDataSet *> &dataSets, const QDateTime &now, PreparedReport *out,
                bool dry, int totalPages, const ReportPreparer::Progress &progress,
                const ReportPreparer::PagesSoFar &pagesSoFar = {})
        : m_report(report)
        , m_dataSets(dataSets)
        , m_now(now)
        , m_out(out)
        , m_dry(dry)
        , m_totalPages(totalPages)
        , m_progress(progress)
        , m_pagesSoFar(pagesSoFar)
        , m_emitter(report, out, dry, *this,
                    [this](const QString &objectName, const QString &message) { addError(objectName, message); })
    {
    }

    int run();
    // Pages in each stretch numbered from 1 (a report page may start the numbering again).
    QList<int> numberedRuns() const { return m_runs; }
    void setNumberedRuns(const QList<int> &runs) { m_runTotals = runs; }

    bool fieldValue(const QString &dataset, const QString &field, QVariant &out) const override;
    bool variable(const QString &name, QVariant &out) const override;

private:
    ReportDataSet *findDataSet(const QString &name) const;
    void runPage(const ReportPage &page, bool lastPage, bool keepOpen);
    double leftMargin() const;
    void placeBackPicture();
    void runData(const DataPlan &d);
    bool rowPasses(const Band *band);
    void newPage();
    // The next page, except inside a subreport, which flows within its box.
    void breakPage();
    void emitSubreport(const ReportObject &o, const QRectF &rect, QList<PreparedItem> *into);
    void finishPage(bool lastPage = false);
    void printBand(const Band *band, bool allowBreak = true);
    BandContent contentOf(const Band *band);
    void place(const Band *band, const BandContent &content, double y, double x = 0);
    void placeItems(const QList<PreparedItem> &items, double x, double y);
    void closeColumns();
    void splitAcrossPages(const Band *band, BandContent &content);
    QString groupKey(const Band *groupHeader);
    void addError(const QString &objectName, const QString &message);
    void stop(const QString &reason);
    bool goOn();
    const BandRules &rules(const Band *band);
    void collectTotals();
    void addToTotals(const Band *dataBand);
    void resetTotals(const Band *holder);
    double childHeight(const Band *band);
    void startKeep(const void *owner);
    void endKeep(const void *owner);
    void moveKeptToNewPage();
    void printChild(const Band *band, bool allowBreak);

    const Report &m_report;
    const QList<ReportDataSet *> &m_dataSets;
    QDateTime m_now;
    PreparedReport *m_out;
    bool m_dry;
    int m_totalPages;
    const ReportPreparer::Progress &m_progress;
    const ReportPreparer::PagesSoFar &m_pagesSoFar;
    bool m_stopped = false;
    int m_rowsRead = 0;
    QList<const Band *> m_childChain; // the bands whose children are printing now

    const PagePlan *m_plan = nullptr;
    std::shared_ptr<PageRules> m_pageRules;
    const Band *m_pendingTitle = nullptr;
    int m_pageCount = 0;
    int m_numberBase = 0; // pages before the current numbering started
    QList<int> m_runs; // pages of each numbering, as counted by this pass
    QList<int> m_runTotals; // the same from the counting pass
    bool m_pageOpen = false;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_y = 0; // from the top of the area inside the margins
    double m_bodyBottom = 0;
    double m_areaHeight = 0;
    bool m_pageHasBody = false;
    bool m_inPageFrame = false; // printing the page header/footer
    const Band *m_columnBand = nullptr; // a data band printing in columns
    int m_column = 0;
    int m_line = 0;
    int m_rowsPrinted = 0; // data rows printed so far, in every data band
    QList<const Band *> m_reprint; // headers printed again at the top of each new page
    QList<PreparedItem> *m_subItems = nullptr; // a subreport being prepared: where its items go
    int m_subDepth = 0;
    double m_subBottom = 0; // the lowest end of the subreports of the band being laid out

    Keep m_keep;
    ObjectEmitter m_emitter;
    QHash<QString, LastValue> m_lastValues; // by object name
    QHash<const Band *, std::shared_ptr<BandRules>> m_rules;
    QHash<const Band *, Expression> m_filters;
    ReportTotals m_totals;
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
    if (m_totals.value(n, out))
        return true;
    if (n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        out = m_pageCount - m_numberBase;
        return true;
    }
    if (n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        out = m_runTotals.size() > 1 ? m_runTotals.value(m_runs.size(), m_totalPages) : m_totalPages;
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
        if (ref.dataSetName.compare(name, Qt::CaseInsensitive) == 0
            || ref.dataSet.compare(name, Qt::CaseInsensitive) == 0) {
            for (ReportDataSet *ds : m_dataSets) {
                if (ds->name().compare(ref.dataSet, Qt::CaseInsensitive) == 0
                    || ds->name().compare(ref.dataSetName, Qt::CaseInsensitive) == 0)
                    return ds;
            }
        }
    }
    return nullptr;
}

void PreparePass::stop(const QString &reason)
{
    if (!m_stopped)
        m_out->stopReason = reason;
    m_stopped = true;
}

// Counts a row and asks, now and then, whether to go on.
bool PreparePass::goOn()
{
    if (m_stopped)
        return false;
    if (++m_rowsRead > ReportPreparer::maxRows) {
        stop(QStringLiteral("La stampa supererebbe %1 righe di dati, un limite che nessuna stampa reale raggiunge: "
                            "il modello non viene stampato.")
                 .arg(ReportPreparer::maxRows));
        return false;
    }
    if (m_progress && m_rowsRead % 256 == 0 && !m_progress(m_pageCount)) {
        stop(QStringLiteral("Preparazione della stampa annullata."));
        m_out->cancelled = true;
    }
    return !m_stopped;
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
    collectTotals();
    // A page that a subreport shows is printed inside it, not on its own.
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
    QList<const ReportPage *> pages;
    for (const ReportPage &page : m_report.pages) {
        if (!subreportPages.contains(page.name.toLower()))
            pages.append(&page);
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A page that prints on the previous one finds it still open.
        const bool nextContinues = i + 1 < pages.size() && PageRules(*pages.at(i + 1)).printOnPreviousPage;
        runPage(*pages.at(i), i + 1 == pages.size(), nextContinues);
    }
    m_runs.append(m_pageCount - m_numberBase);
    return m_pageCount;
}

void PreparePass::runPage(const ReportPage &page, bool lastPage, bool keepOpen)
{
    const PagePlan plan = planPage(page);
    m_plan = &plan;
    m_pageRules = std::make_shared<PageRules>(page);
    m_pageWidth = page.paperWidth;
    m_pageHeight = page.paperHeight;
    m_areaHeight = m_pageRules->endlessHeight ? endlessRoom : page.paperHeight - page.topMargin - page.bottomMargin;
    const qsizetype pagesBefore = m_out->pages.size();
    const int countBefore = m_pageCount;
    const int rowsBefore = m_rowsPrinted;
    const bool continuing = m_pageOpen && m_pageRules->printOnPreviousPage;
    if (continuing) {
        // Go on below what the previous report page printed.
        if (plan.title)
            printBand(plan.title);
    } else {
        m_pageOpen = false;
        if (m_pageRules->resetPageNumbers && m_pageCount > m_numberBase) {
            m_runs.append(m_pageCount - m_numberBase);
            m_numberBase = m_pageCount;
        }
        // The report title opens the first page (above the page header unless the page says otherwise).
        m_pendingTitle = plan.title;
        newPage();
    }
    for (const std::shared_ptr<DataPlan> &m : plan.masters)
        runData(*m);
    if (plan.summary)
        printBand(plan.summary);
    if (!keepOpen)
        finishPage(lastPage);
    // A page that is not printed when its data has no rows.
    if (!m_pageRules->printIfEmpty && !plan.masters.isEmpty() && m_rowsPrinted == rowsBefore && !continuing
        && !keepOpen) {
        if (!m_dry)
            m_out->pages.resize(pagesBefore);
        m_pageCount = countBefore;
    }
    m_plan = nullptr;
}

// Mirrored margins: even pages take the right margin on the left.
double PreparePass::leftMargin() const
{
    const ReportPage &page = *m_plan->page;
    return m_pageRules && m_pageRules->mirrorMargins && m_pageCount % 2 == 0 ? page.rightMargin : page.leftMargin;
}

void PreparePass::placeBackPicture()
{
    const ReportPage &page = *m_plan->page;
    const QString key = QStringLiteral("BackPicture:") + page.name;
    int index = -1;
    for (int i = 0; i < m_out->objects.size(); ++i) {
        if (m_out->objects.at(i).sourceIndex == -3 && m_out->objects.at(i).name == key) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        ReportObject picture;
        picture.type = ReportObject::Type::Picture;
        picture.className = QStringLiteral("TfrxPictureView");
        picture.name = key;
        picture.sourceIndex = -3; // not a template object
        picture.pictureStretched = true;
        picture.pictureKeepAspectRatio = false;
        const QImage image = QImage::fromData(page.background.image);
        if (image.isNull()) {
            addError(page.name, QStringLiteral("immagine di sfondo non leggibile"));
            return;
        }
        m_out->objects.append(picture);
        index = int(m_out->objects.size()) - 1;
        m_out->pictures.insert(index, image);
    }
    m_out->pages.last().items.append({QRectF(0, 0, page.paperWidth, page.paperHeight), index, {}});
}

const BandRules &PreparePass::rules(const Band *band)
{
    auto it = m_rules.find(band);
    if (it == m_rules.end())
        it = m_rules.insert(band, std::make_shared<BandRules>(*band));
    return *it.value();
}

bool PreparePass::rowPasses(const Band *band)
{
    const QString &filter = rules(band).filter;
    if (filter.isEmpty())
        return true;
    auto it = m_filters.find(band);
    if (it == m_filters.end())
        it = m_filters.insert(band, Expression::parse(filter));
    if (!it->isValid()) {
        addError(band->name, it->errorMessage());
        return true;
    }
    QString error;
    const QVariant value = it->evaluate(*this, &error);
    if (!error.isEmpty()) {
        addError(band->name, error);
        return true;
    }
    return value.toBool();
}

void PreparePass::runData(const DataPlan &d)
{
    const Band *band = d.band;
    ReportDataSet *ds = nullptr;
    if (band->rowCount > ReportPreparer::maxRows) {
        stop(QStringLiteral("%1: RowCount %2 supera %3 righe, un limite che nessuna stampa reale raggiunge: il "
                            "modello non viene stampato.")
                 .arg(band->name)
                 .arg(band->rowCount)
                 .arg(ReportPreparer::maxRows));
        return;
    }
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
    // A footer kept with the last row needs to know which row is the last.
    int rowsInAll = -1;
    if (d.footer && rules(band).keepFooter) {
        rowsInAll = 0;
        if (ds) {
            for (ds->first(); !ds->eof() && rowsInAll <= ReportPreparer::maxRows; ds->next())
                ++rowsInAll;
            ds->first();
        } else {
            rowsInAll = band->rowCount;
        }
    }

    const int savedLine = m_line;
    const qsizetype reprintBase = m_reprint.size();
    QStringList keys;
    int keptGroup = -1; // the outermost group kept on one page, while it prints
    int row = 0; // rows read
    int printed = 0; // rows that passed the filter
    auto atEnd = [&]() { return ds ? ds->eof() : row >= band->rowCount; };
    while (!atEnd() && goOn()) {
        ++row;
        if (!rowPasses(band)) {
            if (ds)
                ds->next();
            continue;
        }
        ++printed;
        m_line = printed;
        if (printed > 1 && band->startNewPage) {
            breakPage();
        }
        if (printed == 1 && d.header) {
            // A header kept with the data does not stay alone at a page's foot.
            if (rules(band).keepHeader && m_pageHasBody
                && m_y + d.header->height + band->height > m_bodyBottom + epsilon)
                breakPage();
            printBand(d.header);
        }
        // Groups: from the outermost one whose condition changed, close the
        // inner groups and open them again.
        QStringList newKeys;
        for (const Band *g : d.groupHeaders)
            newKeys.append(groupKey(g));
        int changed = 0;
        if (printed > 1) {
            changed = int(newKeys.size());
            for (int i = 0; i < newKeys.size(); ++i) {
                if (newKeys.at(i) != keys.value(i)) {
                    changed = i;
                    break;
                }
            }
            for (int i = 0; i < d.groupFooters.size(); ++i) {
                const int level = int(d.groupHeaders.size()) - 1 - i;
                if (level >= changed)
                    printBand(d.groupFooters.at(i));
            }
            if (keptGroup >= changed) {
                endKeep(&d);
                keptGroup = -1;
            }
        }
        // What a new page repeats: the header, then the headers of the groups
        // still open; a new group's header once it has printed.
        m_reprint.resize(reprintBase);
        if (d.header && rules(d.header).reprintOnNewPage)
            m_reprint.append(d.header);
        for (int i = 0; i < changed; ++i) {
            if (rules(d.groupHeaders.at(i)).reprintOnNewPage)
                m_reprint.append(d.groupHeaders.at(i));
        }
        for (int i = changed; i < d.groupHeaders.size() && keptGroup < 0; ++i) {
            if (rules(d.groupHeaders.at(i)).keepTogether) {
                keptGroup = i;
                startKeep(&d);
            }
        }
        for (int i = changed; i < d.groupHeaders.size(); ++i) {
            printBand(d.groupHeaders.at(i));
            if (rules(d.groupHeaders.at(i)).reprintOnNewPage)
                m_reprint.append(d.groupHeaders.at(i));
        }
        keys = newKeys;
        const qsizetype reprintOwn = m_reprint.size();

        m_line = printed;
        if (rowsInAll > 0 && row == rowsInAll) {
            // The last row and the footer on one page.
            const double need = band->height + d.footer->height;
            if (m_pageHasBody && m_y + need > m_bodyBottom + epsilon) {
                breakPage();
            }
        }
        const bool keepRow = rules(band).keepTogether && !d.children.isEmpty();
        if (keepRow)
            startKeep(band);
        printBand(band);
        addToTotals(band);
        ++m_rowsPrinted;
        for (const std::shared_ptr<DataPlan> &child : d.children)
            runData(*child);
        if (keepRow)
            endKeep(band);
        m_reprint.resize(reprintOwn);
        m_line = printed;
        if (ds)
            ds->next();
    }
    m_reprint.resize(reprintBase);
    if (printed > 0) {
        for (const Band *f : d.groupFooters)
            printBand(f);
        endKeep(&d);
        if (d.footer)
            printBand(d.footer);
    }
    endKeep(&d);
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
    if (m_pageCount >= ReportPreparer::maxPages && !m_stopped) {
        stop(QStringLiteral("La stampa supererebbe %1 pagine, un limite che nessuna stampa reale raggiunge: "
                            "il modello non viene stampato.")
                 .arg(ReportPreparer::maxPages));
    }
    if (m_pageCount > 0 && m_pageCount % 64 == 0 && !m_stopped) {
        // Every page prepared so far is finished here: they may be shown.
        const bool goOn = (!m_progress || m_progress(m_pageCount)) && (!m_pagesSoFar || m_dry || m_pagesSoFar(*m_out));
        if (!goOn) {
            stop(QStringLiteral("Preparazione della stampa annullata."));
            m_out->cancelled = true;
        }
    }
    if (m_stopped && m_pageCount > 0)
        return; // what is still placed goes on the last page, which is thrown away
    ++m_pageCount;
    m_pageOpen = true;
    m_lastValues.clear();
    m_y = 0;
    m_pageHasBody = false;
    m_bodyBottom = m_areaHeight - (m_plan->pageFooter && m_plan->pageFooter->visible ? m_plan->pageFooter->height : 0)
        - (m_plan->columnFooter && m_plan->columnFooter->visible ? m_plan->columnFooter->height : 0);
    if (!m_dry) {
        // A long report keeps many pages: each holds its items without spare
        // room, and the next one starts with the room the last one needed.
        qsizetype room = 0;
        if (!m_out->pages.isEmpty()) {
            m_out->pages.last().items.squeeze();
            room = m_out->pages.last().items.size();
        }
        PreparedPage p;
        p.items.reserve(room);
        p.width = page.paperWidth;
        p.height = m_pageRules && m_pageRules->endlessHeight ? endlessRoom : page.paperHeight;
        m_out->pages.append(p);
        if (m_pageRules && m_pageRules->backPicture)
            placeBackPicture();
        QList<PreparedItem> items;
        for (const ReportObject &o : page.objects)
            m_emitter.emitObject(o, nullptr, &items, nullptr);
        placeItems(items, leftMargin(), page.topMargin);
        if (m_plan->overlay && m_plan->overlay->visible)
            place(m_plan->overlay, contentOf(m_plan->overlay), 0);
    }
    const bool titleFirst = !m_pageRules || m_pageRules->titleBeforeHeader;
    bool hadTitle = false;
    const Band *title = m_pendingTitle;
    m_pendingTitle = nullptr;
    if (title && titleFirst) {
        printBand(title, false);
        hadTitle = true;
    }
    m_inPageFrame = true;
    if (m_plan->pageHeader && (m_pageCount > 1 || rules(m_plan->pageHeader).printOnFirstPage))
        printBand(m_plan->pageHeader, false);
    if (title && !titleFirst) {
        m_inPageFrame = false;
        printBand(title, false);
        hadTitle = true;
        m_inPageFrame = true;
    }
    if (m_plan->columnHeader)
        printBand(m_plan->columnHeader, false);
    // Headers of the data still running, when they ask to be printed again.
    const QList<const Band *> reprint = m_reprint;
    for (const Band *b : reprint)
        printBand(b, false);
    m_inPageFrame = false;
    m_pageHasBody = hadTitle;
}

void PreparePass::breakPage()
{
    if (m_subItems)
        return;
    if (m_keep.owner && m_keep.movable) {
        moveKeptToNewPage();
        return;
    }
    finishPage();
    newPage();
}

// Bands kept together start a new page when they do not fit the rest of
// this one: what they printed here moves to the next page, under its
// headers, and the rest follows it there.
void PreparePass::startKeep(const void *owner)
{
    if (m_keep.owner || m_subItems)
        return;
    m_keep.owner = owner;
    m_keep.movable = m_pageHasBody;
    m_keep.item = m_dry || m_out->pages.isEmpty() ? 0 : m_out->pages.last().items.size();
    m_keep.y = m_y;
    m_keep.reprint = m_reprint.size();
}

void PreparePass::endKeep(const void *owner)
{
    if (m_keep.owner == owner)
        m_keep = Keep();
}

void PreparePass::moveKeptToNewPage()
{
    QList<PreparedItem> kept;
    if (!m_dry) {
        QList<PreparedItem> &items = m_out->pages.last().items;
        kept = items.mid(m_keep.item);
        items.resize(m_keep.item);
    }
    const double keptHeight = m_y - m_keep.y;
    const double oldLeft = leftMargin();
    // Headers opened inside the kept bands move with them; the others print again.
    const QList<const Band *> reprint = m_reprint;
    m_reprint.resize(std::min(m_reprint.size(), m_keep.reprint));
    m_y = m_keep.y;
    finishPage();
    newPage();
    m_reprint = reprint;
    if (!m_dry)
        placeItems(kept, leftMargin() - oldLeft, m_y - m_keep.y);
    m_y += keptHeight;
    m_pageHasBody = true;
    m_keep.movable = false; // at the top of a page now: what does not fit breaks as usual
}

// A subreport prints its page's bands inside its own box, one below the
// other from the box's top, with their own data; the band holding it grows
// to the end of what it printed.
void PreparePass::emitSubreport(const ReportObject &o, const QRectF &rect, QList<PreparedItem> *into)
{
    const QString pageName = o.attributes.value(QStringLiteral("Page"));
    const ReportPage *page = nullptr;
    for (const ReportPage &p : m_report.pages)
        if (p.name.compare(pageName, Qt::CaseInsensitive) == 0)
            page = &p;
    if (!page) {
        addError(o.name, QStringLiteral("la pagina \"%1\" del sottoreport non esiste").arg(pageName));
        return;
    }
    if (m_subDepth >= 4) {
        addError(o.name, QStringLiteral("sottoreport annidati troppo a fondo"));
        return;
    }
    const PagePlan plan = planPage(*page);
    const PagePlan *savedPlan = m_plan;
    const double savedY = m_y;
    const double savedBottom = m_bodyBottom;
    const bool savedBody = m_pageHasBody;
    const bool savedFrame = m_inPageFrame;
    const Band *savedColumnBand = m_columnBand;
    const int savedColumn = m_column;
    const QList<const Band *> savedReprint = m_reprint;
    QList<PreparedItem> *savedItems = m_subItems;
    QList<PreparedItem> items;
    m_subItems = &items;
    ++m_subDepth;
    m_plan = &plan;
    m_y = 0;
    m_bodyBottom = std::numeric_limits<double>::max();
    m_pageHasBody = true;
    m_inPageFrame = false;
    m_columnBand = nullptr;
    m_column = 0;
    m_reprint.clear();
    if (plan.title)
        printBand(plan.title, false);
    for (const std::shared_ptr<DataPlan> &m : plan.masters)
        runData(*m);
    if (plan.summary)
        printBand(plan.summary, false);
    closeColumns();
    const double height = m_y;
    --m_subDepth;
    m_subItems = savedItems;
    m_plan = savedPlan;
    m_y = savedY;
    m_bodyBottom = savedBottom;
    m_pageHasBody = savedBody;
    m_inPageFrame = savedFrame;
    m_columnBand = savedColumnBand;
    m_column = savedColumn;
    m_reprint = savedReprint;
    for (PreparedItem item : items) {
        item.rect.translate(rect.topLeft());
        into->append(item);
    }
    // What the band must hold: the subreport's box, or what it printed if taller.
    m_subBottom = std::max(m_subBottom, rect.top() + std::max(rect.height(), height));
}

void PreparePass::finishPage(bool lastPage)
{
    if (!m_pageOpen)
        return;
    m_columnBand = nullptr;
    m_column = 0;
    if (const Band *f = m_plan->columnFooter; f && f->visible) {
        const BandContent c = contentOf(f);
        const bool atEnd = m_pageRules && m_pageRules->endlessHeight;
        if (!m_dry)
            place(f, c, atEnd ? m_y : m_bodyBottom);
        if (atEnd)
            m_y += f->height;
        resetTotals(f);
    }
    const bool endless = m_pageRules && m_pageRules->endlessHeight;
    if (const Band *f = m_plan->pageFooter; f && f->visible && (!lastPage || rules(f).printOnLastPage)) {
        const BandContent c = contentOf(f);
        if (!m_dry)
            place(f, c, endless ? m_y : m_areaHeight - f->height);
        if (endless)
            m_y += f->height;
        resetTotals(f);
    }
    if (endless && !m_dry) {
        // As tall as what it holds.
        const ReportPage &page = *m_plan->page;
        m_out->pages.last().height = page.topMargin + m_y + page.bottomMargin;
    }
    if (m_pageRules && m_pageRules->endlessWidth && !m_dry) {
        // As wide as what it holds, and never narrower than its paper.
        PreparedPage &last = m_out->pages.last();
        double right = 0;
        for (const PreparedItem &item : last.items)
            right = std::max(right, item.rect.right());
        last.width = std::max(last.width, right + m_plan->page->rightMargin);
    }
    m_pageOpen = false;
}

double PreparePass::childHeight(const Band *band)
{
    if (band->childName.isEmpty())
        return 0;
    const Band *child = m_plan->page->findBand(band->childName);
    return child && child != band && child->kind == Band::Kind::Child && child->visible ? child->height : 0;
}

// A band's child band, unless it is already printing above it: children
// that name each other in a ring would print for ever.
void PreparePass::printChild(const Band *band, bool allowBreak)
{
    const Band *child = m_plan->page->findBand(band->childName);
    if (!child || child == band || child->kind != Band::Kind::Child)
        return;
    if (m_childChain.contains(child)) {
        stop(QStringLiteral("%1: le bande figlie si richiamano in cerchio (%2 torna a %3): il modello non viene "
                            "stampato.")
                 .arg(band->name, band->name, child->name));
        return;
    }
    m_childChain.append(band);
    printBand(child, allowBreak);
    m_childChain.removeLast();
}

void PreparePass::printBand(const Band *band, bool allowBreak)
{
    if (m_stopped)
        return;
    if (!band->visible) {
        if (band->printChildIfInvisible && !band->childName.isEmpty())
            printChild(band, allowBreak);
        return;
    }
    if (band->isDataBand() && band->columns > 1) {
        if (m_columnBand != band)
            closeColumns();
        m_columnBand = band;
        if (m_column == 0 && allowBreak && m_pageHasBody && m_y + band->height > m_bodyBottom + epsilon) {
            breakPage();
            m_columnBand = band;
        }
        const double pitch =
            (band->columnWidth > 0 ? band->columnWidth : band->width / band->columns) + band->columnGap;
        if (!m_dry)
            place(band, contentOf(band), m_y, m_column * pitch);
        m_pageHasBody = true;
        if (++m_column >= band->columns) {
            m_column = 0;
            m_y += band->height;
        }
        return;
    }
    closeColumns();
    const BandRules &r = rules(band);
    if (band->startNewPage && !band->isDataBand() && allowBreak && m_pageHasBody) {
        breakPage();
    }
    // The counting pass needs the content only when the band can grow.
    BandContent content;
    content.height = band->height;
    if (!m_dry || r.stretched || r.hasSubreport || r.allowSplit)
        content = contentOf(band);
    // A band that does not fit goes to the next page, unless the page has
    // nothing but its header: then it stays, and what passes the paper's
    // edge is cut. A band kept with its child takes the child's room too.
    double need = content.height + (r.keepChild ? childHeight(band) : 0);
    if (r.allowSplit && allowBreak && !m_subItems && m_y + content.height > m_bodyBottom + epsilon) {
        splitAcrossPages(band, content);
        need = 0; // what is left goes where the split ended
    }
    if (allowBreak && m_pageHasBody && m_y + need > m_bodyBottom + epsilon) {
        breakPage();
        // Page numbers and the like are as on the new page.
        if (!m_dry && !content.items.isEmpty())
            content = contentOf(band);
    }
    if (!m_dry)
        place(band, content, m_y);
    m_y += content.height;
    if (!m_inPageFrame)
        m_pageHasBody = true;
    resetTotals(band);
    if (!band->childName.isEmpty())
        printChild(band, allowBreak);
}

// A band that may split prints on this page what fits above the page's
// foot and goes on at the top of the next page with the rest, as often as
// it takes; what is left in content is its last part. Lines, shapes and
// frames that cross the foot are cut in two; a text that crosses it goes
// whole to the next page.
void PreparePass::splitAcrossPages(const Band *band, BandContent &content)
{
    while (!m_stopped && m_y + content.height > m_bodyBottom + epsilon) {
        const double room = std::max(0.0, m_bodyBottom - m_y);
        BandContent here;
        here.height = room;
        BandContent rest;
        rest.height = content.height - room;
        for (const PreparedItem &item : content.items) {
            if (item.rect.bottom() <= room + epsilon) {
                here.items.append(item);
                continue;
            }
            PreparedItem next = item;
            if (item.rect.top() >= room - epsilon) {
                next.rect.translate(0, -room);
            } else if (!item.text.isEmpty()) {
                next.rect.moveTop(0);
            } else {
                PreparedItem upper = item;
                upper.rect.setBottom(room);
                here.items.append(upper);
                next.rect.setTop(0);
                next.rect.setBottom(item.rect.bottom() - room);
            }
            rest.height = std::max(rest.height, next.rect.bottom());
            rest.items.append(next);
        }
        if (!m_pageHasBody && here.items.isEmpty())
            return; // nothing fits even an empty page: printed whole, and cut
        if (!m_dry)
            place(band, here, m_y);
        m_pageHasBody = true;
        breakPage();
        content = rest;
        if (content.items.isEmpty())
            return;
    }
}

void PreparePass::closeColumns()
{
    if (m_columnBand && m_column > 0)
        m_y += m_columnBand->height;
    m_columnBand = nullptr;
    m_column = 0;
}

BandContent PreparePass::contentOf(const Band *band)
{
    BandContent content;
    content.height = band->height;
    const double savedSubBottom = m_subBottom;
    m_subBottom = 0;
    QList<PreparedItem> subreports;
    content.items.reserve(band->objects.size());
    content.sources.reserve(band->objects.size());
    if (rules(band).hasFlow)
        m_emitter.flowTexts(band);
    for (const ReportObject &o : band->objects) {
        if (o.className == QLatin1String("TfrxSubreport")) {
            if (o.visible)
                emitSubreport(o, QRectF(o.left, o.top, o.width, o.height), &subreports);
            continue;
        }
        m_emitter.emitObject(o, band, &content.items, &content.sources);
    }
    if (rules(band).stretched)
        m_emitter.stretch(band, content);
    content.height = std::max(content.height, m_subBottom);
    m_subBottom = savedSubBottom;
    content.items.append(subreports);
    return content;
}

void PreparePass::place(const Band *band, const BandContent &content, double y, double x)
{
    const ReportPage &page = *m_plan->page;
    const double x0 = m_subItems ? x : leftMargin() + x;
    const double y0 = m_subItems ? y : page.topMargin + y;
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
        const PreparedItem under{QRectF(x0, y0, band->width, content.height), index, {}};
        if (m_subItems)
            m_subItems->append(under);
        else
            m_out->pages.last().items.append(under);
    }
    if (m_subItems) {
        for (PreparedItem item : content.items) {
            item.rect.translate(x0, y0);
            m_subItems->append(item);
        }
        return;
    }
    placeItems(content.items, x0, y0);
}

void PreparePass::placeItems(const QList<PreparedItem> &items, double x, double y)
{
    PreparedPage &page = m_out->pages.last();
    const qsizetype pageIndex = m_out->pages.size() - 1;
    const bool endlessWidth = m_pageRules && m_pageRules->endlessWidth;
    const QHash<int, Repeated> &repeated = m_emitter.repeated();
    for (PreparedItem item : items) {
        item.rect.translate(x, y);
        const QRectF &rect = item.rect;
        // Cut at the paper's edge; a page without end in width has none on the right.
        if (rect.top() >= page.height || (rect.left() >= page.width && !endlessWidth) || rect.bottom() < 0
            || rect.right() < 0) {
            if (!(rect.height() == 0 && rect.top() >= 0 && rect.top() <= page.height))
                continue;
        }
        if (!repeated.isEmpty()) {
            const auto mode = repeated.constFind(item.object);
            if (mode != repeated.constEnd()) {
                LastValue &last = m_lastValues[m_out->objects.at(item.object).name];
                if (last.page == pageIndex && last.text == item.text) {
                    if (mode.value() == Repeated::Hide)
                        continue;
                    if (mode.value() == Repeated::Merge) {
                        // One box from the first of the equal values down to this one.
                        MmRect &first = page.items[last.item].rect;
                        first.setBottom(std::max(first.bottom(), rect.bottom()));
                        continue;
                    }
                    item.text.clear(); // Clear: the box prints, empty
                    page.items.append(item);
                    continue;
                }
                last = {pageIndex, page.items.size(), item.text};
            }
        }
        page.items.append(item);
    }
}

// Totals are found once, in the texts of every band; each follows the data
// band it names, or else the one its band belongs to (the first data band
// of the page for summaries, page and column footers).
void PreparePass::collectTotals()
{
    static const QRegularExpression call(QStringLiteral("\\b(SUM|COUNT|AVG|MIN|MAX)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const ReportPage &page : m_report.pages) {
        QStringList bandNames;
        for (const Band &b : page.bands)
            bandNames << b.name;
        const PagePlan plan = planPage(page);
        const Band *firstData = plan.masters.isEmpty() ? nullptr : plan.masters.first()->band;
        for (const Band &b : page.bands) {
            for (const ReportObject &o : b.objects) {
                if (!o.isText() || !o.text.contains(call))
                    continue;
                const qsizetype first = m_totals.totals().size();
                const QString text = m_totals.takeTotals(o.text, &b, bandNames);
                if (m_totals.totals().size() == first)
                    continue;
                m_emitter.setTextWithTotals(&o, text);
                for (qsizetype i = first; i < m_totals.totals().size(); ++i) {
                    ReportTotals::Total &t = m_totals.totals()[i];
                    t.dataBand = t.bandName.isEmpty() ? plan.owner.value(&b, b.isDataBand() ? &b : firstData)
                                                      : page.findBand(t.bandName);
                    if (!t.dataBand)
                        addError(o.name,
                                 t.bandName.isEmpty()
                                     ? QStringLiteral("il totale non ha una banda di dati da sommare")
                                     : QStringLiteral("la banda \"%1\" del totale non esiste").arg(t.bandName));
                    else if (t.kind != ReportTotals::Kind::Count && !t.argument.isValid())
                        addError(o.name, t.argument.errorMessage());
                }
            }
        }
    }
}

void PreparePass::addToTotals(const Band *dataBand)
{
    for (ReportTotals::Total &t : m_totals.totals()) {
        if (t.dataBand != dataBand || (!dataBand->visible && !t.countHidden))
            continue;
        if (t.kind == ReportTotals::Kind::Count) {
            ++t.count;
            continue;
        }
        if (!t.argument.isValid())
            continue;
        QString error;
        const QVariant value = t.argument.evaluate(*this, &error);
        if (!error.isEmpty()) {
            addError(t.holder->name, error);
            continue;
        }
        if (value.isNull())
            continue; // an empty value counts for nothing
        bool numeric = false;
        const double number = value.toDouble(&numeric);
        ++t.count;
        if (numeric)
            t.sum += number;
        const auto less = [](const QVariant &a, const QVariant &b) {
            return QVariant::compare(a, b) == QPartialOrdering::Less;
        };
        const QVariant v = numeric ? QVariant(number) : value;
        if (!t.lowest.isValid() || less(v, t.lowest))
            t.lowest = v;
        if (!t.highest.isValid() || less(t.highest, v))
            t.highest = v;
    }
}

void PreparePass::resetTotals(const Band *holder)
{
    if (m_totals.isEmpty())
        return;
    for (ReportTotals::Total &t : m_totals.totals()) {
        if (t.holder == holder && !t.running)
            m_totals.reset(t);
    }
}

ReportPreparer::ReportPreparer(const Report &report)
    : m_report(report)
{
}

ReportObject ReportPreparer::lookOf(const Report &report, const ReportObject &o, const Band *band)
{
    return ObjectEmitter::lookOf(report, o, band);
}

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
                if (o.isText() && o.text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
                    needsTotal = true;
            }
        }
    }
    int total = 0;
    QList<int> runs;
    if (needsTotal) {
        PreparedReport scratch;
        PreparePass counting(m_report, m_dataSets, now, &scratch, true, 0, m_progress);
        total = counting.run();
        runs = counting.numberedRuns();
        if (scratch.stopped()) {
            scratch.errors.clear();
            return scratch;
        }
    }
    PreparedReport result;
    PreparePass pass(m_report, m_dataSets, now, &result, false, total, m_progress, m_pagesSoFar);
    pass.setNumberedRuns(runs);
    pass.run();
    if (result.stopped())
        result.pages.clear();
    else if (!result.pages.isEmpty())
        result.pages.last().items.squeeze();
    return result;
}

} // namespace velmora::report
