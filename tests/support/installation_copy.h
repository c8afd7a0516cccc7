#pragma once
// The build's runnable installation laid out again where another user reaches it. A
// test that runs a program as a user who owns nothing cannot rely on the build's own
// folder, which may lie where only its maker passes (a checkout in root's home): the
// program would find neither its libraries nor its plug-ins nor its archives there.
#include <string>

namespace quarn::test {

// Places the file at from at to: a hard link where both lie on one file system, else a
// copy with from's mode. False when neither can be made.
bool place_file(const std::string &from, const std::string &to);

// Lays out the build's installation (test_bin_dir(): the programs, their libraries, the
// plug-ins in lib/, the archives and the launcher's data) in folder with place_file,
// so that it runs from there alone: the libraries lie beside the programs, where their
// run paths look first. False, with the test failed, when a file cannot be placed.
bool lay_out_installation(const std::string &folder);

}  // namespace quarn::test
