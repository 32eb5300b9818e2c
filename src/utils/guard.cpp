/*
 * Writes an exception's message to stderr, rethrowing it locally because an exception_ptr gives no
 * direct access to what it holds.
 */
#include "utils/guard.h"

#include <cstdio>
#include <stdexcept>

namespace orvanta {

void reportUnhandled(const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled exception of an unknown type\n");
    }
    std::fflush(stderr);
}

}  // namespace orvanta
