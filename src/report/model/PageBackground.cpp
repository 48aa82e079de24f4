#include "report/model/PageBackground.h"

#include <QBuffer>
#include <QImage>

namespace velmora::report {

bool PageBackground::setImage(const QByteArray &bytes)
{
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull())
        return false;
    if (bytes.startsWith("\xFF\xD8")) {
        image = bytes;
        imageClass = QStringLiteral("TJPEGImage");
        return true;
    }
    imageClass = QStringLiteral("TPngImage");
    if (bytes.startsWith("\x89PNG")) {
        image = bytes;
        return true;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    decoded.save(&buffer, "PNG");
    image = png;
    return true;
}

} // namespace velmora::report
