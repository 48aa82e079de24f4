#pragma once

#include "report/expr/ExprNode.h"

namespace velmora::report {

class ExprContext;

// Walks a parsed tree against a context. Values are null, bool, qint64,
// double, QString, QDate, QTime or QDateTime; failures come back as Italian
// messages, never as exceptions.
class ExprEvaluator {
public:
    explicit ExprEvaluator(const ExprContext &ctx)
        : m_ctx(ctx)
    {
    }

    bool eval(const ExprNode &n, QVariant &out, QString &err);

private:
    bool variable(const QString &name, QVariant &out, QString &err);
    static bool toNumber(const QVariant &v, double &out);

    // A string that reads as a number takes part in arithmetic as one.
    static QVariant numeric(const QVariant &v);
    static int truth(const QVariant &v);
    bool unary(const ExprNode &n, QVariant &out, QString &err);
    static QVariant dateResult(const QVariant &like, double days);
    static int compare(const QVariant &a, const QVariant &b, bool &ok);
    static const char *opName(ExprOp op);
    bool binaryOp(const ExprNode &n, QVariant &out, QString &err);
    static QString asText(const QVariant &v);
    bool call(const ExprNode &n, QVariant &out, QString &err);

    const ExprContext &m_ctx;
};

} // namespace velmora::report
