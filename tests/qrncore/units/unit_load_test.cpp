/*
 * Loads unit texts from memory and checks what a good text builds and what a bad one logs. A test
 * writes a text, often wrapped by file_of, and passes it to load() or loader(), which both replace
 * the fixture's one loader. The results are then read by unit name or through the loader's root
 * list. Texts that must fail mostly go through expect_failure, which also checks that the failed
 * load left no unit behind. The loader's roots keep their units alive, so a test that counts live
 * units, or wants their names free again, first resets the loader and cleans the garbage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit_file_fixture.h"

namespace quarn::test {
namespace {

class unit_load : public unit_file_fixture_t {
protected:
    // Loads the text; expects failure, every unit released, and the message logged.
    void expect_failure(const std::string &text, const std::string &message) {
        // A capture of its own for this call, so that a message logged by an earlier text cannot
        // satisfy the check for this one.
        message_capture_t log;
        m_loader.reset();  // what an earlier load kept goes first
        // Units let go by the reset are freed here. If they were still counted in "before", the
        // cleaning after the load would free them and the two counts would differ.
        unit_system_t::clean_garbage();
        // The count is compared with itself and not with zero, because a test may hold units of
        // its own meanwhile, such as "outside" in pointer_failures.
        const uint32_t before = live();
        EXPECT_FALSE(load(text)) << text;
        // The failed loader still exists in m_loader at this point, so an equal count shows that
        // the failure released the units and not the destruction of the loader.
        unit_system_t::clean_garbage();
        EXPECT_EQ(live(), before) << text;
        EXPECT_TRUE(log.contains(message)) << "missing: " << message << "\nin: " << text << "\nlogged: " << all(log);
    }
    // Joins the captured messages, one to a line, so that a failed check shows what was logged in
    // place of the expected message.
    static std::string all(const message_capture_t &log) {
        std::string s;
        for (const auto &e : log.entries()) s += e.text + "\n";
        return s;
    }
    // The cast is unchecked, so the name must belong to a test_node unit. A name that is not found
    // gives null, which tests also use to show that a unit has gone.
    test_node_u *node(const char *name) { return static_cast<test_node_u *>(unit_system_t::find_unit(name)); }
};

// The three texts get one step further each. "RozEre" has 6 bytes where the magic alone takes 8;
// "rozerere{}" is long enough but differs in case; "RozErere x" has the magic and fails at the
// opening bracket. That last one logs two messages, and since expect_failure looks for one, it is
// loaded twice.
TEST_F(unit_load, size_and_magic) {
    expect_failure("RozEre", "[unit] The file '/data/test.txt' does not contain serialised units. (reported size 6 < 8)");
    expect_failure("rozerere{}", "[unit] The file '/data/test.txt' does not contain serialised units - missing magic mark.");
    expect_failure("RozErere x", "[unit] The file '/data/test.txt' does not contain serialised units. (scan_open)");
    expect_failure("RozErere x", "Expecting '{', found 'x'");
}

// Plain loading accepts a file without roots, while a tree load has to return a root and so fails
// on the same text.
TEST_F(unit_load, an_empty_file_loads_but_holds_no_tree) {
    EXPECT_TRUE(load("RozErere{}"));
    message_capture_t log;
    EXPECT_FALSE(loader("RozErere{}").load_tree_generic());
    EXPECT_TRUE(log.contains("[unit] There were no units in the file '/data/test.txt'."));
}

// Each row is a body that breaks at one token, with the message that must name that token. The
// body follows a fixed header, and the place of the error is checked along with the message.
TEST_F(unit_load, every_expected_token) {
    struct {
        const char *body;
        const char *message;
        int line = 3;
    } const cases[] = {
        {"5", "Expecting unit type name or closing bracket, found '5'"},
        {"test_node x", "Expecting ':', found 'x'"},
        {"test_node : {", "Expecting unit name, found '{'"},
        {"test_node : \"a b\" {", "Expecting unit name, found '\"'"},
        {"test_node : a x", "Expecting '{', found 'x'"},
        {"test_node : a { 5", "Expecting attribute name or closing bracket, found '5'"},
        {"test_node : a { value x", "Expecting ':', found 'x'"},
        {"test_node : a { value: x }", "Expecting integral value, found 'x'"},
        {"test_node : a { value: 12ab }", "Expecting integral value, found '12ab'"},
        {"test_node : a { value: 99999999999999999999 }", "Expecting integer number, found '99999999999999999999'"},
        {"test_all : a { uint: -1 }", "Expecting unsigned value, found '-1'"},
        {"test_all : a { uint: 99999999999999999999 }", "Expecting positive integer number, found '99999999999999999999'"},
        {"test_all : a { bool: maybe }", "Expecting Boolean value, found 'maybe'"},
        {"test_all : a { float: x }", "Expecting real number, found 'x'"},
        {"test_all : a { float: $3f800000 }", "Expecting real number, found '$3f800000'"},
        {"test_all : a { float: 1f }", "Expecting real number, found '1f'"},
        {"test_all : a { float: &3f80 }", "Expecting real number, found '&3f80'"},
        {"test_all : a { vec2: (1 2) }", "Expecting 2D vector, found '2'"},
        {"test_all : a { vec3: (1, 2) }", "Expecting 3D vector, found ')'"},
        {"test_all : a { vec4: 1, 2, 3, 4 }", "Expecting 4D vector, found '1'"},
        {"test_all : a { quat: (1, 0, 0, 0) }", "Expecting quaternion, found ','"},
        {"test_all : a { ints x: 1 }", "Expecting index, found 'x'"},
        {"test_all : a { ints[a]: 1 }", "Expecting index, found 'a'"},
        {"test_all : a { string: \"a\\qb\" }", "Expecting string literal, found '\\'"},
        {"test_all : a { string: \"open }", "Expecting string literal, found '\"'"},
        {"test_all : a { string: -x }", "Expecting string value, found '-x'"},
        {"test_all : a { enum: -x }", "Expecting enum value, found '-x'"},
        {"test_node : a { link: @ }", "Expecting unit name, found '@'"},
        {"test_node : a { }\n} trailing", "Expecting end of file, found 'trailing'", 4},
        {"test_node : a {", "Unexpected end of file."},
        {"test_node : a { value", "Unexpected end of file."},
        {"test_node : a { value:", "Unexpected end of file."},
    };
    // Each text is loaded twice, once for the message and once for the file and line, because
    // expect_failure looks for a single message.
    for (const auto &c : cases) {
        std::string text = std::string("RozErere\n{\n") + c.body;
        // The closing brackets make sure that the scan stops at the bad token and not because the
        // text ran out. Rows whose message speaks of the end of file are left as written: they
        // need the text to break off, or to go on after its last bracket.
        if (std::string(c.message).find("end of file") == std::string::npos) text += "\n}\n}\n";
        expect_failure(text, c.message);
        expect_failure(text, "[unit] File '/data/test.txt', line " + std::to_string(c.line) + ":");
    }
}

// One unit written with as many spellings as the scanner takes: both comment styles and a block
// comment, mixed spacing and separators, hexadecimal, signs, and several attributes on a line.
// Some results worth tracing: \X41 is the character "A", +.5e+1 is 0.5 times 10, so 5, and 0X10 is
// 16.
TEST_F(unit_load, values_and_comments) {
    ASSERT_TRUE(load(file_of("# a comment\n"
                             "test_all : all.one // the unit\n"
                             "{\n"
                             "  string: \"a\\nb \\X41\"\n"
                             "  token: Bare_Word\n"
                             "  float: +.5e+1\n"
                             "  vec3: ( 1 , 2.0f , 3. )\n"
                             "  /* a block\n comment */ quat: (1; 0, 0, 0)\n"
                             "  int: 0x5 uint: nil uint64: 0X10 int64: -012\n"
                             "  bool: YES enum: high\n"
                             "  ints: 2 ints[0]: 1 ints[ 1 ]: 2 ints[]: 3\n"
                             "}\n")));
    auto *u = static_cast<test_all_u *>(static_cast<unit_base_t *>(unit_system_t::find_unit("all.one")));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->m_string, "a\nb A");
    mstring_dyn_t token;
    // The token is read through its attribute descriptor. It comes back in lower case although the
    // text says Bare_Word, while the string attribute above kept its capital A.
    EXPECT_TRUE(u->get_value(unit_system_t::get_attribute_descriptor(u->get_descriptor(), "token"), &token));
    EXPECT_EQ(token, "bare_word");
    EXPECT_EQ(u->m_float, 5.0f);
    EXPECT_EQ(u->m_vec3, (vec3_t{1, 2, 3}));
    EXPECT_EQ(u->m_int, 5);
    // "nil" stands for the value with all bits set, here in 32 bits.
    EXPECT_EQ(u->m_uint, 0xFFFFFFFFu);
    EXPECT_EQ(u->m_uint64, 16u);
    EXPECT_EQ(u->m_int64, -12);  // a leading zero is not octal
    EXPECT_TRUE(u->m_bool);
    EXPECT_EQ(u->m_enum, 7);
    // "ints: 2" adds no elements. The indices 0 and 1 and the empty index append one each, which
    // makes three; had the length created two zeros, the empty index would have made its element
    // the third as well, but index 0 would not have been an append.
    ASSERT_EQ(u->m_ints.get_count(), 3u);
    EXPECT_EQ(u->m_ints[2], 3);
}

