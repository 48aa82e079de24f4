#include "spreadsheet/WorksheetValues.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora::spreadsheet {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool hasText(std::string_view s)
{
    for (const char c : s) {
        if (!isSpace(c))
            return true;
    }
    return false;
}

// The name of an element without its namespace prefix ("c" for "x:c").
std::string_view localName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Row and column (0-based) of a reference such as "B12"; false when it is none.
bool cellReference(std::string_view ref, quint32 &row, quint32 &column)
{
    size_t i = 0;
    quint64 c = 0;
    for (; i < ref.size() && i < 4 && std::isalpha(uchar(ref[i])); ++i)
        c = c * 26 + quint64((ref[i] | 0x20) - 'a' + 1);
    quint64 r = 0;
    size_t digits = 0;
    for (; i < ref.size() && std::isdigit(uchar(ref[i])) && digits < 8; ++i, ++digits)
        r = r * 10 + quint64(ref[i] - '0');
    if (c == 0 || r == 0 || i != ref.size())
        return false;
    row = quint32(r - 1);
    column = quint32(c - 1);
    return true;
}

bool rowNumber(std::string_view s, quint32 &row)
{
    quint64 r = 0;
    if (s.empty() || s.size() > 8)
        return false;
    for (const char c : s) {
        if (!std::isdigit(uchar(c)))
            return false;
        r = r * 10 + quint64(c - '0');
    }
    if (r == 0)
        return false;
    row = quint32(r - 1);
    return true;
}

enum class Kind { Number, SharedString, Error, Other };

} // namespace

WorksheetValues::Result WorksheetValues::check(const QByteArray &worksheetXml, const Sheet &sheet,
                                               const std::vector<QString> &sharedStrings)
{
    Result result;
    const char *p = worksheetXml.constData();
    const char *const end = p + worksheetXml.size();

    quint32 row = 0;
    bool rowSeen = false;
    quint32 nextColumn = 0;
    bool inCell = false;
    quint32 cellRow = 0;
    quint32 cellColumn = 0;
    Kind kind = Kind::Number;
    bool hasValue = false;
    bool inValue = false; // <v>
    bool inText = false; // <t> of an inline string
    bool inPhonetic = false; // <rPh>: a reading, not the cell's text
    std::string valueText; // what <v> holds, for shared string indexes

    auto collect = [&](std::string_view text) {
        if (inValue) {
            if (kind == Kind::SharedString)
                valueText.append(text);
            else if (hasText(text))
                hasValue = true;
        } else if (inText && !inPhonetic && hasText(text)) {
            hasValue = true;
        }
    };
    auto finishCell = [&] {
        if (!inCell)
            return;
        inCell = inValue = inText = inPhonetic = false;
        if (!hasValue || kind == Kind::Error)
            return;
        ++result.cellsWithValue;
        if (sheet.cell(int(cellRow), int(cellColumn)).isEmpty()) {
            if (result.lost == 0) {
                result.firstLostRow = cellRow;
                result.firstLostColumn = cellColumn;
            }
            ++result.lost;
        }
    };

    while (p < end) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (inValue || inText)
            collect(std::string_view(p, size_t((lt ? lt : end) - p)));
        if (!lt)
            break;
        p = lt + 1;
        if (p >= end)
            break;
        if (*p == '!') {
            const std::string_view rest(p, size_t(end - p));
            if (rest.substr(0, 3) == "!--") {
                const size_t close = rest.find("-->", 3);
                p = close == std::string_view::npos ? end : p + close + 3;
            } else if (rest.substr(0, 8) == "![CDATA[") {
                const size_t close = rest.find("]]>", 8);
                const size_t stop = close == std::string_view::npos ? rest.size() : close;
                if (inValue || inText)
                    collect(rest.substr(8, stop - 8));
                p = close == std::string_view::npos ? end : p + close + 3;
            } else {
                const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
                p = gt ? gt + 1 : end;
            }
            continue;
        }
        if (*p == '?') {
            const std::string_view rest(p, size_t(end - p));
            const size_t close = rest.find("?>");
            p = close == std::string_view::npos ? end : p + close + 2;
            continue;
        }
        const bool closing = *p == '/';
        if (closing)
            ++p;
        const char *nameStart = p;
        while (p < end && !isSpace(*p) && *p != '/' && *p != '>')
            ++p;
        const std::string_view name = localName(std::string_view(nameStart, size_t(p - nameStart)));

        // The attributes, of which a cell's r and t and a row's r matter; values may hold '>'.
        std::string_view r;
        std::string_view t;
        bool selfClosing = false;
        while (p < end && *p != '>') {
            if (*p == '/') {
                selfClosing = true;
                ++p;
                continue;
            }
            if (isSpace(*p)) {
                ++p;
                continue;
            }
            const char *attrStart = p;
            while (p < end && *p != '=' && *p != '>' && !isSpace(*p))
                ++p;
            const std::string_view attr(attrStart, size_t(p - attrStart));
            while (p < end && isSpace(*p))
                ++p;
            if (p >= end || *p != '=')
                continue;
            ++p;
            while (p < end && isSpace(*p))
                ++p;
            if (p >= end || (*p != '"' && *p != '\''))
                continue;
            const char quote = *p++;
            const char *valueStart = p;
            p = static_cast<const char *>(std::memchr(p, quote, size_t(end - p)));
            if (!p)
                p = end;
            const std::string_view value(valueStart, size_t(p - valueStart));
            if (p < end)
                ++p;
            selfClosing = false;
            if (attr == "r")
                r = value;
            else if (attr == "t")
                t = value;
        }
        if (p < end)
            ++p; // past '>'

        if (closing) {
            if (name == "v") {
                if (inValue && kind == Kind::SharedString) {
                    bool ok = false;
                    const size_t index = QByteArray::fromRawData(valueText.data(), qsizetype(valueText.size()))
                                             .trimmed()
                                             .toULongLong(&ok);
                    if (ok && index < sharedStrings.size() && !sharedStrings[index].isEmpty())
                        hasValue = true;
                    valueText.clear();
                }
                inValue = false;
            } else if (name == "t") {
                inText = false;
            } else if (name == "rPh") {
                inPhonetic = false;
            } else if (name == "c") {
                finishCell();
            }
            continue;
        }
        if (name == "row") {
            finishCell();
            quint32 number = 0;
            row = rowNumber(r, number) ? number : (rowSeen ? row + 1 : 0);
            rowSeen = true;
            nextColumn = 0;
        } else if (name == "c") {
            finishCell();
            cellRow = row;
            cellColumn = nextColumn;
            quint32 refRow = 0;
            quint32 refColumn = 0;
            if (cellReference(r, refRow, refColumn)) {
                cellRow = row = refRow;
                cellColumn = refColumn;
            }
            nextColumn = cellColumn + 1;
            kind = t.empty() || t == "n" ? Kind::Number
                : t == "s"               ? Kind::SharedString
                : t == "e"               ? Kind::Error
                                         : Kind::Other;
            hasValue = false;
            inCell = !selfClosing;
        } else if (inCell && !selfClosing) {
            if (name == "v") {
                inValue = true;
                valueText.clear();
            } else if (name == "t") {
                inText = true;
            } else if (name == "rPh") {
                inPhonetic = true;
            }
        }
    }
    finishCell();
    return result;
}

} // namespace velmora::spreadsheet
