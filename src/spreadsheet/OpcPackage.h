#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::spreadsheet {

// The parts of an .xlsx (an Office Open XML package: a zip whose parts find each other through
// the relationships in the _rels folders).
//
// A relationship's target is either relative to the folder of the part that holds it
// ("worksheets/sheet1.xml" from xl/workbook.xml) or absolute from the package's root
// ("/xl/worksheets/sheet1.xml"). Both are valid, and openpyxl and many export tools write the
// second; liborcus 0.17 resolves an absolute target below the source part's folder, finds no
// such part and passes over it without a word: a worksheet named that way lost every cell it
// alone holds.
class OpcPackage {
public:
    // The zip with every absolute target of its relationships rewritten relative to its source
    // part, which liborcus resolves; empty when no target is absolute, so an ordinary file is
    // never copied. The zip's directory must have passed the reader's check.
    static QByteArray withRelativeTargets(const QByteArray &zip);

    // The part a target names, from the relationships part that holds it: for
    // "xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" are
    // both "xl/worksheets/sheet1.xml". Empty when the target climbs above the root.
    static QString partOfTarget(const QString &relationshipsPart, const QString &target);

    // The absolute part name `part` ("xl/worksheets/sheet1.xml") relative to the folder
    // `folder` ("xl/", "" for the root): "worksheets/sheet1.xml", or "../docProps/app.xml".
    static QString relativeTo(const QString &folder, const QString &part);

    // Where a zip's end-of-directory record starts, or -1 when it has none.
    static qsizetype endOfDirectory(const QByteArray &zip);
};

} // namespace velmora::spreadsheet