// The roots of a load can be taken over: the caller then owns them and the loader's
// reset releases nothing of theirs.
TEST_F(unit_load, the_roots_are_taken_over_in_file_order) {
    // Three units but two roots: "kid" is the child of "a", so it belongs to its owner and not to
    // the list.
    ASSERT_TRUE(load(file_of("test_node : kid { value: 3 }\n"
                             "test_node : a { child: kid }\n"
                             "test_node : b { }\n")));
    array_dyn_t<owner_ptr_t<unit_base_t>> kept;
    // The roots move to "kept" and the loader's own list is left empty, which is why the reset
    // below has nothing to release.
    ASSERT_TRUE(m_loader->take_roots(kept));
    EXPECT_EQ(m_loader->get_root_count(), 0u);
    ASSERT_EQ(kept.get_count(), 2u);
    EXPECT_EQ(kept[0].get(), node("a"));
    EXPECT_EQ(kept[1].get(), node("b"));
    m_loader->reset();
    unit_system_t::clean_garbage();
    ASSERT_NE(node("kid"), nullptr) << "what the taken roots own stays";
    EXPECT_TRUE(node("kid")->is_alive());
    // These were the last owners. The units go at the next cleaning, after which the name "a"
    // finds nothing.
    kept.clear();
    unit_system_t::clean_garbage();
    EXPECT_EQ(node("a"), nullptr);
}

