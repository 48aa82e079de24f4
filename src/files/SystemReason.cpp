/*
 * Turns a system error number into a short Italian reason that can follow a message saying what
 * could not be done; when there is no number, a Qt file device's error kind is used instead.
 * Numbers with the same remedy share one sentence. A number not listed still yields a sentence
 * carrying the number itself.
 */
#include "files/SystemReason.h"

#include <cerrno>

namespace velmora::files {

QString systemReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT: // the user's share of the disk: the same remedy
#endif
        return QStringLiteral("il disco è pieno: liberare spazio e riprovare");
    case EFBIG:
        return QStringLiteral("il file supera la dimensione massima ammessa dal disco");
    case EROFS:
        return QStringLiteral("il disco è di sola lettura: scegliere un'altra cartella o un altro disco");
    case EACCES:
    case EPERM:
        return QStringLiteral("accesso negato: mancano i permessi sul file o sulla cartella");
    case ENOENT:
        return QStringLiteral("il file o la cartella non esiste");
    case ENOTDIR:
        return QStringLiteral("una parte del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("il nome indica una cartella, non un file");
    case ENAMETOOLONG:
        return QStringLiteral("il nome del file o del percorso è troppo lungo: sceglierne uno più breve");
    case EEXIST:
        return QStringLiteral("esiste già un file con questo nome");
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: // a lock held by another program
        return QStringLiteral("il file è in uso da un altro programma: chiuderlo e riprovare");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti: chiudere qualche programma e riprovare");
    case ENOMEM:
        return QStringLiteral("memoria insufficiente: chiudere qualche programma e riprovare");
    case EIO:
        return QStringLiteral("errore di lettura o scrittura sul disco o sulla rete: controllare il disco o la "
                              "connessione e riprovare");
    // Errors from a network share or connection all get one sentence about the network folder.
    case ESTALE:
    case ETIMEDOUT:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("la cartella di rete non risponde: controllare la connessione e riprovare");
    case ELOOP:
        return QStringLiteral("il percorso contiene collegamenti che rimandano l'uno all'altro");
    case EXDEV:
        return QStringLiteral("il file non può essere spostato su un altro disco");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("il dispositivo non è disponibile");
    case 0: // the failure left no number behind
        return QStringLiteral("errore del disco durante l'operazione");
    default:
        break;
    }
    // Any other number is named by its value, e.g. "errore di sistema numero 123".
    return QStringLiteral("errore di sistema numero %1").arg(errorNumber);
}

QString systemReason(const QFileDevice &file, int errorNumber)
{
    // A saved errno, when there is one, decides the text; the device's error kind is only the
    // fallback.
    if (errorNumber != 0)
        return systemReason(errorNumber);
    switch (file.error()) {
    // Permissions reuse the EACCES sentence, so both paths word it the same.
    case QFileDevice::PermissionsError:
        return systemReason(EACCES);
    case QFileDevice::ResourceError:
        // Without an errno, a resource error cannot tell a full disk from a lack of memory, so
        // both are named.
        return QStringLiteral("risorse del sistema esaurite (disco pieno o memoria insufficiente)");
    case QFileDevice::OpenError:
        return QStringLiteral("il file non può essere aperto");
    case QFileDevice::ReadError:
        return QStringLiteral("errore di lettura dal disco");
    case QFileDevice::WriteError:
        return QStringLiteral("errore di scrittura sul disco");
    case QFileDevice::RenameError:
    // The written file could not replace the target, whether by renaming or by copying.
    case QFileDevice::CopyError:
        return QStringLiteral("il file scritto non ha potuto prendere il posto del precedente");
    case QFileDevice::RemoveError:
        return QStringLiteral("il file non può essere eliminato");
    case QFileDevice::AbortError:
        return QStringLiteral("operazione interrotta");
    case QFileDevice::TimeOutError:
        return QStringLiteral("tempo scaduto");
    case QFileDevice::PositionError:
    // These kinds have no more precise text and share the generic sentence, the same one error
    // number 0 gives.
    case QFileDevice::ResizeError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::FatalError:
    case QFileDevice::NoError:
        break;
    }
    return QStringLiteral("errore del disco durante l'operazione");
}

} // namespace velmora::files
