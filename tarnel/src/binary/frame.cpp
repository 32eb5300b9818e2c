/*
 * Renders a frame as text without decoding anything: a value still held as file bytes appears only
 * as its byte count, a deletion without value or offset.
 */
#include "binary/frame.h"

namespace tarnel {

std::string Frame::toString() const
{
    if (deleted)
        return "Frame.deleted(key: " + key.toString() + ", length: " + std::to_string(length) + ")";
    const std::string shownValue =
        encoded.empty() ? value.toString() : std::to_string(encoded.size()) + " bytes not decoded";
    return "Frame(key: " + key.toString() + ", value: " + shownValue + ", length: " + std::to_string(length) +
           ", offset: " + std::to_string(offset) + ")";
}

}  // namespace tarnel
