/*
 * Turns the weighted lobes of a baked material into texel channels. The free functions reduce a
 * lobe list to one quantity or parameter set, and the writer classes store the results at the
 * offsets obtained by bind, which therefore comes first. update derives constants, which some
 * writers keep and copy to a linked node, while write computes the values anew for one texel and
 * leaves the writer's members alone. In ExportBrdfWriter, write also depends on the object scale
 * left by the last update.
 */
#include "writers.h"

#include <algorithm>
#include <cmath>

#include "vorn/hierarchy.h"
#include "vorn/matrix.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::bake {

namespace {
// The weights add up to 1, so the luminance of a grey is the grey value itself.
constexpr float kLum[3] = {0.212671f, 0.71516f, 0.072169f};
float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
float lum(const float c[3]) {
    return c[0] * kLum[0] + c[1] * kLum[1] + c[2] * kLum[2];
}
// Strongest lobe outside the label layer, or 0 without one. alphaOf and sumSimpleBsdf take the
// remainder up to 1 as the label's coverage.
float largest_base_weight(const vornBSDF_baked& b) {
    float m = 0.0f;
    for (int i = 0; i < b.count; ++i)
        if (!(b.lobes[i]->flags & VORN_LOBE_LABEL)) m = std::max(m, b.lobes[i]->weight);
    return m;
}
// Without bake data the ray counts as lying on a triangle.
float margin_distance(vornRay& ray) {
    const vornBake_thread_data* td = vorn_bake_thread_data(ray);
    return td ? td->margin_distance : 0.0f;
}
}  // namespace

bool lobeSelected(const vornBSDF_lobe& lobe, LayerSelect select) {
    switch (select.kind) {
        case 1:
            return (lobe.flags & VORN_LOBE_LABEL) != 0;
        case 2:
            return (lobe.flags & VORN_LOBE_LABEL) == 0;
        default:
            return true;
    }
}

// Diffuse, ambient and transmission add up over the lobes. The glossy part comes from a single
// lobe, so that its colour, F0 and roughness belong together.
SimpleBsdf sumSimpleBsdf(const vornBSDF_baked& b, LayerSelect select) {
    SimpleBsdf s;
    float r2 = 0.0f, best = 0.0f;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (!lobeSelected(l, select)) continue;
        switch (l.kind) {
            case VORN_LOBE_DIFFUSE:
                for (int k = 0; k < 3; ++k) s.diffuse[k] += l.weight * l.color[k];
                break;
            case VORN_LOBE_SPECULAR:
                // A constant lobe fills the constant fields, the last one winning, and does not
                // compete for the glossy channels.
                if (l.flags & VORN_LOBE_CONSTANT) {
                    s.constant_f0 = (l.f0[0] + l.f0[1] + l.f0[2]) / 3.0f;
                    s.constant_roughness = l.roughness;
                    s.has_constant = true;
                } else {
                    float m = 0.0f;
                    for (int k = 0; k < 3; ++k) m = std::max(m, l.color[k] * l.f0[k]);
                    // The strict comparison keeps the first of equal lobes and passes over a lobe
                    // that reflects nothing.
                    if (m > best) {
                        best = m;
                        for (int k = 0; k < 3; ++k) s.specular[k] = l.color[k], s.fresnel0[k] = l.f0[k];
                        r2 = l.roughness;
                    }
                }
                break;
            case VORN_LOBE_TRANSMISSION:
                // In opacity mode opacityOf accounts for transmission, so it is left out here.
                if (!select.opacity_mode())
                    for (int k = 0; k < 3; ++k) s.transmission[k] += l.weight * l.color[k] * l.f0[k];
                break;
            case VORN_LOBE_AMBIENT:
                for (int k = 0; k < 3; ++k) s.ambient[k] += l.weight * l.color[k];
                break;
            default:
                break;
        }
    }
    // The lobe holds the square of the value put out: 0.25 becomes 0.5.
    s.roughness = std::sqrt(std::max(r2, 0.0f));
    const int kind = select.kind;
    // Lobe weights include the coverage of their layer, and dividing by it restores the layer's
    // own colour. A base diffuse lobe of weight 0.25 and colour 0.8 sums to 0.2; f is 0.75, and
    // 0.2 / (1 - 0.75) gives 0.8 again. The guards avoid a division by zero when a layer has no
    // coverage.
    if (kind == 1 || kind == 2) {
        const float f = clamp01(1.0f - largest_base_weight(b));
        float g = 1.0f;
        if (kind == 1)
            g = f != 0.0f ? 1.0f / f : 1.0f;
        else
            g = f < 1.0f ? 1.0f / (1.0f - f) : 1.0f;
        for (int k = 0; k < 3; ++k) s.diffuse[k] *= g, s.specular[k] *= g, s.transmission[k] *= g;
    }
    return s;
}

