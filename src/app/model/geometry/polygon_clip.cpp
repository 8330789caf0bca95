// Clipping of segments against polygons, and the intersection of two polygons built from it.

#include <algorithm>
#include <cmath>

#include "geometry/polygon.h"
#include "geometry/segment_list.h"

namespace {

// The tolerances are the single-precision values of 1e-10 and 1e-5, used as doubles.
const double eps10 = static_cast<double>(1e-10f);
const double eps5 = static_cast<double>(1e-5f);

// Tolerances are compared with this squared value: eps10 therefore means a distance of about 1e-5,
// and eps5 one of about 0.003.
double squared_distance(const vornVector& a, const vornVector& b) {
    const vornVector d = a - b;
    return d.dot(d);
}

}  // namespace

// Only t is worked out, not the position s along the edge, so the result can hold more cuts than
// there are real crossings. clip_segment can live with that because it tests each piece between
// cuts on its own.
int polygon::segment_parameters(const points& poly, const vornVector& p0, const vornVector& p1,
                                std::vector<double>& positions) {
    positions.clear();
    const vornVector D = p1 - p0;
    const std::size_t n = poly.size();
    for (std::size_t j = 0; j < n; ++j) {
        const vornVector& v = poly[j];
        const vornVector E = poly[(j + 1) % n] - v;
        const vornVector W = v - p0;
        // p0 + t·D = v + s·E solved in the coordinate plane where it is best conditioned.
        const double dxy = -D.x * E.y + D.y * E.x;
        const double dxz = -D.x * E.z + D.z * E.x;
        const double dyz = -D.y * E.z + D.z * E.y;
        int c1 = 1, c2 = 2;
        double det = dyz;
        if (std::fabs(dxy) > std::fabs(dxz) && std::fabs(dxy) > std::fabs(dyz)) {
            c1 = 0, c2 = 1, det = dxy;
        } else if (std::fabs(dxz) > std::fabs(dyz)) {
            c1 = 0, c2 = 2, det = dxz;
        }
        if (det == 0.0) continue;  // parallel
        const double t = (-E[c2] * W[c1] + E[c1] * W[c2]) / det;
        if (t >= -eps10 && t <= 1.0000000001) positions.push_back(t);
    }
    std::sort(positions.begin(), positions.end());
    return static_cast<int>(positions.size());
}

// Cuts p0-p1 at the found positions and keeps the pieces whose midpoint is inside. For the square
// from 0 to 4 and a segment from (-2, 2) to (6, 2) the cuts are 0, 0.25, 0.75 and 1; the midpoints
// have x = -1, 2 and 5, so only (0, 2) to (4, 2) is kept.
int polygon::clip_segment(const points& poly, const vornVector& p0, const vornVector& p1,
                          segment_list& pieces) {
    std::vector<double> ts;
    if (segment_parameters(poly, p0, p1, ts) == 0) {
        ts = {0.0, 1.0};
    } else {
        // Both ends must be in the list, or the stretch before the first cut or after the last
        // would never be tested.
        if (ts.front() > eps10) ts.insert(ts.begin(), 0.0);
        if (ts.back() < 0.9999999999) ts.push_back(1.0);
    }
    const vornVector D = p1 - p0;
    const vornVector shift(1e-5, 1e-5, 0.0);
    int added = 0;
    // Equal positions, as where the segment runs through a vertex, make pieces of no length;
    // intersection strips these afterwards.
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
        const vornVector q0 = p0 + D * ts[i];
        const vornVector q1 = p0 + D * ts[i + 1];
        const vornVector m = (q0 + q1) * 0.5;
        // Pieces along the boundary are decided by rounding at m; the shifted tests accept them.
        if (contains_point(poly, m) || contains_point(poly, m + shift) || contains_point(poly, m - shift)) {
            pieces.push_back({q0, q1});
            ++added;
        }
    }
    return added;
}

int polygon::intersection(polygon& out, const points& a, const points& b) {
    points ca = a, cb = b;  // copies first: out may be one of the inputs
    // Both outlines are brought to the same turning direction so that their pieces follow one
    // another around the common part. reversed reads the caller's points, so this has to happen
    // before out is cleared.
    if (!is_clockwise(ca)) reversed(ca, a);
    if (!is_clockwise(cb)) reversed(cb, b);
    out.clear();

    segment_list pieces;
    for (std::size_t i = 0; i < ca.size(); ++i) clip_segment(cb, ca[i], ca[(i + 1) % ca.size()], pieces);
    for (std::size_t i = 0; i < cb.size(); ++i) clip_segment(ca, cb[i], cb[(i + 1) % cb.size()], pieces);
    pieces.remove_degenerate();
    pieces.remove_duplicates();
    return segment_list::chain(out, pieces);
}

void segment_list::remove_degenerate() {
    erase(std::remove_if(begin(), end(),
                         [](const line_segment& s) { return squared_distance(s.start, s.end) <= eps10; }),
          end());
}

void segment_list::remove_duplicates() {
    segment_list kept;
    for (const line_segment& s : *this) {
        // A common start or a common end is enough. The earlier piece stays, so in intersection
        // those cut from a take precedence over those from b.
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&s](const line_segment& k) {
            return squared_distance(k.start, s.start) < eps10 || squared_distance(k.end, s.end) < eps10;
        });
        if (!duplicate) kept.push_back(s);
    }
    swap(kept);
}

// Starts with the first segment and keeps attaching one that touches the last point. With no
// segments out is left alone; intersection has already emptied it.
int segment_list::chain(polygon& out, const segment_list& segments) {
    if (segments.empty()) return 0;
    out.clear();
    out.push_back(segments.front().start);
    out.push_back(segments.front().end);
    std::vector<bool> taken(segments.size(), false);
    taken[0] = true;
    std::size_t remaining = segments.size() - 1;

    // A step attaches at most one segment. If none fits, the later steps find the same last point
    // and change nothing, and the chain ends there.
    for (std::size_t step = 0; step < segments.size() && remaining > 0; ++step) {
        const vornVector last = out.back();
        bool joined = false;
        // Forwards first, then reversed. The last segment to be taken closes the loop and adds
        // no point when it leads back to the first one.
        for (int reversed_pass = 0; reversed_pass < 2 && !joined; ++reversed_pass) {
            for (std::size_t i = 0; i < segments.size(); ++i) {
                if (taken[i]) continue;
                const vornVector& near = reversed_pass ? segments[i].end : segments[i].start;
                const vornVector& far = reversed_pass ? segments[i].start : segments[i].end;
                if (squared_distance(near, last) >= eps5) continue;
                taken[i] = true;
                --remaining;
                // For four segments forming a square the first gives two points, the next two add
                // one each, and the closing one adds none, leaving four.
                if (!(remaining == 0 && squared_distance(far, out.front()) < eps5)) out.push_back(far);
                joined = true;
                break;
            }
        }
    }
    return static_cast<int>(out.size());
}
