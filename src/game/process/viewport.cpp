#include "game/process/viewport.h"

#include <cmath>

#include "outside/qrnshared/ui/ui.h"

namespace quarn {

namespace {

constexpr float BAND_SHARE = 0.07f;
constexpr float DEGREES = 0.017453292f;
// A scene this little wider than the reference's is the reference's shape: the
// pixel sizes of a 4:3 picture and the box's whole pixels give aspects a rounding
// apart, and such a picture must show exactly the reference's view.
constexpr float SAME_SHAPE = 1.0001f;

}  // namespace

r_view_t viewport_t::to_view() const {
    r_view_t view;
    view.x = rect.left;
    view.y = screen_height - rect.top;
    view.width = width();
    view.height = height();
    return view;
}

viewport_layout_t layout_viewports(float width, float height, float band_factor) {
    // The bands belong to the UI's box: the HUD's rows stand in them at every shape.
    // The scene spans the picture's width; in a picture taller than the box the room
    // above and below the box is band too.
    const ui_box_t box = ui_reference_box(int32_t(width), int32_t(height));
    viewport_layout_t l;
    l.band = BAND_SHARE * box.height;
    const float bottom = box.bottom, top = box.bottom + box.height;
    l.scene.rect = {0.0f, width, top - l.band, bottom + l.band};
    l.scene.screen_height = height;
    l.full = l.scene;
    l.full.rect.top = height;
    l.full.rect.bottom = 0.0f;
    l.scope = l.scene;
    l.scope.rect.top = top - l.band * band_factor;
    l.scope.rect.bottom = bottom + l.band * band_factor;
    return l;
}

float reference_scene_aspect() {
    static const float aspect = layout_viewports(UI_REFERENCE_WIDTH, UI_REFERENCE_HEIGHT, 1.0f).scene.aspect();
    return aspect;
}

float scene_widening(float aspect) {
    const float widening = aspect / reference_scene_aspect();
    return widening > SAME_SHAPE && std::isfinite(widening) ? widening : 1.0f;
}

float widen_fov(float fov, float widening) {
    if (!(widening > 1.0f)) return fov;
    return 2.0f * std::atan(std::tan(fov * 0.5f * DEGREES) * widening) / DEGREES;
}

}  // namespace quarn
