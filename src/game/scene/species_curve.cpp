/*
 * Evaluates a species' day curve from its text: the parser splits it at colons into alternating
 * hours and values, the two token readers check each piece, and the result is interpolated between
 * neighbouring pairs. Nothing is cached, so each call parses the text again.
 */
#include "game/scene/species_curve.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "outside/qrnshared/def_obj.h"
#include "qrncore/system/messages.h"

namespace quarn {

// A whole number of decimal digits (the hour) and a real, each the whole token.
bool curve_read_hour(const char *text, size_t length, int32_t &out) {
    // Nine digits reach at most 999999999, which fits int32_t, so the sum below cannot overflow.
    if (length == 0 || length > 9) return false;
    int32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

bool curve_read_real(const char *text, size_t length, float &out) {
    char token[64];
    // One byte stays free for the terminator strtof needs; inside a list the token ends at a colon
    // instead.
    if (length == 0 || length >= sizeof token) return false;
    memcpy(token, text, length);
    token[length] = '\0';
    char *end = nullptr;
    errno = 0;
    const float value = strtof(token, &end);
    // Refuses a partly read token such as 0.4x and a result outside float's range, leaving out
    // untouched.
    if (end != token + length || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

namespace {

// The pairs of a day curve; false for a list that does not read or does not rise.
struct curve_t {
    static constexpr uint32_t MAX_PAIRS = 64;
    int32_t hours[MAX_PAIRS];
    float values[MAX_PAIRS];
    uint32_t count = 0;
};

bool parse_curve(const char *text, curve_t &curve) {
    const char *p = text;
    bool want_hour = true;
    int32_t hour = 0;
    for (;;) {
        const char *colon = strchr(p, ':');
        const size_t length = colon ? size_t(colon - p) : strlen(p);
        if (want_hour) {
            if (!curve_read_hour(p, length, hour)) return false;
            // Before the first pair the bound is 0, so an hour of 0 is refused; an equal hour is
            // refused later too, which keeps h1 - h0 above zero when interpolating.
            const int32_t last = curve.count ? curve.hours[curve.count - 1] : 0;
            if (hour <= last) return false;
        } else {
            float value = 0.0f;
            if (!curve_read_real(p, length, value) || curve.count == curve_t::MAX_PAIRS) return false;
            curve.hours[curve.count] = hour;
            curve.values[curve.count] = value;
            ++curve.count;
        }
        want_hour = !want_hour;
        if (!colon) break;
        p = colon + 1;
    }
    // want_hour is true again only after a value, so 6:0.4:12 fails for its unpaired hour.
    return want_hour && curve.count > 0;
}

}  // namespace

float read_species_curve(const def_obj_t &species, const char *key, float x, float default_value) {
    const char *text = species.get_value(key);
    if (!text) {
        error("[game] cannot get (%s) value of species (%s)", key, species.get_name());
        return default_value;
    }
    curve_t curve;
    if (!parse_curve(text, curve)) {
        error("[game] invalid (%s) value of species (%s)", key, species.get_name());
        return default_value;
    }
    if (x <= float(curve.hours[0])) return curve.values[0];
    for (uint32_t i = 1; i < curve.count; ++i) {
        const float h0 = float(curve.hours[i - 1]);
        const float h1 = float(curve.hours[i]);
        // Written negated so that a NaN x skips each segment and ends at the last value.
        if (!(x <= h1)) continue;
        const float v0 = curve.values[i - 1], v1 = curve.values[i];
        // For 6:0.4:12:0.2 at x = 9 this gives 0.4 - 0.2 * 3 / 6 = 0.3.
        const float v = v0 + (v1 - v0) * (x - h0) / (h1 - h0);
        if (std::isfinite(v)) return v;
        // Values near the largest float overflow the difference or its product with
        // the hours; weighing the two ends keeps the line between them.
        const double t = (double(x) - h0) / (double(h1) - h0);
        return float((1.0 - t) * v0 + t * v1);
    }
    return curve.values[curve.count - 1];
}

}  // namespace quarn
