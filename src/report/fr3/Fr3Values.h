#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::report {

// Reading and writing the attribute values of the template format.
class Fr3Values {
public:
    // Numbers are written with a dot or a comma depending on the machine that
    // saved the file; both are accepted.
    static bool parseDouble(const QString &text, double *value);
    static bool parseInt(const QString &text, qint64 *value);
    static bool parseBool(const QString &text, bool *value);
    static QString formatDouble(double value, QChar decimalSeparator);
    static QString formatBool(bool value);

    // Attribute text with the character references the format uses.
    static QString escape(const QString &value);

    // Pictures are hex dumps of a stream: a 'Data' property holding a class
    // name and the image. Returns the image bytes and the class name.
    static bool decodePicture(const QString &hex, QByteArray *image, QString *className);
    static QString encodePicture(const QByteArray &image, const QString &className);

    // Bytes that are not UTF-8 are taken as Windows-1252.
    static QString decodeText(const QByteArray &bytes, bool *wasUtf8 = nullptr);
};

} // namespace velmora::report