// Fits the lobes to a base colour and a metalness, where diffuse is 0.96 * colour * (1 -
// metalness) and reflectance is 0.04 * (1 - metalness) + colour * metalness. After the sums come
// three cases: hardly any reflection, coloured reflection without diffuse, and a mix that has to
// be solved.
ExportBrdf convertExportBrdf(const vornBSDF_baked& b, LayerSelect select, float scale) {
    float Dif[3] = {0, 0, 0}, Spec[3] = {0, 0, 0}, SF[3] = {0, 0, 0}, Tr[3] = {0, 0, 0}, R2 = 0.0f;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (!lobeSelected(l, select)) continue;
        for (int k = 0; k < 3; ++k) {
            if (l.kind == VORN_LOBE_DIFFUSE || l.kind == VORN_LOBE_AMBIENT) Dif[k] += l.weight * l.color[k];
            if (l.kind == VORN_LOBE_SPECULAR) {
                Spec[k] += l.weight * l.color[k];
                SF[k] += l.weight * l.color[k] * l.f0[k];
            }
            if (l.kind == VORN_LOBE_TRANSMISSION) Tr[k] += l.weight * (1.0f - l.f0[k]) * l.color[k];
        }
        if (l.kind == VORN_LOBE_SPECULAR) R2 += l.weight * l.roughness * l.roughness;
    }
    // k brings the transmission to an average of 1, so that just its tint remains: 0.2 in each
    // channel becomes 1. Absorption then multiplies by col^(scale / dist); col 0.5, scale 4 and
    // dist 2 give 0.25.
    if (b.interior && select.opacity_mode()) {
        const float sum = Tr[0] + Tr[1] + Tr[2];
        const float k = sum > 0.0f ? 3.0f / sum : 0.0f;
        const float dist = b.interior->scalar;
        for (int c = 0; c < 3; ++c) {
            // The floor keeps the logarithm finite for a black channel.
            const float col = std::max(b.interior->color[c], 1e-30f);
            const float e = dist > 0.0f ? std::exp(std::log(col) * scale / dist) : 1.0f;
            Tr[c] = Tr[c] * e * k;
        }
    }
    ExportBrdf e;
    for (int c = 0; c < 3; ++c) {
        e.transmission[c] = clamp01(Tr[c]);
        e.specular[c] = clamp01(Spec[c]);
    }
    const float rough = std::sqrt(std::max(R2, 0.0f));
    const float Y = lum(SF);
    // Reflection counts as coloured when red and blue depart enough from the luminance, or when it
    // is brighter than 0.08. A grey of 0.04 is neither and ends with metalness 0.
    const float dr = SF[0] - Y, db = SF[2] - Y;
    const bool coloured = std::sqrt(dr * dr * 0.40329933f + db * db * 0.29040378f) > 0.01f || Y > 0.08f;
    if (Y <= 0.001f) {
        for (int c = 0; c < 3; ++c) e.color[c] = Dif[c];
        e.metalness = 0.0f;
        // Blends to full roughness as the reflection vanishes: with rough 0.25, Y = 0.001 gives
        // 0.25, Y = 0.0005 gives 0.625 and Y = 0 gives 1.
        e.roughness = Y >= 0.0f ? 1000.0f * Y * (rough - 1.0f) + 1.0f : 1.0f;
        return e;
    }
    const float Yd = lum(Dif);
    if (coloured && Yd < 1e-5f) {
        // The reflectance moves into the base colour, so the separate specular is cleared to avoid
        // counting it twice.
        for (int c = 0; c < 3; ++c) e.color[c] = SF[c], e.specular[c] = 0.0f;
        e.roughness = rough;
        e.metalness = 1.0f;
        return e;
    }
    float g = 0.0f;
    if (coloured) {
        const float K = 0.04f - Y;
        // Reflectance darker than 0.04 leaves no share for metal, and g stays 0.
        if (K <= 0.0f) {
            // Eliminating the colour from the two model equations leaves 0.04 * g * g + L * g + K
            // = 0; 1.0416667 is 1 / 0.96. With Yd 0.24 and Y 0.27, K is -0.23, L 0.44, M 0.2304
            // and N -0.46. The root 25 * N is out of range, so K / N = 0.5 is taken.
            const float L = Yd * 1.0416667f - K - 0.04f;
            const float M = L * L - 0.16f * K;
            if (M >= 0.0f) {
                // Adding terms of equal sign avoids the loss of digits in the usual formula; the
                // two roots are then N / 0.04 and K / N.
                const float N = L >= 0.0f ? -0.5f * (L + std::sqrt(M)) : -0.5f * (L - std::sqrt(M));
                g = N * 25.0f;
                if (!(g > 0.0f && g < 1.0f)) {
                    const float q = N != 0.0f ? K / N : -1.0f;
                    g = (q > 0.0f && q < 1.0f) ? q : clamp01(g);
                }
            }
        }
    }
    // Luminance of the base colour; the numbers above give 0.27 - 0.02 + 0.25 = 0.5.
    const float D = Y - (1.0f - g) * 0.04f + Yd * 1.0416667f;
    e.color[0] = clamp01((Dif[0] - Yd) * 1.0416667f + dr + D);
    // Green follows from the red and blue offsets, so that the colour has luminance D before
    // clamping.
    e.color[1] = clamp01(
        D - ((Dif[2] - Yd) * 0.1051178f + db * 0.10091308f + dr * 0.29737538f + (Dif[0] - Yd) * 0.30976605f));
    e.color[2] = clamp01((Dif[2] - Yd) * 1.0416667f + db + D);
    e.roughness = std::sqrt(rough);
    e.metalness = g;
    return e;
}