// Roots follow the order in which the file first names the units, which a reference
// to a later unit puts before the order the units are made in.
TEST_F(unit_load, roots_come_in_the_order_the_file_first_names_them) {
    // In the text "a" is named first, then "c" through the link of "a", then "kid", then "b".
    // "kid" drops out because "b" owns it, which leaves a, c, b, where the order of the
    // definitions would give a, b, c.
    ASSERT_TRUE(load(file_of("test_node : a { link: c }\n"
                             "test_node : kid { }\n"
                             "test_node : b { link: a child: kid }\n"
                             "test_node : c { }\n")));
    ASSERT_EQ(m_loader->get_root_count(), 3u);
    EXPECT_EQ(m_loader->get_root(0), node("a"));
    EXPECT_EQ(m_loader->get_root(1), node("c"));
    EXPECT_EQ(m_loader->get_root(2), node("b"));
}

TEST_F(unit_load, forward_references_both_ways_and_roots) {
    // The second pass reads the file again with the same loader, whose tables still
    // hold the first pass's names: the new units must be bound, not the released ones.
    loader(file_of("test_node : kid { value: 3 }\n"
                   "test_node : a { link: b child: kid }\n"
                   "test_node : b { link: a child: later }\n"
                   "test_node : later { }\n"));
    // Two full rounds with one loader. Between them the units are released, since the second round
    // defines the same four names and would otherwise find them taken.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(m_loader->load());
        EXPECT_EQ(m_loader->get_root_count(), 2u);
        test_node_u *a = node("a"), *b = node("b"), *kid = node("kid"), *later = node("later");
        ASSERT_TRUE(a && b && kid && later);
        EXPECT_EQ(a->m_link.get(), b);
        EXPECT_EQ(b->m_link.get(), a);
        EXPECT_EQ(a->m_child.get(), kid);
        EXPECT_EQ(b->m_child.get(), later);
        EXPECT_TRUE(kid->is_owned());
        // The child pointer of "a" is the one count on "kid"; an owned unit gets none from the
        // root list.
        EXPECT_EQ(kid->get_count(), 1);
        EXPECT_EQ(a->get_count(), 2);  // the root list and b's link
        EXPECT_EQ(m_loader->get_root(0), a);
        EXPECT_EQ(m_loader->get_root(1), b);
        if (pass == 0) {
            m_loader->reset();
            unit_system_t::clean_garbage();
        }
    }
    m_loader->reset();
    unit_system_t::clean_garbage();
    // "a" and "b" link to each other, so a count of zero shows that such a ring of links does not
    // keep units alive once the root list lets go.
    EXPECT_EQ(live(), 0u);
}

