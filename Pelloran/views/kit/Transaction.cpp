/*
 * Holds the current transaction in two file-level variables: a constructor saves and replaces
 * them, the destructor puts them back, so nested scopes must close in reverse order.
 */
#include "Pelloran/views/kit/Transaction.h"

namespace Pelloran {

namespace {

bool transactionOpen = false;
std::optional<Motion::Spring> transactionAnimation;

} // namespace

Transaction::Transaction(std::optional<Motion::Spring> animation)
    : previousOpen_(transactionOpen), previous_(transactionAnimation)
{
    transactionOpen = true;
    transactionAnimation = animation;
}

Transaction::~Transaction()
{
    transactionOpen = previousOpen_;
    transactionAnimation = previous_;
}

std::optional<Motion::Spring> Transaction::animation() { return transactionAnimation; }

// False when no transaction is open, although animation() is empty then too.
bool Transaction::disablesAnimation() { return transactionOpen && !transactionAnimation; }

} // namespace Pelloran
