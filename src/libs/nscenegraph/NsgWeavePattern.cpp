#include "NsgWeavePattern.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "NsgHash.h"

namespace nsg {

namespace {

constexpr int64_t largest_cell_count = 4096ll * 4096ll;

vorn::WeavePattern* new_grid(int warps, int wefts) {
    auto* grid = static_cast<vorn::WeavePattern*>(vorn_malloc(sizeof(vorn::WeavePattern)));
    if (!grid) throw std::bad_alloc();
    const size_t count = static_cast<size_t>(warps) * static_cast<size_t>(wefts);
    grid->numWarp = warps;
    grid->numWeft = wefts;
    grid->cells = static_cast<int32_t*>(vorn_malloc_aligned(count * sizeof(int32_t), 32));
    if (!grid->cells) {
        vorn_free(grid);
        throw std::bad_alloc();
    }
    for (size_t i = 0; i < count; ++i) grid->cells[i] = WeavePattern::Warp;
    return grid;
}

void free_grid(vorn::WeavePattern* grid) {
    if (!grid) return;
    vorn_free_aligned(grid->cells);
    vorn_free(grid);
}

vorn::WeavePattern* copy_grid(const vorn::WeavePattern& from) {
    vorn::WeavePattern* grid = new_grid(from.numWarp, from.numWeft);
    std::memcpy(grid->cells, from.cells,
                static_cast<size_t>(from.numWarp) * static_cast<size_t>(from.numWeft) * sizeof(int32_t));
    return grid;
}

bool close(float a, float b) {
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

}  // namespace

struct WeavePattern::Data {
    std::atomic<int> references{1};
    vorn::WeavePattern* grid = nullptr;
    float width[2] = {0.4f, 0.9f};
    float tension[2] = {1.0f, 1.0f};
    float modulus[2] = {1.0f, 1.0f};
    YarnKind kind[2] = {Round, Round};

    Data() = default;
    Data(const Data& o)
        : grid(o.grid ? copy_grid(*o.grid) : nullptr),
          width{o.width[0], o.width[1]},
          tension{o.tension[0], o.tension[1]},
          modulus{o.modulus[0], o.modulus[1]},
          kind{o.kind[0], o.kind[1]} {}
    ~Data() { free_grid(grid); }
};

WeavePattern::WeavePattern() : d_(new Data) {
    setSize(2, 2);
}

WeavePattern::WeavePattern(int numWarp, int numWeft, const int* cells) : d_(new Data) {
    if (numWarp < 1 || numWeft < 1) {
        setSize(1, 1);  // a grid always exists
        return;
    }
    setSize(numWarp, numWeft);
    if (!cells) return;
    const size_t count = static_cast<size_t>(numWarp) * static_cast<size_t>(numWeft);
    for (size_t i = 0; i < count; ++i) d_->grid->cells[i] = cells[i] != 0 ? Weft : Warp;
}

WeavePattern::WeavePattern(const WeavePattern& other) : d_(other.d_) {
    if (d_) d_->references.fetch_add(1);
}

WeavePattern& WeavePattern::operator=(const WeavePattern& other) {
    if (d_ == other.d_) return *this;
    if (other.d_) other.d_->references.fetch_add(1);
    if (d_ && d_->references.fetch_sub(1) == 1) delete d_;
    d_ = other.d_;
    return *this;
}

WeavePattern::WeavePattern(WeavePattern&& other) noexcept : d_(other.d_) {
    other.d_ = nullptr;
}

WeavePattern& WeavePattern::operator=(WeavePattern&& other) noexcept {
    if (this != &other) {
        if (d_ && d_->references.fetch_sub(1) == 1) delete d_;
        d_ = other.d_;
        other.d_ = nullptr;
    }
    return *this;
}

WeavePattern::~WeavePattern() {
    if (d_ && d_->references.fetch_sub(1) == 1) delete d_;
}

void WeavePattern::detach() {
    if (d_->references.load() == 1) return;
    Data* copy = new Data(*d_);
    if (d_->references.fetch_sub(1) == 1) delete d_;
    d_ = copy;
}

int WeavePattern::numWarp() const {
    return d_->grid->numWarp;
}
int WeavePattern::numWeft() const {
    return d_->grid->numWeft;
}

void WeavePattern::wrap(int& warp, int& weft) const {
    const int w = numWarp(), f = numWeft();
    warp = ((warp % w) + w) % w;
    weft = ((weft % f) + f) % f;
}

WeavePattern::YarnType WeavePattern::get(int warp, int weft) const {
    wrap(warp, weft);
    return static_cast<YarnType>(d_->grid->cells[warp + weft * numWarp()]);
}

void WeavePattern::set(int warp, int weft, YarnType type) {
    detach();
    wrap(warp, weft);
    d_->grid->cells[warp + weft * numWarp()] = type;
}

void WeavePattern::flip(int warp, int weft) {
    detach();
    wrap(warp, weft);
    int32_t& cell = d_->grid->cells[warp + weft * numWarp()];
    cell = cell == Warp ? Weft : Warp;
}

void WeavePattern::invert() {
    detach();
    const size_t count = static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft());
    for (size_t i = 0; i < count; ++i) d_->grid->cells[i] = d_->grid->cells[i] == Warp ? Weft : Warp;
}

void WeavePattern::clear(YarnType type) {
    detach();
    const size_t count = static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft());
    for (size_t i = 0; i < count; ++i) d_->grid->cells[i] = type;
}

