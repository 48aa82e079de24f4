#pragma once

#include "letters/LetterKind.h"
#include "printing/PrintDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::printing {

// Which template file, in the program folder, prints a document for a letter
// kind. Some combinations have no template: they print the held layout.
class TemplateTable {
public:
    struct Entry {
        letters::LetterKind kind;
        QString fileName;
    };

    // The kinds a document has a template for, in the order they are tried.
    static QList<Entry> entries(PrintDocument document);
    // The template's file name; empty when the combination loads nothing.
    static QString fileName(PrintDocument document, letters::LetterKind kind);
    // Every template the program ships, relative to the program folder.
    static QStringList shippedFiles();
};

} // namespace velmora::printing
