// regular_file.h: opening a file the suite is asked to read, without ever waiting on it.
//
//   OpenRegularFile         a descriptor of a regular file, opened for reading, or -1
//   OpenRegularFileStream   the same as a FILE*
//   RegularFileErrorText    the reason of a refusal, for messages
//
// A name typed into a dialog or passed by a host may name a FIFO, a device or a socket (a FIFO
// called scan.jpg): opened plainly, a FIFO waits for a writer forever and a device may never
// end. So:
//  1. The name is opened with O_NONBLOCK, which never waits, and close-on-exec (the programs
//     start viewers and helpers, which must not inherit it).
//  2. The opened descriptor is checked with fstat, so no one can put another file in the
//     name's place between the check and the open. A folder and anything else that is not a
//     regular file is closed again and refused; symbolic links are followed.
//  3. A regular file then has O_NONBLOCK cleared, so reads behave as usual.
#pragma once

#include <cstdio>
#include <string>

enum class RegularFileError {
    None,
    Open,        // the open itself failed; errno says why
    Folder,      // the name is a folder
    NotRegular,  // a FIFO, device or socket
};

// Rules 1 to 3. On failure -1, *why (when given) says why and errno is kept from the failing call.
int OpenRegularFile(const char* path, RegularFileError* why = nullptr);
// The same as a FILE* for reading ("rb"); null on failure.
FILE* OpenRegularFileStream(const char* path, RegularFileError* why = nullptr);
// "it is a folder", "not a regular file", or the system's text of error for RegularFileError::Open.
std::string RegularFileErrorText(RegularFileError why, int error);
