/*
 * Keeps a row of QLineEdit filter boxes inside the header viewport, beneath the section titles.
 * The header grows by one box height, and each section paints only its title strip. placeBoxes()
 * lines each box up with its section again whenever sections move or resize, the view scrolls, or
 * the viewport is laid out. Edits reach the owner as filterEdited. Esc is caught by the event
 * filter before the dialog can act on it.
 */
#include "batch/FilterHeader.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace velmora::batch {

FilterHeader::FilterHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Movable sections let the clerk reorder columns. The boxes follow through sectionMoved,
    // because they are indexed by logical column.
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(true);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeBoxes);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeBoxes);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::placeBoxes);
}

void FilterHeader::makeFilterBoxes()
{
    // Old boxes are deleted first. Calling this again after a model change leaves exactly one box
    // per current column.
    qDeleteAll(m_boxes);
    m_boxes.clear();
    // With no model there are no boxes, and the header keeps its plain height.
    const int n = model() ? model()->columnCount() : 0;
    for (int i = 0; i < n; ++i) {
        auto *box = new QLineEdit(viewport());
        box->setObjectName(QStringLiteral("filtro_%1").arg(i));
        box->setPlaceholderText(QStringLiteral("Filtro"));
        box->setClearButtonEnabled(true);
        box->setToolTip(QStringLiteral("Filtra le righe che contengono il testo (Selezione: Sì o No)"));
        // Typing and the clear button alike; clearTexts() keeps quiet.
        connect(box, &QLineEdit::textChanged, this, &FilterHeader::filterEdited);
        box->installEventFilter(this);
        box->show();
        m_boxes.append(box);
    }
    // Horizontal scrolling of the owning view shifts section positions, so the boxes are placed
    // again at each scroll step.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(parentWidget()))
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterHeader::placeBoxes);
    // updateGeometry makes the view ask for sizeHint again, which now includes the box row.
    updateGeometry();
    placeBoxes();
}

QStringList FilterHeader::texts() const
{
    QStringList out;
    for (QLineEdit *box : m_boxes)
        out.append(box->text());
    return out;
}

void FilterHeader::clearTexts()
{
    for (QLineEdit *box : m_boxes) {
        // Blocking signals keeps textChanged quiet, so no filterEdited is sent for each emptied
        // box.
        const QSignalBlocker quiet(box);
        box->clear();
    }
}

int FilterHeader::titleHeight() const
{
    return QHeaderView::sizeHint().height();
}

QSize FilterHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (!m_boxes.isEmpty())
        s.setHeight(s.height() + m_boxes.first()->sizeHint().height() + 2);
    return s;
}

void FilterHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    QRect title = rect;
    // Only the title strip is painted, which leaves the lower band free for the boxes.
    title.setHeight(titleHeight());
    QHeaderView::paintSection(painter, title, logical);
}

bool FilterHeader::viewportEvent(QEvent *e)
{
    // Scrolling the header moves the sections under the boxes.
    const bool done = QHeaderView::viewportEvent(e);
    // A resize or layout request can move sections without a sectionResized signal, so the boxes
    // are placed again.
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
        placeBoxes();
    return done;
}

bool FilterHeader::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && m_boxes.contains(box)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Esc is caught. Shift+Esc and every other key go on to the default handling.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress)
                box->clear(); // reported as an edit: the filter follows
            event->accept(); // asked first as a shortcut: the box keeps the key
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

void FilterHeader::placeBoxes()
{
    const int top = titleHeight() + 1;
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLineEdit *box = m_boxes.at(i);
        // A hidden section hides its box too, instead of leaving it at its last position.
        if (isSectionHidden(i)) {
            box->hide();
            continue;
        }
        const int h = box->sizeHint().height();
        // sectionViewportPosition takes moves and the scroll offset into account, so box i sits
        // under logical section i wherever that section is shown.
        box->setGeometry(sectionViewportPosition(i), top, sectionSize(i), h);
        box->show();
    }
}

} // namespace velmora::batch
