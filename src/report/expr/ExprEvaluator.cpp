#include "report/expr/ExprEvaluator.h"

#include "report/expr/BuiltinFunctions.h"
#include "report/expr/DelphiFormat.h"
#include "report/expr/ExprContext.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace velmora::report {

namespace {

bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::Short
        || t == QMetaType::UShort || t == QMetaType::Long || t == QMetaType::ULong;
}

bool isNumber(const QVariant &v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        || v.typeId() == QMetaType::ULongLong;
}

bool isString(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime;
}

// Values from a context are brought to a few kinds: null, bool, qint64,
// double, QString, QDate, QTime, QDateTime.
QVariant normalize(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(v.toLongLong());
    case QMetaType::ULongLong:
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(v.toLongLong())
                                                                              : QVariant(v.toDouble());
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return QVariant(v.toString());
    default:
        return v;
    }
}

} // namespace

bool ExprEvaluator::eval(const ExprNode &n, QVariant &out, QString &err)
{
    switch (n.kind) {
    case ExprNode::Kind::Literal:
        out = n.value;
        return true;
    case ExprNode::Kind::Field: {
        QVariant v;
        if (!m_ctx.fieldValue(n.name, n.field, v)) {
            err = QStringLiteral("campo sconosciuto %1.\"%2\"").arg(n.name, n.field);
            return false;
        }
        out = normalize(v);
        return true;
    }
    case ExprNode::Kind::Variable:
        return variable(n.name, out, err);
    case ExprNode::Kind::Unary:
        return unary(n, out, err);
    case ExprNode::Kind::Binary:
        return binaryOp(n, out, err);
    case ExprNode::Kind::List: {
        QVariantList list;
        for (const ExprNodePtr &a : n.args) {
            QVariant v;
            if (!eval(*a, v, err))
                return false;
            list << v;
        }
        out = list;
        return true;
    }
    case ExprNode::Kind::Call:
        return call(n, out, err);
    }
    return false;
}

bool ExprEvaluator::variable(const QString &name, QVariant &out, QString &err)
{
    QVariant v;
    if (m_ctx.variable(name, v)) {
        out = normalize(v);
        // Date is a day and Time a time of day, whatever the context holds.
        if (out.typeId() == QMetaType::QDateTime && name == QLatin1String("Date"))
            out = out.toDateTime().date();
        else if (out.typeId() == QMetaType::QDateTime && name == QLatin1String("Time"))
            out = out.toDateTime().time();
        return true;
    }
    if (name == QLatin1String("Date")) {
        out = QDate::currentDate();
        return true;
    }
    if (name == QLatin1String("Time")) {
        out = QTime::currentTime();
        return true;
    }
    const int id = BuiltinFunctions::find(name);
    if (id >= 0 && BuiltinFunctions::checkArgCount(id, 0, nullptr))
        return BuiltinFunctions::call(id, {}, out, err);
    err = QStringLiteral("nome sconosciuto \"%1\"").arg(name);
    return false;
}

bool ExprEvaluator::toNumber(const QVariant &v, double &out)
{
    if (v.isNull()) {
        out = 0;
        return true;
    }
    return DelphiFormat::toDouble(v, out, QLocale());
}

QVariant ExprEvaluator::numeric(const QVariant &v)
{
    if (v.isNull())
        return QVariant(qint64(0));
    if (isNumber(v))
        return v;
    if (v.typeId() == QMetaType::Bool)
        return QVariant(qint64(v.toBool() ? 1 : 0));
    if (isString(v)) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        if (ok)
            return QVariant(i);
        double d = 0;
        if (DelphiFormat::toDouble(s, d, QLocale()))
            return QVariant(d);
    }
    return {};
}

int ExprEvaluator::truth(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumber(v))
        return v.toDouble() != 0.0 ? 1 : 0;
    if (isString(v)) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.isEmpty())
            return 0;
    }
    return -1;
}

