/*
 * Fills the unwritten tail of a change during unwinding, with both store error handlers detached
 * until the fill ends.
 */
#include "engine/change_guard.h"

#include <exception>

ChangeGuard::ChangeGuard(SoundStore* store, RangeChange& change)
    : store(store), exceptions(std::uncaught_exceptions()) {
    change.guard = this;
    this->change = change;
}

ChangeGuard::~ChangeGuard() {
    // A guard built during another unwinding starts at 1, so leaving at 1 is a normal exit and 2
    // means its own scope threw.
    if (std::uncaught_exceptions() <= exceptions || written >= change.newLength) return;
    QuietStore quiet(store);
    // An exception leaving a destructor during unwinding would terminate the program.
    try {
        fillNewBytes(*store, change, written);
    } catch (...) {
    }
}

QuietStore::QuietStore(SoundStore* store)
    : store(store), work(store->workFile.handler), source(store->holderHandler) {
    store->workFile.handler = store->holderHandler = nullptr;
}

QuietStore::~QuietStore() {
    store->workFile.handler = work;
    store->holderHandler = source;
}
