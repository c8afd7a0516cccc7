#pragma once
// Swept shapes: a cross-section carried along a path of stations, for whatever is
// long and bends or tapers (antler beams and tines, barrels, stocks, receivers,
// magazines). Each station gives the section's centre and its two half sizes; the
// section is a superellipse |x/w|^e + |y/h|^e = 1: e = 2 an ellipse, larger e a
// rectangle whose edges are rounded (a bevel that catches the light), 1 a diamond.
//
// The path runs through its stations, straight between them or, with steps > 1, on a
// Catmull-Rom curve through them (the half sizes follow the same curve). The
// section's frame is carried along the path without twisting: its height axis starts
// as `up` made square to the first direction and turns only as the path turns; its
// width axis is height × direction. A cup bends the section like a shallow dish: each
// point rises along the height axis by cup × width × (x/width)², so that its edges
// stand cup × width over its middle (a palm's rim turned up). Texture coordinates: u
// goes once round the section (0 at the width axis, towards the height axis), v along
// the path by length, 0 at the first station and 1 at the last.
#include <cstdint>
#include <string>
#include <vector>

#include "zm_def_reader.h"
#include "zm_shapes.h"

namespace zmgen {

struct zm_station_t {
    vec3_t centre;
    float width = 0.0f;   // half size along the section's width axis
    float height = 0.0f;  // half size along its height axis
};

struct zm_sweep_t {
    std::vector<zm_station_t> stations;  // at least two
    float roundness = 2.0f;              // the superellipse's exponent, at least 1
    uint32_t segments = 12;              // round the section, at least 3
    uint32_t steps = 1;                  // path pieces between two stations
    vec3_t up{0.0f, 1.0f, 0.0f};
    float cup = 0.0f;  // the edges' rise over the middle, per width; below 0 they droop
    bool cap_start = true, cap_end = true;  // flat ends where a section has area
};

// Appends the swept surface; false (nothing appended) when the path has fewer than
// two stations or two stations in one place.
bool zm_add_sweep(zm_piece_t &piece, const zm_shape_t &shape, const zm_sweep_t &sweep);

// The keys a "sweep" shape of a description takes besides those of every shape.
#define ZM_SWEEP_KEYS "path", "round", "segments", "steps", "up", "cup", "caps"

// Reads a "sweep" shape's own keys (lengths times scale) and appends it.
bool zm_read_sweep(zm_def_reader_t &r, const def_obj_t *shape, float scale, const zm_shape_t &placed,
                   zm_piece_t &out);

}  // namespace zmgen
