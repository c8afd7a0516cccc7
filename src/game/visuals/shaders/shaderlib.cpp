/*
 * Keeps the shader library's shared state: the render queues, the dynamic textures to update, and
 * the lock hooks. Passes take their queue by index when they bind, and drawing fills the queues;
 * shaderlib_queue_render_and_flush then sorts, renders and empties them in index order. The queues
 * must be made before a pass asks for one, because the pass keeps the bare pointer. Updaters are
 * borrowed: whoever adds one must remove it before deleting it.
 */
#include "game/visuals/shaders/shaderlib.h"

#include "game/visuals/shaders/dry.h"
#include "game/visuals/shaders/dynamic_texture.h"
#include "game/visuals/shaders/queue_sort.h"
#include "kernel/memory/m_server.h"
#include "outside/qrnshared/effect.h"
#include "outside/qrnshared/effect_registry.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/visbase/queue_render.h"
#include "outside/visbase/render.h"
#include "qrncore/profiler/profiler.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_bank.h"

namespace quarn {

namespace {

constexpr char GENERIC_DIRECTORY[] = "/effect/generic";

struct shaderlib_t {
    r_queue_t *queues[SHADERLIB_QUEUES] = {};
    uint32_t queue_count = 0;
    // The first updater_count slots are in use, without gaps.
    dynamic_texture_t *updaters[SHADERLIB_MAX_UPDATERS] = {};
    uint32_t updater_count = 0;
    shaderlib_lock_t lock = nullptr;
    shaderlib_lock_t unlock = nullptr;
};

shaderlib_t lib;

// Made on first use: its key buffers live on the heap between frames.
shaderlib_sorter_t *sorter = nullptr;

}  // namespace

void shaderlib_set_lock_callbacks(shaderlib_lock_t lock, shaderlib_lock_t unlock) {
    lib.lock = lock;
    lib.unlock = unlock;
}

// The unlock hook is copied when the hold begins, so replacing the callbacks during a hold still
// releases it with the hook that belonged to its lock.
shaderlib_hold_t::shaderlib_hold_t() : m_unlock(lib.unlock) {
    if (lib.lock) lib.lock();
}

shaderlib_hold_t::~shaderlib_hold_t() {
    if (m_unlock) m_unlock();
}

// Queues that exist already are kept, so a repeated call does not lose what they hold.
bool shaderlib_init_queues() {
    for (uint32_t i = 0; i < SHADERLIB_QUEUES; ++i)
        if (!lib.queues[i]) lib.queues[i] = gfx_queue_alloc();
    lib.queue_count = SHADERLIB_QUEUES;
    return true;
}

void shaderlib_free_queues() {
    for (r_queue_t *&q : lib.queues) {
        gfx_queue_free(q);
        q = nullptr;
    }
    lib.queue_count = 0;
    delete sorter;
    sorter = nullptr;
}

uint32_t shaderlib_queue_count() { return lib.queue_count; }

r_queue_t *shaderlib_get_queue(uint32_t index) { return index < SHADERLIB_QUEUES ? lib.queues[index] : nullptr; }

bool shaderlib_set_pass_queue(effect_pass_config_t &config, uint32_t index) {
    config.queue = shaderlib_get_queue(index);
    return config.queue != nullptr;
}

// Stops at the first step that fails, and reports false for it.
bool shaderlib_register() {
    unit_bank_t *bank = get_engine_ubank();
    if (!bank) {
        error("[game] No engine unit bank to register the shader library's classes with");
        return false;
    }
    return r_effect_register_directory(GENERIC_DIRECTORY) && dry_u::register_class(*bank) &&
           dry_pass_u::register_class(*bank) && drypp_texprojection_u::register_class(*bank);
}

void shaderlib_unregister() {
    // While the directory cannot be removed the classes stay registered too. The call can be
    // repeated until it succeeds, as the module does on every pass while it drains.
    if (!r_effect_unregister_directory(GENERIC_DIRECTORY)) return;
    if (unit_bank_t *bank = get_engine_ubank()) {
        bank->unregister_class(&dry_u::unit_descriptor);
        bank->unregister_class(&dry_pass_u::unit_descriptor);
        bank->unregister_class(&drypp_texprojection_u::unit_descriptor);
    }
}

// Returns the new count, so 1 for the first updater, or -1 for null or a full table. Duplicates
// are not looked for: an updater added twice is updated twice a pass.
int32_t shaderlib_add_updater(dynamic_texture_t *updater) {
    if (!updater) return -1;
    if (lib.updater_count == SHADERLIB_MAX_UPDATERS) {
        error("[game] The shader library updates at most %u dynamic textures: one more is refused",
              SHADERLIB_MAX_UPDATERS);
        return -1;
    }
    lib.updaters[lib.updater_count++] = updater;
    return int32_t(lib.updater_count);
}

uint32_t shaderlib_remove_updater(dynamic_texture_t *updater) {
    for (uint32_t i = 0; i < lib.updater_count; ++i)
        if (lib.updaters[i] == updater) {
            // The last updater fills the gap, so the order may change: removing A from A, B, C
            // leaves C, B and returns 0. An unknown updater returns the count, so compare the
            // result with the count taken before the call.
            lib.updaters[i] = lib.updaters[--lib.updater_count];
            lib.updaters[lib.updater_count] = nullptr;
            return i;
        }
    return lib.updater_count;
}

uint32_t shaderlib_updater_count() { return lib.updater_count; }

void shaderlib_update(float time) {
    profiler_sample_t sample("shaderlib_update", "shaderlib_update");
    for (uint32_t i = 0; i < lib.updater_count; ++i) lib.updaters[i]->update(time);
}

// Rendering goes on in queued order when a sort gets no memory, since the sorter then leaves the
// queue untouched.
void shaderlib_queue_render_and_flush(r_context_t *context) {
    profiler_sample_t sample("shaderlib_queue_render_and_flush", "shaderlib_queue_render_and_flush");
    if (!sorter) sorter = new shaderlib_sorter_t;
    for (uint32_t i = 0; i < SHADERLIB_QUEUES; ++i) {
        r_queue_t *q = lib.queues[i];
        if (!q) continue;
        if (sorter) {
            // The per-draw values go with their prototypes (one each, when every
            // prototype was queued through gfx_queue_proto).
            r_draw_state_ref_t *states =
                q->draw_states.get_count() == q->protos.get_count() ? q->draw_states.get_data() : nullptr;
            // Queues 0 and 1 gather prototypes of one material; from 2 on, the queued order
            // decides between equal draw orders.
            if (i < 2) sorter->sort_grouped(q->protos.get_data(), q->protos.get_count(), states);
            else sorter->sort_stable(q->protos.get_data(), q->protos.get_count(), states);
        }
        gfx_queue_render(context, q);
        // Flushed after each rendering, so that the next frame does not draw these prototypes
        // again.
        gfx_queue_flush(q);
    }
    // Drops the last pass and its texture stages, so that they do not carry over into whatever is
    // drawn next.
    if (context) {
        context->set_pass(nullptr);
        context->reset_texture_stages(0);
    }
}

}  // namespace quarn
