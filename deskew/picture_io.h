// picture_io.h: loading and saving page pictures by file name.
//
//   LowerExtension    the lower-cased extension of a name ("" when it has none)
//   FindReader        the reader of an extension (nullptr: none)
//   FindWriter        the writer of an extension (nullptr: none)
//   DecodeByReader    bytes -> picture by the reader of an extension (rule 3)
//   DecodeByContent   bytes -> picture, the format recognised from the data (web addresses)
//   LoadPicture       a file name or a web address -> picture
//   SavePicture       picture -> file, the format chosen by the extension
//   ReaderExtensions, WriterExtensions   the tables, for tests and the README
//
// Rules:
//  1. Names are bytes, passed to the file system unchanged; extensions compare in ASCII lower case.
//  2. A web address is fetched into memory (url_fetch.h); one that cannot be fetched loads nothing.
//  3. A file is decoded by the reader that its lower-cased extension names, and by no other: data
//     of another format (a PNG named .jpg, an enhanced metafile named .png) raises PictureError
//     as any data the reader cannot decode does, and so does a file that cannot be opened. Only
//     web addresses, which carry no extension, are recognised by their data, and only as the
//     formats that some extension names: data that only the kit's other codecs would read (Sun
//     raster, PGX, SKA, MNG) raises PictureError. An extension with no reader loads nothing and
//     raises nothing (an empty picture results).
//  4. An extension with no writer writes nothing (SavePicture answers false). Otherwise the whole
//     file is encoded in memory first and then written through the kit's safe writer
//     (kit/safe_file.h): a file that cannot be created or written raises PictureError with the
//     reason, and the destination (which may be the source) is then byte for byte what it was.
//  5. Only the first image, page or frame of a file is read.
//  6. A local source must be a regular file of at most kMaxSourceBytes, the cap of web addresses:
//     a device, FIFO or socket named like a picture raises PictureError instead of reading forever
//     or blocking.
#pragma once

#include "deskew/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

std::string LowerExtension(const std::string& name);

struct ReaderEntry;
struct WriterEntry;
const ReaderEntry* FindReader(const std::string& ext);
const WriterEntry* FindWriter(const std::string& ext);
std::vector<std::string> ReaderExtensions();
std::vector<std::string> WriterExtensions();

Picture DecodeByReader(const ReaderEntry& reader, const uint8_t* data, size_t size);
Picture DecodeByContent(const uint8_t* data, size_t size);
// consume: the picture is not read after the call, and the kit's writers give its pages back as
// they copy them (kit_bridge.h), so that a large page is not held twice.
std::vector<uint8_t> EncodeByWriter(const WriterEntry& writer, const Picture& pic, bool consume = false);

Picture LoadPicture(const char* source);
bool SavePicture(const Picture& pic, const char* destination);
// The same for a picture that is used up by the save (its content is unspecified afterwards).
bool SavePicture(Picture&& pic, const char* destination);

constexpr size_t kMaxSourceBytes = size_t(512) << 20;

// The whole file in memory (rule 6); raises PictureError when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const char* path);

}  // namespace dorvane
