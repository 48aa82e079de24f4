#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velmora::table {

// Text as every search of the program compares it (the address book, the
// municipality lookup, the list of letters): small letters, accents and other
// marks taken off, spaces and punctuation kept. An apostrophe (or a backquote,
// an acute accent sign, a typographic apostrophe) after a word's last vowel is
// the accent written as older lists and typewriters spell it, so it goes too:
// "Forlì", "FORLI'" and "forli" all give "forli", while "SANT'ANNA" and
// "D'ADDA" keep theirs.
class SearchText {
public:
    static QString fold(QStringView text);
    // The same for text stored as UTF-8, appended to out; plain ASCII, the
    // usual case, is not decoded.
    static void appendFolded(QString &out, QByteArrayView utf8);
    // The folded text as UTF-8.
    static QByteArray foldUtf8(QByteArrayView utf8);
};

} // namespace velmora::table
