/*
 * Shows the report's data sources as a tree that the designer drags from. setContent builds one
 * bold group per dataset with a leaf per field, then a group for system values and, when there are
 * any, one for the report's variables. Every leaf keeps its dataset, field, length and text under
 * item roles of its own. mimeData writes those four values into a QDataStream under mimeType and
 * decode reads them back in the same order, so the two must change together.
 */
#include "report/designer/DataPanel.h"

#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QMimeData>

namespace velmora::reportdesigner {

const QString DataPanel::mimeType = QStringLiteral("application/x-velmora-report-field");

namespace {

// Custom roles start at Qt::UserRole so they cannot clash with the display, tooltip and other
// roles Qt uses itself.
enum Role { DataSetRole = Qt::UserRole, FieldRole, LengthRole, TextRole };

QTreeWidgetItem *leaf(QTreeWidgetItem *parent, const QString &caption, const DataPanel::Item &item)
{
    auto *node = new QTreeWidgetItem(parent, {caption});
    node->setData(0, DataSetRole, item.dataSet);
    node->setData(0, FieldRole, item.field);
    node->setData(0, LengthRole, item.length);
    node->setData(0, TextRole, item.text);
    node->setToolTip(0, item.text);
    // Only leaves may be dragged; groups are merely enabled, so they can be neither selected nor
    // dragged.
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return node;
}

QTreeWidgetItem *group(QTreeWidget *tree, const QString &caption)
{
    auto *node = new QTreeWidgetItem(tree, {caption});
    node->setFlags(Qt::ItemIsEnabled);
    QFont bold = node->font(0);
    bold.setBold(true);
    node->setFont(0, bold);
    return node;
}

} // namespace

DataPanel::DataPanel(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("dataPanel"));
    setHeaderLabel(QStringLiteral("Dati"));
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(QStringLiteral("Trascinare un campo su una banda della pagina"));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        const QString text = node->data(0, TextRole).toString();
        if (!text.isEmpty())
            emit textChosen(text);
    });
}

void DataPanel::setContent(const report::DataCatalog &catalog, const report::Report &report)
{
    // Everything is cleared first, so calling again with a new catalog replaces the tree rather
    // than adding to it.
    clear();
    for (const report::DataCatalog::DataSet &dataSet : catalog.dataSets) {
        QTreeWidgetItem *top = group(this, dataSet.name);
        for (const report::DataCatalog::Field &field : dataSet.fields) {
            leaf(top, field.name,
                 {dataSet.name, field.name, field.length,
                  report::DataCatalog::fieldExpression(dataSet.name, field.name)});
        }
        top->setExpanded(true);
    }
    QTreeWidgetItem *system = group(this, QStringLiteral("Variabili di sistema"));
    for (const report::DataCatalog::SystemValue &value : report::DataCatalog::systemValues())
        leaf(system, value.caption, {{}, {}, 0, value.text});
    system->setExpanded(true);
    const QStringList variables = report::DataCatalog::variableExpressions(report);
    if (!variables.isEmpty()) {
        QTreeWidgetItem *own = group(this, QStringLiteral("Variabili"));
        for (const QString &v : variables)
            leaf(own, v.mid(1, v.size() - 2), {{}, {}, 0, v});
        own->setExpanded(true);
    }
}

QStringList DataPanel::mimeTypes() const
{
    return {mimeType};
}

QMimeData *DataPanel::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first item is encoded, which matches single selection; a group has no TextRole
    // value, so a drag started on one yields no data.
    if (items.isEmpty() || items.first()->data(0, TextRole).toString().isEmpty())
        return nullptr;
    const QTreeWidgetItem *node = items.first();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node->data(0, DataSetRole).toString() << node->data(0, FieldRole).toString()
        << node->data(0, LengthRole).toInt() << node->data(0, TextRole).toString();
    auto *mime = new QMimeData;
    mime->setData(mimeType, bytes);
    // The plain-text copy lets targets outside the designer receive the expression itself.
    mime->setText(node->data(0, TextRole).toString());
    return mime;
}

bool DataPanel::decode(const QMimeData *mime, Item *item)
{
    if (!mime || !mime->hasFormat(mimeType))
        return false;
    QDataStream in(mime->data(mimeType));
    in >> item->dataSet >> item->field >> item->length >> item->text;
    // False when the stream ran short or failed, or when the text is empty; by then the item may
    // already be partly filled.
    return in.status() == QDataStream::Ok && !item->text.isEmpty();
}

} // namespace velmora::reportdesigner