// Covers what can go wrong between a name and the unit it should lead to: no such unit, a second
// owner, a ring of owners, a name in use, a malformed name, and a unit the attribute does not
// accept.
TEST_F(unit_load, pointer_failures) {
    expect_failure(file_of("test_node : a { link: nowhere }\n"),
                   "[unit] The pointer to 'nowhere' looks like dangling pointer.");
    expect_failure(file_of("test_node : a { link: nowhere }\n"),
                   "[unit] The unit 'a' of type 'test_node' has dangling pointer (to 'nowhere') in the attribute named "
                   "'link'.");
    // The claim of "a" on "c" comes first and stands, so the message blames "b", the second to ask
    // for it.
    expect_failure(file_of("test_node : a { child: c }\ntest_node : b { child: c }\ntest_node : c { }\n"),
                   "[unit] The unit 'c', referenced in the attribute 'child' of unit 'b' (of type 'test_node') is "
                   "already owned by something else.");
    // With each unit owned by the other, neither would be a root and nothing outside the ring
    // would hold them. The next text is the shortest such ring, a unit that owns itself.
    expect_failure(file_of("test_node : a { child: b }\ntest_node : b { child: a }\n"),
                   "[unit] The unit 'a' (of type 'test_node') is owned through a cycle of owned pointers.");
    expect_failure(file_of("test_node : a { child: a }\n"), "is owned through a cycle of owned pointers.");
    expect_failure(file_of("test_node : a { }\ntest_node : a { }\n"),
                   "[unit] The unit name 'a' is already taken by an existing unit (of type 'test_node').");
    // The name ends before the "-", which starts a token of its own, so the scanner misses the
    // bracket it expects after a name.
    expect_failure(file_of("test_node : a-b { }\n"), "Expecting '{', found '-b'");
    // The name consists of plain letters, 14 of them, so its length is what spoils the format. The
    // last text of this test does the same in a link, with 13 letters after the dot.
    expect_failure(file_of("test_node : abcdefghijklmn { }\n"), "[unit] The unit name 'abcdefghijklmn' is in wrong format.");
    // A unit outside the file may be referenced, not owned.
    owner_ptr_t<test_node_u> outside(test_node_u::create());
    // A unit that exists before the load and is held by this test, so the loader can find its name
    // without having made it.
    ASSERT_TRUE(outside->set_name("outside"));
    expect_failure(file_of("test_node : a { child: outside }\n"),
                   "[unit] The unit name 'outside', referenced in the attribute 'child' of unit 'a' (of type "
                   "'test_node') is already taken.");
    // Despite its name, "outside2" is defined in the text. It is refused for its type: the
    // attribute does not take a test_all, whereas a test_leaf is accepted in
    // a_dead_proxy_in_the_grown_name_list.
    expect_failure(file_of("test_all : a { owner: outside2 }\ntest_all : outside2 { }\n"),
                   "[unit] The requested value 'outside2' of the attribute 'owner' of unit 'a' (of type 'test_all') is "
                   "out of the attribute domain.");
    ASSERT_TRUE(load(file_of("test_node : a { link: outside }\ntest_node : b { link: outside }\n")));
    // The test's own pointer and the links of "a" and "b" make three. So a link to a unit outside
    // the file counts like any other.
    EXPECT_EQ(outside->get_count(), 3);
    m_loader->reset();
    expect_failure(file_of("no_such : a { }\n"), "[unit] The 'no_such' is not a unit type name.");
    expect_failure(file_of("test_abstract : a { }\n"), "[unit] The 'test_abstract' is not an abstract unit type name.");
    expect_failure(file_of("test_node : a { nothing: 1 }\n"),
                   "[unit] The unit 'a' of type 'test_node' has no attribute named 'nothing'.");
    expect_failure(file_of("test_node : a { values: 1 }\n"),
                   "[unit] The unit 'a' of type 'test_node' has no attribute named 'values'.");
    expect_failure(file_of("test_node : a { link: b.abcdefghijklm }\n"),
                   "[unit] The unit name 'b.abcdefghijklm' is in wrong format.");
}

// Values that scan well but that the attribute refuses. The messages repeat the value as the text
// or its number, so they are checked with the value in place.
TEST_F(unit_load, domains_and_enumerations) {
    // One above the 5 that values_and_comments loads into the same attribute.
    expect_failure(file_of("test_all : a { int: 6 }\n"),
                   "[unit] The requested value 6 of the attribute 'int' of unit 'a' (of type 'test_all') is out of the "
                   "attribute domain.");
    expect_failure(file_of("test_all : a { string: too_long_text }\n"),
                   "[unit] The requested value 'too_long_text' of the attribute 'string' of unit 'a' (of type "
                   "'test_all') is out of the attribute domain.");
    expect_failure(file_of("test_all : a { float: 11 }\n"), "The requested value '11' of the attribute 'float'");
    expect_failure(file_of("test_all : a { vec3: (0, 9, 0) }\n"), "The requested value '(0, 9, 0)' of the attribute 'vec3'");
    // The message shows "nil" as 2 to the power of 64 minus 1, so the value is all ones in 64 bits
    // when the domain is checked. The attribute "uint" accepts the same word.
    expect_failure(file_of("test_all : a { uint_b: nil }\n"),
                   "The requested value 18446744073709551615 of the attribute 'uint_b'");
    // A number is accepted for an enumeration when it equals one of its values: 7 is "high" and
    // loads below, 4 matches none.
    expect_failure(file_of("test_all : a { enum: 4 }\n"),
                   "[unit] The requested value '4' is outside the domain of the attribute 'enum' of unit 'a' (of type "
                   "'test_all').");
    expect_failure(file_of("test_all : a { enum: Mid }\n"), "[unit] The requested value 'Mid' is outside the domain");
    // 2147483648 is one more than a signed 32-bit integer holds and is refused as too large before
    // the domain counts. The negative number in the next check still fits, so it gets as far as
    // the domain and fails there with the other message.
    expect_failure(file_of("test_all : a { enum: 2147483648 }\n"),
                   "[unit] The requested value 2147483648 of the attribute 'enum' of unit 'a' (of type 'test_all') is "
                   "too large.");
    expect_failure(file_of("test_all : a { enum: -2147483648 }\n"), "The requested value '-2147483648' is outside");
    // An enumeration can be written as a number or as a quoted name; "low" is stored as -1.
    ASSERT_TRUE(load(file_of("test_all : a { enum: 7 enums[]: \"low\" enums[]: 3 }\n")));
    auto *a = static_cast<test_all_u *>(static_cast<unit_base_t *>(unit_system_t::find_unit("a")));
    EXPECT_EQ(a->m_enum, 7);
    ASSERT_EQ(a->m_enums.get_count(), 2u);
    EXPECT_EQ(a->m_enums[0], -1);
}

