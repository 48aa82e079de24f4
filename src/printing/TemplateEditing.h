#pragma once

#include "letters/LetterKind.h"

#include <QString>

namespace velmora::printing {

// The five template-editing items of the main window's "Modifica Stampe"
// menu, and the template file each one opens.
class TemplateEditing {
public:
    enum class Item { LetterForm, SenderReceipt, RecipientReceipt, InternationalReceipt, CourierReceipt };

    // The template's file name; empty when the item loads nothing (the
    // letter form for "Raccomandata TNT" and "Stampa Grafica": the editor
    // then opens whatever layout is held).
    static QString fileName(Item item, letters::LetterKind kind);
};

} // namespace velmora::printing
