// Readable failure messages for Values: gtest prints them as property lists.
#pragma once

#include <iosfwd>

#include "kivo/base/Value.h"

namespace kivo {
void PrintTo(const Value& value, std::ostream* os);
}  // namespace kivo
