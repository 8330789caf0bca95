#pragma once
// Woven fabric for cloth shading: a grid of crossings between warp yarns (the grid's columns) and
// weft yarns (its rows), each naming the yarn on top, with per-yarn width, tension, modulus and
// cross-section kind. The grid is kept in the renderer core's own record, so the renderer reads
// it as it is. Handles share one block and copy it before they write.

#include <QString>
#include <atomic>
#include <cstdint>

#include "NsgGlobal.h"
#include "vorn/values.h"

namespace nsg {

class NSG_EXPORT WeavePattern {
public:
    enum YarnType { Warp = 0, Weft = 1 };
    enum YarnKind : int32_t { Ribbon = 0, Round = 1 };

    WeavePattern();
    // numWarp x numWeft cells in storage order (0 Warp, anything else Weft); cells may be null. A
    // count below 1 gives a 1 x 1 Warp grid.
    WeavePattern(int numWarp, int numWeft, const int* cells);
    WeavePattern(const WeavePattern& other);
    WeavePattern& operator=(const WeavePattern& other);
    WeavePattern(WeavePattern&& other) noexcept;
    WeavePattern& operator=(WeavePattern&& other) noexcept;
    ~WeavePattern();

    int numWarp() const;
    int numWeft() const;
    // Indices wrap into range, negative ones included.
    YarnType get(int warp, int weft) const;
    void set(int warp, int weft, YarnType type);
    void flip(int warp, int weft);
    void invert();
    void clear(YarnType type);
    // Ignored when a count is below 1; the old grid is repeated over the new size.
    void setSize(int numWarp, int numWeft);

    float width(YarnType t) const;
    float tension(YarnType t) const;
    void setWidth(YarnType t, float value);
    void setTension(YarnType t, float value);
    YarnKind kind(YarnType t) const;
    void setKind(YarnType t, YarnKind k);

    // Settings equal within one part in 100,000, kinds and cells identical.
    bool equals(const WeavePattern& other) const;
    uint64_t hash() const;
    QString toJson() const;
    // False and nothing changed for an empty text, a mask whose length is not warps x wefts, or
    // more than 4096 x 4096 cells. Malformed JSON or a field of the wrong type throws the JSON
    // library's exception, with the pattern unchanged.
    bool setFromJson(const QString& text);
    // Writes source text that rebuilds the pattern to standard output.
    void printPreset();

    // Valid until the pattern is next changed or destroyed.
    const vorn::WeavePattern* vornWeavePattern() const;
    void setFromVornPattern(const vorn::WeavePattern& grid);

    static WeavePattern makePlain();
    static WeavePattern makeTwill(int size, int run);
    static WeavePattern makeSatin(int size, int step);
    static WeavePattern makeBasket(int blockSize);
    static WeavePattern makeHerringbone();

private:
    struct Data;
    void detach();
    void wrap(int& warp, int& weft) const;
    Data* d_ = nullptr;
};

template <typename T>
bool equals(const T& a, const T& b);
template <>
inline bool equals<WeavePattern>(const WeavePattern& a, const WeavePattern& b) {
    return a.equals(b);
}

}  // namespace nsg
