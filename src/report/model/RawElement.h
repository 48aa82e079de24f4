#pragma once

#include "report/model/AttributeList.h"

#include <QList>
#include <QString>

namespace velmora::report {

// What an element holds besides elements: text, CDATA and comments, kept so
// that an element carried without being understood loses nothing. `before`
// is the number of child elements that come before it in the file.
struct RawNode {
    enum class Kind { Text, CData, Comment };
    Kind kind = Kind::Text;
    QString text;
    qsizetype before = 0;

    bool operator==(const RawNode &other) const
    {
        return kind == other.kind && text == other.text && before == other.before;
    }
};

// One template element kept as read: its class name, attributes and children.
// Elements we do not model are carried this way so that saving writes them
// back unchanged and in their place (sourceIndex is the position among the
// parent's children in the file; -1 for elements made in the program).
struct RawElement {
    QString name;
    AttributeList attributes;
    QList<RawElement> children;
    QList<RawNode> nodes;
    int sourceIndex = -1;
    qint64 line = 0;
    qint64 column = 0;

    bool operator==(const RawElement &other) const
    {
        return name == other.name && attributes == other.attributes && children == other.children
            && nodes == other.nodes;
    }
};

} // namespace velmora::report
