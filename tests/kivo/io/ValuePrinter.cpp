// Readable failure messages for Values: gtest prints them as property lists.
#include <ostream>

#include "ValuePrinter.h"
#include "kivo/io/Plist.h"

namespace kivo {
void PrintTo(const Value& value, std::ostream* os) { *os << "\n" << plist::serialize(value); }
}  // namespace kivo