// An array is filled strictly from its start: an index must equal the number of elements so far,
// and an empty index means the next one.
TEST_F(unit_load, array_indices) {
    ASSERT_TRUE(load(file_of("test_all : a { refs: 2 refs[0]: a refs[1]: null owners[]: b }\ntest_node : b { }\n")));
    auto *a = static_cast<test_all_u *>(static_cast<unit_base_t *>(unit_system_t::find_unit("a")));
    ASSERT_EQ(a->m_refs.get_count(), 2u);
    // "a" refers to itself while it is still being read, and the name binds to the very unit that
    // holds the reference.
    EXPECT_EQ(a->m_refs[0].get(), a);
    // "null" takes up a place in the array without pointing to anything, so the count is two.
    EXPECT_FALSE(a->m_refs[1]);
    ASSERT_EQ(a->m_owners.get_count(), 1u);
    EXPECT_EQ(a->m_owners[0].get(), unit_system_t::find_unit("b"));
    // ints[1] comes while the array is empty, so index 0 is the one it would accept. The load
    // stops there and the later ints[0] does not help.
    expect_failure(file_of("test_all : x { ints[1]: 1 ints[0]: 0 }\n"),
                   "[unit] The values in array attribute 'ints' of unit 'x' (of type 'test_all') must be specified in "
                   "order - trying to set the element 1 of array of size 0.");
    // 4294967296 is 2 to the power of 32, the first length that 32 bits cannot hold.
    expect_failure(file_of("test_all : x { ints: 4294967296 }\n"),
                   "[unit] The requested length of the array attribute 'ints' of unit 'x' (of type 'test_all') is too "
                   "large.");
    // A length only reserves, and no more than the text could fill.
    ASSERT_TRUE(load(file_of("test_all : y { vec4s: 4000000000 }\n")));
    auto *y = static_cast<test_all_u *>(static_cast<unit_base_t *>(unit_system_t::find_unit("y")));
    // 4000000000 still fits in 32 bits, so it is not refused as too large. Obeyed literally, it
    // would ask for memory for four billion vectors on behalf of a text of a few dozen characters.
    EXPECT_EQ(y->m_vec4s.get_count(), 0u);
    EXPECT_LT(y->m_vec4s.get_capacity(), 100u);
}

