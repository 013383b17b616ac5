// linked_libraries.h: the shared libraries the running program is made of, as the dynamic
// loader has them.
//
//   ProgramNeeds       the libraries the program's own file names as its needs, in its order
//   LoadedObjects      the files of every shared object mapped into the process now
//   LoadedFileVersion  the version a loaded library's file name carries
//
// Notes:
//  1. Both lists are read from the loader at run time (dl_iterate_phdr): the needs from the
//     dynamic section of the main program, the objects from the loader's list, so they say
//     what this very process links and loads, whatever the build wrote down.
//  2. A library that the program opens itself later (the scanner's) shows up among the loaded
//     objects once it is open, not among the needs.
#pragma once

#include <string>
#include <vector>

// Note 1: the sonames ("libpng16.so.16"), in the order the program's file lists them.
std::vector<std::string> ProgramNeeds();

// Note 1: the path of each loaded shared object as the loader found it (the main program,
// which has no path there, and the kernel's virtual object are left out).
std::vector<std::string> LoadedObjects();

// The version that the file behind a loaded library carries after ".so." once its symbolic
// links are resolved: "1.1.0" for libemf2svg.so.1 loaded from libemf2svg.so.1 ->
// libemf2svg.so.1.1.0. The soname's own number when the file is not loaded or has no longer
// one; empty when neither has any.
std::string LoadedFileVersion(const std::string& soname);