bool ExprEvaluator::unary(const ExprNode &n, QVariant &out, QString &err)
{
    QVariant v;
    if (!eval(*n.args[0], v, err))
        return false;
    if (n.op == ExprOp::Not) {
        if (isInteger(v)) {
            out = ~v.toLongLong();
            return true;
        }
        const int t = truth(v);
        if (t < 0) {
            err = QStringLiteral("\"not\" richiede un valore logico");
            return false;
        }
        out = t == 0;
        return true;
    }
    const QVariant num = numeric(v);
    if (!num.isValid()) {
        err = QStringLiteral("\"%1\" non è un numero").arg(v.toString());
        return false;
    }
    if (n.op == ExprOp::Plus)
        out = num;
    else if (isInteger(num) && num.toLongLong() != std::numeric_limits<qint64>::min())
        out = -num.toLongLong();
    else
        out = -num.toDouble();
    return true;
}

QVariant ExprEvaluator::dateResult(const QVariant &like, double days)
{
    const QDateTime dt = DelphiFormat::fromDelphiDate(days);
    if (like.typeId() == QMetaType::QDate && dt.time() == QTime(0, 0))
        return dt.date();
    return dt;
}

int ExprEvaluator::compare(const QVariant &a, const QVariant &b, bool &ok)
{
    ok = true;
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNull() && b.isNull())
        return 0;
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) {
        const int ta = truth(a), tb = truth(b);
        if (ta >= 0 && tb >= 0)
            return cmp(ta, tb);
    }
    if (isDate(a) || isDate(b)) {
        double x = 0, y = 0;
        if (toNumber(a, x) && toNumber(b, y))
            return cmp(x, y);
    }
    if ((isString(a) || a.isNull()) && (isString(b) || b.isNull()))
        return cmp(a.toString(), b.toString());
    const QVariant na = numeric(a), nb = numeric(b);
    if (na.isValid() && nb.isValid()) {
        if (isInteger(na) && isInteger(nb))
            return cmp(na.toLongLong(), nb.toLongLong());
        return cmp(na.toDouble(), nb.toDouble());
    }
    if (isString(a) || isString(b))
        return cmp(a.toString(), b.toString());
    ok = false;
    return 0;
}

const char *ExprEvaluator::opName(ExprOp op)
{
    switch (op) {
    case ExprOp::Add:
        return "+";
    case ExprOp::Sub:
        return "-";
    case ExprOp::Mul:
        return "*";
    case ExprOp::Div:
        return "/";
    case ExprOp::IntDiv:
        return "div";
    case ExprOp::Mod:
        return "mod";
    case ExprOp::And:
        return "and";
    case ExprOp::Or:
        return "or";
    case ExprOp::Xor:
        return "xor";
    default:
        return "?";
    }
}

