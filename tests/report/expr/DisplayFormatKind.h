#pragma once

#include "report/expr/DisplayFormat.h"

#include <QMetaType>

// A column of test data may hold a format's kind.
Q_DECLARE_METATYPE(velmora::report::DisplayFormat::Kind)