// The smallest channel decides. An F0 of 0.04 gives f = 0.2 and 1.2 / 0.8 = 1.5.
float indexOfRefraction(const float f0[3]) {
    const float f = std::sqrt(std::max(0.0f, std::min({f0[0], f0[1], f0[2]})));
    return (f > 0.0f && f < 1.0f) ? (1.0f + f) / (1.0f - f) : 1.5f;
}

// Lobes of both layers count, since select contributes just its opacity mode. In that mode a
// transmission lobe of weight 1, colour 1 and F0 0.04 passes about 0.958, which leaves an opacity
// of about 0.042.
float opacityOf(const vornBSDF_baked& b, LayerSelect select) {
    float s = 0.0f;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (l.kind == VORN_LOBE_OPACITY) s += l.weight;
        if (l.kind == VORN_LOBE_TRANSMISSION && select.opacity_mode()) {
            float m = 0.0f;
            for (int k = 0; k < 3; ++k)
                m += (1.0f - (l.f0[k] + (1.0f - l.f0[k]) * 0.0021554932f)) * l.color[k];
            s += l.weight * m / 3.0f;
        }
    }
    return clamp01(1.0f - s);
}

// Coverage of the label layer: a strongest base lobe of weight 0.3 gives 0.7, and no base lobe at
// all gives 1.
float alphaOf(const vornBSDF_baked& b) {
    return clamp01(1.0f - largest_base_weight(b));
}

// Dividing by the summed weight removes layer coverage from the result: a single lobe of weight
// 0.5 and colour 1 yields 1, not 0.5. Without emission the result is black.
void averageEmission(const vornBSDF_baked& b, float out[3]) {
    float sum[3] = {0, 0, 0}, w = 0.0f;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (l.kind != VORN_LOBE_AMBIENT) continue;
        for (int k = 0; k < 3; ++k) sum[k] += l.weight * l.color[k];
        w += l.weight;
    }
    for (int k = 0; k < 3; ++k) out[k] = w > 0.0f ? sum[k] / w : 0.0f;
}