// A name with a leading dot connects units within the text and is not registered for find_unit.
// Quoted or bare makes no difference: the link to .moon reaches the unit defined as ".moon".
TEST_F(unit_load, file_local_names_stay_in_the_file) {
    ASSERT_TRUE(load(file_of("test_node : .sun { link: .moon }\ntest_node : \".moon\" { child: .star }\n"
                             "test_node : .star { }\n")));
    EXPECT_EQ(unit_system_t::find_unit("_nameless.sun"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("_nameless.moon"), nullptr);
    // "sun" and "moon" are the roots, since "star" is owned by "moon". The list is the way to
    // reach them, as they cannot be looked up by name.
    ASSERT_EQ(m_loader->get_root_count(), 2u);
    auto *sun = static_cast<test_node_u *>(m_loader->get_root(0));
    EXPECT_TRUE(sun->is_nameless());
    EXPECT_EQ(sun->m_link.get(), m_loader->get_root(1));
    EXPECT_TRUE(static_cast<test_node_u *>(m_loader->get_root(1))->m_child);
}

// Tree loads hand one root to the caller. They fail when there are several roots and no name to
// choose by, when no root has the given name, and when the root is not of the type asked for.
TEST_F(unit_load, trees) {
    const std::string two = file_of("test_node : a { }\ntest_leaf : b { }\n");
    message_capture_t log;
    EXPECT_FALSE(loader(two).load_tree_generic());
    EXPECT_TRUE(log.contains("[unit] There are multiple unit trees in the file '/data/test.txt'."));
    // Capital "B" finds the root "b": the name is matched without regard to case.
    owner_ptr_t<unit_base_t> b(loader(two).load_named_tree_generic("B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->get_descriptor(), &test_leaf_u::unit_descriptor);
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);  // the other root went
    // The next load defines "b" again, so the unit from this one has to give up the name first.
    b.reset();
    EXPECT_FALSE(loader(two).load_named_tree_generic("c"));
    EXPECT_TRUE(log.contains("[unit] There was not a root unit 'c' in the file '/data/test.txt'."));
    // The prefix is recognised in any case, here with a capital N, and the request is refused
    // because of the name itself.
    EXPECT_FALSE(loader(two).load_named_tree_generic("_Nameless.x"));
    EXPECT_TRUE(log.contains("[unit] Can not filter nameless units based on name."));

    const std::string one = file_of("test_node : solo { child: kid }\ntest_node : kid { }\n");
    owner_ptr_t<test_node_u> solo(loader(one).load_tree<test_node_u>());
    ASSERT_TRUE(solo);
    // The returned pointer is the one holder left; the loader keeps no count of its own on a root
    // it has handed over.
    EXPECT_EQ(solo->get_count(), 1);
    solo.reset();
    unit_system_t::clean_garbage();
    // The load itself succeeds and the type check fails afterwards, so the whole tree, "kid"
    // included, has to be released. The zero count below checks that.
    EXPECT_FALSE(loader(one).load_tree<test_leaf_u>());
    EXPECT_TRUE(log.contains("[unit] The unit 'solo' in file '/data/test.txt' has type 'test_node', but the code "
                             "expected 'test_leaf' type."));
    unit_system_t::clean_garbage();
    EXPECT_EQ(live(), 0u);
}

TEST_F(unit_load, hooks_run_in_file_order_and_a_refusal_fails_the_load) {
    // The log is static and outlives a test, so entries from earlier ones have to go first.
    test_hooked_u::log.clear();
    ASSERT_TRUE(load(file_of("test_hooked : h1 { next: h2 }\ntest_hooked : h2 { }\n")));
    // Both units are made before the first post-load hook runs: pre-load for h1 and h2, then
    // post-load for h1 and h2. A post-load hook can therefore count on the other units of the file
    // being there.
    ASSERT_EQ(test_hooked_u::log.size(), 4u);
    EXPECT_EQ(test_hooked_u::log[0].substr(0, 19), "pre_load _nameless.");  // before the name binds
    EXPECT_EQ(test_hooked_u::log[2], "post_load h1");
    EXPECT_EQ(test_hooked_u::log[3], "post_load h2");
    m_loader->reset();
    test_hooked_u::log.clear();
    expect_failure(file_of("test_hooked : h3 { }\ntest_hooked : h4 { refuse_post_load: true }\n"
                           "test_hooked : h5 { }\n"),
                   "[unit] The unit 'h4' of type 'test_hooked' failed in its post-load hook.");
    EXPECT_EQ(test_hooked_u::log.back(), "post_load h4");  // h5's hook is not called
}

// A relative name is looked up beside the file that includes it, not beside the top file:
// "deeper.txt", named in /data/parts/inc.txt, is found in /data/parts.
TEST_F(unit_load, includes) {
    m_opener.files["/data/parts/inc.txt"] = "test_node : inner { value: 1 }\n@include \"deeper.txt\"\n";
    m_opener.files["/data/parts/deeper.txt"] = "test_node : deepest {\n\n value: x }\n";
    m_opener.files["/data/self.txt"] = "@include \"self.txt\"\n";
    m_opener.files["/data/attrs.txt"] = " value: 4\n";
    // Lines 1-7 of the top file; the include is on line 7.
    const std::string top = "RozErere\n{\n\n\n\n\n@include \"parts/inc.txt\"\n}\n";
    // The bad value is two includes deep. The log gives the innermost place first and then each
    // include that led there, so the same text is loaded four times to check the three places and
    // the reason.
    expect_failure(top, "[unit] File '/data/parts/deeper.txt', line 3:");
    expect_failure(top, "Included at '/data/parts/inc.txt', line 2:");
    expect_failure(top, "Included at '/data/test.txt', line 7:");
    expect_failure(top, "Expecting integral value, found 'x'");

    // An include may stand inside a unit: the file supplies attributes for the "a" that is open at
    // that point and has no units of its own.
    ASSERT_TRUE(load("RozErere\n{\ntest_node : a {\n@include \"attrs.txt\"\n}\n}\n"));
    EXPECT_EQ(node("a")->m_value, 4);
    m_loader->reset();

    // self.txt is opened once from the top file, and its own include is then recognised as the
    // file already being read. This has its own message, apart from the limit on depth.
    expect_failure("RozErere\n{\n@include \"self.txt\"\n}\n", "[unit] The file '/data/self.txt' includes itself.");
    expect_failure("RozErere\n{\n@include \"missing.txt\"\n}\n", "Failed to open the file '/data/missing.txt'.");
    expect_failure("RozErere\n{\n@include missing.txt\n}\n", "Expecting include file name, found 'missing.txt'");
    // Neither file is in the table, yet the complaint is about the second name. So the rest of the
    // line is checked before the first file is opened.
    expect_failure("RozErere\n{\n@include \"a.txt\" \"b.txt\"\n}\n", "Expecting include file name, found '\"'");
    expect_failure("RozErere\n{\n@include\n}\n", "Expecting include file name");
    // Here the name is complete but the text ends without a line break after it, and that also
    // counts as a malformed include.
    expect_failure("RozErere\n{\n@include \"a.txt\"", "Expecting include file name");
    // Absolute names only in the virtual tree.
    m_opener.files["/abs.txt"] = "";
    // The included file is empty, which is allowed and adds nothing.
    EXPECT_TRUE(load("RozErere\n{\n@include \"/abs.txt\"\n}\n"));
    message_capture_t log;
    // The same text, and the opener still has the file; the realm of the including file alone
    // makes the difference.
    EXPECT_FALSE(loader("RozErere\n{\n@include \"/abs.txt\"\n}\n", "/data/test.txt", FS_REALM_SYSTEM).load());
    EXPECT_TRUE(log.contains("Could not include a file, absolute paths are forbidden: '/abs.txt'."));
}

TEST_F(unit_load, include_depth_is_capped) {
    // A chain of 40 files, each including the next, is well past the limit of 16. The names
    // differ, so the check for a file that includes itself cannot be what stops the load.
    for (int i = 0; i < 40; ++i)
        m_opener.files["/data/n" + std::to_string(i) + ".txt"] = "@include \"n" + std::to_string(i + 1) + ".txt\"\n";
    expect_failure("RozErere\n{\n@include \"n0.txt\"\n}\n", "[unit] Includes nest deeper than 16 files");
}

TEST_F(unit_load, a_refused_resource_is_unloaded) {
    owner_ptr_t<test_node_u> resource(test_node_u::create());
    // The tie hands out this unit when a resource is loaded, and its answer decides whether the
    // type check accepts it.
    m_tie.loaded = resource.get();
    m_tie.answer = false;  // the type check refuses it
    expect_failure(file_of("test_all : a { resource: \"models/x\" }\n"),
                   "[unit] The requested value 'models/x' of the attribute 'resource' of unit 'a' (of type "
                   "'test_all') is out of the attribute domain.");
    // The resource is already loaded when the check refuses it, so the unload must follow, or the
    // loaded resource would never be given back.
    EXPECT_EQ(m_tie.calls[0], "load models/x resource");
    EXPECT_EQ(m_tie.calls[1], "check");
    EXPECT_EQ(m_tie.calls[2], "unload resource");
    m_tie.answer = true;
    m_tie.calls.clear();
    ASSERT_TRUE(load(file_of("test_all : a { resource: \"models/x\" }\n")));
    EXPECT_EQ(static_cast<test_all_u *>(m_loader->get_root(0))->m_resource.value, resource.get());
    // "resource" is a local and is destroyed before TearDown resets the loader. Resetting here
    // lets the loaded unit drop its resource while that still exists.
    m_loader->reset();
}

// The fault sits in the last line, where "f" claims the "b" that "a" already owns. By then the
// text has built owners, links and a hooked unit pointing at each other, so the release has to
// take down a connected group and not a single unit.
TEST_F(unit_load, a_failed_load_releases_every_unit) {
    test_hooked_u::log.clear();
    const std::string text = file_of("test_node : a { child: b link: c }\n"
                                     "test_node : b { child: d }\n"
                                     "test_node : c { }\n"
                                     "test_node : d { }\n"
                                     "test_hooked : e { next: a }\n"
                                     "test_node : f { child: b }\n");
    expect_failure(text, "already owned by something else");
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
}

// An owned pointer written twice lets go of the first name's proxy, which dies; when
// the proxy list grows after that (many names follow), the dead proxy's entry moves
// as null. Every pass over the list, the release of a failed load among them, must
// step over it, for both kinds of load.
TEST_F(unit_load, a_dead_proxy_in_the_grown_name_list) {
    std::string refs;
    // Thirteen more names, d to p, follow "b" and "c", enough to make the list grow after the
    // proxy of "b" has died.
    for (char c = 'd'; c <= 'p'; ++c) refs += std::string(" ref: ") + c;
    const std::string head = "RozErere{test_all:a{owner:b owner:c" + refs;
    // The first text breaks off inside the unit. The other two are closed properly and fail
    // because nothing they name is defined. The reason differs, so just the "[unit]" mark is
    // looked for.
    for (const std::string &text : {head, head + "}}", head + "}\n}\n"}) {
        expect_failure(text, "[unit]");
        message_capture_t log;
        EXPECT_FALSE(loader(text).load_tree_generic()) << text;
        m_loader.reset();
        unit_system_t::clean_garbage();
        EXPECT_EQ(live(), 0u) << text;
    }
    std::string defs;
    // This time the names are defined: 15 leaves, b to p, which with "a" makes 16 units. Taking
    // away the owned "c" leaves the 15 roots expected below.
    for (char c = 'b'; c <= 'p'; ++c) defs += std::string("test_leaf : ") + c + " { }\n";
    ASSERT_TRUE(load(file_of("test_all : a { owner: b owner: c" + refs + " }\n" + defs)));
    EXPECT_EQ(m_loader->get_root_count(), 15u);  // every unit but c, which a owns
    // The owner written last wins, and "b", let go by it, is an ordinary root again.
    EXPECT_EQ(static_cast<test_all_u *>(unit_system_t::find_unit("a"))->m_owner.get(), unit_system_t::find_unit("c"));
    m_loader->reset();
    unit_system_t::clean_garbage();
    EXPECT_EQ(live(), 0u);
}

// More names than the load's index was sized for, so it grows while units are already
// defined under names in it; names of one, two and more tokens (the longer ones found
// through their entries), each pointing back at a unit made before it and forward at
// one made after it.
// Names are bound behind the scan; a name's failure is still the load's first error,
// told with the place of the name, and nothing found after it is reported.
TEST_F(unit_load, a_name_failure_comes_before_what_the_scan_finds_later) {
    std::string many;  // more names than one batch of the binding holds
    for (int i = 0; i < 400; ++i) many += "test_node : m" + std::to_string(i) + " { link: m0 }\n";
    m_opener.files["/data/dup.txt"] = "\ntest_node : a { }\n";
    struct {
        std::string body;
        std::vector<std::string> errors;
    } const cases[] = {
        {"test_node : a { }\ntest_node : a { }\ntest_node : b { value: x }\n",
         {"[unit] File '/data/test.txt', line 4:",
          "[unit] The unit name 'a' is already taken by an existing unit (of type 'test_node')."}},
        {many + "test_node : m7 { }\n}\n} trailing\n",
         {"[unit] File '/data/test.txt', line 403:",
          "[unit] The unit name 'm7' is already taken by an existing unit (of type 'test_node')."}},
        {"test_node : a { }\n@include \"dup.txt\"\ntest_node : b { nothing: 1 }\n",
         {"[unit] File '/data/dup.txt', line 2:", "Included at '/data/test.txt', line 4:",
          "[unit] The unit name 'a' is already taken by an existing unit (of type 'test_node')."}},
        {"test_node : a { child: c }\ntest_node : b {\n child: c\n}\nno_such : x { }\n",
         {"[unit] File '/data/test.txt', line 5:",
          "[unit] The unit 'c', referenced in the attribute 'child' of unit 'b' (of type 'test_node') is already "
          "owned by something else."}},
        {"test_all : e { }\ntest_all : e { }\ntest_all : f { enum: nine }\n",
         {"[unit] File '/data/test.txt', line 4:",
          "[unit] The unit name 'e' is already taken by an existing unit (of type 'test_all')."}},
    };
    for (const auto &c : cases) {
        message_capture_t log;
        m_loader.reset();
        unit_system_t::clean_garbage();
        const uint32_t before = live();
        EXPECT_FALSE(load(file_of(c.body)));
        unit_system_t::clean_garbage();
        EXPECT_EQ(live(), before);
        // The whole list of errors is compared, in order. expect_failure would not do here, since
        // it would let an extra message after the expected one pass.
        EXPECT_EQ(log.texts(message_t::ERROR), c.errors) << c.body.substr(0, 200);
    }
}

TEST_F(unit_load, many_names_of_every_length_bind_across_the_index_growing) {
    constexpr int UNITS = 400;
    // Names have one, two or four parts in turn: a0, a.b1, a.b.c.d2, a3 and so on. The number at
    // the end keeps them distinct.
    auto name_of = [](int i) {
        const std::string n = std::to_string(i);
        return i % 3 == 0 ? "a" + n : i % 3 == 1 ? "a.b" + n : "a.b.c.d" + n;
    };
    std::string units;
    // Unit i links to number (i + 393) % 400. Units 0 to 6 thus point forward to 393 to 399, which
    // are not yet made, and from 7 on each points back seven places, 7 to 0 and 10 to 3.
    for (int i = 0; i < UNITS; ++i)
        units += "test_node : " + name_of(i) + " { link: " + name_of((i + UNITS - 7) % UNITS) + " }\n";
    ASSERT_TRUE(load(file_of(units)));
    for (int i = 0; i < UNITS; ++i) {
        test_node_u *u = node(name_of(i).c_str());
        ASSERT_TRUE(u) << name_of(i);
        EXPECT_EQ(u->m_link.get(), node(name_of((i + UNITS - 7) % UNITS).c_str())) << name_of(i);
    }
    m_loader->reset();
    unit_system_t::clean_garbage();
    EXPECT_EQ(live(), 0u);
    // Unit 2 is already called a.b.c.d2. The capitals do not make a new name, and the message
    // repeats the spelling used in the text.
    expect_failure(file_of(units + "test_node : A.B.C.D2 { }\n"),
                   "[unit] The unit name 'A.B.C.D2' is already taken by an existing unit (of type 'test_node').");
}

}  // namespace
}  // namespace quarn::test
