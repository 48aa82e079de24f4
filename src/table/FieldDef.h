#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace velmora::table {

enum class FieldType {
    String, // text of at most `size` characters
    Memo, // text of any length
    AutoInc, // 32-bit number given by the table when an entry is first stored
    Integer, // 32-bit signed integer
    Float, // double
    Currency, // double holding an amount of money
    Boolean,
    Date,
    Any // a value kept exactly as a file gave it (a column another version of the program wrote)
};

struct FieldDef {
    FieldDef() = default;
    FieldDef(QString fieldName, FieldType fieldType, int fieldSize = 0, QString fieldLabel = {},
             QString declaredType = {})
        : name(std::move(fieldName))
        , type(fieldType)
        , size(fieldSize)
        , label(std::move(fieldLabel))
        , sqlType(std::move(declaredType))
    {
    }

    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for String fields
    QString label; // display label; empty means the field name
    QString sqlType; // declared column type of a kept column; empty for our own fields

    QString displayLabel() const { return label.isEmpty() ? name : label; }
    bool isText() const { return type == FieldType::String || type == FieldType::Memo; }
    bool isNumeric() const
    {
        return type == FieldType::AutoInc || type == FieldType::Integer || type == FieldType::Float
            || type == FieldType::Currency;
    }
};

using FieldList = QList<FieldDef>;

} // namespace velmora::table
