#include "report/model/ReportDocument.h"

#include "report/fr3/Fr3Writer.h"

#include <QPair>
#include <QUndoCommand>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace velmora::report {

// Every edit of a document: what to do and undo, on the document's private
// writing functions. Commands hold values, never pointers into the report,
// so that they stay valid whatever happens to the lists around them.
class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(ReportDocument *document, const QString &text, int mergeKey)
        : QUndoCommand(text)
        , m_document(document)
        , m_mergeKey(mergeKey)
    {
    }

    int id() const override { return m_mergeKey == 0 ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const DocumentCommand *>(other);
        return next->m_mergeKey == m_mergeKey && absorb(*next);
    }

protected:
    // Takes the end state of the next command of the same merge run.
    virtual bool absorb(const DocumentCommand &) { return false; }
    ReportDocument *document() const { return m_document; }
    void writeObjects(const QList<ReportObject> &v) { m_document->writeObjects(v); }
    void writeBand(const Band &v) { m_document->writeBand(v); }
    void writePage(const ReportPage &v) { m_document->writePage(v); }
    void insertObjects(const QList<ReportObject> &v, const QList<ReportDocument::Place> &p)
    {
        m_document->insertObjects(v, p);
    }
    void takeObjects(const QList<quint32> &ids, QList<ReportObject> *v, QList<ReportDocument::Place> *p)
    {
        m_document->takeObjects(ids, v, p);
    }
    void insertBand(const Band &v, int page, int index) { m_document->insertBand(v, page, index); }
    void takeBand(quint32 id) { m_document->takeBand(id); }
    void writeDataSets(const QList<ReportDataSetRef> &v) { m_document->writeDataSets(v); }
    ReportDocument::Place placeOf(quint32 id) const { return m_document->m_places.value(id); }

private:
    ReportDocument *m_document;
    int m_mergeKey;
};

namespace {

// A before and an after value of some elements, written whole.
template <typename Value>
class ChangeCommand : public DocumentCommand {
public:
    ChangeCommand(ReportDocument *document, const QString &text, int mergeKey, Value before, Value after)
        : DocumentCommand(document, text, mergeKey)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override { write(m_before); }
    void redo() override { write(m_after); }

protected:
    bool absorb(const DocumentCommand &other) override
    {
        const auto *next = dynamic_cast<const ChangeCommand *>(&other);
        if (!next || !sameElements(next->m_after))
            return false;
        m_after = next->m_after;
        return true;
    }

private:
    bool sameElements(const Value &other) const;
    void write(const Value &value)
    {
        if constexpr (std::is_same_v<Value, Band>)
            writeBand(value);
        else if constexpr (std::is_same_v<Value, ReportPage>)
            writePage(value);
        else
            writeObjects(value);
    }

    Value m_before;
    Value m_after;
};

template <>
bool ChangeCommand<QList<ReportObject>>::sameElements(const QList<ReportObject> &other) const
{
    if (other.size() != m_after.size())
        return false;
    for (int i = 0; i < other.size(); ++i) {
        if (other.at(i).id != m_after.at(i).id)
            return false;
    }
    return true;
}

template <>
bool ChangeCommand<Band>::sameElements(const Band &other) const
{
    return other.id == m_after.id;
}

template <>
bool ChangeCommand<ReportPage>::sameElements(const ReportPage &other) const
{
    return other.id == m_after.id;
}

class AddObjectsCommand : public DocumentCommand {
public:
    AddObjectsCommand(ReportDocument *document, const QString &text, QList<ReportObject> objects,
                      QList<ReportDocument::Place> places, bool adding)
        : DocumentCommand(document, text, 0)
        , m_objects(std::move(objects))
        , m_places(std::move(places))
        , m_adding(adding)
    {
    }

    void undo() override { m_adding ? take() : insertObjects(m_objects, m_places); }
    void redo() override { m_adding ? insertObjects(m_objects, m_places) : take(); }

private:
    void take()
    {
        QList<quint32> ids;
        for (const ReportObject &o : m_objects)
            ids << o.id;
        QList<ReportObject> values;
        QList<ReportDocument::Place> places;
        takeObjects(ids, &values, &places);
    }

    QList<ReportObject> m_objects;
    QList<ReportDocument::Place> m_places;
    bool m_adding;
};

class AddBandCommand : public DocumentCommand {
public:
    AddBandCommand(ReportDocument *document, const QString &text, Band band, int page, int index, bool adding)
        : DocumentCommand(document, text, 0)
        , m_band(std::move(band))
        , m_page(page)
        , m_index(index)
        , m_adding(adding)
    {
    }

