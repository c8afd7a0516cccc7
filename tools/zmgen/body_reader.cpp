/*
 * Turns a body block into a plan, the plan into a cage and the cage into surface geometry in
 * `out`. The reader class checks the form and ranges of what is written and resolves bone and
 * material names to indices; whether a branch fits its loft is left to the cage builder. Tubes are
 * read in the order they stand, which matters for mirrored branches, whose loft must already be in
 * the plan. Each step stops at the first fault and reports it against a block, for a cage fault
 * the block of the tube that caused it.
 */
#include "body_reader.h"

#include <cstring>
#include <set>

#include "body_cage.h"
#include "body_surface.h"
#include "qrncore/strings/name_token.h"

namespace zmgen {

namespace {

// Keeps references to the def reader and the context, so both must outlive it.
class body_reader_t {
public:
    body_reader_t(zm_def_reader_t &r, const body_context_t &c) : r(r), c(c) {}

    // On a fault the plan is left part filled and must not be used.
    bool read(const def_obj_t *body, body_plan_t &plan) {
        if (!r.check(body, {"material", "levels", "triangles", "far"}, {}, true)) return false;
        plan.bone_count = uint32_t(c.bones.size());
        plan.tangents = c.tangents;
        if (c.bones.empty()) return r.fail(body, nullptr, "a body needs the model's bones");
        if (const char *slot = r.text(body, "material")) {
            size_t i = 0;
            while (i < c.slots.size() && c.slots[i] != slot) ++i;
            if (i == c.slots.size()) return r.fail(body, "material", "'%s' is not one of the material slots", slot);
            // Without a 'material', a model with a single slot keeps the plan's default index 0,
            // which is that slot.
            plan.material = uint32_t(i);
        } else if (c.slots.size() != 1) {
            return r.fail(body, nullptr, "a body needs a 'material' (one of the slots)");
        }
        if (!r.count(body, "levels", plan.levels, 1, 3)) return false;
        if (!r.has(body, "triangles")) return r.fail(body, nullptr, "a body needs its 'triangles' budget");
        if (!r.count(body, "triangles", plan.near_triangles, 12, 65535)) return false;
        // Without 'far' the count stays 0, which means no far part.
        if (const char *far = r.text(body, "far")) {
            const std::vector<std::string> w = zm_split(far);
            if (w.size() != 2 || !quarn::is_valid_token(w[0].c_str()) || !zm_parse_uint(w[1], plan.far_triangles) ||
                plan.far_triangles < 12)
                return r.fail(body, "far", "'far' is a part's name and its triangles (12 or more), not \"%s\"", far);
            plan.far_part = w[0];
        }
        const def_obj_t *parts = nullptr;
        for (const def_obj_t *o = body->get_first_child(); o; o = o->get_next()) {
            // The parts stand among the tubes, so their block is set aside here and can come
            // before, between or after them; no tube can have this name.
            if (strcmp(o->get_name(), "parts") == 0) {
                parts = o;
                continue;
            }
            body_tube_t tube;
            if (!read_tube(o, tube)) return false;
            // The names compared include those of mirrored copies made so far.
            for (const body_tube_t &t : plan.tubes)
                if (t.name == tube.name) return r.fail(o, nullptr, "tube '%s' is named twice", o->get_name());
            const char *mirror = r.text(o, "mirror");
            // The branch goes in before its mirror image. mirrored() takes its tube by value,
            // because it appends to the same vector and a reference to back() could be left
            // dangling.
            plan.tubes.push_back(tube);
            if (mirror && !mirrored(o, mirror, plan.tubes.back(), plan)) return false;
        }
        if (plan.tubes.empty()) return r.fail(body, nullptr, "a body needs a loft at least");
        if (!parts) return r.fail(body, nullptr, "a body needs its 'parts'");
        return read_parts(parts, plan);
    }

private:
    // Each value is one part: its key is the part's name, its text the bones, or "*" for the bones
    // no other part names.
    bool read_parts(const def_obj_t *parts, body_plan_t &plan) {
        if (parts->get_first_child()) return r.fail(parts->get_first_child(), nullptr, "'parts' holds no blocks");
        std::set<int> taken;
        bool rest = false;
        for (const quarn::def_value_t *v = parts->get_first_value(); v; v = v->get_next()) {
            if (!quarn::is_valid_token(v->get_key()))
                return r.fail(parts, v->get_key(), "the part name '%s' makes no name token", v->get_key());
            body_part_rule_t rule;
            rule.name = v->get_key();
            for (const std::string &w : zm_split(v->get_text())) {
                if (w == "*") {
                    if (rest) return r.fail(parts, v->get_key(), "only one part takes the other bones (\"*\")");
                    rest = true;
                    continue;
                }
                const int b = bone(parts, v->get_key(), w);
                if (b < 0) return false;
                // insert() reports false for a bone already there, which also catches one listed
                // twice in the same part.
                if (!taken.insert(b).second) return r.fail(parts, v->get_key(), "bone '%s' is in two parts", w.c_str());
                rule.bones.push_back(b);
            }
            if (rule.bones.empty() && !rest) return r.fail(parts, v->get_key(), "part '%s' names no bones", v->get_key());
            plan.parts.push_back(rule);
        }
        if (plan.parts.empty()) return r.fail(parts, nullptr, "'parts' names no part");
        if (!rest) return r.fail(parts, nullptr, "one part must take the other bones (\"*\")");
        return true;
    }

