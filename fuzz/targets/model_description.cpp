// Reads arbitrary bytes as a model description. A description that reads gives a
// model the writer can write as it stands: every index within its piece, at most
// 65535 vertices a piece, every influence on a bone of the skeleton, every part's
// pieces among the pieces, and a descriptor with one attribute list a part. Long
// inputs are left out: a body's refinement grows with its cage.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zm_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    zmgen::zm_model_t model;
    if (!zmgen::zm_read_description_text(text, "fuzz.def", model)) return 0;
    const zmgen::zm_geometry_t &g = model.geometry;
    for (const zmgen::zm_piece_t &p : g.pieces) {
        if (p.vertices.size() > 65535 || p.indices.size() % 3) abort();
        for (uint16_t i : p.indices)
            if (i >= p.vertices.size()) abort();
        for (const zmgen::zm_vertex_t &v : p.vertices)
            for (const zmgen::zm_influence_t &inf : v.influences)
                if (inf.bone >= g.bones.size()) abort();
    }
    for (const zmgen::zm_part_t &part : g.parts)
        if (size_t(part.first_piece) + part.piece_count > g.pieces.size()) abort();
    if (model.descriptor.parts.size() != g.parts.size()) abort();
    return 0;
}
