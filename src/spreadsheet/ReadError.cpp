#include "spreadsheet/ReadError.h"

namespace velmora::spreadsheet {

ReadError::ReadError(Kind kind, const QString &fileName, const QString &detail)
    : m_kind(kind)
    , m_fileName(fileName)
    , m_detail(detail)
{
}

QString ReadError::reasonText(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::CannotOpen:
        return QStringLiteral("file inesistente o non leggibile");
    case Kind::Damaged:
        return QStringLiteral("file danneggiato");
    case Kind::Encrypted:
        return QStringLiteral("file protetto da password");
    case Kind::UnknownFormat:
        return QStringLiteral("formato non riconosciuto");
    case Kind::TooLarge:
        return QStringLiteral("file troppo grande");
    case Kind::ValuesLost:
        return QStringLiteral("valori delle celle non letti");
    }
    return QString();
}

QString ReadError::reason() const
{
    return reasonText(m_kind);
}

QString ReadError::message() const
{
    if (m_kind == Kind::None)
        return QString();
    // A refused size names the limit it went past, so the clerk knows it is not damage; lost
    // values name the sheet and the first cell, so the clerk can look at it.
    if ((m_kind == Kind::TooLarge || m_kind == Kind::ValuesLost) && !m_detail.isEmpty())
        return QStringLiteral("Impossibile leggere il file \"%1\": %2 (%3).").arg(m_fileName, reason(), m_detail);
    // A file that cannot be opened is told by the system's own reason, already in Italian.
    const QString why = m_kind == Kind::CannotOpen && !m_detail.isEmpty() ? m_detail : reason();
    return QStringLiteral("Impossibile leggere il file \"%1\": %2.").arg(m_fileName, why);
}

} // namespace velmora::spreadsheet
