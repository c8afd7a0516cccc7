#pragma once
// Folders of the user and of the program. The game and the launcher must both use
// these, so that they agree on where the user's files are.
#include <cstddef>

#include "platform/api.h"

namespace quarn::platform {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else $HOME/Documents (created when
// missing). Writes at most size bytes with the terminator; false when it cannot be
// found, created, or does not fit.
QRN_PLATFORM_API bool user_documents_dir(char *out, size_t size);
// The temporary folder: $TMPDIR, else /tmp; without a trailing "/".
QRN_PLATFORM_API bool user_temp_dir(char *out, size_t size);
// The running program's own path, from /proc/self/exe.
QRN_PLATFORM_API bool program_path(char *out, size_t size);
// The folder holding the running program, without a trailing "/".
QRN_PLATFORM_API bool program_dir(char *out, size_t size);
// A folder named name inside the documents folder, created when missing. False when
// it cannot be found, made (errno then says why: EEXIST when something that is no
// folder stands in its place) or does not fit.
QRN_PLATFORM_API bool user_documents_subdir(const char *name, char *out, size_t size);
// Where user_documents_subdir finds or makes that folder, making nothing; false when no
// documents folder is named ($XDG_DOCUMENTS_DIR, $HOME) or the path does not fit.
QRN_PLATFORM_API bool user_documents_subdir_path(const char *name, char *out, size_t size);

// Where the game's programs, lying in program_dir, find the rest of the game
// (docs/files.md). A build tree keeps it all beside them: the data in program_dir,
// the plug-ins in its "lib/". An installed game keeps its programs in <prefix>/bin,
// its data in <prefix>/share/fernwold and its libraries in <prefix>/lib/fernwold (the
// plug-ins in its "lib/"), and is told by that data folder, found from program_dir
// by a relative path: a prefix moved elsewhere is found again. Both give folders
// without a trailing "/"; false when the result does not fit size bytes.
//
// The folder of the game's data, where the game works.
QRN_PLATFORM_API bool game_data_dir(const char *program_dir, char *out, size_t size);
// The folder that library names ("lib/gl") are relative to.
QRN_PLATFORM_API bool game_library_dir(const char *program_dir, char *out, size_t size);

// The process's working directory; false when it does not fit size bytes.
QRN_PLATFORM_API bool working_dir_get(char *out, size_t size);
// Makes path the working directory; false when it cannot.
QRN_PLATFORM_API bool working_dir_set(const char *path);

}  // namespace quarn::platform
