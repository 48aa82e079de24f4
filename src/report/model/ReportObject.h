#pragma once

#include "report/expr/DisplayFormat.h"
#include "report/model/AttributeList.h"
#include "report/model/RawElement.h"
#include "report/model/ReportColor.h"
#include "report/model/ReportFont.h"
#include "report/model/ReportFrame.h"
#include "report/model/Units.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::report {

// One object of a band (or placed directly on a page). Geometry in mm,
// relative to the band. Types we do not draw are kept as Other, with every
// attribute and child element, so they are written back untouched.
struct ReportObject {
    enum class Type { Memo, SysMemo, Line, Shape, Picture, Other };
    enum class HAlign { Left, Center, Right, Block };
    enum class VAlign { Top, Center, Bottom };

    Type type = Type::Memo;
    QString className = QStringLiteral("TfrxMemoView");
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

    // Text boxes
    QString text;
    // With parentFont the box shows its band's font, whatever font says: the
    // font is looked up when painting, so a band's new font reaches it.
    ReportFont font;
    bool parentFont = true;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool autoWidth = false; // the box widens to its text when printed
    double gapX = Units::toMm(2); // mm
    double gapY = Units::toMm(1); // mm
    double lineSpacing = Units::toMm(2); // mm
    int rotation = 0;
    DisplayFormat displayFormat;
    bool hideZeros = false;
    // Read from the attributes when the report is prepared; saving keeps
    // the attributes as they were.
    double paragraphGap = 0; // mm: the first line of each paragraph starts this far in
    bool wordBreak = false; // a word that does not fit may be split at a syllable, with a hyphen
    QString styleName;
    QString dataSetName;
    QString dataField;

    // Frame and fill (text boxes, shapes, pictures; a line uses the frame pen)
    ReportFrame frame;
    qint64 fillColor = ReportColor::none;

    // Conditional look: when the condition holds for a row, the text box
    // takes this font, fill and frame. Kept in the attributes as read.
    QString highlightCondition;
    bool highlightHasFont = false;
    ReportFont highlightFont;
    qint64 highlightFill = ReportColor::none;
    int highlightFrameSides = -1; // -1: the frame does not change

    // Shapes
    QString shape = QStringLiteral("skRectangle");
    int curve = 0;

    // Pictures: the image file's bytes and the class that stored them
    QByteArray pictureData;
    QString pictureClass;
    bool pictureCenter = false;
    bool pictureStretched = true;
    bool pictureKeepAspectRatio = true;

    // The attributes as read. Every modelled property lives in its typed
    // member above; the writer puts it back here when saving.
    AttributeList attributes;
    QList<RawElement> children;
    int sourceIndex = -1;
    quint32 id = 0; // the document's handle; 0 outside a document

    static Type typeForClass(const QString &className);
    bool isText() const
    {
        switch (type) {
        case Type::Memo:
        case Type::SysMemo:
            return true;
        case Type::Line:
        case Type::Shape:
        case Type::Picture:
        case Type::Other:
            return false;
        }
        return false;
    }
    // The font the box is painted with: its band's when it follows it.
    const ReportFont &effectiveFont(const ReportFont &parentFontValue) const
    {
        return parentFont && isText() ? parentFontValue : font;
    }
};

} // namespace velmora::report
