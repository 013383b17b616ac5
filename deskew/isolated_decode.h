// isolated_decode.h: the work done in the helper process dorvane-decode.
//
//   IsolatedFormat        the formats decoded there: DICOM, AVI, HD Photo, enhanced metafiles
//   DecodeIsolated        bytes -> picture through the helper
//   DecodeKitIsolated     bytes -> picture through the whole kit's codec of a format id, in the helper
//   (EncodeHdPhoto and FetchUrl, declared in own_formats.h and url_fetch.h, go through it too)
//   DecodeInProcess       the helper's side: the same decoders, called directly
//   RunDecodeHelper       the helper program's main loop (stdin -> stdout)
//
// Two reasons send work to a short-lived child process. Some libraries may take the process
// down: GDCM stops it on some damaged DICOM files (an assertion), jxrlib reads out of bounds on
// some damaged HD Photo files, and the enhanced metafile converter shuts fontconfig down after
// every font look-up, under a host that uses fontconfig itself (any desktop program), which
// then stops at fontconfig's next assertion. And some are heavy: libdorvane.so would otherwise
// bring about 170 shared libraries into every host (the video libraries behind libavformat,
// GDCM, jxrlib, libcurl with TLS, Kerberos and LDAP, librsvg with cairo, pango and GLib, libraw,
// libwmf, libmng). The library links only the kit's core (kit/CMakeLists.txt) and its own
// formats; camera raw, WMF and MNG files, which the core recognises but cannot decode, go to the
// helper with their format id and are decoded there by the whole kit, exactly as the library
// would have. A host that never meets such a file never maps those libraries.
//
// The bytes go to the child over a socket, the answer comes back the same way, and a child that
// dies, hangs past the time limit or answers nonsense makes the call fail (a load gives -1)
// while the host lives on. Nothing is written to disk. Pictures cross as they are (format,
// size, stride, resolution, grey flag and rows); the DICOM, AVI, HD Photo and metafile readers
// answer in 24 bits, as they always have, and the kit's codecs as the kit in the host would.
//
// The helper is dorvane-decode beside the library (or program) that contains this code, found as
// an absolute path while that loads; neither the host's working folder nor its environment
// chooses it. It starts with a minimal environment (isolated_decode.cpp, note 4).
#pragma once

#include "deskew/picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvane {

enum class IsolatedFormat : uint8_t { Dicom = 'D', Avi = 'A', HdPhoto = 'H', Emf = 'E' };

// Raises PictureError when the helper cannot be found or started, fails, dies or takes longer than
// timeoutSeconds.
Picture DecodeIsolated(IsolatedFormat format, const uint8_t* data, size_t size, int timeoutSeconds = 120);
Picture DecodeKitIsolated(uint32_t formatId, const uint8_t* data, size_t size, int timeoutSeconds = 120);

Picture DecodeInProcess(IsolatedFormat format, const uint8_t* data, size_t size);

// Reads one request from fdIn, writes the answer to fdOut; the exit status of the helper.
int RunDecodeHelper(int fdIn, int fdOut);

}  // namespace dorvane
