#pragma once
// The search through the parts an element is made up of (parts of parts too) for one that draws.

#include <unordered_set>
#include <vector>

namespace ifc_sdk::detail {

// Whether some part reached from `whole` through at most `levels` steps of `parts` draws:
// parts(node) gives the parts of a node that are followed, draws(part) whether a part draws a
// body of its own. The search goes level by level, so that each part is looked at once, at the
// fewest steps it lies from the whole: a file in which many elements aggregate one long list of
// parts would otherwise have every part looked at again along each path to it.
template <class Node, class Key, class Parts, class Draws>
bool some_part_draws(const Node& whole, int levels, Key key, Parts parts, Draws draws) {
    std::unordered_set<decltype(key(whole))> seen{key(whole)};
    std::vector<Node> level{whole}, next;
    for (int step = 0; step < levels && !level.empty(); ++step) {
        next.clear();
        for (const Node& node : level)
            for (const Node& part : parts(node)) {
                if (!seen.insert(key(part)).second) continue;
                if (draws(part)) return true;
                next.push_back(part);
            }
        level.swap(next);
    }
    return false;
}

}  // namespace ifc_sdk::detail
