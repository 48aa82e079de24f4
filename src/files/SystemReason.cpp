#include "files/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace velmora::files {

QString systemReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("il disco è pieno: liberare spazio o scegliere un altro disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("lo spazio disco concesso all'utente è esaurito");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("accesso negato: mancano i permessi sul file o sulla cartella");
    case EROFS:
        return QStringLiteral("il disco è protetto da scrittura (sola lettura)");
    case ENOENT:
        return QStringLiteral("il file o la cartella non esiste");
    case ENOTDIR:
        return QStringLiteral("una parte del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("il nome indica una cartella, non un file");
    case ENAMETOOLONG:
        return QStringLiteral("il nome del file è troppo lungo");
    case EEXIST:
        return QStringLiteral("esiste già un file con questo nome");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("il file è in uso da un altro programma");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti: chiudere qualche programma e riprovare");
    case ENOMEM:
        return QStringLiteral("memoria insufficiente");
    case EFBIG:
        return QStringLiteral("il file supera la dimensione massima ammessa dal disco");
    case EIO:
        return QStringLiteral("errore di lettura o scrittura sul disco o sulla rete");
    case ELOOP:
        return QStringLiteral("il percorso contiene collegamenti che rimandano l'uno all'altro");
    case EXDEV:
        return QStringLiteral("il file non può essere spostato su un altro disco");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("il dispositivo non è disponibile");
    default:
        break;
    }
    return QStringLiteral("errore di sistema numero %1").arg(errorNumber);
}

QString systemReason(const QFileDevice &file, int errorNumber)
{
    if (errorNumber != 0)
        return systemReason(errorNumber);
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return systemReason(EACCES);
    case QFileDevice::ResourceError:
        return QStringLiteral("risorse del sistema esaurite (disco pieno o memoria insufficiente)");
    case QFileDevice::OpenError:
        return QStringLiteral("il file non può essere aperto");
    case QFileDevice::ReadError:
        return QStringLiteral("errore di lettura dal disco");
    case QFileDevice::WriteError:
        return QStringLiteral("errore di scrittura sul disco");
    case QFileDevice::RenameError:
    case QFileDevice::CopyError:
        return QStringLiteral("il file scritto non ha potuto prendere il posto del precedente");
    case QFileDevice::RemoveError:
        return QStringLiteral("il file non può essere eliminato");
    case QFileDevice::AbortError:
        return QStringLiteral("operazione interrotta");
    case QFileDevice::TimeOutError:
        return QStringLiteral("tempo scaduto");
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::FatalError:
    case QFileDevice::NoError:
        break;
    }
    return QStringLiteral("errore del disco durante l'operazione");
}

} // namespace velmora::files
