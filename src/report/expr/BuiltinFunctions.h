#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace velmora::report {

// The functions an expression may call (names are case-insensitive), with
// Delphi's meaning: Copy and Pos count from 1, Pos gives 0 when absent,
// IntToStr and Round round half to even.
class BuiltinFunctions {
public:
    // -1 for an unknown name.
    static int find(const QString &name);
    static QString name(int id);
    // IIF evaluates only the branch it returns; the evaluator handles it.
    static bool isIif(int id);
    // Italian message when argCount does not suit the function.
    static bool checkArgCount(int id, int argCount, QString *error);
    static bool call(int id, const QVariantList &args, QVariant &result, QString &error);
};

} // namespace velmora::report
