#pragma once

#include "spreadsheet/Cell.h"
#include "spreadsheet/Sheet.h"

#include <QList>

namespace velmora::spreadsheet {

enum class WorkbookFormat { Xls, Xlsx, Ods, Csv };

// The sheets of a workbook as read from a file, in the file's order.
class Workbook {
public:
    Workbook() = default;
    Workbook(WorkbookFormat format, DateSystem dateSystem, const QList<Sheet> &sheets);

    WorkbookFormat format() const { return m_format; }
    DateSystem dateSystem() const { return m_dateSystem; }
    // For .xls: 2, 3, 4, 5 or 8 (BIFF version of the file); 0 for the other formats.
    int biffVersion() const { return m_biffVersion; }
    void setBiffVersion(int version) { m_biffVersion = version; }

    int sheetCount() const { return int(m_sheets.size()); }
    const QList<Sheet> &sheets() const { return m_sheets; }
    // Index 0-based; an index out of range gives an empty sheet.
    Sheet sheet(int index) const;

    static QString formatName(WorkbookFormat format);

private:
    WorkbookFormat m_format = WorkbookFormat::Csv;
    DateSystem m_dateSystem = DateSystem::Excel1900;
    int m_biffVersion = 0;
    QList<Sheet> m_sheets;
};

} // namespace velmora::spreadsheet
