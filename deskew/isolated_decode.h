// isolated_decode.h: decoding through libraries that may crash on damaged files, in a helper process.
//
//   IsolatedFormat        the formats decoded this way: DICOM, AVI, HD Photo, enhanced metafiles
//   DecodeIsolated        bytes -> picture through the helper program dorvane-decode
//   DecodeInProcess       the helper's side: the same decoders, called directly
//   RunDecodeHelper       the helper program's main loop (stdin -> stdout)
//
// GDCM stops the process on some damaged DICOM files (an assertion) and jxrlib reads out of bounds
// on some damaged HD Photo files; either would take the host program down with it. The enhanced
// metafile converter ends every font look-up by shutting fontconfig down, under a host that uses
// fontconfig itself (any desktop program) and stops at fontconfig's next assertion. These formats
// are therefore decoded in a short-lived child process: the bytes go to it over a socket, the
// picture comes back the same way, and a child that dies, hangs past the time limit or answers
// nonsense makes the load fail (result -1) while the host lives on. Nothing is written to disk.
//
// The helper is found through the environment variable DORVANE_DECODE_HELPER (ignored by a set-id
// process) or, failing that, as dorvane-decode beside the library (or program) that contains this
// code. It starts with a minimal environment (isolated_decode.cpp, note 4).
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

Picture DecodeInProcess(IsolatedFormat format, const uint8_t* data, size_t size);

// Reads one request from fdIn, writes the answer to fdOut; the exit status of the helper.
int RunDecodeHelper(int fdIn, int fdOut);

}  // namespace dorvane