    // Reports an unknown name itself, so callers only return false. Index 0 is a real bone; only a
    // negative result is a fault.
    int bone(const def_obj_t *o, const char *key, const std::string &name) {
        const auto it = c.bones.find(name);
        if (it != c.bones.end()) return it->second;
        r.fail(o, key, "'%s' is not a bone of the model", name.c_str());
        return -1;
    }

    bool read_tube(const def_obj_t *o, body_tube_t &t) {
        if (!r.check(o, {"around", "on", "between", "columns", "mirror", "uv"}, {}, true)) return false;
        t.name = o->get_name();
        // Kept so that a fault found later, while the cage is built, can still be reported at this
        // block.
        t.source = o;
        if (!r.reals(o, "uv", t.uv, 4)) return false;
        // The presence of 'around' alone decides between loft and branch, and with it which other
        // keys are required or refused.
        const bool loft = r.has(o, "around");
        if (loft) {
            if (!r.count(o, "around", t.around, 4, 64)) return false;
            // An even count puts corner around / 2 straight over corner 0 and gives each corner a
            // partner across x = 0, which the column sums in mirrored() rely on.
            if (t.around % 2) return r.fail(o, "around", "a loft's corners come in pairs (an even 'around')");
            for (const char *k : {"on", "between", "columns", "mirror"})
                if (r.has(o, k)) return r.fail(o, k, "a loft grows from no tube ('%s' is a branch's)", k);
        } else {
            const char *on = r.text(o, "on");
            const char *between = r.text(o, "between");
            if (!on || !between || !r.has(o, "columns"))
                return r.fail(o, nullptr, "tube '%s' needs 'around' (a loft) or 'on', 'between' and 'columns'",
                              o->get_name());
            t.on = on;
            const std::vector<std::string> w = zm_split(between);
            if (w.size() != 2) return r.fail(o, "between", "'between' names two sections of '%s'", on);
            t.from = w[0], t.to = w[1];
            const std::vector<std::string> cols = zm_split(r.text(o, "columns"));
            // Only the form is checked here. Whether the columns rise and fit the loft, and
            // whether the named sections exist, is checked when the branch is added to the cage.
            if (cols.size() != 2 || !zm_parse_uint(cols[0], t.col0) || !zm_parse_uint(cols[1], t.col1))
                return r.fail(o, "columns", "'columns' are two corner numbers");
        }
        for (const def_obj_t *s = o->get_first_child(); s; s = s->get_next()) {
            body_section_t section;
            if (!read_section(s, loft, section)) return false;
            t.sections.push_back(section);
        }
        if (t.sections.size() < (loft ? 2u : 1u))
            return r.fail(o, nullptr, "tube '%s' needs %s", o->get_name(), loft ? "two sections" : "a section");
        return true;
    }

    bool read_section(const def_obj_t *s, bool loft, body_section_t &out) {
        if (!r.check(s, {"at", "size", "round", "bone", "weights", "v"})) return false;
        out.name = s->get_name();
        if (!r.has(s, "at") || !r.has(s, "size")) return r.fail(s, nullptr, "a section needs 'at' and 'size'");
        if (!r.vec3(s, "at", out.at)) return false;
        // Positions and sizes are both scaled here, so the plan is wholly in model space.
        out.at *= c.scale;
        std::vector<float> size;
        if (!r.numbers(s, "size", size)) return false;
        // A loft takes two or three numbers, a branch exactly two.
        if (size.size() != (loft ? 3u : 2u) && !(loft && size.size() == 2))
            return r.fail(s, "size", loft ? "a loft's 'size' is width, up and down" : "a branch's 'size' is width and along");
        // Written as a negated comparison so that a NaN is refused too.
        for (float v : size)
            if (!(v > 0.0f)) return r.fail(s, "size", "sizes must be above 0");
        out.width = size[0] * c.scale;
        out.up = size[1] * c.scale;
        // A loft given only two numbers is as deep below its centre as above: "3 2" means width 3,
        // up 2 and down 2.
        out.down = (size.size() > 2 ? size[2] : size[1]) * c.scale;
        if (!r.real(s, "round", out.round)) return false;
        if (!(out.round >= 1.0f && out.round <= 8.0f)) return r.fail(s, "round", "'round' lies from 1 to 8");
        // Looked for first because the default of -1 would fail the range test; left at -1, the v
        // is worked out from the lengths between sections.
        if (r.has(s, "v")) {
            if (!r.real(s, "v", out.v)) return false;
            if (!(out.v >= 0.0f && out.v <= 1.0f)) return r.fail(s, "v", "'v' lies from 0 to 1");
        }
        const char *one = r.text(s, "bone"), *many = r.text(s, "weights");
        // The two negations are equal when both keys are given or neither is, so one test refuses
        // both cases.
        if (!one == !many) return r.fail(s, nullptr, "a section needs a 'bone' or 'weights' (not both)");
        if (one) {
            const int b = bone(s, "bone", one);
            if (b < 0) return false;
            out.weights = {{b, 1.0f}};
            return true;
        }
        const std::vector<std::string> w = zm_split(many, true);
        if (w.empty() || w.size() % 2) return r.fail(s, "weights", "'weights' are pairs of a bone and a weight");
        float sum = 0.0f;
        for (size_t i = 0; i < w.size(); i += 2) {
            const int b = bone(s, "weights", w[i]);
            if (b < 0) return false;
            float weight;
            if (!zm_parse_float(w[i + 1], weight) || !(weight > 0.0f))
                return r.fail(s, "weights", "'%s' is no weight above 0", w[i + 1].c_str());
            out.weights.emplace_back(b, weight);
            sum += weight;
        }
        // Weights may be written in any proportion: 3 and 1 become 0.75 and 0.25. The sum cannot
        // be 0, as there is at least one pair and each weight is above 0.
        for (auto &[b, weight] : out.weights) weight /= sum;
        return true;
    }