    void undo() override { m_adding ? takeBand(m_band.id) : insertBand(m_band, m_page, m_index); }
    void redo() override { m_adding ? insertBand(m_band, m_page, m_index) : takeBand(m_band.id); }

private:
    Band m_band;
    int m_page;
    int m_index;
    bool m_adding;
};

class DataSetsCommand : public DocumentCommand {
public:
    DataSetsCommand(ReportDocument *document, const QString &text, QList<ReportDataSetRef> before,
                    QList<ReportDataSetRef> after)
        : DocumentCommand(document, text, 0)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override { writeDataSets(m_before); }
    void redo() override { writeDataSets(m_after); }

private:
    QList<ReportDataSetRef> m_before;
    QList<ReportDataSetRef> m_after;
};

} // namespace

ReportDocument::ReportDocument(QObject *parent)
    : QObject(parent)
{
    // Fitting a form takes many small steps; keep them all within reason.
    m_undo.setUndoLimit(1000);
}

ReportDocument::~ReportDocument()
{
    // The commands refer to the document: let them go first.
    m_undo.clear();
}

void ReportDocument::setReport(const Report &report)
{
    m_undo.clear();
    m_report = report;
    assignIds();
    indexPlaces();
    m_undo.setClean();
    emit reset();
    emit fileNameChanged(m_report.fileName);
}

bool ReportDocument::save(const QString &path, Fr3Error *error)
{
    if (!Fr3Writer::writeFile(m_report, path, error))
        return false;
    const bool renamed = m_report.fileName != path;
    m_report.fileName = path;
    m_undo.setClean();
    if (renamed)
        emit fileNameChanged(path);
    return true;
}

void ReportDocument::assignIds()
{
    for (ReportPage &page : m_report.pages) {
        page.id = m_nextId++;
        for (Band &band : page.bands) {
            band.id = m_nextId++;
            for (ReportObject &o : band.objects)
                o.id = m_nextId++;
        }
        for (ReportObject &o : page.objects)
            o.id = m_nextId++;
    }
}

void ReportDocument::indexPlaces()
{
    m_places.clear();
    for (int p = 0; p < m_report.pages.size(); ++p) {
        const ReportPage &page = m_report.pages.at(p);
        m_places.insert(page.id, {p, -1, -1});
        for (int b = 0; b < page.bands.size(); ++b) {
            const Band &band = page.bands.at(b);
            m_places.insert(band.id, {p, b, -1});
            for (int o = 0; o < band.objects.size(); ++o)
                m_places.insert(band.objects.at(o).id, {p, b, o});
        }
        for (int o = 0; o < page.objects.size(); ++o)
            m_places.insert(page.objects.at(o).id, {p, -1, o});
    }
}

ReportDocument::Kind ReportDocument::kindOf(quint32 id) const
{
    const auto it = m_places.constFind(id);
    if (it == m_places.constEnd())
        return Kind::None;
    if (it->object >= 0)
        return Kind::Object;
    return it->band >= 0 ? Kind::Band : Kind::Page;
}

QList<quint32> ReportDocument::pageIds() const
{
    QList<quint32> ids;
    for (const ReportPage &page : m_report.pages)
        ids << page.id;
    return ids;
}

const ReportPage *ReportDocument::page(quint32 id) const
{
    return kindOf(id) == Kind::Page ? &m_report.pages.at(m_places.value(id).page) : nullptr;
}

const Band *ReportDocument::band(quint32 id) const
{
    if (kindOf(id) != Kind::Band)
        return nullptr;
    const Place place = m_places.value(id);
    return &m_report.pages.at(place.page).bands.at(place.band);
}

const ReportObject *ReportDocument::objectAt(const Place &place) const
{
    const ReportPage &page = m_report.pages.at(place.page);
    return place.band >= 0 ? &page.bands.at(place.band).objects.at(place.object) : &page.objects.at(place.object);
}

ReportObject *ReportDocument::objectAt(const Place &place)
{
    ReportPage &page = m_report.pages[place.page];
    return place.band >= 0 ? &page.bands[place.band].objects[place.object] : &page.objects[place.object];
}

const ReportObject *ReportDocument::object(quint32 id) const
{
    return kindOf(id) == Kind::Object ? objectAt(m_places.value(id)) : nullptr;
}

