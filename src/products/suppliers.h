#pragma once

#include <QStringList>

namespace velastra {

class Shop;

// The suppliers named by the stock entries so far, each once, in alphabetical order: what the
// entry dialog offers before one is typed.
QStringList suppliersUsed(Shop& shop);

}  // namespace velastra