    // The mirror image of a branch across x = 0, appended to plan.
    bool mirrored(const def_obj_t *o, const char *mirror, body_tube_t t, body_plan_t &plan) {
        if (t.around) return r.fail(o, "mirror", "a loft is not mirrored (it lies across x = 0)");
        const std::vector<std::string> w = zm_split(mirror);
        if (w.size() != 2) return r.fail(o, "mirror", "'mirror' gives the ends of the bone names to swap");
        // Stays 0 both when no tube has the name and when the tube is itself a branch, so one test
        // below covers the two.
        uint32_t around = 0;
        for (const body_tube_t &l : plan.tubes)
            if (l.name == t.on) around = l.around;
        if (!around) return r.fail(o, "on", "'%s' is no loft given before '%s'", t.on.c_str(), o->get_name());
        const uint32_t col0 = t.col0, col1 = t.col1;
        // Corner j mirrors to corner around - j, which swaps the ends of the range: of 16 corners,
        // columns 3 to 6 become 10 to 13. The modulo serves ranges that cross corner 0: 15 to 17
        // gives 15 to 17 again, its own mirror image.
        t.col0 = around - col1 % around, t.col1 = t.col0 + (col1 - col0);
        t.name += "@mirror";
        t.mirrored = true;
        for (body_section_t &s : t.sections) {
            s.at.x = -s.at.x;
            for (auto &[b, weight] : s.weights) {
                std::string name;
                // The context maps names to indices, so the name of a bone has to be searched for
                // by its index.
                for (const auto &[n, i] : c.bones)
                    if (i == b) name = n;
                // A bone without the ending, such as one on the middle line, keeps its place. The
                // length is tested first so that the subtraction cannot wrap round.
                if (name.size() < w[0].size() || name.compare(name.size() - w[0].size(), w[0].size(), w[0]) != 0)
                    continue;
                // With the ends "_l" and "_r", "leg_l" becomes "leg_r"; when the model has no such
                // bone, the section stays on the original one.
                const auto it = c.bones.find(name.substr(0, name.size() - w[0].size()) + w[1]);
                if (it != c.bones.end()) b = it->second;
            }
        }
        plan.tubes.push_back(std::move(t));
        return true;
    }

    zm_def_reader_t &r;
    const body_context_t &c;
};

}  // namespace

bool zm_read_body(zm_def_reader_t &r, const def_obj_t *body, const body_context_t &context, zm_geometry_t &out) {
    body_plan_t plan;
    body_reader_t reader(r, context);
    if (!reader.read(body, plan)) return false;
    // Names are compared with the parts already in `out` before anything is built, so a clash
    // leaves `out` as it was. The far part's name counts only when a far part is asked for.
    for (const zm_part_t &part : out.parts) {
        bool twice = plan.far_triangles && part.name == plan.far_part;
        for (const body_part_rule_t &rule : plan.parts) twice = twice || part.name == rule.name;
        if (twice) return r.fail(body, nullptr, "the body's part '%s' is a part of 'parts' too", part.name.c_str());
    }
    body_cage_t cage;
    std::string error;
    const body_tube_t *failed = nullptr;
    // A tube made by code has no source block; the message then goes to the body as a whole.
    if (!body_build_cage(plan, cage, error, failed))
        return r.fail(failed && failed->source ? failed->source : body, nullptr, "%s", error.c_str());
    if (!body_make_surface(plan, cage, out, error)) return r.fail(body, nullptr, "the body: %s", error.c_str());
    return true;
}

}  // namespace zmgen