QString ReportDocument::nameProblem(quint32 id, const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("Il nome non può essere vuoto.");
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    bool word = isLetter(name.at(0)) && name.size() <= 255;
    for (const QChar c : name)
        word = word && (isLetter(c) || (c >= u'0' && c <= u'9'));
    if (!word)
        return QStringLiteral("Il nome «%1» non è valido: usa solo lettere senza accento, cifre e il trattino basso "
                              "(_), cominciando con una lettera.")
            .arg(name.left(60));
    const auto taken = [&](quint32 other, const QString &otherName) {
        return other != id && otherName.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (const ReportPage &page : m_report.pages) {
        bool used = taken(page.id, page.name);
        for (const Band &band : page.bands) {
            used = used || taken(band.id, band.name);
            for (const ReportObject &o : band.objects)
                used = used || taken(o.id, o.name);
        }
        for (const ReportObject &o : page.objects)
            used = used || taken(o.id, o.name);
        if (used)
            return QStringLiteral("Il nome «%1» è già usato da un altro elemento del modello.").arg(name);
    }
    return {};
}

const ReportPage *ReportDocument::pageOf(quint32 id) const
{
    const auto it = m_places.constFind(id);
    return it == m_places.constEnd() ? nullptr : &m_report.pages.at(it->page);
}

const Band *ReportDocument::bandOf(quint32 objectId) const
{
    if (kindOf(objectId) != Kind::Object)
        return nullptr;
    const Place place = m_places.value(objectId);
    return place.band >= 0 ? &m_report.pages.at(place.page).bands.at(place.band) : nullptr;
}

ReportFont ReportDocument::effectiveFont(quint32 objectId) const
{
    const ReportObject *o = object(objectId);
    if (!o)
        return {};
    const Band *b = bandOf(objectId);
    return o->effectiveFont(b ? b->font : ReportFont());
}

QRectF ReportDocument::paperRect(quint32 id) const
{
    const auto it = m_places.constFind(id);
    if (it == m_places.constEnd() || (it->band < 0 && it->object < 0))
        return {};
    const ReportPage &page = m_report.pages.at(it->page);
    QPointF origin(page.leftMargin, page.topMargin);
    if (it->band >= 0) {
        const Band &band = page.bands.at(it->band);
        origin += QPointF(band.left, band.top);
        if (it->object < 0) {
            // Bands saved without a width span the area inside the margins.
            const double width = band.width > 0 ? band.width : page.paperWidth - page.leftMargin - page.rightMargin;
            return QRectF(origin.x(), origin.y(), width, band.height);
        }
    }
    const ReportObject *o = objectAt(*it);
    return QRectF(origin.x() + o->left, origin.y() + o->top, o->width, o->height);
}

void ReportDocument::push(DocumentCommand *command)
{
    m_undo.push(command);
}

void ReportDocument::setObjects(const QList<ReportObject> &changed, const QString &text, int mergeKey)
{
    QList<ReportObject> before;
    QList<ReportObject> after;
    for (const ReportObject &o : changed) {
        const ReportObject *current = object(o.id);
        if (!current)
            continue;
        before << *current;
        after << o;
    }
    if (after.isEmpty())
        return;
    push(new ChangeCommand<QList<ReportObject>>(this, text, mergeKey, before, after));
}

void ReportDocument::setObject(const ReportObject &changed, const QString &text, int mergeKey)
{
    setObjects({changed}, text, mergeKey);
}

void ReportDocument::moveObjects(const QList<quint32> &ids, double dxMm, double dyMm, const QString &text, int mergeKey)
{
    if (dxMm == 0 && dyMm == 0)
        return;
    QList<ReportObject> moved;
    for (quint32 id : ids) {
        if (const ReportObject *o = object(id)) {
            ReportObject copy = *o;
            copy.left += dxMm;
            copy.top += dyMm;
            moved << copy;
        }
    }
    setObjects(moved, text, mergeKey);
}

void ReportDocument::setBand(const Band &changed, const QString &text, int mergeKey)
{
    const Band *current = band(changed.id);
    if (!current)
        return;
    Band before = *current;
    before.objects.clear();
    Band after = changed;
    after.objects.clear();
    push(new ChangeCommand<Band>(this, text, mergeKey, before, after));
}

void ReportDocument::setPage(const ReportPage &changed, const QString &text, int mergeKey)
{
    const ReportPage *current = page(changed.id);
    if (!current)
        return;
    ReportPage before = *current;
    before.bands.clear();
    before.objects.clear();
    before.unknownChildren.clear();
    ReportPage after = changed;
    after.bands.clear();
    after.objects.clear();
    after.unknownChildren.clear();
    push(new ChangeCommand<ReportPage>(this, text, mergeKey, before, after));
}

quint32 ReportDocument::addObject(quint32 parentId, const ReportObject &object, const QString &text)
{
    const Kind kind = kindOf(parentId);
    if (kind != Kind::Band && kind != Kind::Page)
        return 0;
    Place place = m_places.value(parentId);
    const ReportPage &page = m_report.pages.at(place.page);
    place.object = int(place.band >= 0 ? page.bands.at(place.band).objects.size() : page.objects.size());
    ReportObject added = object;
    added.id = m_nextId++;
    push(new AddObjectsCommand(this, text, {added}, {place}, true));
    return added.id;
}

QList<quint32> ReportDocument::addObjects(const QList<quint32> &parentIds, const QList<ReportObject> &objects,
                                          const QString &text)
{
    QList<ReportObject> added;
    QList<Place> places;
    QHash<QPair<int, int>, int> counts; // objects already going to each list
    for (int i = 0; i < objects.size() && i < parentIds.size(); ++i) {
        const Kind kind = kindOf(parentIds.at(i));
        if (kind != Kind::Band && kind != Kind::Page)
            continue;
        Place place = m_places.value(parentIds.at(i));
        const ReportPage &page = m_report.pages.at(place.page);
        const QPair<int, int> list(place.page, place.band);
        const int size = int(place.band >= 0 ? page.bands.at(place.band).objects.size() : page.objects.size());
        place.object = size + counts.value(list);
        counts[list] += 1;
        ReportObject object = objects.at(i);
        object.id = m_nextId++;
        added << object;
        places << place;
    }
    QList<quint32> ids;
    if (added.isEmpty())
        return ids;
    for (const ReportObject &o : std::as_const(added))
        ids << o.id;
    push(new AddObjectsCommand(this, text, added, places, true));
    return ids;
}

void ReportDocument::setDataSets(const QList<ReportDataSetRef> &dataSets, const QString &text)
{
    push(new DataSetsCommand(this, text, m_report.datasets, dataSets));
}

void ReportDocument::writeDataSets(const QList<ReportDataSetRef> &value)
{
    m_report.datasets = value;
    emit dataSetsChanged();
}

void ReportDocument::restackObjects(const QList<quint32> &ids, bool toFront, const QString &text)
{
    QList<ReportObject> values;
    QList<Place> from;
    QList<Place> to;
    QList<quint32> kept;
    for (quint32 id : ids) {
        if (kindOf(id) == Kind::Object && !kept.contains(id))
            kept << id;
    }
    std::sort(kept.begin(), kept.end(), [this](quint32 a, quint32 b) {
        const Place pa = m_places.value(a);
        const Place pb = m_places.value(b);
        return std::tie(pa.page, pa.band, pa.object) < std::tie(pb.page, pb.band, pb.object);
    });
    for (quint32 id : kept) {
        values << *object(id);
        from << m_places.value(id);
    }
    if (values.isEmpty())
        return;
    // Taken out and put back: at the front after the others of its list,
    // at the back before them, in the order the objects were in.
    m_undo.beginMacro(text);
    push(new AddObjectsCommand(this, QString(), values, from, false));
    QHash<QPair<int, int>, int> placed;
    for (int i = 0; i < values.size(); ++i) {
        Place place = from.at(i);
        const QPair<int, int> list(place.page, place.band);
        const ReportPage &page = m_report.pages.at(place.page);
        const int remaining = int(place.band >= 0 ? page.bands.at(place.band).objects.size() : page.objects.size());
        place.object = toFront ? remaining + placed.value(list) : placed.value(list);
        placed[list] += 1;
        to << place;
    }
    push(new AddObjectsCommand(this, QString(), values, to, true));
    m_undo.endMacro();
}

void ReportDocument::removeObjects(const QList<quint32> &ids, const QString &text)
{
    QList<ReportObject> values;
    QList<Place> places;
    for (quint32 id : ids) {
        if (kindOf(id) == Kind::Object
            && !std::any_of(values.cbegin(), values.cend(), [id](const ReportObject &o) { return o.id == id; })) {
            values << *object(id);
            places << m_places.value(id);
        }
    }
    if (values.isEmpty())
        return;
    push(new AddObjectsCommand(this, text, values, places, false));
}

quint32 ReportDocument::addBand(quint32 pageId, const Band &band, const QString &text, int index)
{
    if (kindOf(pageId) != Kind::Page)
        return 0;
    const int pageIndex = m_places.value(pageId).page;
    Band added = band;
    added.id = m_nextId++;
    for (ReportObject &o : added.objects)
        o.id = m_nextId++;
    const int count = int(m_report.pages.at(pageIndex).bands.size());
    push(new AddBandCommand(this, text, added, pageIndex, index < 0 || index > count ? count : index, true));
    return added.id;
}

void ReportDocument::removeBand(quint32 bandId, const QString &text)
{
    if (kindOf(bandId) != Kind::Band)
        return;
    const Place place = m_places.value(bandId);
    push(new AddBandCommand(this, text, *band(bandId), place.page, place.band, false));
}

void ReportDocument::writeObjects(const QList<ReportObject> &values)
{
    QList<quint32> ids;
    for (const ReportObject &value : values) {
        const auto it = m_places.constFind(value.id);
        if (it == m_places.constEnd() || it->object < 0)
            continue;
        *objectAt(*it) = value;
        ids << value.id;
    }
    emit objectsChanged(ids);
}

void ReportDocument::writeBand(const Band &value)
{
    if (kindOf(value.id) != Kind::Band)
        return;
    const Place place = m_places.value(value.id);
    Band &target = m_report.pages[place.page].bands[place.band];
    QList<ReportObject> objects = std::move(target.objects);
    target = value;
    target.objects = std::move(objects);
    emit bandChanged(value.id);
}

void ReportDocument::writePage(const ReportPage &value)
{
    if (kindOf(value.id) != Kind::Page)
        return;
    ReportPage &target = m_report.pages[m_places.value(value.id).page];
    QList<Band> bands = std::move(target.bands);
    QList<ReportObject> objects = std::move(target.objects);
    QList<RawElement> unknown = std::move(target.unknownChildren);
    target = value;
    target.bands = std::move(bands);
    target.objects = std::move(objects);
    target.unknownChildren = std::move(unknown);
    emit pageChanged(value.id);
}

void ReportDocument::insertObjects(const QList<ReportObject> &values, const QList<Place> &places)
{
    // In the order the places were taken from the lists, lowest index
    // first, so that every object returns to its own place.
    QList<int> order(values.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Place &pa = places.at(a);
        const Place &pb = places.at(b);
        return std::tie(pa.page, pa.band, pa.object) < std::tie(pb.page, pb.band, pb.object);
    });
    for (int i : order) {
        const Place &place = places.at(i);
        ReportPage &page = m_report.pages[place.page];
        QList<ReportObject> &list = place.band >= 0 ? page.bands[place.band].objects : page.objects;
        list.insert(std::min<qsizetype>(place.object, list.size()), values.at(i));
    }
    indexPlaces();
    emit structureChanged();
}

