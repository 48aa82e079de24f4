#pragma once

#include "report/model/Report.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace velmora::report {

// What the editor's data panel offers: the datasets the report knows with
// their fields, the system values and the report's variables, each with the
// expression a text box uses for it.
struct DataCatalog {
    struct Field {
        QString name;
        int length = 0; // characters; 0 when the field is not text
    };
    struct DataSet {
        QString name; // the name expressions use
        QList<Field> fields;
        // Rows to preview a layout with when there is no data of its own,
        // values in the order of fields.
        QList<QVariantList> sampleRows;
    };

    QList<DataSet> dataSets;

    // "[ds."Field"]"
    static QString fieldExpression(const QString &dataSet, const QString &field);
    // Date, time, page number, total pages, "page n of m": caption and text.
    struct SystemValue {
        QString caption;
        QString text;
    };
    static const QList<SystemValue> &systemValues();
    // The report's variables (category headings left out) as "[name]".
    static QStringList variableExpressions(const Report &report);

    // The width a text box for a field gets, in mm: its length in Arial 10
    // characters, within reason.
    static double widthForLength(int length);
};

// Checks the bracketed expressions of a text box with the engine's parser.
// Empty when all are well formed; otherwise an Italian message naming the
// expression and the character of the text where the fault is.
QString checkTemplateText(const QString &text);

} // namespace velmora::report
