#pragma once

#include "ui/TableGrid.h"

#include <QElapsedTimer>

namespace velmora::municipalities {

// The lookup's list: a table grid whose typing search reads names as the lookup compares
// them, so that "forli", "forlì" and "forli'" all find FORLÌ, and a whole name typed
// finds that municipality before the longer names that begin with it.
class ComuniGrid : public ui::TableGrid {
    Q_OBJECT
public:
    using ui::TableGrid::TableGrid;

    void keyboardSearch(const QString &search) override;

private:
    QString m_typed;
    QElapsedTimer m_sinceLastKey;
};

} // namespace velmora::municipalities
