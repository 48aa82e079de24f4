#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::report {

// The picture behind a page, stretched to the paper: in the editor, the
// scanned paper form the boxes are placed on. Read from and written to the
// page's background picture attributes.
struct PageBackground {
    QByteArray image; // PNG or JPEG bytes as the template keeps them; empty when the page has none
    QString imageClass; // the kind of image as the template names it (TPngImage, TJPEGImage)
    bool visible = true;
    bool printed = true; // printed with the page, not only shown in the editor

    bool isEmpty() const { return image.isEmpty(); }
    // Takes the bytes of an image file: PNG and JPEG are kept as they are
    // (a scan is far smaller as JPEG), anything else becomes PNG. False, and
    // nothing changed, when the bytes are not an image.
    bool setImage(const QByteArray &bytes);
};

} // namespace velmora::report