void ReportDocument::takeObjects(const QList<quint32> &ids, QList<ReportObject> *values, QList<Place> *places)
{
    QList<Place> found;
    for (quint32 id : ids) {
        if (kindOf(id) == Kind::Object)
            found << m_places.value(id);
    }
    // Highest index first, so the places of the others stay right.
    std::sort(found.begin(), found.end(), [](const Place &a, const Place &b) {
        return std::tie(a.page, a.band, a.object) > std::tie(b.page, b.band, b.object);
    });
    for (const Place &place : found) {
        ReportPage &page = m_report.pages[place.page];
        QList<ReportObject> &list = place.band >= 0 ? page.bands[place.band].objects : page.objects;
        values->append(list.takeAt(place.object));
        places->append(place);
    }
    indexPlaces();
    emit structureChanged();
}

void ReportDocument::insertBand(const Band &value, int page, int index)
{
    QList<Band> &bands = m_report.pages[page].bands;
    bands.insert(std::min<qsizetype>(index, bands.size()), value);
    indexPlaces();
    emit structureChanged();
}

void ReportDocument::takeBand(quint32 id)
{
    if (kindOf(id) != Kind::Band)
        return;
    const Place place = m_places.value(id);
    m_report.pages[place.page].bands.removeAt(place.band);
    indexPlaces();
    emit structureChanged();
}

} // namespace velmora::report