void WeavePattern::setSize(int warps, int wefts) {
    if (warps < 1 || wefts < 1) return;
    detach();
    vorn::WeavePattern* grid = new_grid(warps, wefts);
    if (const vorn::WeavePattern* old = d_->grid) {
        for (int f = 0; f < wefts; ++f)
            for (int w = 0; w < warps; ++w)
                grid->cells[w + f * warps] =
                    old->cells[(w % old->numWarp) + (f % old->numWeft) * old->numWarp];
    }
    free_grid(d_->grid);
    d_->grid = grid;
}

float WeavePattern::width(YarnType t) const {
    return d_->width[t];
}
float WeavePattern::tension(YarnType t) const {
    return d_->tension[t];
}
WeavePattern::YarnKind WeavePattern::kind(YarnType t) const {
    return d_->kind[t];
}

void WeavePattern::setWidth(YarnType t, float value) {
    detach();
    d_->width[t] = value;
}

void WeavePattern::setTension(YarnType t, float value) {
    detach();
    d_->tension[t] = value;
}

void WeavePattern::setKind(YarnType t, YarnKind k) {
    if (d_->kind[t] == k) return;
    detach();
    d_->kind[t] = k;
}

bool WeavePattern::equals(const WeavePattern& other) const {
    if (d_ == other.d_) return true;
    if (numWarp() != other.numWarp() || numWeft() != other.numWeft()) return false;
    for (int t = Warp; t <= Weft; ++t) {
        if (d_->kind[t] != other.d_->kind[t]) return false;
        if (!close(d_->width[t], other.d_->width[t]) || !close(d_->tension[t], other.d_->tension[t]) ||
            !close(d_->modulus[t], other.d_->modulus[t]))
            return false;
    }
    const size_t count = static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft());
    return std::memcmp(d_->grid->cells, other.d_->grid->cells, count * sizeof(int32_t)) == 0;
}

uint64_t WeavePattern::hash() const {
    auto combine = [](uint64_t seed, uint64_t h) {
        return seed ^ (h + 0x9e3779b9ull + (seed << 6) + (seed >> 2));
    };
    uint64_t seed = hash_float(d_->tension[Warp]);
    for (uint64_t h :
         {hash_float(d_->tension[Weft]), hash_float(d_->width[Warp]), hash_float(d_->width[Weft]),
          hash_int(d_->kind[Warp]), hash_int(d_->kind[Weft]), hash_int(numWarp()), hash_int(numWeft())})
        seed = combine(seed, h);
    const size_t count = static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft());
    for (size_t i = 0; i < count; ++i) seed = combine(seed, hash_int(d_->grid->cells[i]));
    return seed;
}

QString WeavePattern::toJson() const {
    nlohmann::json object;
    object["kind"] = {static_cast<int>(d_->kind[Warp]), static_cast<int>(d_->kind[Weft])};
    object["modulus"] = {static_cast<double>(d_->modulus[Warp]), static_cast<double>(d_->modulus[Weft])};
    std::vector<int> mask(static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft()));
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = d_->grid->cells[i] != Warp ? 1 : 0;
    object["pattern_mask"] = mask;
    object["pattern_warps"] = numWarp();
    object["pattern_wefts"] = numWeft();
    object["tension"] = {static_cast<double>(d_->tension[Warp]), static_cast<double>(d_->tension[Weft])};
    object["width"] = {static_cast<double>(d_->width[Warp]), static_cast<double>(d_->width[Weft])};
    return QString::fromStdString(object.dump());
}

bool WeavePattern::setFromJson(const QString& text) {
    if (text.isEmpty()) return false;
    // Everything is read and checked before anything changes: a refusal or the JSON library's
    // exception leaves the pattern as it was.
    const nlohmann::json value = nlohmann::json::parse(text.toStdString());
    const int64_t warps =
        std::max<int64_t>(value.contains("pattern_warps") ? value.at("pattern_warps").get<int64_t>() : 0, 1);
    const int64_t wefts =
        std::max<int64_t>(value.contains("pattern_wefts") ? value.at("pattern_wefts").get<int64_t>() : 0, 1);
    const std::vector<int64_t> mask = value.contains("pattern_mask")
                                          ? value.at("pattern_mask").get<std::vector<int64_t>>()
                                          : std::vector<int64_t>();
    if (warps > largest_cell_count || wefts > largest_cell_count || warps * wefts > largest_cell_count)
        return false;
    if (static_cast<int64_t>(mask.size()) != warps * wefts) return false;
    auto numbers = [&](const char* key) {
        return value.contains(key) ? value.at(key).get<std::vector<double>>() : std::vector<double>();
    };
    const std::vector<double> tension = numbers("tension"), width = numbers("width"),
                              modulus = numbers("modulus");
    const std::vector<int64_t> kinds =
        value.contains("kind") ? value.at("kind").get<std::vector<int64_t>>() : std::vector<int64_t>();

    detach();
    vorn::WeavePattern* grid = new_grid(static_cast<int>(warps), static_cast<int>(wefts));
    for (size_t i = 0; i < mask.size(); ++i) grid->cells[i] = mask[i] != 0 ? Weft : Warp;
    free_grid(d_->grid);
    d_->grid = grid;
    if (tension.size() == 2 && width.size() == 2 && modulus.size() == 2 && kinds.size() == 2) {
        for (int t = Warp; t <= Weft; ++t) {
            d_->kind[t] = static_cast<YarnKind>(kinds[t]);
            d_->width[t] = static_cast<float>(width[t]);
            d_->tension[t] = static_cast<float>(tension[t]);
            d_->modulus[t] = static_cast<float>(modulus[t]);
        }
    }
    return true;
}