void tangentNormal(const vornBSDF_baked& b, vornRay& ray, LayerSelect select, bool margin, float out[3]) {
    out[0] = 0.5f, out[1] = 0.5f, out[2] = 1.0f;
    // A positive distance means that the texel took its data from a nearby triangle, so the flat
    // normal set above stands.
    if (!margin && margin_distance(ray) > 0.0f) return;
    vornVector n;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (!lobeSelected(l, select)) continue;
        n = n + vornVector(l.normal[0], l.normal[1], l.normal[2]) * l.weight;
    }
    const double len = n.length();
    // Holds for a zero length, as when opposing normals cancel, and for not a number; the ray's
    // normal then stands in.
    if (!(len > 0.0))
        n = ray.normal;
    else
        n = n / len;
    const vornBake_thread_data* td = vorn_bake_thread_data(ray);
    vornVector du{1, 0, 0}, dv{0, 1, 0};
    if (td) {
        du = {td->dpdu[0], td->dpdu[1], td->dpdu[2]};
        dv = {td->dpdv[0], td->dpdv[1], td->dpdv[2]};
    }
    vornMatrix m;
    // The inverse of the tangent frame takes n into tangent coordinates. A normal equal to
    // ray.normal becomes (0, 0, 1) there and is stored as (0.5, 0.5, 1).
    m.set_axes(du, dv, ray.normal);
    m.invert();
    vornVector t;
    m.transform_dir(n, t);
    out[0] = clamp01(static_cast<float>((t.x + 1.0) / 2.0));
    out[1] = clamp01(static_cast<float>((t.y + 1.0) / 2.0));
    out[2] = clamp01(static_cast<float>((t.z + 1.0) / 2.0));
}

// ---- writers ----

void NormalWriter::update(vornRay& ray, const vornBSDF_baked&) {
    // The lobes are not read here: the constant is simply the flat normal.
    const float flat[3] = {0.5f, 0.5f, 1.0f};
    writeTexel(ray, offset_, flat, 3);
}

void NormalWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    float n[3];
    tangentNormal(b, ray, select_, margin_, n);
    writeTexel(ray, offset_, n, 3);
}

void OpacityWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    const float v = opacityOf(b, select_);
    writeTexel(ray, offset_, &v, 1);
}

void AlphaWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    const float v = alphaOf(b);
    writeTexel(ray, offset_, &v, 1);
}

void LightWriter::update(vornRay& ray, const vornBSDF_baked& b) {
    averageEmission(b, color);
    if (node)
        for (int k = 0; k < 3; ++k) node->color_value[k] = color[k];
    writeTexel(ray, offset_, color, 3);
}

void LightWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    // A local array, so that the constant held in color survives the texel writes.
    float e[3];
    averageEmission(b, e);
    writeTexel(ray, offset_, e, 3);
}

// Without an interior or a glossy lobe the matching members keep their earlier values, at first
// the defaults. Of several glossy lobes the last one counts. This step fills members and the node
// but writes no texel.
void DielectricWriter::update(vornRay&, const vornBSDF_baked& b) {
    if (b.interior) {
        scalar = b.interior->scalar;
        for (int k = 0; k < 3; ++k) interior[k] = b.interior->color[k], interior2[k] = b.interior->color2[k];
    }
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (l.kind != VORN_LOBE_SPECULAR) continue;
        ior = indexOfRefraction(l.f0);
        roughness = std::sqrt(std::max(l.roughness, 0.0f));
    }
    if (node) {
        node->ior = ior;
        node->roughness_value = roughness;
        node->scalar = scalar;
        for (int k = 0; k < 3; ++k) node->interior[k] = interior[k], node->interior2[k] = interior2[k];
    }
}

void DielectricWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    float c[3] = {0, 0, 0};
    if (b.interior)
        for (int k = 0; k < 3; ++k) c[k] = b.interior->color[k];
    writeTexel(ray, color_offset_, c, 3);
    float a = 0.0f, t = 0.0f;
    for (int i = 0; i < b.count; ++i) {
        const vornBSDF_lobe& l = *b.lobes[i];
        if (l.flags & VORN_LOBE_LABEL) continue;
        // Squares are summed by weight and the fourth root is taken at the end: a lobe roughness
        // of 0.25 at weight 1 gives 0.0625 and then 0.5, the same as the square root in update.
        const float r = l.roughness * l.roughness * l.weight;
        if (l.kind == VORN_LOBE_SPECULAR) a += r;
        if (l.kind == VORN_LOBE_TRANSMISSION) t += r;
    }
    // Without a glossy contribution, the transmission lobes supply the roughness.
    if (!(a > 0.0f)) a = t;
    const float r = std::pow(std::max(a, 0.0f), 0.25f);
    writeTexel(ray, roughness_offset_, &r, 1);
}

ExportBrdfWriter::ExportBrdfWriter(const TextureId ids[5], LayerSelect select) : select_(select) {
    for (int i = 0; i < 5; ++i) ids_[i] = ids[i];
}

