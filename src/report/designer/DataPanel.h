#pragma once

#include "report/model/DataCatalog.h"

#include <QTreeWidget>

class QMimeData;

namespace velmora::reportdesigner {

// The data the template can show: each dataset with its fields, the system
// values and the report's variables. A field or value is dragged onto a band
// of the canvas; a double-click hands its text to whoever listens.
class DataPanel : public QTreeWidget {
    Q_OBJECT
public:
    // What a drag carries (see DataPanel::decode).
    static const QString mimeType;

    struct Item {
        QString dataSet; // empty for system values and variables
        QString field;
        int length = 0;
        QString text; // the text box's text
    };
    static bool decode(const QMimeData *mime, Item *item);

    explicit DataPanel(QWidget *parent = nullptr);
    void setContent(const report::DataCatalog &catalog, const report::Report &report);

signals:
    void textChosen(const QString &text);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

} // namespace velmora::reportdesigner
