#include "binary/frame.h"

namespace tarnel {

std::string Frame::toString() const
{
    if (deleted)
        return "Frame.deleted(key: " + key.toString() + ", length: " + std::to_string(length) + ")";
    return "Frame(key: " + key.toString() + ", value: " + value.toString() + ", length: " + std::to_string(length) +
           ", offset: " + std::to_string(offset) + ")";
}

}  // namespace tarnel
