// Every animal of the shipped hookups that stands comes to a stand out of each of its
// trail gaits (walk, gallop, the leap, the charge) as a round target stops: the stand
// played over the running gait. Over the change its posed body keeps within what
// it shows standing and in that gait: the body's height over the ground (its root
// bone), the top of its body (not lying, not sunk), its lowest point (no hoof under
// the ground, no leap in the air) and its length (no legs stretched out as in a
// leap), each within an allowance of 4 % of its standing height, which a player does
// not notice on an animal of any size. Stopped at eight points of the gait's cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <set>
#include <sstream>
#include <string>

#include "animal_body_fixture.h"
#include "game/visuals/models/model_object.h"

namespace quarn::test {
namespace {

constexpr float DT = 0.04f;         // the run command's fixed step
constexpr float ALLOWANCE = 0.04f;  // of the standing height
constexpr int STOP_PHASES = 8;

// What the pose is measured by, in model space.
enum measure_t { ROOT_HEIGHT, TOP, BOTTOM, LENGTH, MEASURES };
const char *const measure_names[MEASURES] = {"the body's height", "the top of the body", "the lowest point",
                                             "the length"};

struct pose_t {
    float v[MEASURES];
};

struct range_t {
    float lo[MEASURES], hi[MEASURES];
    range_t() {
        std::fill(lo, lo + MEASURES, FLT_MAX);
        std::fill(hi, hi + MEASURES, -FLT_MAX);
    }
    void add(const pose_t &p) {
        for (int m = 0; m < MEASURES; ++m) {
            lo[m] = std::min(lo[m], p.v[m]);
            hi[m] = std::max(hi[m], p.v[m]);
        }
    }
    void add(const range_t &r) {
        for (int m = 0; m < MEASURES; ++m) {
            lo[m] = std::min(lo[m], r.lo[m]);
            hi[m] = std::max(hi[m], r.hi[m]);
        }
    }
};

// Plays the behaviour again each time it ends, as a round target keeps its gait or
// its stand going.
struct looping_listener_t : zba_listener_t {
    void notify(uint32_t kind, zba_value_t value, uint32_t channel) override {
        if (kind == ZBA_NOTICE_ENDED && inst) inst->play_behavior(value.behavior, channel, false);
    }
    zba_inst_t *inst = nullptr;
};

class zba_stand_content : public animal_body_fixture_t {
protected:
    // The behaviour file's animation instance, as an animal's model makes it (two
    // channels).
    bool make(const std::string &file) {
        looping.inst = nullptr;
        inst_item = zba_inst_create(file.c_str(), nullptr, nullptr, &looping, 2);
        z = inst_item ? zba_inst_t::of(inst_item.get()) : nullptr;
        looping.inst = z;
        model = z ? z->get_model() : nullptr;
        root = model ? model->find_bone_by_name("root") : -1;
        return model && root >= 0;
    }
    pose_t pose() {
        aabox_t box;
        EXPECT_TRUE(model->get_posed_box(box));
        mat4_t m;
        model->get_bone_matrix(uint32_t(root), &m);
        pose_t p;
        p.v[ROOT_HEIGHT] = placement_t::from_matrix(m).position.y;
        p.v[TOP] = box.max.y;
        p.v[BOTTOM] = box.min.y;
        p.v[LENGTH] = box.max.z - box.min.z;
        return p;
    }
    // Steps for the time, the poses into range when given.
    void run(float seconds, range_t *range = nullptr) {
        for (int i = 0, n = int(seconds / DT + 0.5f); i < n; ++i) {
            zba_inst_update_item(inst_item.get(), DT);
            if (range) range->add(pose());
        }
    }
    void play(int32_t behavior) { ASSERT_EQ(z->play_behavior(behavior, 0, true), ZBA_OK); }

    looping_listener_t looping;
    c_item_ptr_t inst_item;
    zba_inst_t *z = nullptr;
    model_object_u *model = nullptr;
    int32_t root = -1;
};

TEST_F(zba_stand_content, every_gait_comes_to_a_stand_through_no_lying_sunk_or_leaping_pose) {
    ASSERT_TRUE(load_hookups());
    // The behaviour files of the hookups' descriptions (the species and their kinds).
    std::set<std::string> files;
    const unit_load_t &loaded = *loaders.back();
    for (uint32_t i = 0; i < loaded.get_root_count(); ++i)
        if (auto *d = unit_cast<animal_model_desc_u>(loaded.get_root(i))) files.insert(d->filename.c_str());
    ASSERT_GE(files.size(), 5u);
    int standing_kinds = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(make(file));
        const zba_info_t info = z->get_info();
        const int32_t stand = info.find_behavior("stand");
        // One that never stands (the buzzard flies its trail) has no change to make.
        if (stand < 0) continue;
        ++standing_kinds;
        range_t standing;
        play(stand);
        run(1.0f);
        run(3.0f, &standing);
        const float allowance = ALLOWANCE * standing.hi[TOP];
        for (const char *gait : {"walk", "gallop", "gallop_leap", "attack_hunter"}) {
            const int32_t g = info.find_behavior(gait);
            if (g < 0) continue;
            SCOPED_TRACE(gait);
            // The gait from a stand on, and the stand: what the change may show.
            range_t allowed = standing;
            play(stand);
            run(1.0f);
            play(g);
            const float cycle = info.behavior(uint32_t(g)).duration();
            run(1.0f + 2.0f * cycle, &allowed);
            for (int k = 0; k < STOP_PHASES; ++k) {
                play(stand);
                run(1.0f);
                play(g);
                run(1.0f + cycle * float(k) / float(STOP_PHASES));
                play(stand);
                range_t change;
                run(1.5f, &change);
                for (int m = 0; m < MEASURES; ++m) {
                    std::ostringstream at;
                    at << "stopped at " << k << "/" << STOP_PHASES << " of its cycle: " << measure_names[m] << " "
                       << change.lo[m] << ".." << change.hi[m] << ", standing and in the gait " << allowed.lo[m]
                       << ".." << allowed.hi[m];
                    EXPECT_GE(change.lo[m], allowed.lo[m] - allowance) << at.str();
                    EXPECT_LE(change.hi[m], allowed.hi[m] + allowance) << at.str();
                }
            }
        }
        inst_item.release();
    }
    EXPECT_GE(standing_kinds, 5);
    for (const std::string &w : log.texts(message_t::WARNING)) EXPECT_EQ(w.find("unable"), std::string::npos) << w;
}

}  // namespace
}  // namespace quarn::test