void WeavePattern::printPreset() {
    detach();
    std::cout << "const int pattern[] = {";
    const size_t count = static_cast<size_t>(numWarp()) * static_cast<size_t>(numWeft());
    for (size_t i = 0; i < count; ++i) std::cout << d_->grid->cells[i] << ", ";
    std::cout << "};\n\n";
    std::cout << "std::unique_ptr<WeavePattern> weave = std::make_unique<WeavePattern>(" << numWarp() << ","
              << numWeft() << ", pattern);";
    std::cout.precision(4);
    for (int t = Warp; t <= Weft; ++t) {
        const char* name = t == Warp ? "YarnType::Warp" : "YarnType::Weft";
        std::cout << "weave.setWidth(" << name << ", " << d_->width[t] << ");\n";
        std::cout << "weave.setTension(" << name << ", " << d_->tension[t] << ");\n";
        std::cout << "weave.setKind(" << name << ", "
                  << (d_->kind[t] == Round ? "YarnKind::Round" : "YarnKind::Ribbon") << ");\n";
    }
    std::cout << "return weave;";
}

const vorn::WeavePattern* WeavePattern::vornWeavePattern() const {
    return d_->grid;
}

void WeavePattern::setFromVornPattern(const vorn::WeavePattern& grid) {
    if (grid.numWarp < 1 || grid.numWeft < 1 || !grid.cells) return;
    detach();
    vorn::WeavePattern* copy = copy_grid(grid);
    free_grid(d_->grid);
    d_->grid = copy;
}

namespace {
void settings(WeavePattern& p, float warp_width, float weft_width, float warp_tension, float weft_tension,
              WeavePattern::YarnKind warp_kind, WeavePattern::YarnKind weft_kind) {
    p.setWidth(WeavePattern::Warp, warp_width);
    p.setWidth(WeavePattern::Weft, weft_width);
    p.setTension(WeavePattern::Warp, warp_tension);
    p.setTension(WeavePattern::Weft, weft_tension);
    p.setKind(WeavePattern::Warp, warp_kind);
    p.setKind(WeavePattern::Weft, weft_kind);
}
}  // namespace

WeavePattern WeavePattern::makePlain() {
    WeavePattern p;
    p.set(0, 1, Weft);
    p.set(1, 0, Weft);
    settings(p, 0.7f, 0.7f, 0.5f, 0.5f, Round, Round);
    return p;
}

WeavePattern WeavePattern::makeTwill(int size, int run) {
    WeavePattern p;
    p.setSize(size, size);
    p.clear(Warp);
    if (size >= 1)
        for (int f = 0; f < size; ++f)
            for (int j = 0; j < run; ++j) p.set((f + j) % size, f, Weft);
    settings(p, 0.7f, 0.7f, 0.5f, 0.5f, Round, Round);
    return p;
}

WeavePattern WeavePattern::makeSatin(int size, int step) {
    WeavePattern p;
    p.setSize(size, size);
    p.clear(Weft);
    if (size >= 1) {
        int w = 0;
        for (int f = 0; f < size; ++f) {
            p.set(w, f, Warp);
            w = ((w + step) % size + size) % size;
        }
    }
    settings(p, 0.35f, 1.0f, 2.0f, 0.5f, Round, Ribbon);
    return p;
}

WeavePattern WeavePattern::makeBasket(int n) {
    WeavePattern p;
    p.setSize(2 * n, 2 * n);
    p.clear(Warp);
    if (n >= 1)
        for (int f = 0; f < 2 * n; ++f)
            for (int w = 0; w < 2 * n; ++w) p.set(w, f, ((w < n) == (f < n)) ? Warp : Weft);
    settings(p, 0.7f, 0.7f, 0.5f, 0.5f, Round, Round);
    return p;
}

WeavePattern WeavePattern::makeHerringbone() {
    static const int rows[4][12] = {{1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
                                    {0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1},
                                    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
                                    {1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0}};
    int cells[12 * 8];
    for (int f = 0; f < 8; ++f)
        for (int w = 0; w < 12; ++w) cells[w + f * 12] = rows[f % 4][w];
    WeavePattern p(12, 8, cells);
    settings(p, 0.803f, 0.78f, 1.0f, 1.0f, Round, Round);
    return p;
}

}  // namespace nsg