bool ExprEvaluator::binaryOp(const ExprNode &n, QVariant &out, QString &err)
{
    QVariant a;
    if (!eval(*n.args[0], a, err))
        return false;
    const ExprOp op = n.op;

    if (op == ExprOp::And || op == ExprOp::Or || op == ExprOp::Xor) {
        // Short-circuit on a logical left side.
        if (!isInteger(a)) {
            const int ta = truth(a);
            if (ta >= 0 && op == ExprOp::And && ta == 0) {
                out = false;
                return true;
            }
            if (ta >= 0 && op == ExprOp::Or && ta == 1) {
                out = true;
                return true;
            }
        }
    }
    QVariant b;
    if (!eval(*n.args[1], b, err))
        return false;

    auto incompatible = [&]() {
        err = QStringLiteral("tipi incompatibili per l'operatore \"%1\"").arg(QLatin1String(opName(op)));
        return false;
    };

    switch (op) {
    case ExprOp::Eq:
    case ExprOp::Ne:
    case ExprOp::Lt:
    case ExprOp::Gt:
    case ExprOp::Le:
    case ExprOp::Ge: {
        bool ok = true;
        const int c = compare(a, b, ok);
        if (!ok) {
            err = QStringLiteral("valori non confrontabili");
            return false;
        }
        out = op == ExprOp::Eq ? c == 0
            : op == ExprOp::Ne ? c != 0
            : op == ExprOp::Lt ? c < 0
            : op == ExprOp::Gt ? c > 0
            : op == ExprOp::Le ? c <= 0
                               : c >= 0;
        return true;
    }
    case ExprOp::And:
    case ExprOp::Or:
    case ExprOp::Xor: {
        if (isInteger(a) && isInteger(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            out = op == ExprOp::And ? (x & y) : op == ExprOp::Or ? (x | y) : (x ^ y);
            return true;
        }
        const int ta = truth(a), tb = truth(b);
        if (ta < 0 || tb < 0)
            return incompatible();
        out = op == ExprOp::And ? (ta && tb) : op == ExprOp::Or ? (ta || tb) : (ta != tb);
        return true;
    }
    default:
        break;
    }

    if (op == ExprOp::Add) {
        if (a.isNull() && b.isNull()) {
            out = QVariant();
            return true;
        }
        const bool sa = isString(a) || a.isNull(), sb = isString(b) || b.isNull();
        if (sa && sb) {
            out = a.toString() + b.toString();
            return true;
        }
        if (isString(a) || isString(b)) {
            // '1' + 2 adds as numbers; 'Pagina ' + 2 joins as text.
            const QVariant other = isString(a) ? a : b;
            if (!numeric(other).isValid() || isDate(a) || isDate(b) || a.typeId() == QMetaType::Bool
                || b.typeId() == QMetaType::Bool) {
                out = asText(a) + asText(b);
                return true;
            }
        }
    }
    if ((op == ExprOp::Add || op == ExprOp::Sub) && (isDate(a) || isDate(b))) {
        double x = 0, y = 0;
        if (!toNumber(a, x) || !toNumber(b, y))
            return incompatible();
        if (op == ExprOp::Sub && isDate(a) && isDate(b)) {
            out = x - y;
            return true;
        }
        out = dateResult(isDate(a) ? a : b, op == ExprOp::Add ? x + y : x - y);
        return true;
    }

    const QVariant na = numeric(a), nb = numeric(b);
    if (!na.isValid() || !nb.isValid())
        return incompatible();
    const bool ints = isInteger(na) && isInteger(nb);
    const qint64 x = na.toLongLong(), y = nb.toLongLong();
    const double fx = na.toDouble(), fy = nb.toDouble();
    switch (op) {
    case ExprOp::Add:
    case ExprOp::Sub:
    case ExprOp::Mul: {
        if (ints) {
            qint64 r = 0;
            const bool overflow = op == ExprOp::Add ? __builtin_add_overflow(x, y, &r)
                : op == ExprOp::Sub                 ? __builtin_sub_overflow(x, y, &r)
                                                    : __builtin_mul_overflow(x, y, &r);
            if (!overflow) {
                out = r;
                return true;
            }
        }
        out = op == ExprOp::Add ? fx + fy : op == ExprOp::Sub ? fx - fy : fx * fy;
        return true;
    }
    case ExprOp::Div:
        if (fy == 0.0) {
            err = QStringLiteral("divisione per zero");
            return false;
        }
        out = fx / fy;
        return true;
    case ExprOp::IntDiv:
    case ExprOp::Mod: {
        qint64 ix = x, iy = y;
        if (!ints) {
            if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 9.2e18 || std::fabs(fy) > 9.2e18)
                return incompatible();
            ix = qint64(std::nearbyint(fx));
            iy = qint64(std::nearbyint(fy));
        }
        if (iy == 0) {
            err = QStringLiteral("divisione per zero");
            return false;
        }
        if (iy == -1) { // the one quotient that overflows
            if (op == ExprOp::Mod)
                out = qint64(0);
            else if (ix == std::numeric_limits<qint64>::min())
                out = -double(ix);
            else
                out = -ix;
            return true;
        }
        out = op == ExprOp::IntDiv ? ix / iy : ix % iy;
        return true;
    }
    default:
        return incompatible();
    }
}

QString ExprEvaluator::asText(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QLocale locale;
    return DelphiFormat::toText(v, DelphiFormat::separators(locale), locale);
}

bool ExprEvaluator::call(const ExprNode &n, QVariant &out, QString &err)
{
    if (BuiltinFunctions::isIif(n.function)) {
        QVariant cond;
        if (!eval(*n.args[0], cond, err))
            return false;
        const int t = truth(cond);
        if (t < 0) {
            err = QStringLiteral("IIF: la condizione non è un valore logico");
            return false;
        }
        return eval(*n.args[t ? 1 : 2], out, err);
    }
    QVariantList args;
    args.reserve(qsizetype(n.args.size()));
    for (const ExprNodePtr &a : n.args) {
        QVariant v;
        if (!eval(*a, v, err))
            return false;
        args << v;
    }
    if (!BuiltinFunctions::call(n.function, args, out, err))
        return false;
    out = normalize(out);
    return true;
}

} // namespace velmora::report
