/*
 * Test ExprContext whose lookups read two public hashes that tests fill directly. A field lookup
 * joins dataset and field with a dot, so dataset "Orders" and field "Total" read the key
 * "Orders.Total".
 */
#pragma once

#include "report/expr/ExprContext.h"

#include <QHash>
#include <QString>
#include <QVariant>

// A context over plain maps: fields keyed "dataset.field", variables by name.
class MapContext : public velmora::report::ExprContext {
public:
    QHash<QString, QVariant> fields;
    QHash<QString, QVariant> variables;

    bool fieldValue(const QString &dataset, const QString &field, QVariant &out) const override
    {
        const auto it = fields.constFind(dataset + u'.' + field);
        // On a miss out is left untouched and false is returned; only a hit writes it.
        if (it == fields.constEnd())
            return false;
        out = *it;
        return true;
    }

    bool variable(const QString &name, QVariant &out) const override
    {
        const auto it = variables.constFind(name);
        if (it == variables.constEnd())
            return false;
        out = *it;
        return true;
    }
};
