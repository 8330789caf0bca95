#pragma once
// The work plane's picture (a plan view of illuminance or daylight factors) at a low quality holds
// few samples a pixel, and a pixel's value scatters by far more than the light on the plane
// changes from one pixel to the next. The filter averages each pixel with its neighbours within a
// square window, but only over plane pixels it reaches without crossing a pixel off the plane or
// a line or area of pixels that read no light at all: walls, the plane's edges and the insides of
// furniture stop it, so light is never carried across them. Where the light is smooth, wider
// windows (both ways, or along the rows or the columns only; half way and all the way out to the
// wide half-width) take over as far as their means, and the narrow means out to their edges, agree
// with the pixel's narrow mean within its noise; where the light changes faster than that (a sun
// patch's edge, the shade under a sill), the narrow window stays. Each pixel stays the mean of
// plane pixels about it, so smooth light keeps its level; only its noise goes.

namespace render {

// Half-width, in pixels, of the window for pixels of `pixel_size` metres carrying
// `samples_per_pixel` samples: eight pixels at 16 samples, fewer the more samples, and never
// farther than kWorkplaneFilterReach either side.
inline constexpr double kWorkplaneFilterReach = 0.1;  // metres
int workplane_filter_radius(int samples_per_pixel, double pixel_size);

// Half-width of the wider windows: kWorkplaneFilterWidening times the narrow one, never farther
// than kWorkplaneFilterWideReach either side (and no less than the narrow one); 0 (none) where the
// narrow one is less than 2 pixels.
inline constexpr double kWorkplaneFilterWideReach = 0.3;  // metres
inline constexpr double kWorkplaneFilterWidening = 3.0;
int workplane_filter_wide_radius(int samples_per_pixel, double pixel_size);

// Filters the first three floats of each pixel in place; `stride` floats a pixel, the fourth the
// coverage (0 off the plane). Rows top to bottom. Pixels off the plane or in a line or area
// without light stay as they are. A lit pixel more than four times as bright as each of its lit
// neighbours (a sample that found a bright spot of the photon maps) first takes the light of the
// brightest of them, so that the windows do not spread it into blocks. With `wide_radius` no
// larger than `radius`, only the narrow window is taken.
void filter_workplane_picture(float* pixels, int width, int height, int stride, int radius,
                              int wide_radius = 0);

// A pixel across the plane's edge (a wall's face) holds the mean of its samples with those off the
// plane counted as dark: the plane's light times its coverage. Each such pixel (coverage between 0
// and 1) takes the plane's light, its first three floats over its coverage, and coverage 1, so that
// the column along a wall reads as its neighbours, not about half of them.
void workplane_light_on_plane(float* pixels, int width, int height, int stride);

}  // namespace render

namespace render {

// The work plane's picture rendered at `width` x `height` pixels (`stride` floats each, the fourth
// the coverage) spread over `shown_width` x `shown_height` pixels of the same view, written to
// `out`. Each shown pixel takes the coverage and the further floats of the rendered pixel nearest
// to it; its light is interpolated between the four rendered pixels about it, weighted by their
// coverage, from those that are on the plane and, like the nearest, lit or unlit (where a wall or
// the inside of a cupboard crosses the plane): light is never carried into pixels off the plane
// or across an unlit line, and a pixel off the plane stays off.
void upsample_workplane_picture(const float* pixels, int width, int height, int stride, float* out,
                                int shown_width, int shown_height);

// The first shown pixel (of `shown` along a line) whose nearest rendered pixel (of `rendered`)
// is `index` or later; `shown` for index `rendered`.
int first_shown_pixel(int index, int rendered, int shown);
// The rendered pixel nearest to shown pixel `index`.
int nearest_rendered_pixel(int index, int rendered, int shown);

}  // namespace render
