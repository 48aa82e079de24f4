/*
 * Turns an SQLite result code, and for disk faults the system error number, into a short Italian
 * reason for the clerk, falling back to the raw code when the code is not known.
 */
#include "table/SqliteReason.h"

#include "files/SystemReason.h"

#include <sqlite3.h>

#include <cerrno>

namespace velmora::table {

QString sqliteReason(int code, int systemErrno)
{
    // Only the low byte, the primary code, is matched, so an extended code such as an I/O read
    // error falls into its family's case.
    switch (code & 0xff) {
    case SQLITE_FULL:
        // A full disk always gets the system's own text for ENOSPC, whatever error number was
        // passed in.
        return files::systemReason(ENOSPC);
    case SQLITE_NOTADB:
        return QStringLiteral("non è un archivio valido");
    case SQLITE_CORRUPT:
        return QStringLiteral("l'archivio è danneggiato");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        // When a system error number is given, it explains the failure better than the generic
        // text.
        return systemErrno ? files::systemReason(systemErrno) : QStringLiteral("la scrittura non è permessa");
    case SQLITE_CANTOPEN:
        return systemErrno ? files::systemReason(systemErrno) : QStringLiteral("il file non può essere aperto");
    case SQLITE_IOERR:
        return systemErrno ? files::systemReason(systemErrno)
                           : QStringLiteral("errore di lettura o scrittura sul disco");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return QStringLiteral("il file è bloccato da un altro programma");
    case SQLITE_NOMEM:
        return QStringLiteral("la memoria non basta");
    case SQLITE_TOOBIG:
        return QStringLiteral("un valore è troppo grande");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("due righe hanno lo stesso numero o manca un valore obbligatorio");
    case SQLITE_MISMATCH:
        return QStringLiteral("un valore non è del tipo previsto");
    case SQLITE_NOLFS:
        return QStringLiteral("il file è troppo grande per questo disco");
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
        // The engine's own words are English and name its internals: the
        // clerk is told what it means for the file instead.
        return QStringLiteral("l'archivio non ha la struttura prevista o è danneggiato");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("l'operazione è stata interrotta");
    default:
        // The full code is shown, including any extended bits.
        return QStringLiteral("errore dell'archivio n° %1").arg(code);
    }
}

} // namespace velmora::table
