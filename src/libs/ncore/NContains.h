#pragma once
// Whether a container holds a key: the container's own contains() where it has one, otherwise
// find() against end().

#include <algorithm>
#include <iterator>

namespace vorn {

template <typename Container, typename Key>
bool contains(const Container& container, const Key& key) {
    if constexpr (requires { container.contains(key); }) {
        return container.contains(key);
    } else if constexpr (requires { container.find(key); }) {
        return container.find(key) != container.end();
    } else {
        return std::find(std::begin(container), std::end(container), key) != std::end(container);
    }
}

}  // namespace vorn
