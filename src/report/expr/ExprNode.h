#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace velmora::report {

enum class ExprOp {
    None,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Xor,
    Not,
    Neg,
    Plus,
};

struct ExprNode {
    enum class Kind { Literal, Field, Variable, Unary, Binary, Call, List };

    Kind kind = Kind::Literal;
    QVariant value; // Literal
    QString name; // dataset, variable or function as written
    QString field; // Field
    ExprOp op = ExprOp::None;
    int function = -1; // Call
    std::vector<std::shared_ptr<const ExprNode>> args;
};

using ExprNodePtr = std::shared_ptr<const ExprNode>;

} // namespace velmora::report