// The sizes follow the order of ids_, and put has to use the offsets in that same order.
void ExportBrdfWriter::bind(ChannelRegistry& r) {
    static constexpr int kSizes[5] = {3, 1, 1, 3, 3};
    for (int i = 0; i < 5; ++i) offsets_[i] = bindOffset(r, ids_[i], kSizes[i]);
}

void ExportBrdfWriter::put(vornRay& ray, const ExportBrdf& e) {
    writeTexel(ray, offsets_[0], e.color, 3);
    writeTexel(ray, offsets_[1], &e.roughness, 1);
    writeTexel(ray, offsets_[2], &e.metalness, 1);
    writeTexel(ray, offsets_[3], e.specular, 3);
    writeTexel(ray, offsets_[4], e.transmission, 3);
}

// Has to run before write for the same object, because write reuses object_scale. Starting from 1
// keeps the scale of an earlier object from carrying over when there are no bounds.
void ExportBrdfWriter::update(vornRay& ray, const vornBSDF_baked& b) {
    // Absorption distances are in object units: half the box diagonal in metres.
    object_scale = 1.0f;
    if (ray.hit_object) {
        double lo[3], hi[3];
        if (ray.hit_object->bounds(lo, hi)) {
            const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
            float unit = ray.scene ? ray.scene->options.meter_scale : 1.0f;
            // A zero unit would make the scale 0 and switch absorption off. With a unit of 0.01, a
            // box of 2 x 2 x 1 has the diagonal 3 and the scale 0.015.
            if (unit == 0.0f) unit = 1.0f;
            object_scale = static_cast<float>(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz) * unit);
        }
    }
    constants = convertExportBrdf(b, select_, object_scale);
    if (node) {
        for (int k = 0; k < 3; ++k) {
            node->color_value[k] = constants.color[k];
            node->specular_value[k] = constants.specular[k];
            node->transmission_value[k] = constants.transmission[k];
        }
        node->metalness_value = constants.metalness;
        node->roughness_value = constants.roughness;
        if (b.interior) {
            node->has_interior = true;
            node->scalar = b.interior->scalar;
            for (int k = 0; k < 3; ++k)
                node->interior[k] = b.interior->color[k], node->interior2[k] = b.interior->color2[k];
        }
    }
    put(ray, constants);
}

void ExportBrdfWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    put(ray, convertExportBrdf(b, select_, object_scale));
}

SimpleBsdfWriter::SimpleBsdfWriter(const TextureId ids[6], LayerSelect select) : select_(select) {
    for (int i = 0; i < 6; ++i) ids_[i] = ids[i];
}

// As in ExportBrdfWriter, the sizes, ids_ and the writes in put share one order.
void SimpleBsdfWriter::bind(ChannelRegistry& r) {
    static constexpr int kSizes[6] = {3, 3, 3, 1, 3, 3};
    for (int i = 0; i < 6; ++i) offsets_[i] = bindOffset(r, ids_[i], kSizes[i]);
}

void SimpleBsdfWriter::put(vornRay& ray, const SimpleBsdf& s) {
    writeTexel(ray, offsets_[0], s.diffuse, 3);
    writeTexel(ray, offsets_[1], s.ambient, 3);
    writeTexel(ray, offsets_[2], s.specular, 3);
    writeTexel(ray, offsets_[3], &s.roughness, 1);
    writeTexel(ray, offsets_[4], s.fresnel0, 3);
    writeTexel(ray, offsets_[5], s.transmission, 3);
}

void SimpleBsdfWriter::update(vornRay& ray, const vornBSDF_baked& b) {
    constants = sumSimpleBsdf(b, select_);
    if (node) {
        for (int k = 0; k < 3; ++k) {
            node->diffuse_value[k] = constants.diffuse[k];
            node->ambient_value[k] = constants.ambient[k];
            node->specular_value[k] = constants.specular[k];
            node->fresnel0_value[k] = constants.fresnel0[k];
            node->transmission_value[k] = constants.transmission[k];
        }
        node->roughness_value = constants.roughness;
        // The constant lobe's values reach the node alone; put has no channel for them.
        node->constant_f0 = constants.constant_f0;
        node->constant_roughness = constants.constant_roughness;
    }
    put(ray, constants);
}

void SimpleBsdfWriter::write(vornRay& ray, const vornBSDF_baked& b) {
    put(ray, sumSimpleBsdf(b, select_));
}

}  // namespace vorn::bake
