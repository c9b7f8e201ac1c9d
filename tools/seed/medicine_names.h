#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace velastra::seed {

// `count` distinct product names as a pharmacy writes them on its shelves, e.g.
// "Amoxicilina 500mg Cápsulas x16". The seed shuffles which combinations are used.
// At most maxMedicineNames() names exist.
QStringList medicineNames(std::size_t count, std::uint64_t seed);
std::size_t maxMedicineNames();

}  // namespace velastra::seed
