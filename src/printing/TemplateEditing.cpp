/*
 * Maps a template-editing menu item, and for the letter form also the letter kind, to the template
 * file the editor opens. An empty name means the editor opens whatever layout is held.
 */
#include "printing/TemplateEditing.h"

namespace velmora::printing {

using letters::LetterKind;

QString TemplateEditing::fileName(Item item, LetterKind kind)
{
    switch (item) {
    case Item::LetterForm:
        switch (kind) {
        case LetterKind::Raccomanda:
            return QStringLiteral("StampaRaccomandata.fr3");
        case LetterKind::Raccomanda1:
            return QStringLiteral("StampaRaccomandata1.fr3");
        case LetterKind::Internazionale:
            return QStringLiteral("RaccomandataInternazionale.fr3");
        // TNT and Stampa Grafica give no file for the letter form, so the editor works on the held
        // layout.
        case LetterKind::TNT:
        case LetterKind::StampaGrafica:
            break;
        }
        return {};
    case Item::SenderReceipt:
        return QStringLiteral("AvvisoRicevimentoMittente.fr3");
    case Item::RecipientReceipt:
        return QStringLiteral("AvvisoRicevimentoDestinatario.fr3");
    case Item::InternationalReceipt:
        return QStringLiteral("AvvisoRaccomandataInternazionale.fr3");
    case Item::CourierReceipt:
        return QStringLiteral("AvvisoRaccomandataTNT.fr3");
    }
    // Reached only for a value outside Item.
    return {};
}

} // namespace velmora::printing
